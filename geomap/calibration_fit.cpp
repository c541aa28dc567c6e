// The fits of the calibration models and the calibration quality.
#include "geomap/internal/calibration_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geomap/calibration.h"
#include "geomap/internal/calibration_convert.h"
#include "geomap/internal/calibration_svd.h"

namespace vrk {

namespace {

// Fits the calibration models of TMapCalibration from the reference data in FCalibData and
// measures how well the fitted model reproduces the reference pixels. RecalcGratMat turns each
// graticule line into one column of FGratMat holding a parabola fit. The two polynomial models go
// through FitPolynomials and SVD least squares into their coefficient arrays. The Miller model
// fits two straight lines in projected coordinates. The conic model searches a grid of apex
// positions with shrinking steps and runs ConicFitAtApex at each. Every fit clamps the stored
// counts to capacity before indexing, and CalibQuality converts with whatever coefficients were
// last fitted.
constexpr double Pi = std::numbers::pi;

int32_t PointCount(const TCalibData& D) { return std::clamp(D.NumCalPoints, 0, MaxCalPoints); }

// Solves Design * c ~ Y on a copy of Design (the solver destroys its matrix) and stores
// c in Out only when the solve succeeded.
template <std::size_t N>
void SolveInto(const TMatrix& Design, const TVector& Y, Array1<double, N>& Out) {
  TMatrix work;
  work.Clone(Design);
  TVector coefs, stdErr;
  bool singular = false;
  // On failure Out keeps its previous contents; both polynomial callers zero their arrays first,
  // so a failed solve leaves zero coefficients.
  if (!SVDLeastSquares(work, Y, coefs, stdErr, singular)) return;
  // Coefficient i belongs to term column i, so Out[1] is the constant term, matching the 1-based
  // arrays.
  for (std::size_t i = 1; i <= N; ++i) Out[i] = coefs.GetVal(static_cast<int32_t>(i));
}

// The four solves shared by the first- and second-order polynomial models: position
// from pixel with the pixel terms PixelTerms(x, y, row), pixel from position with
// GeoTerms(lat, long, row).
template <std::size_t N, typename PixelTermsFn, typename GeoTermsFn>
void FitPolynomials(const TCalibData& D, PixelTermsFn PixelTerms, GeoTermsFn GeoTerms, Array1<double, N>& ToLat,
                    Array1<double, N>& ToLong, Array1<double, N>& ToX, Array1<double, N>& ToY) {
  const int32_t n = PointCount(D);
  // One column per polynomial term and one row per calibration point.
  TMatrix design(static_cast<int32_t>(N), n);
  TVector lat(n), lon(n), x(n), y(n);
  for (int32_t i = 1; i <= n; ++i) {
    const TCalPoint& p = D.CalPoints[i];
    PixelTerms(p.X, p.Y, design, i);
    lat.SetVal(i, p.Lat);
    lon.SetVal(i, p.Long);
    x.SetVal(i, p.X);
    y.SetVal(i, p.Y);
  }
  // Both position solves use the pixel-term matrix; SolveInto works on a copy, so the matrix is
  // still intact for the second solve.
  SolveInto(design, lat, ToLat);
  SolveInto(design, lon, ToLong);
  // The same matrix is refilled row by row with the geographic terms; its size stays valid because
  // both term sets have N entries.
  for (int32_t i = 1; i <= n; ++i) GeoTerms(D.CalPoints[i].Lat, D.CalPoints[i].Long, design, i);
  SolveInto(design, x, ToX);
  SolveInto(design, y, ToY);
}

}  // namespace

// Column layout of FGratMat: row 1 is 1 for a parallel and 0 for a meridian, row 2 the line's
// value, and rows 3..5 the parabola coefficients a0, a1, a2. The result is true only when at least
// two parallels and two meridians have been fitted.
bool TMapCalibration::RecalcGratMat() {
  const int32_t lines = std::clamp(FCalibData.NumCalLines, 0, MaxCalLines);
  FGratMat.Resize(5, lines);
  FGratMat.Fill(0.0);
  int32_t parallels = 0, meridians = 0;
  TCurveFit fit;
  for (int32_t r = 1; r <= lines; ++r) {
    const TCalLine& line = FCalibData.CalLines[r];
    const bool parallel = line.Kind == gtlParallel;
    FGratMat.SetVal(1, r, parallel ? 1.0 : 0.0);
    FGratMat.SetVal(2, r, line.Value);
    const int32_t points = std::clamp(line.NumPoints, 0, MaxCalLinePoints);
    // Three points are the minimum for a parabola; shorter lines keep their kind and value with
    // zero coefficients and are not counted.
    if (points < 3) continue;
    (parallel ? parallels : meridians) += 1;
    // The fit object is reused, so Init drops the previous line's values.
    fit.Init();
    // A parallel is y over x, a meridian x over y: both stay functions on a map.
    for (int32_t i = 1; i <= points; ++i) {
      const TPoint& p = line.Points[i];
      if (parallel) fit.EnterStatValue(p.X, p.Y);
      else fit.EnterStatValue(p.Y, p.X);
    }
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, quality = 0.0;
    fit.CalcParabolFit(a0, a1, a2, quality);
    FGratMat.SetVal(3, r, a0);
    FGratMat.SetVal(4, r, a1);
    FGratMat.SetVal(5, r, a2);
  }
  // For example, three fitted parallels and one fitted meridian give false, and the matrix shrinks
  // back to the single zero column that the constructor also sets.
  if (parallels >= 2 && meridians >= 2) return true;
  FGratMat.Resize(5, 1);
  FGratMat.Fill(0.0);
  return false;
}

// First-order fit in both directions, lat = c1 + c2*x + c3*y and x = c1 + c2*lat + c3*long.
// FitModel also uses it for UTM, whose points hold northing and easting. Zeroing first means no
// points gives all-zero coefficients.
void TMapCalibration::CalcEquiRectCalibration() {
  FLinToX = {};
  FLinToY = {};
  FLinToLat = {};
  FLinToLong = {};
  if (PointCount(FCalibData) <= 0) return;
  FitPolynomials<3>(
      FCalibData,
      [](int32_t X, int32_t Y, TMatrix& A, int32_t Row) {
        A.SetVal(1, Row, 1.0);
        A.SetVal(2, Row, X);
        A.SetVal(3, Row, Y);
      },
      [](double Lat, double Long, TMatrix& A, int32_t Row) {
        A.SetVal(1, Row, 1.0);
        A.SetVal(2, Row, Lat);
        A.SetVal(3, Row, Long);
      },
      FLinToLat, FLinToLong, FLinToX, FLinToY);
}

// Second-order fit with the six terms 1, x, y, x², xy, y² (the pixel products formed by
// PixelProduct) and the matching terms in latitude and longitude; with no points all coefficients
// stay zero.
void TMapCalibration::CalcBiquadraticCalibration() {
  FQuadToLat = {};
  FQuadToLong = {};
  FQuadToX = {};
  FQuadToY = {};
  if (PointCount(FCalibData) <= 0) return;
  FitPolynomials<6>(
      FCalibData,
      [](int32_t X, int32_t Y, TMatrix& A, int32_t Row) {
        A.SetVal(1, Row, 1.0);
        A.SetVal(2, Row, X);
        A.SetVal(3, Row, Y);
        A.SetVal(4, Row, PixelProduct(X, X));
        A.SetVal(5, Row, PixelProduct(X, Y));
        A.SetVal(6, Row, PixelProduct(Y, Y));
      },
      [](double Lat, double Long, TMatrix& A, int32_t Row) {
        A.SetVal(1, Row, 1.0);
        A.SetVal(2, Row, Lat);
        A.SetVal(3, Row, Long);
        A.SetVal(4, Row, Lat * Lat);
        A.SetVal(5, Row, Lat * Long);
        A.SetVal(6, Row, Long * Long);
      },
      FQuadToLat, FQuadToLong, FQuadToX, FQuadToY);
}

void TMapCalibration::CalcMillerCylCalibration() {
  const int32_t n = PointCount(FCalibData);
  // With fewer than three points FMillerPar keeps its previous values.
  if (n < 3) return;
  TCurveFit fit;
  double k = 0.0, d = 0.0, quality = 0.0;
  // A fit that is not a number (a latitude beyond the projection's domain among the
  // points) is stored as slope 0, which the conversions report as unusable.
  auto store = [&](Array1<double, 2>& Row) {
    const bool finite = std::isfinite(k) && std::isfinite(d);
    Row[1] = finite ? k : 0.0;
    Row[2] = finite ? d : 0.0;
  };
  // Row 2 fits x = k*lambda + d with longitude lambda in radians; for example, longitude 90 enters
  // as about 1.5708.
  for (int32_t i = 1; i <= n; ++i) fit.EnterStatValue(FCalibData.CalPoints[i].Long / 180.0 * Pi, FCalibData.CalPoints[i].X);
  fit.CalcLinFit(k, d, quality);
  store(FMillerPar[2]);
  // Clears the longitude pairs before the latitude fit.
  fit.Init();
  // Row 1 fits y linearly against ln(tan(0.4*phi + pi/4)); at latitude 0 that term is ln(1) = 0,
  // so d is the equator's y.
  for (int32_t i = 1; i <= n; ++i)
    fit.EnterStatValue(std::log(std::tan(0.4 * FCalibData.CalPoints[i].Lat / 180.0 * Pi + Pi / 4.0)),
                       FCalibData.CalPoints[i].Y);
  fit.CalcLinFit(k, d, quality);
  store(FMillerPar[1]);
}

// With the apex (x0, y0) taken from ConicPar[1..2], fits latitude as linear in the pixel distance
// from the apex into ConicPar[3..4], and longitude as linear in atan(dx/dy) into ConicPar[5..6],
// returning both RMS residuals. For example, a point at (103, 104) with the apex at (100, 100) has
// distance 5.
void ConicFitAtApex(const TCalibData& Data, Array1<double, 6>& ConicPar, TCurveFit& Fit, double& RmsLat,
                    double& RmsLong) {
  const int32_t n = PointCount(Data);
  const double x0 = ConicPar[1], y0 = ConicPar[2];
  Fit.Init();
  for (int32_t i = 1; i <= n; ++i) {
    const TCalPoint& p = Data.CalPoints[i];
    const double dx = p.X - x0, dy = p.Y - y0;
    Fit.EnterStatValue(std::sqrt(dx * dx + dy * dy), p.Lat);
  }
  double quality = 0.0;
  Fit.CalcLinFit(ConicPar[3], ConicPar[4], quality);
  double sum = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const TCalPoint& p = Data.CalPoints[i];
    const double dx = p.X - x0, dy = p.Y - y0;
    const double e = p.Lat - ConicPar[3] * std::sqrt(dx * dx + dy * dy) - ConicPar[4];
    sum += e * e;
  }
  RmsLat = n > 0 ? std::sqrt(sum / n) : 0.0;

  Fit.Init();
  for (int32_t i = 1; i <= n; ++i) {
    const TCalPoint& p = Data.CalPoints[i];
    // A point level with the apex would divide by zero, so it is left out of the longitude fit.
    if (p.Y != y0) Fit.EnterStatValue(std::atan((p.X - x0) / (p.Y - y0)), p.Long);
  }
  Fit.CalcLinFit(ConicPar[5], ConicPar[6], quality);
  sum = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const TCalPoint& p = Data.CalPoints[i];
    if (p.Y == y0) continue;
    const double e = p.Long - ConicPar[5] * std::atan((p.X - x0) / (p.Y - y0)) - ConicPar[6];
    sum += e * e;
  }
  // Skipped points still count in n, so the longitude RMS is divided by all points.
  RmsLong = n > 0 ? std::sqrt(sum / n) : 0.0;
}

// Coarse-to-fine search for the conic apex. It starts at the centre of the points' bounding box
// and tries a 5x5 grid of offsets from -2s to 2s. The step s is halved from 1000000 down to 1,
// which is 20 rounds and 500 fits. After each round the search recentres on the best apex so far,
// rounded to whole pixels.
void TMapCalibration::CalcConicCalibration() {
  const int32_t n = PointCount(FCalibData);
  if (n < 3) return;
  // Minima start at the map size and maxima at 0, so for points inside the map the box is exactly
  // their bounding box.
  int64_t xmin = FMapWidth, ymin = FMapHeight, xmax = 0, ymax = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const TCalPoint& p = FCalibData.CalPoints[i];
    xmin = std::min<int64_t>(xmin, p.X);
    xmax = std::max<int64_t>(xmax, p.X);
    ymin = std::min<int64_t>(ymin, p.Y);
    ymax = std::max<int64_t>(ymax, p.Y);
  }
  // Integer halving truncates; for example, xmin 0 and xmax 5 give a centre of 2.
  double cx = static_cast<double>((xmin + xmax) / 2);
  double cy = static_cast<double>((ymin + ymax) / 2);
  double bestError = 1e10;
  bool found = false;
  Array1<double, 6> best = FConicPar;
  Array1<double, 6> par = FConicPar;
  TCurveFit fit;
  for (int64_t s = 1000000; s > 0; s /= 2) {
    for (int32_t i = -2; i <= 2; ++i) {
      for (int32_t j = -2; j <= 2; ++j) {
        par[1] = cx + static_cast<double>(i * s);
        par[2] = cy + static_cast<double>(j * s);
        double rmsLat = 0.0, rmsLong = 0.0;
        ConicFitAtApex(FCalibData, par, fit, rmsLat, rmsLong);
        const double e = rmsLat * rmsLat + rmsLong * rmsLong;
        // Candidates with an error of 1e10 or more, or an error that is not a number, are never
        // taken.
        if (e < bestError) {
          bestError = e;
          best = par;
          found = true;
        }
      }
    }
    if (found) {
      cx = std::nearbyint(best[1]);
      cy = std::nearbyint(best[2]);
    }
  }
  // Without any usable candidate the previous parameters stand, as with too few points.
  if (found) FConicPar = best;
}

// Only for the models from cmBiquadraticPn to cmUTM: each reference position is converted back to
// pixels with the fitted model, and the pair (reference pixel, computed pixel) goes into one
// accumulator per axis. QualX and QualY are the seventh output of CalcStatistics, and its other
// outputs are discarded. For the other models both accumulators stay empty.
void TMapCalibration::CalibQuality(double& QualX, double& QualY) const {
  TCurveFit fx, fy;
  if (FCalibrationModel >= cmBiquadraticPn && FCalibrationModel <= cmUTM) {
    const int32_t n = PointCount(FCalibData);
    for (int32_t i = 1; i <= n; ++i) {
      const TCalPoint& p = FCalibData.CalPoints[i];
      int32_t cx = 0, cy = 0;
      // UTM points hold northing and easting, not degrees.
      if (FCalibrationModel == cmUTM) CalcPixelCoordsUTM(p.Lat, p.Long, cx, cy);
      else CalcPixelCoords(p.Lat, p.Long, cx, cy);
      fx.EnterStatValue(p.X, cx);
      fy.EnterStatValue(p.Y, cy);
    }
  }
  int32_t count = 0;
  double r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0, r7 = 0;
  fx.CalcStatistics(count, r1, r2, r3, r4, r5, QualX, r7);
  fy.CalcStatistics(count, r1, r2, r3, r4, r5, QualY, r7);
}

}  // namespace vrk
