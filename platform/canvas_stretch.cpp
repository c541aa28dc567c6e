// Block copies between bitmaps: plain copies, nearest-pixel stretching (COLORONCOLOR)
// and area-averaging stretching (HALFTONE).
//
// Every copy maps destination pixel i of a W-pixel destination run to the source
// interval [S + i * Sw / W, S + (i + 1) * Sw / W). A destination pixel is written
// when the centre of that interval lies inside the source bitmap; COLORONCOLOR takes
// the source pixel under the centre, HALFTONE the mean of the interval's source
// pixels weighted by the area each one covers (an exact box filter, clipped to the
// source bitmap). The box filter is separable: a vertical pass blends source rows
// into a row of 8.8 fixed-point channels, a horizontal pass blends that row's
// columns. Weights are 16-bit fixed point computed once per call; the inner loops
// are integer only and templated on the pixel formats.
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/graphics.h"
#include "platform/internal/canvas_pixels.h"

namespace vrk {

using namespace canvas_internal;

namespace {

__extension__ typedef __int128 Int128;

Int128 FloorDiv(Int128 A, Int128 B) {  // B > 0
  Int128 q = A / B;
  if (A % B != 0 && A < 0) --q;
  return q;
}

struct SrcSurface {
  const uint8_t* Bits = nullptr;
  int64_t Stride = 0;
  int32_t Width = 0, Height = 0;
  TPixelFormat Format = pf24bit;
  int32_t Y0 = 0;  // row held at Bits
  const uint8_t* Row(int64_t Y) const { return Bits + (Y - Y0) * Stride; }
};

struct DstSurface {
  uint8_t* Bits = nullptr;
  int64_t Stride = 0;
  int32_t Width = 0, Height = 0;
  TPixelFormat Format = pf24bit;
  uint8_t* Row(int64_t Y) const { return Bits + Y * Stride; }
};

constexpr int32_t kWeightBits = 16;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

// The mapping of one axis: the destination pixels [First, First + Count) that are
// written, and for each the nearest source pixel or the weighted source run.
struct AxisMap {
  int64_t First = 0, Count = 0;
  std::vector<int32_t> Nearest;
  std::vector<int32_t> TapFirst, TapCount, TapOffset;
  std::vector<uint32_t> Weights;
  int32_t SrcLo = 0, SrcHi = 0;  // source pixels used: [SrcLo, SrcHi)
};

// D, Dn: destination start and length (Dn > 0); S, Sn: source start and length
// (Sn > 0); Flip mirrors the source run. Returns false when no pixel is written.
bool BuildAxis(int64_t D, int64_t Dn, int64_t S, int64_t Sn, bool Flip, int32_t DstSize, int32_t SrcSize,
               bool Halftone, AxisMap& M) {
  const int64_t i0 = std::max<int64_t>(0, -D), i1 = std::min<int64_t>(Dn, DstSize - D);
  if (i0 >= i1 || SrcSize <= 0) return false;
  // Centre of destination pixel j (unflipped index) in source units of 1 / (2 Dn).
  auto centre2 = [&](int64_t j) { return Int128{2} * S * Dn + Int128{2 * j + 1} * Sn; };
  auto inside = [&](int64_t i) {
    const Int128 c = centre2(Flip ? Dn - 1 - i : i);
    return c >= 0 && c < Int128{2} * SrcSize * Dn;
  };
  int64_t v0 = i0;
  while (v0 < i1 && !inside(v0)) ++v0;
  int64_t v1 = v0;
  while (v1 < i1 && inside(v1)) ++v1;
  if (v0 >= v1) return false;
  M.First = D + v0;
  M.Count = v1 - v0;
  M.SrcLo = SrcSize;
  M.SrcHi = 0;
  if (!Halftone) {
    M.Nearest.resize(static_cast<std::size_t>(M.Count));
    for (int64_t i = v0; i < v1; ++i) {
      const auto s = static_cast<int32_t>(FloorDiv(centre2(Flip ? Dn - 1 - i : i), Int128{2} * Dn));
      M.Nearest[static_cast<std::size_t>(i - v0)] = s;
      M.SrcLo = std::min(M.SrcLo, s);
      M.SrcHi = std::max(M.SrcHi, s + 1);
    }
    return true;
  }
  M.TapFirst.resize(static_cast<std::size_t>(M.Count));
  M.TapCount.resize(static_cast<std::size_t>(M.Count));
  M.TapOffset.resize(static_cast<std::size_t>(M.Count));
  std::vector<int64_t> raw;
  for (int64_t i = v0; i < v1; ++i) {
    const int64_t j = Flip ? Dn - 1 - i : i;
    // The covered interval [a, b) in source units of 1 / Dn, clipped to the bitmap.
    const Int128 a = std::max<Int128>(Int128{S} * Dn + Int128{j} * Sn, 0);
    const Int128 b = std::min<Int128>(Int128{S} * Dn + Int128{j + 1} * Sn, Int128{SrcSize} * Dn);
    const auto p0 = static_cast<int32_t>(FloorDiv(a, Dn));
    const auto p1 = static_cast<int32_t>(FloorDiv(b - 1, Dn)) + 1;
    raw.clear();
    int64_t total = 0;
    for (int32_t p = p0; p < p1; ++p) {
      const Int128 lo = std::max<Int128>(a, Int128{p} * Dn), hi = std::min<Int128>(b, Int128{p + 1} * Dn);
      raw.push_back(static_cast<int64_t>(hi - lo));
      total += raw.back();
    }
    // Scale to kWeightOne, rounding; the rounding remainder goes to the largest weight
    // so the weights sum to exactly one.
    const auto k = static_cast<std::size_t>(i - v0);
    M.TapFirst[k] = p0;
    M.TapCount[k] = p1 - p0;
    M.TapOffset[k] = static_cast<int32_t>(M.Weights.size());
    uint32_t sum = 0;
    std::size_t largest = 0;
    for (std::size_t t = 0; t < raw.size(); ++t) {
      const auto w = static_cast<uint32_t>((Int128{raw[t]} * kWeightOne + total / 2) / total);
      M.Weights.push_back(w);
      sum += w;
      if (raw[t] > raw[largest]) largest = t;
    }
    M.Weights[M.TapOffset[k] + largest] += kWeightOne - sum;
    M.SrcLo = std::min(M.SrcLo, p0);
    M.SrcHi = std::max(M.SrcHi, p1);
  }
  return true;
}

template <class S, class D>
inline typename D::Stored Convert(typename S::Stored V) {
  if constexpr (std::is_same_v<S, D>)
    return V;
  else if constexpr (std::is_same_v<S, Px<pf24bit>> || std::is_same_v<S, Px<pf32bit>>)
    return D::FromBGR(V & 0xFF, (V >> 8) & 0xFF, (V >> 16) & 0xFF);
  else
    return D::Encode(S::Decode(V));
}

template <class S, class D>
void NearestCopy(const SrcSurface& Src, const DstSurface& Dst, const AxisMap& Mx, const AxisMap& My) {
  std::vector<int64_t> offs(static_cast<std::size_t>(Mx.Count));
  for (std::size_t i = 0; i < offs.size(); ++i) offs[i] = static_cast<int64_t>(Mx.Nearest[i]) * S::Bytes;
  const bool identity = Mx.Count > 0 && Mx.Nearest.back() - Mx.Nearest.front() == Mx.Count - 1;
  const std::size_t rowBytes = static_cast<std::size_t>(Mx.Count) * D::Bytes;
  int32_t prevSrcRow = -1;
  uint8_t* prevDst = nullptr;
  for (int64_t j = 0; j < My.Count; ++j) {
    const int32_t sy = My.Nearest[static_cast<std::size_t>(j)];
    uint8_t* d = Dst.Row(My.First + j) + Mx.First * D::Bytes;
    if (sy == prevSrcRow) {
      std::memcpy(d, prevDst, rowBytes);
      continue;
    }
    const uint8_t* s = Src.Row(sy);
    if constexpr (std::is_same_v<S, D>) {
      if (identity) {
        std::memcpy(d, s + offs[0], rowBytes);
        prevSrcRow = sy;
        prevDst = d;
        continue;
      }
    }
    // Neighbouring pixels often share a colour; that saves the palette search of pf4bit.
    typename S::Stored lastIn = S::Load(s + offs[0]);
    typename D::Stored lastOut = Convert<S, D>(lastIn);
    for (std::size_t i = 0; i < offs.size(); ++i) {
      const typename S::Stored v = S::Load(s + offs[i]);
      if constexpr (std::is_same_v<D, Px<pf4bit>>) {
        if (v != lastIn) {
          lastIn = v;
          lastOut = Convert<S, D>(v);
        }
        D::Store(d + i * D::Bytes, lastOut);
      } else {
        D::Store(d + i * D::Bytes, Convert<S, D>(v));
      }
    }
    prevSrcRow = sy;
    prevDst = d;
  }
}

// Source pixels as bytes with a pixel stride of 3 (blue, green, red) or 4 (plus an
// unused byte); other formats are widened into such a buffer first.
struct ChannelImage {
  const uint8_t* Bits = nullptr;
  int64_t Stride = 0;
  int32_t PixelBytes = 3;
  int32_t X0 = 0, Y0 = 0;  // source coordinates of the first pixel
  std::vector<uint8_t> Storage;
  const uint8_t* Pixel(int64_t X, int64_t Y) const { return Bits + (Y - Y0) * Stride + (X - X0) * PixelBytes; }
};

void MakeChannels(const SrcSurface& Src, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1, bool MustCopy,
                  ChannelImage& C) {
  if (!MustCopy && (Src.Format == pf24bit || Src.Format == pf32bit)) {
    C.Bits = Src.Bits;
    C.Stride = Src.Stride;
    C.PixelBytes = Src.Format == pf24bit ? 3 : 4;
    C.X0 = C.Y0 = 0;
    return;
  }
  C.PixelBytes = 3;
  C.X0 = X0;
  C.Y0 = Y0;
  C.Stride = static_cast<int64_t>(X1 - X0) * 3;
  C.Storage.resize(static_cast<std::size_t>(C.Stride) * static_cast<std::size_t>(Y1 - Y0));
  DispatchFormat(Src.Format, [&](auto P) {
    using S = decltype(P);
    for (int32_t y = Y0; y < Y1; ++y) {
      const uint8_t* s = Src.Row(y);
      uint8_t* d = C.Storage.data() + (y - Y0) * C.Stride;
      for (int32_t x = X0; x < X1; ++x, d += 3) S::ToBGR(S::Load(s + static_cast<int64_t>(x) * S::Bytes), d);
    }
  });
  C.Bits = C.Storage.data();
}

// Row blending of the vertical pass. The loops run in blocks of a fixed count of 16,
// which the compiler vectorises at -O2, then over the remainder.
void RowOne(uint16_t* __restrict M, const uint8_t* __restrict S, std::size_t N) {
  std::size_t k = 0;
  for (; k + 16 <= N; k += 16)
    for (std::size_t q = k; q < k + 16; ++q) M[q] = static_cast<uint16_t>(S[q] << 8);
  for (; k < N; ++k) M[k] = static_cast<uint16_t>(S[k] << 8);
}

void RowTwo(uint16_t* __restrict M, const uint8_t* __restrict S0, const uint8_t* __restrict S1, uint32_t W0,
            uint32_t W1, std::size_t N) {
  std::size_t k = 0;
  for (; k + 16 <= N; k += 16)
    for (std::size_t q = k; q < k + 16; ++q) M[q] = static_cast<uint16_t>((W0 * S0[q] + W1 * S1[q] + 128) >> 8);
  for (; k < N; ++k) M[k] = static_cast<uint16_t>((W0 * S0[k] + W1 * S1[k] + 128) >> 8);
}

void RowAccumulate(uint32_t* __restrict A, const uint8_t* __restrict S, uint32_t W, std::size_t N, bool First) {
  std::size_t k = 0;
  if (First) {
    for (; k + 16 <= N; k += 16)
      for (std::size_t q = k; q < k + 16; ++q) A[q] = W * S[q];
    for (; k < N; ++k) A[k] = W * S[k];
  } else {
    for (; k + 16 <= N; k += 16)
      for (std::size_t q = k; q < k + 16; ++q) A[q] += W * S[q];
    for (; k < N; ++k) A[k] += W * S[k];
  }
}

void RowFinish(uint16_t* __restrict M, const uint32_t* __restrict A, std::size_t N) {
  std::size_t k = 0;
  for (; k + 16 <= N; k += 16)
    for (std::size_t q = k; q < k + 16; ++q) M[q] = static_cast<uint16_t>((A[q] + 128) >> 8);
  for (; k < N; ++k) M[k] = static_cast<uint16_t>((A[k] + 128) >> 8);
}

// Pb: bytes per source pixel in C (3 or 4), a constant for the inner loops.
template <class D, int32_t Pb>
void HalftoneCopy(const ChannelImage& C, const DstSurface& Dst, const AxisMap& Mx, const AxisMap& My) {
  constexpr int32_t pb = Pb;
  const int32_t x0 = Mx.SrcLo;
  const std::size_t rowLen = static_cast<std::size_t>(Mx.SrcHi - Mx.SrcLo) * static_cast<std::size_t>(pb);
  std::vector<uint32_t> acc(rowLen);
  std::vector<uint16_t> mid(rowLen);
  // Horizontal taps relative to the blended row.
  std::vector<int32_t> hOff(static_cast<std::size_t>(Mx.Count));
  for (std::size_t i = 0; i < hOff.size(); ++i) hOff[i] = (Mx.TapFirst[i] - x0) * pb;
  const std::size_t rowBytes = static_cast<std::size_t>(Mx.Count) * D::Bytes;
  uint8_t* prevDst = nullptr;

  for (int64_t j = 0; j < My.Count; ++j) {
    const auto jj = static_cast<std::size_t>(j);
    uint8_t* d = Dst.Row(My.First + j) + Mx.First * D::Bytes;
    // Rows with the same source run and weights as the previous one are copies of it.
    if (prevDst && My.TapFirst[jj] == My.TapFirst[jj - 1] && My.TapCount[jj] == My.TapCount[jj - 1] &&
        std::equal(My.Weights.begin() + My.TapOffset[jj], My.Weights.begin() + My.TapOffset[jj] + My.TapCount[jj],
                   My.Weights.begin() + My.TapOffset[jj - 1])) {
      std::memcpy(d, prevDst, rowBytes);
      continue;
    }
    // Vertical pass: blend the source rows into 8.8 fixed-point channels.
    const int32_t n = My.TapCount[jj];
    const uint32_t* wy = My.Weights.data() + My.TapOffset[jj];
    const int32_t sy = My.TapFirst[jj];
    if (n == 1) {
      RowOne(mid.data(), C.Pixel(x0, sy), rowLen);
    } else if (n == 2) {
      RowTwo(mid.data(), C.Pixel(x0, sy), C.Pixel(x0, sy + 1), wy[0], wy[1], rowLen);
    } else {
      for (int32_t t = 0; t < n; ++t) RowAccumulate(acc.data(), C.Pixel(x0, sy + t), wy[t], rowLen, t == 0);
      RowFinish(mid.data(), acc.data(), rowLen);
    }
    // Horizontal pass: 8.8 channels times 16-bit weights stay below 2^32.
    for (std::size_t i = 0; i < hOff.size(); ++i) {
      const uint16_t* m = mid.data() + hOff[i];
      const uint32_t* wx = Mx.Weights.data() + Mx.TapOffset[i];
      const int32_t taps = Mx.TapCount[i];
      uint32_t b = 1u << 23, g = 1u << 23, r = 1u << 23;
      for (int32_t t = 0; t < taps; ++t, m += pb) {
        const uint32_t w = wx[t];
        b += w * m[0];
        g += w * m[1];
        r += w * m[2];
      }
      D::Store(d + i * D::Bytes, D::FromBGR(b >> 24, g >> 24, r >> 24));
    }
    prevDst = d;
  }
}

// 0RRRRRGGGGGBBBBB to 0x00RRGGBB: each channel lands as c << 3 in its own byte; the
// >> 5 then adds c >> 2 within the same byte, which is the bit-replicating widening.
inline uint32_t Widen15To24(uint32_t V) {
  const uint32_t t = ((V & 0x7C00u) << 9) | ((V & 0x03E0u) << 6) | ((V & 0x001Fu) << 3);
  return t | ((t >> 5) & 0x070707u);
}

#if defined(__x86_64__)
// Shuffle masks that interleave 16 blue, 16 green and 16 red bytes into 48 bytes of
// blue, green, red pixels: output word O takes from channel C the bytes Masks[C][O]
// (0x80 gives a zero byte).
struct InterleaveMasks {
  alignas(16) uint8_t M[3][3][16];
  constexpr InterleaveMasks() : M{} {
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 48; ++k) M[c][k / 16][k % 16] = k % 3 == c ? static_cast<uint8_t>(k / 3) : 0x80;
  }
};
constexpr InterleaveMasks kInterleave;

// The vector path of the 15-to-24-bit row copy: sixteen pixels per step. Returns the
// number of pixels done (a multiple of 16).
__attribute__((target("ssse3"))) int64_t Widen15To24Ssse3(const uint8_t* Src, uint8_t* Dst, int64_t Count) {
  const __m128i f8 = _mm_set1_epi16(0xF8), s7 = _mm_set1_epi16(0x07);
  __m128i mask[3][3];
  for (int c = 0; c < 3; ++c)
    for (int o = 0; o < 3; ++o) mask[c][o] = _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave.M[c][o]));
  int64_t i = 0;
  for (; i + 16 <= Count; i += 16, Src += 32, Dst += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 16));
    // Channel c of 5 bits at bit position p becomes (c << 3) | (c >> 2).
    const __m128i blue = _mm_packus_epi16(
        _mm_or_si128(_mm_and_si128(_mm_slli_epi16(a, 3), f8), _mm_and_si128(_mm_srli_epi16(a, 2), s7)),
        _mm_or_si128(_mm_and_si128(_mm_slli_epi16(b, 3), f8), _mm_and_si128(_mm_srli_epi16(b, 2), s7)));
    const __m128i green = _mm_packus_epi16(
        _mm_or_si128(_mm_and_si128(_mm_srli_epi16(a, 2), f8), _mm_and_si128(_mm_srli_epi16(a, 7), s7)),
        _mm_or_si128(_mm_and_si128(_mm_srli_epi16(b, 2), f8), _mm_and_si128(_mm_srli_epi16(b, 7), s7)));
    const __m128i red = _mm_packus_epi16(
        _mm_or_si128(_mm_and_si128(_mm_srli_epi16(a, 7), f8), _mm_and_si128(_mm_srli_epi16(a, 12), s7)),
        _mm_or_si128(_mm_and_si128(_mm_srli_epi16(b, 7), f8), _mm_and_si128(_mm_srli_epi16(b, 12), s7)));
    for (int o = 0; o < 3; ++o) {
      const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, mask[0][o]), _mm_shuffle_epi8(green, mask[1][o])),
                                     _mm_shuffle_epi8(red, mask[2][o]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + 16 * o), v);
    }
  }
  return i;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

// One row of Count pixels converted from format S to format D.
template <class S, class D>
void ConvertRow(const uint8_t* __restrict Src, uint8_t* __restrict Dst, int64_t Count) {
  if constexpr (std::is_same_v<S, D>) {
    std::memcpy(Dst, Src, static_cast<std::size_t>(Count) * S::Bytes);
  } else if constexpr (std::is_same_v<S, Px<pf15bit>> && std::is_same_v<D, Px<pf24bit>>) {
    // The window copy of every paint: no per-pixel dispatch, vectors where the
    // processor has them, four pixels into three 32-bit words otherwise.
    int64_t i = 0;
#if defined(__x86_64__)
    if (HasSsse3()) {
      i = Widen15To24Ssse3(Src, Dst, Count);
      Src += 2 * i;
      Dst += 3 * i;
    }
#endif
    for (; i + 4 <= Count; i += 4, Src += 8, Dst += 12) {
      uint16_t v[4];
      std::memcpy(v, Src, sizeof v);
      const uint32_t p0 = Widen15To24(v[0]), p1 = Widen15To24(v[1]), p2 = Widen15To24(v[2]), p3 = Widen15To24(v[3]);
      const uint32_t w[3] = {p0 | (p1 << 24), (p1 >> 8) | (p2 << 16), (p2 >> 16) | (p3 << 8)};
      std::memcpy(Dst, w, sizeof w);
    }
    for (; i < Count; ++i, Src += 2, Dst += 3) D::Store(Dst, Widen15To24(S::Load(Src)));
  } else if constexpr (std::is_same_v<D, Px<pf4bit>>) {
    // Neighbouring pixels often share a colour; that saves the palette search.
    typename S::Stored lastIn = S::Load(Src);
    typename D::Stored lastOut = Convert<S, D>(lastIn);
    for (int64_t i = 0; i < Count; ++i) {
      const typename S::Stored v = S::Load(Src + i * S::Bytes);
      if (v != lastIn) {
        lastIn = v;
        lastOut = Convert<S, D>(v);
      }
      D::Store(Dst + i, lastOut);
    }
  } else {
    for (int64_t i = 0; i < Count; ++i) D::Store(Dst + i * D::Bytes, Convert<S, D>(S::Load(Src + i * S::Bytes)));
  }
}

// The part of a one-to-one run of Count pixels from D (destination) and S (source)
// that lies inside both bitmaps, as [First, End) destination pixels.
void ClipUnscaled(int64_t D, int64_t S, int64_t Count, int32_t DstSize, int32_t SrcSize, int64_t& First,
                  int64_t& End) {
  First = std::max({D, int64_t{0}, D - S});
  End = std::min({D + Count, int64_t{DstSize}, D - S + SrcSize});
}

// A copy without scaling between two bitmaps: rows converted straight from source to
// destination, nothing allocated.
bool UnscaledCopy(TBitmap* DstBmp, int64_t X, int64_t Y, int64_t W, int64_t H, const TBitmap* SrcBmp, int64_t Sx,
                  int64_t Sy) {
  int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  ClipUnscaled(X, Sx, W, DstBmp->GetWidth(), SrcBmp->GetWidth(), x0, x1);
  ClipUnscaled(Y, Sy, H, DstBmp->GetHeight(), SrcBmp->GetHeight(), y0, y1);
  if (x0 >= x1 || y0 >= y1) return false;
  const int64_t dx = Sx - X, dy = Sy - Y;
  DispatchFormat(SrcBmp->GetPixelFormat(), [&](auto S) {
    DispatchFormat(DstBmp->GetPixelFormat(), [&](auto D) {
      using SP = decltype(S);
      using DP = decltype(D);
      for (int64_t y = y0; y < y1; ++y)
        ConvertRow<SP, DP>(SrcBmp->GetScanLine(static_cast<int32_t>(y + dy)) + (x0 + dx) * SP::Bytes,
                           DstBmp->GetScanLine(static_cast<int32_t>(y)) + x0 * DP::Bytes, x1 - x0);
    });
  });
  return true;
}

bool StretchImpl(TBitmap* DstBmp, int64_t X, int64_t Y, int64_t W, int64_t H, const TBitmap* SrcBmp, int64_t Sx,
                 int64_t Sy, int64_t Sw, int64_t Sh, bool Halftone) {
  if (DstBmp == nullptr || SrcBmp == nullptr || W == 0 || H == 0 || Sw == 0 || Sh == 0) return false;
  if (DstBmp->GetEmpty() || SrcBmp->GetEmpty()) return false;
  // Opposite signs of the destination and source extents mirror the picture.
  const bool flipX = (W < 0) != (Sw < 0), flipY = (H < 0) != (Sh < 0);
  if (W < 0) X += W, W = -W;
  if (H < 0) Y += H, H = -H;
  if (Sw < 0) Sx += Sw, Sw = -Sw;
  if (Sh < 0) Sy += Sh, Sh = -Sh;
  // An unscaled copy averages one pixel per pixel: the nearest-pixel path does it,
  // and between two bitmaps without mirroring a plain row copy.
  if (W == Sw && H == Sh) {
    if (!flipX && !flipY && SrcBmp != DstBmp) return UnscaledCopy(DstBmp, X, Y, W, H, SrcBmp, Sx, Sy);
    Halftone = false;
  }

  AxisMap mx, my;
  if (!BuildAxis(X, W, Sx, Sw, flipX, DstBmp->GetWidth(), SrcBmp->GetWidth(), Halftone, mx) ||
      !BuildAxis(Y, H, Sy, Sh, flipY, DstBmp->GetHeight(), SrcBmp->GetHeight(), Halftone, my))
    return false;

  SrcSurface src{SrcBmp->GetScanLine(0), SrcBmp->GetRowStride(), SrcBmp->GetWidth(), SrcBmp->GetHeight(),
                 SrcBmp->GetPixelFormat(), 0};
  DstSurface dst{DstBmp->GetScanLine(0), DstBmp->GetRowStride(), DstBmp->GetWidth(), DstBmp->GetHeight(),
                 DstBmp->GetPixelFormat()};
  const bool sameBitmap = SrcBmp == DstBmp;

  if (Halftone) {
    ChannelImage ch;
    MakeChannels(src, mx.SrcLo, mx.SrcHi, my.SrcLo, my.SrcHi, sameBitmap, ch);
    DispatchFormat(dst.Format, [&](auto D) {
      if (ch.PixelBytes == 4)
        HalftoneCopy<decltype(D), 4>(ch, dst, mx, my);
      else
        HalftoneCopy<decltype(D), 3>(ch, dst, mx, my);
    });
    return true;
  }
  // Copying within one bitmap reads from a snapshot of the source rows it needs.
  std::vector<uint8_t> snapshot;
  if (sameBitmap) {
    const std::size_t rows = static_cast<std::size_t>(my.SrcHi - my.SrcLo);
    snapshot.assign(src.Row(my.SrcLo), src.Row(my.SrcLo) + rows * static_cast<std::size_t>(src.Stride));
    src.Bits = snapshot.data();
    src.Y0 = my.SrcLo;
  }
  DispatchFormat(src.Format, [&](auto S) {
    DispatchFormat(dst.Format, [&](auto D) { NearestCopy<decltype(S), decltype(D)>(src, dst, mx, my); });
  });
  return true;
}

}  // namespace

int32_t SetStretchBltMode(TCanvas& Canvas, int32_t Mode) {
  if (Mode != HALFTONE && Mode != COLORONCOLOR) return 0;
  const int32_t previous = Canvas.FStretchMode;
  Canvas.FStretchMode = Mode;
  return previous;
}

bool StretchBlt(TCanvas& Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TCanvas& Src, int32_t Sx, int32_t Sy,
                int32_t Sw, int32_t Sh) {
  return StretchImpl(Dst.GetBitmap(), X, Y, W, H, Src.GetBitmap(), Sx, Sy, Sw, Sh,
                     Dst.GetStretchBltMode() == HALFTONE);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Canvas, const TRect& Source) {
  StretchImpl(FBitmap, Dest.Left, Dest.Top, int64_t{Dest.Right} - Dest.Left, int64_t{Dest.Bottom} - Dest.Top,
              Canvas.GetBitmap(), Source.Left, Source.Top, int64_t{Source.Right} - Source.Left,
              int64_t{Source.Bottom} - Source.Top, FStretchMode == HALFTONE);
}

namespace {

// The graphic as a bitmap: itself, or decoded into Temp.
const TBitmap* AsBitmap(const TGraphic& Graphic, TBitmap& Temp) {
  if (const auto* b = dynamic_cast<const TBitmap*>(&Graphic)) return b;
  Temp.Assign(&Graphic);
  return &Temp;
}

}  // namespace

void TCanvas::Draw(int32_t X, int32_t Y, const TGraphic& Graphic) {
  if (FBitmap == nullptr || Graphic.GetEmpty()) return;
  TBitmap temp;
  const TBitmap* b = AsBitmap(Graphic, temp);
  StretchImpl(FBitmap, X, Y, b->GetWidth(), b->GetHeight(), b, 0, 0, b->GetWidth(), b->GetHeight(), false);
}

void TCanvas::StretchDraw(const TRect& Dest, const TGraphic& Graphic) {
  if (FBitmap == nullptr || Graphic.GetEmpty()) return;
  TBitmap temp;
  const TBitmap* b = AsBitmap(Graphic, temp);
  StretchImpl(FBitmap, Dest.Left, Dest.Top, int64_t{Dest.Right} - Dest.Left, int64_t{Dest.Bottom} - Dest.Top, b, 0, 0,
              b->GetWidth(), b->GetHeight(), FStretchMode == HALFTONE);
}

}  // namespace vrk
