// Landmark symbols put on a canvas by copying recorded pixels (see landmark_stamps.h).
#include "geomap/internal/landmark_stamps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "geomap/landmark_symbols.h"

namespace vrk {

namespace {

// Half size of the largest symbol recorded; larger ones are rare and drawn.
constexpr int32_t kMaxRecordedSize = 64;
// Room around the symbol's half size on the scratch bitmaps: the halo and the
// fallback plus reach a few pixels beyond it.
constexpr int32_t kMargin = 8;

// One drawing of the style on a square scratch bitmap of side Side, all of whose
// pixels were Background before, at (At, At), the pen starting at PenPos with pattern
// position PatternPos.
struct TScratch {
  // The scratch drawing itself. The After fields hold the pen position, pattern position, colours
  // and brush style the canvas was left with; Record compares these between drawings and copies
  // them into the stamp.
  TBitmap Bitmap;
  TPoint PenAfter;
  int64_t PatternAfter = 0;
  TColor PenColorAfter = 0, BrushColorAfter = 0;
  TBrushStyle BrushStyleAfter = bsSolid;
};

// Copies N bytes, for the few bytes of a run: a call of memcpy costs more than
// the copy itself there.
inline void CopyFew(uint8_t* To, const uint8_t* From, std::size_t N) {
  // Copies eight bytes a step, then at most one copy each of four, two and one bytes: N = 15
  // copies 8, 4, 2 and 1 bytes.
  for (; N >= 8; N -= 8, To += 8, From += 8) std::memcpy(To, From, 8);
  if (N >= 4) {
    std::memcpy(To, From, 4);
    To += 4;
    From += 4;
    N -= 4;
  }
  if (N >= 2) {
    std::memcpy(To, From, 2);
    To += 2;
    From += 2;
    N -= 2;
  }
  if (N == 1) *To = *From;
}

}  // namespace

// Gathers everything that decides the pixels a symbol draws: its arguments, the bitmap's pixel
// format, and the pen and brush the canvas holds. Equal styles therefore give equal drawings and
// can share a stamp.
TLandMarkStamps::TStyle TLandMarkStamps::StyleOf(TCanvas& Canvas, TLandMarkElement Element, TColor ColorFg,
                                                 TColor ColorBg, int32_t Size, int32_t Direction, int32_t Length,
                                                 bool Transparent) {
  const TPen& pen = *Canvas.GetPen();
  const TBrush& brush = *Canvas.GetBrush();
  return TStyle{Element,        ColorFg,          ColorBg,         Size,           Direction,
                Length,         Transparent,      Canvas.GetBitmap()->GetPixelFormat(),
                pen.GetColor(), pen.GetWidth(),   pen.GetStyle(),  pen.GetMode(),  brush.GetColor(),
                brush.GetStyle()};
}

bool TLandMarkStamps::Recordable(const TStyle& S) {
  switch (S.Element) {
    case lmUserDef:
    case lmTriangle:
    case lmCircle:
    case lmArrowFrom:
    case lmArrowTo:
      return false;
    default:
      break;
  }
  // Only a one-pixel pen in copy mode, with a half size of at most kMaxRecordedSize either way, is
  // recorded; the shapes listed above always go to the drawing fallback in Draw.
  return S.PenMode == pmCopy && S.PenWidth == 1 && S.Size >= -kMaxRecordedSize && S.Size <= kMaxRecordedSize;
}

// Linear search: the list never holds more than kMaxStamps stamps.
const TLandMarkStamps::TStamp* TLandMarkStamps::Find(const TStyle& Style) const {
  for (const TStamp& s : FStamps)
    if (s.Style == Style) return &s;
  return nullptr;
}

void TLandMarkStamps::Record(const TStyle& Style) {
  TStamp stamp;
  stamp.Style = Style;
  // Size 7 gives r = 15 and side 32, so the symbol centre sits at (15, 15), and the drawing moved
  // to (16, 16) still keeps its margin.
  const int32_t r = std::abs(Style.Size) + kMargin;
  const int32_t side = 2 * r + 2;  // one more for the drawing moved by a pixel
  const int32_t bpp = BytesPerPixel(Style.Format);

  // Draws the style on a fresh scratch bitmap, either white or zeroed to black. It sets the pen,
  // brush, pen position and pattern position first, then notes the state left afterwards.
  const auto draw = [&](TScratch& S, bool White, int32_t At, TPoint PenPos, int64_t PatternPos) {
    S.Bitmap.SetPixelFormat(Style.Format);
    S.Bitmap.SetSize(side, side);  // white
    if (!White)
      for (int32_t y = 0; y < side; ++y) std::memset(S.Bitmap.GetScanLine(y), 0, static_cast<std::size_t>(side) * bpp);
    TCanvas& c = *S.Bitmap.GetCanvas();
    TPen& pen = *c.GetPen();
    pen.SetColor(Style.PenColor);
    pen.SetWidth(Style.PenWidth);
    pen.SetStyle(Style.PenStyle);
    pen.SetMode(Style.PenMode);
    c.GetBrush()->SetColor(Style.BrushColor);
    c.GetBrush()->SetStyle(Style.BrushStyle);
    c.MoveTo(PenPos.X, PenPos.Y);
    c.SetPenPatternPos(PatternPos);
    DrawLandMarkSymbolOnCanvas(c, At, At, Style.Element, Style.ColorFg, Style.ColorBg, Style.Size, Style.Direction,
                               Style.Length, Style.Transparent);
    S.PenAfter = c.GetPenPos();
    S.PatternAfter = c.GetPenPatternPos();
    S.PenColorAfter = pen.GetColor();
    S.BrushColorAfter = c.GetBrush()->GetColor();
    S.BrushStyleAfter = c.GetBrush()->GetStyle();
  };
  // The same drawing on black and on white tells the pixels it sets; a third, a pixel
  // further on from another pen position, shows that place and pen do not matter.
  const TPoint penA{-100000, -100000}, penC{100000, -50000};
  TScratch a, b, c;
  // a and c share a black ground, so their bytes compare directly; b differs from a only in its
  // ground.
  draw(a, false, r, penA, 0);
  draw(b, true, r, penA, 0);
  draw(c, false, r + 1, penC, 5);

  // c must be a moved one pixel right and down, with a black first row and first column, and must
  // leave the same colours and brush style. Either both must keep their pen and pattern, or both
  // must move them to the same place relative to the symbol centre.
  const auto usable = [&] {
    const std::size_t rowBytes = static_cast<std::size_t>(side - 1) * bpp;
    const std::vector<uint8_t> black(static_cast<std::size_t>(side) * bpp, 0);
    if (std::memcmp(c.Bitmap.GetScanLine(0), black.data(), black.size()) != 0) return false;
    for (int32_t y = 0; y + 1 < side; ++y) {
      const uint8_t* row = c.Bitmap.GetScanLine(y + 1);
      if (std::memcmp(row, black.data(), static_cast<std::size_t>(bpp)) != 0 ||
          std::memcmp(row + bpp, a.Bitmap.GetScanLine(y), rowBytes) != 0)
        return false;
    }
    if (a.PenColorAfter != c.PenColorAfter || a.BrushColorAfter != c.BrushColorAfter ||
        a.BrushStyleAfter != c.BrushStyleAfter)
      return false;
    const bool keptA = a.PenAfter == penA && a.PatternAfter == 0;
    const bool keptC = c.PenAfter == penC && c.PatternAfter == 5;
    if (keptA || keptC) return keptA && keptC;
    return a.PenAfter.X - r == c.PenAfter.X - (r + 1) && a.PenAfter.Y - r == c.PenAfter.Y - (r + 1) &&
           a.PatternAfter == c.PatternAfter;
  };

  stamp.Usable = usable();
  bool any = false;
  // A pixel equal in a and b took the same value over black and over white, so the drawing set it.
  // Each row's set pixels become runs, with their bytes taken from a.
  for (int32_t y = 0; y < side && stamp.Usable; ++y) {
    const uint8_t* pa = a.Bitmap.GetScanLine(y);
    const uint8_t* pb = b.Bitmap.GetScanLine(y);
    const auto set = [&](int32_t x) { return std::memcmp(pa + x * bpp, pb + x * bpp, static_cast<std::size_t>(bpp)) == 0; };
    for (int32_t x = 0; x < side;) {
      if (!set(x)) {
        ++x;
        continue;
      }
      // A pixel at the edge may belong to a symbol larger than the bitmap.
      if (x == 0 || y == 0 || y == side - 1) {
        stamp.Usable = false;
        break;
      }
      int32_t end = x + 1;
      while (end < side && set(end)) ++end;
      // A run reaching the last column makes the stamp unusable, like a set pixel in the first
      // column or on an edge row; Draw then falls back to drawing.
      if (end == side) {
        stamp.Usable = false;
        break;
      }
      // Offsets are from the symbol centre (r, r); rows come in order, so MaxDy is simply the
      // latest row with a run.
      stamp.Runs.push_back(TRun{y - r, x - r, end - x});
      stamp.Bytes.insert(stamp.Bytes.end(), pa + x * bpp, pa + end * bpp);
      if (!any) {
        stamp.MinDx = stamp.MaxDx = x - r;
        stamp.MinDy = stamp.MaxDy = y - r;
        any = true;
      }
      stamp.MinDx = std::min(stamp.MinDx, x - r);
      stamp.MaxDx = std::max(stamp.MaxDx, end - 1 - r);
      stamp.MaxDy = y - r;
      x = end;
    }
  }
  stamp.PenColor = a.PenColorAfter;
  stamp.BrushColor = a.BrushColorAfter;
  stamp.BrushStyle = a.BrushStyleAfter;
  // When a's pen and pattern stayed where they started, the drawing does not move the pen, and Put
  // leaves the canvas pen where it is.
  stamp.MovesPen = !(a.PenAfter == penA && a.PatternAfter == 0);
  stamp.PenOffset = TPoint{a.PenAfter.X - r, a.PenAfter.Y - r};
  stamp.PenPatternPos = a.PatternAfter;

  // Once kMaxStamps are held, each new stamp replaces the one at FNextSlot, which then cycles on
  // through all slots.
  if (FStamps.size() < kMaxStamps) {
    FStamps.push_back(std::move(stamp));
  } else {
    FStamps[FNextSlot] = std::move(stamp);
    FNextSlot = (FNextSlot + 1) % kMaxStamps;
  }
}

bool TLandMarkStamps::Put(TCanvas& Canvas, const TStamp& Stamp, int32_t X, int32_t Y) {
  TBitmap& bitmap = *Canvas.GetBitmap();
  const int64_t x = X, y = Y;
  // Fails for an unusable stamp or when any recorded pixel would fall outside the bitmap; the
  // 64-bit sums keep a large X or Y from overflowing.
  if (!Stamp.Usable || x + Stamp.MinDx < 0 || x + Stamp.MaxDx >= bitmap.GetWidth() || y + Stamp.MinDy < 0 ||
      y + Stamp.MaxDy >= bitmap.GetHeight())
    return false;
  if (!Stamp.Runs.empty()) {
    const int32_t bpp = BytesPerPixel(bitmap.GetPixelFormat());
    // Byte address of the symbol centre; runs above it have a negative Dy and are reached through
    // the row stride.
    uint8_t* origin = bitmap.GetScanLine(Y) + static_cast<std::ptrdiff_t>(X) * bpp;
    const std::ptrdiff_t stride = bitmap.GetRowStride();
    const uint8_t* from = Stamp.Bytes.data();
    for (const TRun& run : Stamp.Runs) {
      const auto n = static_cast<std::size_t>(run.Count) * bpp;
      CopyFew(origin + run.Dy * stride + static_cast<std::ptrdiff_t>(run.Dx) * bpp, from, n);
      from += n;
    }
  }
  // Leaves the canvas with the pen colour, brush and pen position the drawing itself would have
  // left.
  Canvas.GetPen()->SetColor(Stamp.PenColor);
  Canvas.GetBrush()->SetColor(Stamp.BrushColor);
  Canvas.GetBrush()->SetStyle(Stamp.BrushStyle);
  if (Stamp.MovesPen) {
    Canvas.MoveTo(X + Stamp.PenOffset.X, Y + Stamp.PenOffset.Y);
    Canvas.SetPenPatternPos(Stamp.PenPatternPos);
  }
  return true;
}

void TLandMarkStamps::Draw(TCanvas& Canvas, int32_t X, int32_t Y, TLandMarkElement Element, TColor ColorFg,
                           TColor ColorBg, int32_t Size, int32_t Direction, int32_t Length, bool Transparent) {
  if (Canvas.GetBitmap() != nullptr) {
    const TStyle style = StyleOf(Canvas, Element, ColorFg, ColorBg, Size, Direction, Length, Transparent);
    if (Recordable(style)) {
      const TStamp* stamp = Find(style);
      // A style is recorded the second time it is met, provided no other unrecorded recordable
      // style came in between; the first sighting only makes it the candidate.
      if (stamp == nullptr && FHasCandidate && FCandidate == style) {
        Record(style);
        stamp = Find(style);
        FHasCandidate = false;
      } else if (stamp == nullptr) {
        FCandidate = style;
        FHasCandidate = true;
      }
      // A stamp that cannot be put, or a canvas without a bitmap, gets the symbol drawn instead.
      if (stamp != nullptr && Put(Canvas, *stamp, X, Y)) {
        ++FCopies;
        return;
      }
    }
  }
  DrawLandMarkSymbolOnCanvas(Canvas, X, Y, Element, ColorFg, ColorBg, Size, Direction, Length, Transparent);
}

}  // namespace vrk
