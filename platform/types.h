// Basic value types shared by every unit: colours, dates, points, rectangles,
// short strings with a fixed byte layout and arrays numbered from 1.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "binary file records are stored little-endian and read in place");

namespace vrk {

// 0x00BBGGRR: red in the low byte.
using TColor = uint32_t;
// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

struct TPoint {
  int32_t X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }
inline TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return TRect{l, t, r, b}; }

// A text of at most N bytes stored as a length byte followed by N character bytes,
// exactly N + 1 bytes in all. A longer text keeps its first N bytes. Bytes behind the
// text are zero unless a pad character is given to assign().
template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

  uint8_t Len = 0;
  char Data[N] = {};

  ShortString() = default;
  ShortString(std::string_view s) { assign(s); }  // NOLINT: implicit like the notation
  ShortString(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }
  ShortString(const std::string& s) { assign(std::string_view(s)); }

  ShortString& operator=(std::string_view s) { assign(s); return *this; }
  ShortString& operator=(const char* s) { assign(s ? std::string_view(s) : std::string_view()); return *this; }
  ShortString& operator=(const std::string& s) { assign(std::string_view(s)); return *this; }

  void assign(std::string_view s, char pad = '\0') {
    const std::size_t n = s.size() < N ? s.size() : N;
    Len = static_cast<uint8_t>(n);
    if (n) std::memcpy(Data, s.data(), n);
    std::memset(Data + n, pad, N - n);
  }

  static constexpr std::size_t capacity() { return N; }
  std::size_t size() const { return Len <= N ? Len : N; }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return std::string_view(Data, size()); }
  std::string str() const { return std::string(view()); }
  explicit operator std::string() const { return str(); }
  operator std::string_view() const { return view(); }

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ShortString& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const ShortString& a, const std::string& b) { return a.view() == b; }
};

// Fixed array whose indexes run from 1 to N, as in the interface.
template <typename T, std::size_t N>
struct Array1 {
  std::array<T, N> Items{};

  T& operator[](std::size_t i) {
    assert(i >= 1 && i <= N);
    return Items[i - 1];
  }
  const T& operator[](std::size_t i) const {
    assert(i >= 1 && i <= N);
    return Items[i - 1];
  }
  static constexpr std::size_t size() { return N; }
  T* begin() { return Items.data(); }
  T* end() { return Items.data() + N; }
  const T* begin() const { return Items.data(); }
  const T* end() const { return Items.data() + N; }
  friend bool operator==(const Array1&, const Array1&) = default;
};

}  // namespace vrk
