// Calibrations for the benchmarks: 200 calibration points or 25 graticule lines on a
// 2000 x 1500 map of about 5 by 5 degrees.
#pragma once

#include <cmath>

#include "geomap/calibration.h"

namespace vrk::calbench {

inline void AddGridPoints(TMapCalibration& C, TCalibModel Model) {
  C.SetMapSize(2000, 1500);
  C.SetCalibModel(Model);
  if (Model == cmUTM) C.SetUTMZone(32);
  for (int32_t i = 0; i < 200; ++i) {
    const int32_t x = 50 + (i % 20) * 95, y = 40 + (i / 20) * 140;
    // A gently curved mapping, a conic-like bend plus a little noise.
    const double lat = 52.0 - 0.0033 * y + 1e-7 * (x - 1000) * (x - 1000) + 1e-5 * ((i * 7) % 5);
    const double lon = 8.0 + 0.0026 * x + 4e-7 * (x - 1000) * y;
    if (Model == cmUTM)
      C.AddCalibPoint(5800000.0 - 10.0 * y, 400000.0 + 10.0 * x + (i % 3), 32, hemiNorth, x, y);
    else
      C.AddCalibPoint(lat, lon, x, y);
  }
}

// 13 parallels and 12 meridians of 8 points each, slightly curved.
inline void AddGratLines(TMapCalibration& C) {
  C.SetMapSize(2000, 1500);
  C.SetCalibModel(cmParabolicIp);
  for (int32_t k = 0; k < 13; ++k)
    for (int32_t t = 0; t < 8; ++t) {
      const int32_t x = t * 280;
      C.AddCalibPoint(gtlParallel, 52.0 - 0.4 * k, x, 20 + 115 * k + (x - 1000) * (x - 1000) / 40000);
    }
  for (int32_t k = 0; k < 12; ++k)
    for (int32_t t = 0; t < 8; ++t) {
      const int32_t y = t * 210;
      C.AddCalibPoint(gtlMeridian, 8.0 + 0.45 * k, 30 + 170 * k + (y - 750) * (k - 6) / 300, y);
    }
}

}  // namespace vrk::calbench
