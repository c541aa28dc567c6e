// A short run of the mouse soak (bench/geomap/mouse_soak runs a million events):
// random events of every kind must leave the control sound.
#include "bench/geomap/mouse_soak/mouse_soak.h"

#include <gtest/gtest.h>

namespace vrk {
namespace {

TEST(MouseSoak, TwentyThousandRandomEventsLeaveTheControlSound) {
  for (uint64_t seed : {7u, 1234u}) {
    const soak::TSoakResult r = soak::RunMouseSoak(10000, seed);
    EXPECT_EQ(r.Failure, "") << "seed " << seed;
    EXPECT_GE(r.Events, 10000u);
  }
}

}  // namespace
}  // namespace vrk
