// The canvas's text: measuring, and drawing antialiased glyphs in the font colour on
// any pixel format, styled, rotated about the text's top-left corner, on an optional
// box of the brush colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/internal/font_cache.h"
#include "platform/graphics.h"
#include "platform/internal/canvas_pixels.h"
#include "platform/internal/text_bytes.h"

namespace vrk {

namespace text_internal {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones stay C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF);
// false when the bytes are not valid UTF-8.
bool DecodeUtf8(const std::string& text, std::u32string& out) {
  // The output is cleared at the start of each call, so after a failure it may hold a partial
  // decode; DecodeText discards it.
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char b = *p;
    // ASCII bytes are taken as code points as they stand.
    if (b < 0x80) {
      out.push_back(b);
      ++p;
      continue;
    }
    // N counts the continuation bytes, C starts with the payload bits of the lead byte, and Min is
    // the smallest value that needs this length. Any other lead pattern fails, such as a stray
    // continuation byte or 0xF8 and up.
    int n;
    char32_t c, min;
    if ((b & 0xE0) == 0xC0) {
      n = 1, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3, c = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // The lead byte and its N continuation bytes must all lie before End. For example, a lone 0xE9
    // as the last byte asks for two more bytes and fails here.
    if (end - p <= n) return false;
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    // Checking against Min refuses overlong forms: C0 80 builds 0, which is below 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    p += n + 1;
  }
  return true;
}

}  // namespace

// The whole text is read one way. If any sequence is not strict UTF-8, every byte becomes one
// character: bytes 0x80..0x9F go through kCp1252High and all others become the code point of the
// same value. So one stray high byte also makes the valid multibyte characters around it decode
// byte by byte.
void DecodeText(const std::string& text, std::u32string& out) {
  if (DecodeUtf8(text, out)) return;
  out.clear();
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
  }
}

// Decoded characters are re-encoded, so valid UTF-8 comes back unchanged and single-byte text is
// converted. The reserve is only a first guess, because multibyte characters make the result
// longer.
std::string TextToUtf8(const std::string& Text) {
  std::u32string chars;
  DecodeText(Text, chars);
  std::string out;
  out.reserve(Text.size());
  for (const char32_t c : chars) {
    // The byte count follows the value: below 0x80 one byte, below 0x800 two, below 0x10000 three,
    // otherwise four. DecodeText yields nothing past U+10FFFF, so four bytes always suffice.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace text_internal

namespace {

using text_internal::DecodeText;

using canvas_internal::Encode15;
using canvas_internal::NearestStandardColor;
using canvas_internal::Px;
using canvas_internal::Widen5;
using fontcache::CoverageSink;
using fontcache::Face;
using fontcache::Orientation;

// The key uses the height's magnitude, so heights -12 and 12 select the same face. INT32_MIN,
// whose absolute value does not fit in int32_t, maps to INT32_MAX.
fontcache::FontKey KeyOf(const TFont& font) {
  fontcache::FontKey key;
  key.Name = font.GetName();
  const int32_t h = font.GetHeight();
  key.PixelSize = h == INT32_MIN ? INT32_MAX : std::abs(h);
  key.Bold = (font.GetStyle() & fsBold) != 0;
  key.Italic = (font.GetStyle() & fsItalic) != 0;
  return key;
}

// Escapement is in tenths of a degree and is brought into 0..3599. The remainder keeps its sign,
// so -900 stays -900 and then becomes 2700, giving Cos 0 and Sin -1.
Orientation OrientationOf(const TFont& font) {
  Orientation o;
  o.Tenths = font.GetEscapement() % 3600;
  if (o.Tenths < 0) o.Tenths += 3600;
  // Exact values at right angles keep axis-aligned text on whole pixels.
  switch (o.Tenths) {
    case 0: o.Cos = 1, o.Sin = 0; break;
    case 900: o.Cos = 0, o.Sin = 1; break;
    case 1800: o.Cos = -1, o.Sin = 0; break;
    case 2700: o.Cos = 0, o.Sin = -1; break;
    // Other angles go through radians: 450 tenths gives pi/4, where Cos and Sin are both about
    // 0.7071.
    default: {
      const double a = o.Tenths * 3.14159265358979323846 / 1800.0;
      o.Cos = std::cos(a);
      o.Sin = std::sin(a);
    }
  }
  return o;
}

// The width is the plain sum of advances, held in 64 bits so a long text cannot overflow it.
int64_t LineWidth(Face& face, const std::u32string& chars) {
  int64_t w = 0;
  for (const char32_t c : chars) w += face.Advance(c);
  return w;
}

// Blends Src over Dst with coverage A out of 255, rounded to nearest. A 255 returns Src exactly
// and A 0 returns Dst. A 128 with Src 255 over Dst 0 gives (32640 + 127) / 255 = 128.
inline uint8_t Mix(uint32_t src, uint32_t dst, uint32_t a) {
  return static_cast<uint8_t>((src * a + dst * (255 - a) + 127) / 255);
}

// Blends runs of coverage in one colour into the bitmap's rows; the format is
// chosen once per run, never per pixel.
class Painter final : public CoverageSink {
 public:
  // The channels and the nearest standard palette index are computed once, so full coverage on a
  // pf4bit bitmap needs no palette search.
  Painter(TBitmap& bitmap, TColor color)
      : FBitmap(bitmap),
        FFormat(bitmap.GetPixelFormat()),
        FR(GetRValue(color)),
        FG(GetGValue(color)),
        FB(GetBValue(color)),
        FIndex(NearestStandardColor(RGBColor(FR, FG, FB))) {}

  // No clipping is done here, so X .. X + Count must lie inside row Y. Zero coverage leaves a
  // pixel untouched in every format.
  void Span(int32_t Y, int32_t X, int32_t Count, const uint8_t* Coverage) override {
    uint8_t* row = FBitmap.GetScanLine(Y);
    switch (FFormat) {
      // For palette pixels, partial coverage mixes with the palette colour of the pixel's low four
      // bits and maps the result back to the nearest standard colour.
      case pf4bit:
        for (int32_t i = 0; i < Count; ++i) {
          const uint32_t a = Coverage[i];
          if (a == 0) continue;
          uint8_t& px = row[X + i];
          if (a == 255) {
            px = FIndex;
          } else {
            const TColor d = StandardPalette16[px & 15];
            px = NearestStandardColor(
                RGBColor(Mix(FR, GetRValue(d), a), Mix(FG, GetGValue(d), a), Mix(FB, GetBValue(d), a)));
          }
        }
        break;
      // 15-bit pixels are unpacked to 8 bits per channel with Widen5, mixed, and packed again with
      // Encode15. Red sits in bits 10..14, green in 5..9 and blue in 0..4.
      case pf15bit: {
        uint8_t* p = row + static_cast<std::ptrdiff_t>(X) * 2;
        for (int32_t i = 0; i < Count; ++i, p += 2) {
          const uint32_t a = Coverage[i];
          if (a == 0) continue;
          const uint32_t d = Px<pf15bit>::Load(p);
          Px<pf15bit>::Store(p, Encode15(Mix(FR, Widen5((d >> 10) & 31), a), Mix(FG, Widen5((d >> 5) & 31), a),
                                         Mix(FB, Widen5(d & 31), a)));
        }
        break;
      }
      // In 24- and 32-bit rows the byte order is blue, green, red.
      case pf24bit:
        Blend<3>(row + static_cast<std::ptrdiff_t>(X) * 3, Count, Coverage);
        break;
      case pf32bit:
        Blend<4>(row + static_cast<std::ptrdiff_t>(X) * 4, Count, Coverage);
        break;
    }
  }

  // Fills [X, X + Count) of row Y completely.
  void Solid(int32_t Y, int32_t X, int32_t Count) {
    // Full coverage writes the colour without reading the destination. 32-bit pixels get 0 in
    // their fourth byte, as in Blend.
    uint8_t* row = FBitmap.GetScanLine(Y);
    switch (FFormat) {
      case pf4bit:
        std::fill_n(row + X, Count, FIndex);
        break;
      case pf15bit: {
        const uint16_t v = Encode15(FR, FG, FB);
        uint8_t* p = row + static_cast<std::ptrdiff_t>(X) * 2;
        for (int32_t i = 0; i < Count; ++i, p += 2) Px<pf15bit>::Store(p, v);
        break;
      }
      case pf24bit:
      case pf32bit: {
        const int n = FFormat == pf24bit ? 3 : 4;
        uint8_t* p = row + static_cast<std::ptrdiff_t>(X) * n;
        for (int32_t i = 0; i < Count; ++i, p += n) {
          p[0] = FB, p[1] = FG, p[2] = FR;
          if (n == 4) p[3] = 0;
        }
        break;
      }
    }
  }

 private:
  // N is the number of bytes per pixel, 3 or 4, so the format is fixed at compile time instead of
  // being tested per pixel.
  template <int N>
  void Blend(uint8_t* p, int32_t count, const uint8_t* coverage) {
    for (int32_t i = 0; i < count; ++i, p += N) {
      const uint32_t a = coverage[i];
      if (a == 0) continue;
      p[0] = Mix(FB, p[0], a);
      p[1] = Mix(FG, p[1], a);
      p[2] = Mix(FR, p[2], a);
      if constexpr (N == 4) p[3] = 0;
    }
  }

  TBitmap& FBitmap;
  TPixelFormat FFormat;
  uint8_t FR, FG, FB, FIndex;
};

// The text frame: U along the line, V down from the top of the text, turned about
// the origin (X, Y). Offsets are computed relative to the origin and only then
// moved by it, so a text shifted by whole pixels draws exactly the same pixels.
struct Frame {
  int32_t X, Y;
  Orientation O;
  // With Cos 0 and Sin 1 (900 tenths), DX(u, 0) is 0 and DY(u, 0) is -u, so the line runs straight
  // up because bitmap Y grows downward.
  double DX(double u, double v) const { return u * O.Cos + v * O.Sin; }
  double DY(double u, double v) const { return -u * O.Sin + v * O.Cos; }
};

// Fills the pixels whose centres lie inside the frame rectangle U0..U1 by V0..V1.
void FillFrameRect(Painter& painter, const Frame& f, double u0, double v0, double u1, double v1, int32_t width,
                   int32_t height) {
  // Empty or inverted rectangles draw nothing.
  if (u0 >= u1 || v0 >= v1) return;
  const double xs[4] = {f.DX(u0, v0), f.DX(u1, v0), f.DX(u1, v1), f.DX(u0, v1)};
  const double ys[4] = {f.DY(u0, v0), f.DY(u1, v0), f.DY(u1, v1), f.DY(u0, v1)};
  const double minY = std::min({ys[0], ys[1], ys[2], ys[3]}), maxY = std::max({ys[0], ys[1], ys[2], ys[3]});
  // Rows and columns relative to the origin, clipped to the bitmap.
  const double rowMin = std::max(std::ceil(minY - 0.5), -static_cast<double>(f.Y));
  // Together with rowMin, this keeps the rows whose centre r + 0.5 lies in [minY, maxY). For
  // example, minY 0.3 and maxY 2.5 give rows 0 and 1, since row 2's centre lies on the edge. -Y
  // and height - Y bound the bitmap's rows relative to the origin.
  const double rowEnd = std::min(std::ceil(maxY - 0.5), static_cast<double>(height) - f.Y);
  for (double r = rowMin; r < rowEnd; ++r) {
    const double cy = r + 0.5;
    double left = INFINITY, right = -INFINITY;
    for (int e = 0; e < 4; ++e) {
      const double ax = xs[e], ay = ys[e], bx = xs[(e + 1) % 4], by = ys[(e + 1) % 4];
      // The crossing test is half-open: a corner exactly on the centre line counts for only one of
      // its two edges. Horizontal edges never match, so by - ay is never zero in the division.
      if ((ay <= cy && by > cy) || (by <= cy && ay > cy)) {
        const double x = ax + (cy - ay) * (bx - ax) / (by - ay);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    // Rows where the shape only touches the centre line give no span.
    if (!(left < right)) continue;
    // Columns follow the same centre rule, left <= c + 0.5 < right, clipped to the bitmap's
    // columns relative to X.
    const double c0 = std::max(std::ceil(left - 0.5), -static_cast<double>(f.X));
    const double c1 = std::min(std::ceil(right - 0.5), static_cast<double>(width) - f.X);
    if (c0 < c1) {
      painter.Solid(static_cast<int32_t>(f.Y + r), static_cast<int32_t>(f.X + c0), static_cast<int32_t>(c1 - c0));
    }
  }
}

}  // namespace

int32_t TCanvas::TextWidth(const std::string& Text) { return TextExtent(Text).cx; }

// Height comes from the font's metrics only and does not depend on Text.
int32_t TCanvas::TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

// The width saturates at INT32_MAX. The height is Ascent + Descent, even for an empty Text.
TSize TCanvas::TextExtent(const std::string& Text) {
  std::u32string chars;
  DecodeText(Text, chars);
  // The cache's mutex is held for every use of the returned face, so it is taken before Acquire.
  std::lock_guard<std::mutex> lock(fontcache::Mutex());
  Face& face = fontcache::Acquire(KeyOf(FFont));
  const int64_t w = LineWidth(face, chars);
  const auto& m = face.Metrics();
  return TSize{static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX)), m.Ascent + m.Descent};
}

void TCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
  std::u32string chars;
  DecodeText(Text, chars);
  std::lock_guard<std::mutex> lock(fontcache::Mutex());
  Face& face = fontcache::Acquire(KeyOf(FFont));
  const int64_t lineWidth = LineWidth(face, chars);
  // The pen moves to the end of the unturned line before any early return, so it advances even
  // when nothing is drawn. The sum is done in 64 bits and clamped.
  FPenPos = TPoint{static_cast<int32_t>(std::clamp<int64_t>(X + lineWidth, INT32_MIN, INT32_MAX)), Y};
  TBitmap& bitmap = *FBitmap;
  const int32_t width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (chars.empty() || width <= 0 || height <= 0) return;

  const auto& m = face.Metrics();
  const double w = static_cast<double>(lineWidth), h = m.Ascent + m.Descent;
  const Frame f{X, Y, OrientationOf(FFont)};
  // Nothing to do when the turned text box, widened by the glyphs' reach, misses the bitmap.
  const double reach = face.Reach();
  // These are the box corners (0,0), (w,0), (w,h) and (0,h), turned by the frame and relative to
  // the origin.
  const double bx[4] = {0, f.DX(w, 0), f.DX(w, h), f.DX(0, h)};
  const double by[4] = {0, f.DY(w, 0), f.DY(w, h), f.DY(0, h)};
  if (X + std::max({bx[0], bx[1], bx[2], bx[3]}) + reach < 0 ||
      X + std::min({bx[0], bx[1], bx[2], bx[3]}) - reach > width ||
      Y + std::max({by[0], by[1], by[2], by[3]}) + reach < 0 ||
      Y + std::min({by[0], by[1], by[2], by[3]}) - reach > height)
    return;

  // The box is painted before the glyphs so their antialiased edges blend over it. Brush and font
  // colours are masked to their low 24 bits.
  if (FBrush.GetStyle() != bsClear) {
    Painter box(bitmap, FBrush.GetColor() & 0xFFFFFF);
    FillFrameRect(box, f, 0, 0, w, h, width, height);
  }

  Painter ink(bitmap, FFont.GetColor() & 0xFFFFFF);
  int64_t u = 0;
  for (const char32_t c : chars) {
    // Each glyph's origin lies on the baseline, Ascent below the top, at advance u, and is rounded
    // to a whole pixel. u itself accumulates unrounded, so rounding errors do not pile up along
    // the line.
    const double ox = std::floor(f.DX(static_cast<double>(u), m.Ascent) + 0.5);
    const double oy = std::floor(f.DY(static_cast<double>(u), m.Ascent) + 0.5);
    // u grows before the culling test, so a skipped glyph still moves the ones after it.
    u += face.Advance(c);
    // Glyphs whose origin lies more than Reach outside the bitmap are skipped.
    if (X + ox + reach < 0 || X + ox - reach > width || Y + oy + reach < 0 || Y + oy - reach > height) continue;
    face.DrawGlyph(c, static_cast<int32_t>(X + static_cast<int64_t>(ox)), static_cast<int32_t>(Y + static_cast<int64_t>(oy)),
                   f.O, width, height, ink);
  }
  // Underline and strike-out are drawn after the glyphs as solid frame rectangles across the full
  // line width, placed relative to the baseline.
  const TFontStyles style = FFont.GetStyle();
  if (style & fsUnderline) {
    const double top = m.Ascent + m.UnderlineOffset;
    FillFrameRect(ink, f, 0, top, w, top + m.UnderlineThickness, width, height);
  }
  if (style & fsStrikeOut) {
    const double top = m.Ascent + m.StrikeOffset;
    FillFrameRect(ink, f, 0, top, w, top + m.StrikeThickness, width, height);
  }
}

}  // namespace vrk
