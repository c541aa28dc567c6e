// Halvings of a map image, the levels its zoomed-out views are resampled from.
// Internal to the map unit; not part of its public interface.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics.h"

namespace vrk {

// The finest levels of a 24-bit map are made a tile at a time, where views need them:
// made whole they would read the whole map at a zoom step and cost most of a byte a
// map pixel. The coarser ones are made whole, in one pass over the map.
constexpr int32_t TiledHalvingLevels = 2;
// Halvings go no further than this: level 30 of the largest map is one pixel.
constexpr int32_t MaxHalvingLevel = 30;

// Each level has ceil(W / 2) x ceil(H / 2) pixels of the one above, pixel (x, y) the
// mean of its pixels 2x..2x+1 by 2y..2y+1, rounded to nearest with halves up; an odd
// last column or row takes its edge pixels twice.

// Makes the halvings of a source of Width x Height pixels from its rows (blue, green,
// red), taken in order, each row of each level as soon as the rows above it are in.
// The levels between are made a row at a time and dropped, except those with a
// bitmap in Out (entry level - 1), which are sized here and made whole.
class THalvingRows {
 public:
  THalvingRows(int32_t Width, int32_t Height, const std::vector<TBitmap*>& Out);
  // Row Y of the source, Y one more than the last; its bytes must stay as they are
  // until the next row is taken.
  void Take(const uint8_t* Row);

 private:
  void TakeAt(std::size_t Level, const uint8_t* Row);

  std::vector<TBitmap*> FOut;
  std::vector<int32_t> FWidth, FHeight, FTaken;
  // The even row of each level waiting for the odd one below it.
  std::vector<const uint8_t*> FPending;
  // Rows of the levels not kept, in turn, so that a row stays while the next is made.
  std::vector<std::array<std::vector<uint8_t>, 2>> FRows;
};

// Makes Result (pf24bit) the level Levels (at least 1) halvings below Source (any
// format), and the levels 1 <= K < Levels where Keep has a bitmap at K - 1, in one
// pass. Raises EOutOfMemory when the pixels cannot be had.
void HalveMap(TBitmap& Source, int32_t Levels, TBitmap& Result, const std::vector<TBitmap*>& Keep = {});

// Writes Area (in Half's pixels) of the halving of Finer into Half, both pf24bit and
// Half of the halved size, with HalveMap's pixels; the padding of each row whose end
// Area reaches is cleared.
void HalveArea(const TBitmap& Finer, TBitmap& Half, const TRect& Area);

// The levels from First to the one-pixel one of a 24-bit map beyond a size, made
// while the map is decoded, from its rows as they come: a follower of the decoder,
// on its thread. Short of memory it makes nothing, and views make the levels later.
class TDecodeHalvings {
 public:
  TDecodeHalvings(int32_t First, int64_t MorePixelsThan) : FFirst(First), FMorePixelsThan(MorePixelsThan) {}
  // The decoder's rows 0..Rows-1 of Picture are final.
  void Follow(const TBitmap& Picture, int32_t Rows);
  // Puts the levels made into Halvings at entry level - 1, growing it and Tiles alike.
  void MoveTo(std::vector<std::unique_ptr<TBitmap>>& Halvings, std::vector<std::vector<uint8_t>>& Tiles);

 private:
  void Drop();

  const int32_t FFirst;
  const int64_t FMorePixelsThan;
  bool FSkip = false;
  int32_t FTaken = 0, FHeight = 0;
  std::vector<std::unique_ptr<TBitmap>> FLevels;
  std::unique_ptr<THalvingRows> FRows;
};

}  // namespace vrk
