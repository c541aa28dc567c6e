/*
 * Tests for RoundToPixel, which rounds a double to an int32_t with halves going to the even
 * neighbour. One form saturates at the int32_t limits, and the other reports whether a pixel
 * exists.
 */
#include "support/pixelround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vrk {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(PixelRound, HalvesGoToTheEvenNeighbour) {
  const struct {
    double In;
    int32_t Out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {-0.5, 0}, {5.5, 6},
               {2.4999999, 2}, {2.5000001, 3}, {-7.49, -7}, {1e-300, 0}, {2147483647.4, kMax},
               {-2147483648.4, kMin}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToPixel(c.In), c.Out) << c.In;
    int32_t out = 99;
    // The reporting form succeeds for every value that rounds into range; 2147483647.4, for
    // example, rounds to the maximum.
    ASSERT_TRUE(RoundToPixel(c.In, out)) << c.In;
    EXPECT_EQ(out, c.Out) << c.In;
  }
}

TEST(PixelRound, OutOfRangeSaturatesOrReportsNoPixel) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double In;
    int32_t Saturated;
  } cases[] = {{std::nan(""), 0}, {inf, kMax}, {-inf, kMin}, {2147483647.5, kMax},
               {-2147483648.5, kMin}, {1e19, kMax}, {-1e19, kMin}};
  // 2147483647.5 is a half whose even neighbour 2147483648 is out of range. Such values, and NaN,
  // saturate in the first form, NaN to 0. In the second form they return false and leave out
  // unwritten.
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToPixel(c.In), c.Saturated) << c.In;
    int32_t out = 99;
    EXPECT_FALSE(RoundToPixel(c.In, out)) << c.In;
    EXPECT_EQ(out, 99) << "untouched on refusal";
  }
}

}  // namespace
}  // namespace vrk
