// Halvings of a map image: each pixel the exact 2 x 2 average of the level above.
#include "geomap/internal/map_halving.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/errors.h"

namespace vrk {

namespace {

// Writes Count pixels of the 2 x 2 averages of rows A and B (blue, green, red); X1
// is the column paired with the last one (itself for an odd width).
void AverageRows(const uint8_t* A, const uint8_t* B, uint8_t* Out, int32_t Pairs, int32_t Count, int32_t X1) {
  // Each channel gets the sum of four bytes plus 2, shifted right by 2, which rounds to nearest.
  // For example 10, 11, 12, 12 sum to 45, and (45 + 2) >> 2 = 11. The sum is computed in int after
  // promotion, so it cannot overflow a byte.
  for (int32_t x = 0; x < Pairs; ++x, A += 6, B += 6, Out += 3) {
    for (int c = 0; c < 3; ++c) Out[c] = static_cast<uint8_t>((A[c] + A[c + 3] + B[c] + B[c + 3] + 2) >> 2);
  }
  // Count exceeds Pairs by one only for an odd width, whose last output pixel has no partner
  // column.
  if (Count == Pairs) return;
  // After the loop A sits at column 2 * Pairs, and off reaches column X1 from there. For a width
  // of 5, Pairs is 2 and X1 is 4, so off is 0 and the last column is averaged with itself.
  const int32_t off = (X1 - 2 * Pairs) * 3;
  for (int c = 0; c < 3; ++c) Out[c] = static_cast<uint8_t>((A[c] + A[off + c] + B[c] + B[off + c] + 2) >> 2);
}

}  // namespace

// Entry 0 of FWidth and FHeight is the full size, and each later level is (previous + 1) / 2, so 5
// x 3 becomes 3 x 2, then 2 x 1. Out[l - 1] receives level l.
THalvingRows::THalvingRows(int32_t Width, int32_t Height, const std::vector<TBitmap*>& Out)
    : FOut(Out), FWidth{Width}, FHeight{Height} {
  const std::size_t levels = Out.size();
  FRows.resize(levels + 1);
  for (std::size_t l = 1; l <= levels; ++l) {
    FWidth.push_back((FWidth.back() + 1) / 2);
    FHeight.push_back((FHeight.back() + 1) / 2);
    if (TBitmap* kept = Out[l - 1]) {
      // Every byte of it is written below, the padding included.
      kept->SetPixelFormat(pf24bit);
      kept->SetSizeUnset(FWidth[l], FHeight[l]);
    } else {
      // A level with no bitmap gets two row buffers of its own.
      for (auto& row : FRows[l]) row.resize(static_cast<std::size_t>(FWidth[l]) * 3);
    }
  }
  // FTaken counts the rows each level has received; FPending holds each level's even row until its
  // partner arrives.
  FTaken.assign(levels + 1, 0);
  FPending.assign(levels + 1, nullptr);
}

void THalvingRows::Take(const uint8_t* Row) { TakeAt(0, Row); }

void THalvingRows::TakeAt(std::size_t Level, const uint8_t* Row) {
  const int32_t y = FTaken[Level]++;
  // The last level has no level below it, so its rows are only counted.
  if (Level + 1 == FWidth.size()) return;
  // An even row waits for its partner unless it is the last row. With a height of 3, row 0 waits,
  // row 1 produces output row 0, and row 2 is averaged with itself into output row 1.
  if (y % 2 == 0 && y + 1 < FHeight[Level]) {
    FPending[Level] = Row;
    return;
  }
  const uint8_t* upper = y % 2 == 0 ? Row : FPending[Level];
  const std::size_t below = Level + 1;
  TBitmap* kept = FOut[below - 1];
  // Unkept levels alternate between two buffers because the level below may still hold the
  // previous output row in FPending; with one buffer, that row would be overwritten before it is
  // paired.
  uint8_t* out = kept != nullptr ? kept->GetScanLine(y / 2) : FRows[below][static_cast<std::size_t>(y / 2 % 2)].data();
  AverageRows(upper, Row, out, FWidth[Level] / 2, FWidth[below], FWidth[Level] - 1);
  if (kept != nullptr) {
    const std::size_t used = static_cast<std::size_t>(FWidth[below]) * 3;
    // The bytes between the pixels and the row stride are zeroed so the whole scan line is
    // defined.
    std::memset(out + used, 0, static_cast<std::size_t>(kept->GetRowStride()) - used);
  }
  // Each finished row is fed at once to the next level, so all levels advance as the source rows
  // come in.
  TakeAt(below, out);
}

void HalveMap(TBitmap& Source, int32_t Levels, TBitmap& Result, const std::vector<TBitmap*>& Keep) {
  // Keep[k] becomes level k + 1, and any entries beyond Levels - 1 are ignored. The last level is
  // always Result, so Levels must be at least 1 for out.back().
  std::vector<TBitmap*> out(static_cast<std::size_t>(Levels), nullptr);
  for (std::size_t k = 0; k < Keep.size() && k + 1 < out.size(); ++k) out[k] = Keep[k];
  out.back() = &Result;
  const int32_t width = Source.GetWidth(), height = Source.GetHeight();
  THalvingRows rows(width, height, out);
  if (Source.GetPixelFormat() == pf24bit) {
    for (int32_t y = 0; y < height; ++y) rows.Take(Source.GetScanLine(y));
    return;
  }
  // Other formats are widened a row at a time, into two rows in turn.
  TBitmap wide;
  wide.SetPixelFormat(pf24bit);
  // Source rows are widened into the two rows of wide by turns. The even row that level 0 holds in
  // FPending therefore stays intact while the next row is written into the other one.
  wide.SetSize(width, 2);
  SetStretchBltMode(*wide.GetCanvas(), COLORONCOLOR);
  for (int32_t y = 0; y < height; ++y) {
    StretchBlt(*wide.GetCanvas(), 0, y % 2, width, 1, *Source.GetCanvas(), 0, y, width, 1);
    rows.Take(wide.GetScanLine(y % 2));
  }
}

void HalveArea(const TBitmap& Finer, TBitmap& Half, const TRect& Area) {
  const int32_t fw = Finer.GetWidth(), fh = Finer.GetHeight();
  // The area is clipped to Half's bounds, and an empty result does nothing.
  const int32_t x0 = std::max(Area.Left, 0), x1 = std::min(Area.Right, Half.GetWidth());
  const int32_t y0 = std::max(Area.Top, 0), y1 = std::min(Area.Bottom, Half.GetHeight());
  if (x1 <= x0 || y1 <= y0) return;
  // Columns x0..x1-1 read finer columns 2 * x0 on; the last one alone where the finer
  // width is odd and the area reaches the edge.
  const int32_t count = x1 - x0;
  // Pairs counts only the half columns whose two finer columns both exist. With a finer width of
  // 5, x0 = 1 and x1 = 3, count is 2 and pairs is 1, and the last column averages finer column 4
  // with itself (X1 = 2 relative to 2 * x0).
  const int32_t pairs = std::min(count, fw / 2 - x0);
  const std::size_t used = static_cast<std::size_t>(Half.GetWidth()) * 3;
  const std::size_t pad = static_cast<std::size_t>(Half.GetRowStride()) - used;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* a = Finer.GetScanLine(2 * y) + static_cast<std::ptrdiff_t>(x0) * 6;
    // For an odd finer height, the last half row uses the finer bottom row twice.
    const uint8_t* b = Finer.GetScanLine(std::min(2 * y + 1, fh - 1)) + static_cast<std::ptrdiff_t>(x0) * 6;
    uint8_t* out = Half.GetScanLine(y);
    AverageRows(a, b, out + static_cast<std::ptrdiff_t>(x0) * 3, pairs, count, fw - 1 - 2 * x0);
    // Padding is cleared only when the area reaches the right edge, where the pixel bytes end.
    if (x1 == Half.GetWidth() && pad > 0) std::memset(out + used, 0, pad);
  }
}

// Rows is the number of picture rows decoded so far, and each call feeds rows FTaken to Rows - 1.
// The first call decides once and for all: a picture that is not 24-bit, or that has no more than
// FMorePixelsThan pixels, sets FSkip.
void TDecodeHalvings::Follow(const TBitmap& Picture, int32_t Rows) {
  if (FSkip) return;
  try {
    if (!FRows) {
      const int32_t width = Picture.GetWidth(), height = Picture.GetHeight();
      if (Picture.GetPixelFormat() != pf24bit || int64_t{width} * height <= FMorePixelsThan) {
        FSkip = true;
        return;
      }
      int32_t levels = 0;
      // Levels are counted until 1 x 1, with at least FFirst and at most MaxHalvingLevel. For 6 x
      // 4 the sizes run 3 x 2, 2 x 1, 1 x 1, which gives 3 levels.
      for (int32_t w = width, h = height; levels < MaxHalvingLevel && (levels < FFirst || w > 1 || h > 1); ++levels)
        w = (w + 1) / 2, h = (h + 1) / 2;
      FLevels.resize(static_cast<std::size_t>(levels));
      std::vector<TBitmap*> out(FLevels.size(), nullptr);
      // Levels below FFirst get no bitmap; THalvingRows passes them through its own row buffers.
      for (std::size_t l = static_cast<std::size_t>(FFirst); l <= FLevels.size(); ++l) {
        FLevels[l - 1] = std::make_unique<TBitmap>();
        out[l - 1] = FLevels[l - 1].get();
      }
      FRows = std::make_unique<THalvingRows>(width, height, out);
      FHeight = height;
    }
    for (; FTaken < Rows; ++FTaken) FRows->Take(Picture.GetScanLine(FTaken));
  } catch (const EOutOfMemory&) {
    Drop();
  } catch (const std::bad_alloc&) {
    Drop();
  }
}

void TDecodeHalvings::Drop() {
  FSkip = true;
  FRows.reset();
  FLevels.clear();
}

void TDecodeHalvings::MoveTo(std::vector<std::unique_ptr<TBitmap>>& Halvings, std::vector<std::vector<uint8_t>>& Tiles) {
  // Results move only once every picture row has been taken.
  if (FSkip || !FRows || FTaken < FHeight) return;
  if (Halvings.size() < FLevels.size()) {
    Halvings.resize(FLevels.size());
    Tiles.resize(FLevels.size());
  }
  // Only the levels from FFirst on are moved; earlier entries of Halvings are left as they were.
  for (std::size_t l = static_cast<std::size_t>(FFirst); l <= FLevels.size(); ++l) Halvings[l - 1] = std::move(FLevels[l - 1]);
}

}  // namespace vrk
