// Sine and cosine together for the unit's conversions: a straight run of
// multiplications and additions that inlines and overlaps with the work around it,
// where the library's functions branch on the argument behind a call.
#pragma once

#include <cmath>
#include <numbers>

#include "geobasics/internal/lanes.h"

namespace vrk::geobasics_internal {

namespace sincos_detail {

constexpr double Factorial(int N) { return N <= 1 ? 1.0 : N * Factorial(N - 1); }

// Taylor series of the sine and cosine of H, |H| <= pi/4, to H^17 and H^16: the first
// term left out stays below 5e-18, under a tenth of the last bit of the result. Both
// series are summed as trees of pairs (Estrin's scheme) in z = H^2, so that few steps
// wait on each other.
template <class T>
inline void SinCosQuarter(T H, T& Sin, T& Cos) {
  constexpr double s3 = -1.0 / Factorial(3), s5 = 1.0 / Factorial(5), s7 = -1.0 / Factorial(7),
                   s9 = 1.0 / Factorial(9), s11 = -1.0 / Factorial(11), s13 = 1.0 / Factorial(13),
                   s15 = -1.0 / Factorial(15), s17 = 1.0 / Factorial(17);
  constexpr double c2 = -1.0 / Factorial(2), c4 = 1.0 / Factorial(4), c6 = -1.0 / Factorial(6),
                   c8 = 1.0 / Factorial(8), c10 = -1.0 / Factorial(10), c12 = 1.0 / Factorial(12),
                   c14 = -1.0 / Factorial(14), c16 = 1.0 / Factorial(16);
  const T z = H * H;
  const T z2 = z * z;
  const T z4 = z2 * z2;
  const T sinSum = (s3 + z * s5) + z2 * (s7 + z * s9) + z4 * ((s11 + z * s13) + z2 * (s15 + z * s17));
  const T cosSum = (c2 + z * c4) + z2 * (c6 + z * c8) + z4 * ((c10 + z * c12) + z2 * (c14 + z * c16));
  Sin = H + H * z * sinSum;
  Cos = 1.0 + z * cosSum;
}

}  // namespace sincos_detail

// Sine and cosine of X, |X| <= pi, from those of X/4 by doubling twice: within 1e-15 of
// the true values (absolute; 6 nm on the earth).
template <class T>
inline void SinCosWithinPi(T X, T& Sin, T& Cos) {
  T s, c;
  sincos_detail::SinCosQuarter(0.25 * X, s, c);
  const T s2 = 2.0 * s * c, c2 = (c - s) * (c + s);
  Sin = 2.0 * s2 * c2;
  Cos = (c2 - s2) * (c2 + s2);
}

// Sine and cosine of any X: SinCosWithinPi, or the library's beyond pi and for NaN.
inline bool SinCos(double X, double& Sin, double& Cos) {
  if (std::fabs(X) <= std::numbers::pi) [[likely]] {
    SinCosWithinPi(X, Sin, Cos);
  } else {
    Sin = std::sin(X);
    Cos = std::cos(X);
  }
  return true;
}

// The same in every lane; false, with nothing done, when a lane lies beyond pi: the
// caller then takes those positions one at a time.
inline bool SinCos(TLanes X, TLanes& Sin, TLanes& Cos) {
  if (!AllWithin(X, std::numbers::pi)) return false;
  SinCosWithinPi(X, Sin, Cos);
  return true;
}

}  // namespace vrk::geobasics_internal
