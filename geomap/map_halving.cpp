// Halvings of a map image: each pixel the exact 2 x 2 average of the level above.
#include "geomap/internal/map_halving.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vrk {

namespace {

// Writes Count pixels of the 2 x 2 averages of rows A and B (blue, green, red); X1
// is the column paired with the last one (itself for an odd width).
void AverageRows(const uint8_t* A, const uint8_t* B, uint8_t* Out, int32_t Pairs, int32_t Count, int32_t X1) {
  for (int32_t x = 0; x < Pairs; ++x, A += 6, B += 6, Out += 3) {
    for (int c = 0; c < 3; ++c) Out[c] = static_cast<uint8_t>((A[c] + A[c + 3] + B[c] + B[c + 3] + 2) >> 2);
  }
  if (Count == Pairs) return;
  const int32_t off = (X1 - 2 * Pairs) * 3;
  for (int c = 0; c < 3; ++c) Out[c] = static_cast<uint8_t>((A[c] + A[off + c] + B[c] + B[off + c] + 2) >> 2);
}

// The rows of the levels below a source, each made from two rows of the level above
// as it is asked for; rows are asked for in order, so one pair of rows a level is all
// that is held.
class THalvingRows {
 public:
  THalvingRows(TBitmap& Source, int32_t Levels, const std::vector<TBitmap*>& Keep)
      : FSource(Source), FDirect(Source.GetPixelFormat() == pf24bit), FKeep(Keep) {
    FWidth.push_back(Source.GetWidth());
    FHeight.push_back(Source.GetHeight());
    for (int32_t l = 1; l <= Levels; ++l) {
      FWidth.push_back((FWidth.back() + 1) / 2);
      FHeight.push_back((FHeight.back() + 1) / 2);
    }
    FUpper.resize(static_cast<std::size_t>(Levels) + 1);
    FLower.resize(static_cast<std::size_t>(Levels) + 1);
    for (int32_t l = 1; l <= Levels; ++l) {
      // Rows of the source itself are read in place when they are 24-bit already.
      if (l == 1 && FDirect) continue;
      FUpper[static_cast<std::size_t>(l)].resize(static_cast<std::size_t>(FWidth[static_cast<std::size_t>(l - 1)]) * 3);
      FLower[static_cast<std::size_t>(l)].resize(static_cast<std::size_t>(FWidth[static_cast<std::size_t>(l - 1)]) * 3);
    }
    if (!FDirect) {
      FWide.SetPixelFormat(pf24bit);
      FWide.SetSize(FWidth[0], 1);
      SetStretchBltMode(*FWide.GetCanvas(), COLORONCOLOR);
    }
  }

  int32_t Width(int32_t Level) const { return FWidth[static_cast<std::size_t>(Level)]; }
  int32_t Height(int32_t Level) const { return FHeight[static_cast<std::size_t>(Level)]; }

  // Row Y of Level (blue, green, red): in Out, or in place for a 24-bit source row.
  const uint8_t* Row(int32_t Level, int32_t Y, uint8_t* Out) {
    if (Level == 0) {
      if (FDirect) return FSource.GetScanLine(Y);
      StretchBlt(*FWide.GetCanvas(), 0, 0, Width(0), 1, *FSource.GetCanvas(), 0, Y, Width(0), 1);
      std::memcpy(Out, FWide.GetScanLine(0), static_cast<std::size_t>(Width(0)) * 3);
      return Out;
    }
    const auto l = static_cast<std::size_t>(Level);
    const uint8_t* a = Row(Level - 1, 2 * Y, FUpper[l].data());
    const uint8_t* b = Row(Level - 1, std::min(2 * Y + 1, Height(Level - 1) - 1), FLower[l].data());
    AverageRows(a, b, Out, Width(Level - 1) / 2, Width(Level), Width(Level - 1) - 1);
    // Each row of a level is asked for once and in order, so a kept level fills up.
    if (l <= FKeep.size() && FKeep[l - 1] != nullptr)
      std::memcpy(FKeep[l - 1]->GetScanLine(Y), Out, static_cast<std::size_t>(Width(Level)) * 3);
    return Out;
  }

 private:
  TBitmap& FSource;
  const bool FDirect;
  const std::vector<TBitmap*>& FKeep;
  TBitmap FWide;
  std::vector<int32_t> FWidth, FHeight;
  // The two rows of the level above that make the current row of each level.
  std::vector<std::vector<uint8_t>> FUpper, FLower;
};

}  // namespace

void HalveMap(TBitmap& Source, int32_t Levels, TBitmap& Result, const std::vector<TBitmap*>& Keep) {
  THalvingRows rows(Source, Levels, Keep);
  for (std::size_t k = 0; k < Keep.size() && k + 1 < static_cast<std::size_t>(Levels); ++k) {
    if (Keep[k] == nullptr) continue;
    Keep[k]->SetPixelFormat(pf24bit);
    Keep[k]->SetSize(rows.Width(static_cast<int32_t>(k) + 1), rows.Height(static_cast<int32_t>(k) + 1));
  }
  Result.SetPixelFormat(pf24bit);
  Result.SetSize(rows.Width(Levels), rows.Height(Levels));
  for (int32_t y = 0; y < rows.Height(Levels); ++y) rows.Row(Levels, y, Result.GetScanLine(y));
}

void HalveArea(const TBitmap& Finer, TBitmap& Half, const TRect& Area) {
  const int32_t fw = Finer.GetWidth(), fh = Finer.GetHeight();
  const int32_t x0 = std::max(Area.Left, 0), x1 = std::min(Area.Right, Half.GetWidth());
  const int32_t y0 = std::max(Area.Top, 0), y1 = std::min(Area.Bottom, Half.GetHeight());
  if (x1 <= x0 || y1 <= y0) return;
  // Columns x0..x1-1 read finer columns 2 * x0 on; the last one alone where the finer
  // width is odd and the area reaches the edge.
  const int32_t count = x1 - x0;
  const int32_t pairs = std::min(count, fw / 2 - x0);
  const std::size_t used = static_cast<std::size_t>(Half.GetWidth()) * 3;
  const std::size_t pad = static_cast<std::size_t>(Half.GetRowStride()) - used;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* a = Finer.GetScanLine(2 * y) + static_cast<std::ptrdiff_t>(x0) * 6;
    const uint8_t* b = Finer.GetScanLine(std::min(2 * y + 1, fh - 1)) + static_cast<std::ptrdiff_t>(x0) * 6;
    uint8_t* out = Half.GetScanLine(y);
    AverageRows(a, b, out + static_cast<std::ptrdiff_t>(x0) * 3, pairs, count, fw - 1 - 2 * x0);
    if (x1 == Half.GetWidth() && pad > 0) std::memset(out + used, 0, pad);
  }
}

}  // namespace vrk
