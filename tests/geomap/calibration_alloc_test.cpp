// The conversions run per drawn point and mouse move: they must not allocate. Global
// operator new is replaced here to count allocations made by this thread, and to fail
// them on request (alloc_hooks.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "alloc_hooks.h"
#include "calibration_test_util.h"

namespace {
thread_local long gAllocations = 0;
}

thread_local int vrk::test::FailNextAllocations = 0;
thread_local std::size_t vrk::test::FailAllocationsFrom = 0;

void* operator new(std::size_t Size) {
  ++gAllocations;
  if (vrk::test::FailNextAllocations > 0) {
    --vrk::test::FailNextAllocations;
    throw std::bad_alloc();
  }
  if (vrk::test::FailAllocationsFrom > 0 && Size >= vrk::test::FailAllocationsFrom) throw std::bad_alloc();
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
// GCC takes the replacement pair for a mismatch of new and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace vrk {
namespace {

long ConversionAllocations(const TMapCalibration& C) {
  const long before = gAllocations;
  double sink = 0;
  for (int32_t i = 0; i < 50; ++i) {
    bool valid = false;
    int32_t x = 0, y = 0;
    sink += C.CalcLatitude(i * 7, i * 3, valid) + C.CalcLongitude(TPoint{i * 7, i * 3}, valid);
    C.CalcPixelCoords(49.0 + i * 0.01, 10.0 + i * 0.01, x, y);
    C.CalcPixelCoordsUTM(5300000.0 - i, 600000.0 + i, x, y);
    sink += C.CalcUTMyFromNorthingX(5300000.0, i) + C.CalcUTMxFromEastingY(600000.0, i);
  }
  EXPECT_EQ(sink, sink);
  return gAllocations - before;
}

TEST(CalibrationAlloc, ConversionsAllocateNothing) {
  for (TCalibModel model : {cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect, cmUTM}) {
    TMapCalibration c;
    c.SetMapSize(1000, 1000);
    c.SetCalibModel(model);
    if (model == cmUTM) {
      c.SetUTMZone(32);
      for (int32_t k = 0; k < 4; ++k)
        c.AddCalibPoint(5300000.0 - 1000 * (k / 2), 600000.0 + 1000 * (k % 2) + k, 32, hemiNorth, 100 * (k % 2), 100 * (k / 2));
    } else {
      for (int32_t k = 0; k < 6; ++k) c.AddCalibPoint(50.0 - 0.1 * (k / 3), 10.0 + 0.1 * (k % 3) + 0.001 * k, 100 * (k % 3), 100 * (k / 3));
    }
    EXPECT_EQ(ConversionAllocations(c), 0) << int(model);
  }
  TMapCalibration p;
  p.SetCalibModel(cmParabolicIp);
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t t : {0, 300, 600}) {
      p.AddCalibPoint(gtlParallel, 50.0 - k, t, 100 * k);
      p.AddCalibPoint(gtlMeridian, 10.0 + k, 100 * k, t);
    }
  EXPECT_EQ(ConversionAllocations(p), 0);
  // The counter is live: a fit does allocate.
  const long before = gAllocations;
  p.RecalcCalibration();
  EXPECT_GT(gAllocations - before, 0);
}

}  // namespace
}  // namespace vrk
