// Pixel storage of the bitmap formats, for the canvas and bitmap sources only.
//
// Each format has a traits struct with the stored value type, its encoding from and
// decoding to TColor, and loads/stores through memcpy so that rows of bytes can be
// read as 16- or 32-bit values without aliasing trouble. Drawing code is templated on
// these traits and dispatched once per call, never per pixel.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/graphics.h"

namespace vrk::canvas_internal {

// Index 0..15 of the standard colour nearest to C (squared RGB distance, the lower
// index on ties).
uint8_t NearestStandardColor(TColor C);

inline uint16_t Encode15(uint32_t R, uint32_t G, uint32_t B) {
  return static_cast<uint16_t>(((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3));
}
// Widens a 5-bit channel by bit replication, so 0 and 31 give 0 and 255.
inline uint32_t Widen5(uint32_t V) { return (V << 3) | (V >> 2); }

template <TPixelFormat F>
struct Px;

template <>
struct Px<pf4bit> {
  using Stored = uint8_t;
  static constexpr int32_t Bytes = 1;
  static constexpr Stored AllBits = 0x0F;
  static Stored Encode(TColor C) { return NearestStandardColor(C); }
  static Stored Load(const uint8_t* P) { return *P; }
  static void Store(uint8_t* P, Stored V) { *P = V; }
  static TColor Decode(Stored V) { return StandardPalette16[V & 0x0F]; }
  static Stored FromBGR(uint32_t B, uint32_t G, uint32_t R) {
    return NearestStandardColor(RGBColor(static_cast<uint8_t>(R), static_cast<uint8_t>(G), static_cast<uint8_t>(B)));
  }
  static void ToBGR(Stored V, uint8_t* Out) {
    const TColor C = Decode(V);
    Out[0] = GetBValue(C);
    Out[1] = GetGValue(C);
    Out[2] = GetRValue(C);
  }
};

template <>
struct Px<pf15bit> {
  using Stored = uint16_t;
  static constexpr int32_t Bytes = 2;
  static constexpr Stored AllBits = 0x7FFF;
  static Stored Encode(TColor C) { return Encode15(GetRValue(C), GetGValue(C), GetBValue(C)); }
  static Stored Load(const uint8_t* P) {
    Stored V;
    std::memcpy(&V, P, sizeof V);
    return V;
  }
  static void Store(uint8_t* P, Stored V) { std::memcpy(P, &V, sizeof V); }
  static TColor Decode(Stored V) {
    return RGBColor(static_cast<uint8_t>(Widen5((V >> 10) & 31)), static_cast<uint8_t>(Widen5((V >> 5) & 31)),
                    static_cast<uint8_t>(Widen5(V & 31)));
  }
  static Stored FromBGR(uint32_t B, uint32_t G, uint32_t R) { return Encode15(R, G, B); }
  static void ToBGR(Stored V, uint8_t* Out) {
    Out[0] = static_cast<uint8_t>(Widen5(V & 31));
    Out[1] = static_cast<uint8_t>(Widen5((V >> 5) & 31));
    Out[2] = static_cast<uint8_t>(Widen5((V >> 10) & 31));
  }
};

// 24 and 32 bits store blue, green, red in memory order; the value is 0x00RRGGBB.
template <>
struct Px<pf24bit> {
  using Stored = uint32_t;
  static constexpr int32_t Bytes = 3;
  static constexpr Stored AllBits = 0xFFFFFF;
  static Stored Encode(TColor C) {
    return static_cast<uint32_t>(GetBValue(C)) | (static_cast<uint32_t>(GetGValue(C)) << 8) |
           (static_cast<uint32_t>(GetRValue(C)) << 16);
  }
  static Stored Load(const uint8_t* P) {
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16);
  }
  static void Store(uint8_t* P, Stored V) {
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
    P[2] = static_cast<uint8_t>(V >> 16);
  }
  static TColor Decode(Stored V) {
    return RGBColor(static_cast<uint8_t>(V >> 16), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V));
  }
  static Stored FromBGR(uint32_t B, uint32_t G, uint32_t R) { return B | (G << 8) | (R << 16); }
  static void ToBGR(Stored V, uint8_t* Out) {
    Out[0] = static_cast<uint8_t>(V);
    Out[1] = static_cast<uint8_t>(V >> 8);
    Out[2] = static_cast<uint8_t>(V >> 16);
  }
};

template <>
struct Px<pf32bit> {
  using Stored = uint32_t;
  static constexpr int32_t Bytes = 4;
  static constexpr Stored AllBits = 0xFFFFFF;
  static Stored Encode(TColor C) { return Px<pf24bit>::Encode(C); }
  // The fourth byte is unused and always written as 0.
  static Stored Load(const uint8_t* P) {
    Stored V;
    std::memcpy(&V, P, sizeof V);
    return V & 0xFFFFFF;
  }
  static void Store(uint8_t* P, Stored V) {
    V &= 0xFFFFFF;
    std::memcpy(P, &V, sizeof V);
  }
  static TColor Decode(Stored V) { return Px<pf24bit>::Decode(V); }
  static Stored FromBGR(uint32_t B, uint32_t G, uint32_t R) { return B | (G << 8) | (R << 16); }
  static void ToBGR(Stored V, uint8_t* Out) { Px<pf24bit>::ToBGR(V, Out); }
};

// A view of a bitmap's pixel rows for the drawing and copying loops. Row Y starts at
// Bits + (Y - Y0) * Stride: Y0 is the row held at Bits, 0 for the bitmap itself, the
// first row copied for a snapshot of some rows.
template <class Byte>
struct TSurfaceOf {
  Byte* Bits = nullptr;
  int64_t Stride = 0;
  int32_t Width = 0, Height = 0;
  TPixelFormat Format = pf24bit;
  int32_t Y0 = 0;
  Byte* Row(int64_t Y) const { return Bits + (Y - Y0) * Stride; }
  bool Empty() const { return Width <= 0 || Height <= 0; }
};
using Surface = TSurfaceOf<uint8_t>;
using ConstSurface = TSurfaceOf<const uint8_t>;

// The whole bitmap; an empty view for none or an empty one.
template <class Bitmap>
auto SurfaceOf(Bitmap* B) {
  TSurfaceOf<std::remove_pointer_t<decltype(B->GetScanLine(0))>> s;
  if (B == nullptr || B->GetWidth() <= 0 || B->GetHeight() <= 0) return s;
  s.Bits = B->GetScanLine(0);
  s.Stride = B->GetRowStride();
  s.Width = B->GetWidth();
  s.Height = B->GetHeight();
  s.Format = B->GetPixelFormat();
  return s;
}

// Calls Fn with a Px<format> value for the runtime format.
template <typename Fn>
decltype(auto) DispatchFormat(TPixelFormat F, Fn&& Fun) {
  switch (F) {
    case pf4bit: return std::forward<Fn>(Fun)(Px<pf4bit>{});
    case pf15bit: return std::forward<Fn>(Fun)(Px<pf15bit>{});
    case pf32bit: return std::forward<Fn>(Fun)(Px<pf32bit>{});
    case pf24bit: break;
  }
  return std::forward<Fn>(Fun)(Px<pf24bit>{});
}

// Stored value of colour C in format F, widened to 32 bits.
inline uint32_t EncodeColor(TPixelFormat F, TColor C) {
  return DispatchFormat(F, [C](auto P) -> uint32_t { return decltype(P)::Encode(C); });
}

}  // namespace vrk::canvas_internal
