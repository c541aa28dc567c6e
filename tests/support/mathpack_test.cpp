/*
 * Unit tests for the numeric helpers: one-based matrices and vectors that throw EVrkError out of
 * range, line and parabola least-squares fits and pair statistics from TCurveFit, segment clipping
 * with TSLine, great-circle distances, degree and date-time text, hex scanning and writing, 1-2-5
 * rounding, swapping, and seeded random booleans. The curve-fit tests build fitters through FitOf.
 * Expected values are either worked by hand in the comments or computed independently. The
 * random-boolean test reseeds before each comparison because every BRandom call advances one
 * shared generator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "support/mathpack.h"

using namespace vrk;

namespace {

// A quiet NaN, used as input to show how each function treats a value that is not a number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- matrices and vectors

TEST(Matrix, ResizeKeepsTheOverlapAndZeroesTheRest) {
  TMatrix m;
  EXPECT_EQ(m.GetNrCols(), 0);
  EXPECT_EQ(m.GetNrRows(), 0);
  m.Resize(3, 2);
  // Each cell holds 10 * column + row, so a value read after a resize tells which cell it came
  // from; for example, 22 is column 2, row 2.
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) m.SetVal(c, r, 10 * c + r);
  // Going from 3x2 to 2x4, columns 1..2 and rows 1..2 keep their values, rows 3..4 start at 0 and
  // column 3 is gone.
  m.Resize(2, 4);
  EXPECT_EQ(m.GetNrCols(), 2);
  EXPECT_EQ(m.GetNrRows(), 4);
  EXPECT_EQ(m.GetVal(1, 1), 11);
  EXPECT_EQ(m.GetVal(2, 2), 22);
  EXPECT_EQ(m.GetVal(1, 3), 0);
  EXPECT_EQ(m.GetVal(2, 4), 0);

  m.Resize(5, 0);  // no rows is a valid size
  EXPECT_EQ(m.GetNrCols(), 5);
  EXPECT_EQ(m.GetNrRows(), 0);
  // With zero rows every index is out of range, so even (1, 1) throws.
  EXPECT_THROW(m.GetVal(1, 1), EVrkError);

  m.Resize(2, 2);
  m.Fill(7.5);
  EXPECT_EQ(m.GetVal(2, 1), 7.5);
  // Indices 0 and size + 1 on each axis, and negative indices, throw from both the getter and the
  // setter.
  const std::pair<int, int> outside[] = {{0, 1}, {3, 1}, {1, 0}, {1, 3}, {-1, -1}};
  for (const auto& [c, r] : outside) {
    EXPECT_THROW(m.GetVal(c, r), EVrkError) << c << "," << r;
    EXPECT_THROW(m.SetVal(c, r, 1), EVrkError) << c << "," << r;
  }
}

TEST(Matrix, CloneCopiesSizesAndValuesIndependently) {
  TMatrix a(2, 3), b(1, 1);
  a.SetVal(2, 3, 4.25);
  // Clone takes the source's sizes, here 2x3 in place of b's 1x1.
  b.Clone(a);
  EXPECT_EQ(b.GetNrCols(), 2);
  EXPECT_EQ(b.GetNrRows(), 3);
  EXPECT_EQ(b.GetVal(2, 3), 4.25);
  a.SetVal(2, 3, 1);
  // Changing the source afterwards leaves b as it was, so the values were copied rather than
  // shared.
  EXPECT_EQ(b.GetVal(2, 3), 4.25);
  // Cloning an object onto itself must keep its values.
  b.Clone(b);
  EXPECT_EQ(b.GetVal(2, 3), 4.25);
}

TEST(Vector, SizeValuesAndBounds) {
  TVector v;
  v.SetVecSize(3);
  v.SetVal(1, 1.5);
  v.SetVal(3, -2);
  v.SetVecSize(4);
  EXPECT_EQ(v.GetVecSize(), 4);
  EXPECT_EQ(v.GetVal(1), 1.5);
  EXPECT_EQ(v.GetVal(3), -2);
  // Growing the vector keeps the existing values and sets the new slot to 0, as TMatrix does.
  EXPECT_EQ(v.GetVal(4), 0);
  EXPECT_THROW(v.GetVal(0), EVrkError);
  EXPECT_THROW(v.SetVal(5, 1), EVrkError);
  v.SetVecSize(-1);
  // A negative size is taken as 0.
  EXPECT_EQ(v.GetVecSize(), 0);
}

// ---- curve fits

TCurveFit FitOf(const std::vector<double>& x, const std::vector<double>& y) {
  // Init drops any earlier pairs before the new ones are entered. Pairs are taken index by index,
  // so y must be at least as long as x.
  TCurveFit f;
  f.Init();
  for (std::size_t i = 0; i < x.size(); ++i) f.EnterStatValue(x[i], y[i]);
  return f;
}

TEST(CurveFit, LineFitByHand) {
  // x 0..3, y 1 3 7 9: mean x 1.5, mean y 5, Sxx 5, Sxy 14, so K 2.8 and D 0.8;
  // residuals 0.2 -0.6 0.6 -0.2 give the quality sqrt(0.8 / 4).
  double k, d, q;
  FitOf({0, 1, 2, 3}, {1, 3, 7, 9}).CalcLinFit(k, d, q);
  EXPECT_NEAR(k, 2.8, 1e-14);
  EXPECT_NEAR(d, 0.8, 1e-14);
  // The quality divides by the pair count 4, not by degrees of freedom, so it is the root mean
  // square of the residuals.
  EXPECT_NEAR(q, std::sqrt(0.2), 1e-14);
}

TEST(CurveFit, ParabolaFitLeastSquaresAndExact) {
  // Expected values: numpy.polyfit([-1,0,1,2,4], [1.2,0.1,0.9,4.2,15.8], 2) with
  // /usr/bin/python3; quality sqrt(mean(residual^2)) of that fit.
  double a0, a1, a2, q;
  // Five pairs for three unknowns make this a true least-squares fit with nonzero residuals, not
  // an interpolation.
  FitOf({-1, 0, 1, 2, 4}, {1.2, 0.1, 0.9, 4.2, 15.8}).CalcParabolFit(a0, a1, a2, q);
  EXPECT_NEAR(a0, 0.12164948453608473, 1e-12);
  EXPECT_NEAR(a1, -0.03969072164948603, 1e-12);
  EXPECT_NEAR(a2, 0.9922680412371141, 1e-12);
  EXPECT_NEAR(q, 0.11840869291019557, 1e-12);

  // y = 1 + 2 (x - 1e6)^2 on clustered, large x: A2 2, A1 -4e6, A0 1 + 2e12.
  std::vector<double> x, y;
  // Here x is large and tightly clustered: sums of x^4 reach about 5e24, while the offsets dx are
  // at most 3. The fit must still recover the exact parabola.
  for (const double dx : {0.0, 0.5, 1.0, 2.0, 3.0}) {
    x.push_back(1e6 + dx);
    y.push_back(1 + 2 * dx * dx);
  }
  FitOf(x, y).CalcParabolFit(a0, a1, a2, q);
  EXPECT_NEAR(a2, 2.0, 1e-6);
  // A1 and A0 are compared as ratios because their sizes, 4e6 and about 2e12, make an absolute
  // tolerance meaningless.
  EXPECT_NEAR(a1 / -4e6, 1.0, 1e-9);
  EXPECT_NEAR(a0 / (1 + 2e12), 1.0, 1e-9);
  EXPECT_NEAR(q, 0.0, 1e-6);
}

TEST(CurveFit, TooFewOrDegeneratePairsGiveFiniteFits) {
  // The outputs start at 9 so the test sees each call overwrite every output, even when there are
  // too few pairs.
  double k = 9, d = 9, q = 9, a0 = 9, a1 = 9, a2 = 9;
  TCurveFit f;
  // No pairs at all, and then a single pair, are both too few for a line, and every output is set
  // to 0.
  f.CalcLinFit(k, d, q);
  EXPECT_EQ((std::vector<double>{k, d, q}), (std::vector<double>{0, 0, 0}));
  f.EnterStatValue(1, 2);
  f.CalcLinFit(k, d, q);
  EXPECT_EQ((std::vector<double>{k, d, q}), (std::vector<double>{0, 0, 0}));
  f.EnterStatValue(3, 4);
  f.CalcParabolFit(a0, a1, a2, q);  // two pairs, three unknowns
  EXPECT_EQ((std::vector<double>{a0, a1, a2, q}), (std::vector<double>{0, 0, 0, 0}));

  // All X equal: the horizontal line through the mean of Y.
  FitOf({2, 2, 2}, {1, 2, 6}).CalcLinFit(k, d, q);
  // Sxx is 0 here, so the fit falls back to K 0 and D equal to the mean of Y, which is 3. The
  // residuals -2, -1 and 3 give the quality sqrt(14 / 3).
  EXPECT_EQ(k, 0);
  EXPECT_DOUBLE_EQ(d, 3);
  EXPECT_DOUBLE_EQ(q, std::sqrt((4 + 1 + 9) / 3.0));
  // Two distinct X for a parabola: the line through the two means (x 0 -> y 1, x 1 -> y 4).
  FitOf({0, 0, 1, 1}, {0, 2, 3, 5}).CalcParabolFit(a0, a1, a2, q);
  // Two distinct x values cannot fix three unknowns, so A2 is 0 and the fit is the line through
  // the group means, y 1 at x 0 and y 4 at x 1, giving A1 3. Every residual is ±1, so the quality
  // is 1.
  EXPECT_DOUBLE_EQ(a0, 1);
  EXPECT_DOUBLE_EQ(a1, 3);
  EXPECT_EQ(a2, 0);
  EXPECT_DOUBLE_EQ(q, 1);

  // Init forgets the pairs.
  f.Init();
  // f is the fitter that still held the two pairs entered above.
  EXPECT_EQ(f.GetNumData(), 0);
}

TEST(CurveFit, StatisticsOfPairs) {
  // Expected values from numpy (/usr/bin/python3): mean, std(ddof=1), corrcoef,
  // sqrt(mean((Y-X)^2)) and max|Y-X| of X 10 20 30 40, Y 12 19 33 41.
  int32_t n;
  double r[7];
  // The seven results are, in order: mean X, mean Y, standard deviations of X and Y with n - 1,
  // the correlation, the root mean square of Y - X and the largest |Y - X|. Here Y - X is 2, -1,
  // 3, 1, which gives sqrt(15 / 4) and 3.
  FitOf({10, 20, 30, 40}, {12, 19, 33, 41}).CalcStatistics(n, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
  EXPECT_EQ(n, 4);
  EXPECT_DOUBLE_EQ(r[0], 25.0);
  EXPECT_DOUBLE_EQ(r[1], 26.25);
  EXPECT_NEAR(r[2], 12.909944487358056, 1e-12);
  EXPECT_NEAR(r[3], 13.149778198382917, 1e-12);
  EXPECT_NEAR(r[4], 0.9915790012211081, 1e-12);
  EXPECT_NEAR(r[5], 1.9364916731037085, 1e-12);
  EXPECT_DOUBLE_EQ(r[6], 3.0);

  // No pairs: all zero. One pair: no spread, no correlation.
  TCurveFit empty;
  // The outputs start as NaN, so any output left unwritten fails the comparison with 0.
  for (double& v : r) v = kNaN;
  empty.CalcStatistics(n, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
  EXPECT_EQ(n, 0);
  for (const double v : r) EXPECT_EQ(v, 0.0);
  FitOf({3}, {7}).CalcStatistics(n, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
  EXPECT_EQ(n, 1);
  // For one pair the means are 3 and 7. The spreads and the correlation are 0 because n - 1 is 0.
  // Both the root mean square and the maximum of Y - X are 4.
  EXPECT_EQ((std::vector<double>(r, r + 7)), (std::vector<double>{3, 7, 0, 0, 0, 4, 4}));
}

// ---- line clipping

TEST(LineClipper, ClipsSegmentsToABoxWithInclusiveEdges) {
  struct TCase {
    const char* Name;
    double X1, Y1, X2, Y2;
    bool Visible;
    double CX1, CY1, CX2, CY2;
  };
  // Box: x 0..10, y 0..20.
  const TCase cases[] = {
      {"inside", 1, 2, 3, 4, true, 1, 2, 3, 4},
      {"outside left", -5, 1, -1, 9, false, 0, 0, 0, 0},
      {"outside, crossing the box's extension", -5, 30, 15, 25, false, 0, 0, 0, 0},
      {"crossing both sides", -10, 5, 20, 5, true, 0, 5, 10, 5},
      {"crossing, reversed direction", 20, 15, -10, 0, true, 10, 10, 0, 5},
      {"diagonal through corners", -5, -10, 15, 30, true, 0, 0, 10, 20},
      {"vertical through", 4, -100, 4, 100, true, 4, 0, 4, 20},
      {"vertical outside", 11, -100, 11, 100, false, 0, 0, 0, 0},
      {"horizontal on the top edge", -1, 0, 5, 0, true, 0, 0, 5, 0},
      {"vertical on the right edge", 10, -5, 10, 5, true, 10, 0, 10, 5},
      {"passing a corner outside", 10, 21, 11, 20, false, 0, 0, 0, 0},
      {"through the corner only", 8, 22, 12, 18, true, 10, 20, 10, 20},
      {"one end inside", 5, 10, 5, 40, true, 5, 10, 5, 20},
      {"point inside", 3, 3, 3, 3, true, 3, 3, 3, 3},
      {"point on the edge", 0, 7, 0, 7, true, 0, 7, 0, 7},
      {"point outside", -1, 3, -1, 3, false, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSLine line;
    line.LineFrom2Points(c.X1, c.Y1, c.X2, c.Y2);
    // -99 marks outputs left alone: an invisible segment must write none of them.
    double x1 = -99, y1 = -99, x2 = -99, y2 = -99;
    // Clipped ends keep the segment's direction. (20, 15) to (-10, 0) has slope 0.5 and becomes
    // (10, 10) to (0, 5), its crossings at x 10 and x 0. Edges are inclusive, so a segment on an
    // edge or touching only a corner, like y = 30 - x at (10, 20), is visible.
    ASSERT_EQ(line.ClipBox(0, 0, 10, 20, x1, y1, x2, y2), c.Visible);
    if (c.Visible) {
      EXPECT_NEAR(x1, c.CX1, 1e-12);
      EXPECT_NEAR(y1, c.CY1, 1e-12);
      EXPECT_NEAR(x2, c.CX2, 1e-12);
      EXPECT_NEAR(y2, c.CY2, 1e-12);
    } else {
      EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{-99, -99, -99, -99}));
    }
    // The same with the box given right to left and bottom to top.
    double u1, v1, u2, v2;
    // The box corners may come in either order, and visibility must not depend on it.
    EXPECT_EQ(line.ClipBox(10, 20, 0, 0, u1, v1, u2, v2), c.Visible);
  }
  TSLine line;
  line.LineFrom2Points(1, 1, kNaN, 2);
  double x1, y1, x2, y2;
  // A NaN coordinate makes the segment invisible instead of producing NaN ends.
  EXPECT_FALSE(line.ClipBox(0, 0, 10, 10, x1, y1, x2, y2));
  line.LineFrom2Points(1, 1, 2, 2);
  // An infinite box edge is refused as well.
  EXPECT_FALSE(line.ClipBox(0, 0, std::numeric_limits<double>::infinity(), 10, x1, y1, x2, y2));
}

// ---- geometry

TEST(GreatCircle, DistancesOnASphere) {
  constexpr double pi = std::numbers::pi;
  // With radius 1 the result is the central angle in radians, so a quarter turn along the equator
  // is pi / 2.
  EXPECT_NEAR(SphereGreatCircleDist(1, 0, 0, 0, 90), pi / 2, 1e-15);
  EXPECT_NEAR(SphereGreatCircleDist(1, 0, 0, 0, 180), pi, 1e-15);    // antipodal
  EXPECT_NEAR(SphereGreatCircleDist(1, 90, 0, -90, 0), pi, 1e-15);   // pole to pole
  // The latitude is negated and the longitude is 180 degrees away, so the two points are
  // antipodes.
  EXPECT_NEAR(SphereGreatCircleDist(1, 30, 40, -30, -140), pi, 1e-15);
  // Identical points must give exactly 0, with no rounding residue.
  EXPECT_EQ(SphereGreatCircleDist(6378000, 47, 15, 47, 15), 0.0);
  // Expected values: the haversine formula in /usr/bin/python3 (math.asin form) with
  // radius 6378000: Vienna to London, and two points 1e-5 degrees of longitude apart.
  EXPECT_NEAR(SphereGreatCircleDist(6378000, 48.2082, 16.3738, 51.5074, -0.1278), 1236765.4054914746, 1e-6);
  EXPECT_NEAR(SphereGreatCircleDist(6378000, 47.0, 15.0, 47.0, 15.00001), 0.7591807943411878, 1e-10);
  // Tiny distances keep their relative precision: about 1e-9 degrees along a meridian.
  const double lat2 = 10 + 1e-9;
  // The exact arc is about 1.7e-11 radians. A formula that goes through the cosine of the angle
  // would lose most of its digits at this size.
  EXPECT_NEAR(SphereGreatCircleDist(1, 10, 20, lat2, 20) / ((lat2 - 10) * pi / 180), 1.0, 1e-9);
}

// ---- texts

TEST(DegreeText, FormatsAndRounding) {
  struct TCase {
    double Angle;
    TDegreeFormat Format;
    int32_t Precision;
    const char* Text;
  };
  const TCase cases[] = {
      {47.5, dfDegrees, 2, "47.50\xC2\xB0"},
      {47.46, dfDegrees, 1, "47.5\xC2\xB0"},
      {47.5, dfDegMin, 1, "47\xC2\xB0" "30.0'"},
      {47.5125, dfDegMinSec, 0, "47\xC2\xB0" "30'45\""},
      {15.0, dfDegMin, 0, "15\xC2\xB0" "00'"},
      {5.0 + 1.0 / 60 + 2.5 / 3600, dfDegMinSec, 1, "5\xC2\xB0" "01'02.5\""},
      {0.0, dfDegMinSec, 0, "0\xC2\xB0" "00'00\""},
      {9.99999, dfDegMin, 0, "10\xC2\xB0" "00'"},          // 59.9994' rounds up into the degrees
      {12.0 - 0.1 / 3600, dfDegMinSec, 0, "12\xC2\xB0" "00'00\""},
      {12.0 - 0.1 / 3600, dfDegMinSec, 1, "11\xC2\xB0" "59'59.9\""},
      {1.0 / 3, dfDegMin, 3, "0\xC2\xB0" "20.000'"},
      {-12.25, dfDegMin, 0, "12\xC2\xB0" "15'"},             // no sign
      {180.0, dfDegrees, -3, "180\xC2\xB0"},                 // precision clamped to 0
  };
  // As a worked case, 47.5125 is 47 degrees plus 0.5125 * 60 = 30.75 minutes, and 0.75 * 60 = 45
  // seconds. The value 12 - 0.1 / 3600 is 11 degrees 59 minutes 59.9 seconds. At 0 decimals its
  // seconds round to 60 and carry through the minutes into 12, while at 1 decimal they stay 59.9.
  for (const TCase& c : cases) EXPECT_EQ(DegreeToStr(c.Angle, c.Format, c.Precision), c.Text) << c.Angle;
  // NaN gives an empty text instead of digits.
  EXPECT_EQ(DegreeToStr(kNaN, dfDegMin, 0), "");
}

TEST(DateTimeText, ReadsTheFourteenDigitForm) {
  // 2024-02-29 is day 45351 after 1899-12-30; 12:34:56 is 45296 s of 86400.
  bool err = true;
  EXPECT_NEAR(ScanDateTime("20240229123456", "yyyymmddHHMMSS", lgEnglish, err), 45351 + 45296.0 / 86400, 1e-9);
  EXPECT_FALSE(err);
  // Blanks around the text are ignored, and the day-count origin itself reads as 0.
  EXPECT_NEAR(ScanDateTime(" 18991230000000 ", "yyyymmddHHMMSS", lgEnglish, err), 0.0, 1e-12);
  EXPECT_FALSE(err);
  // Other patterns are read the same way: 12:00 with no seconds is half a day, so the result is
  // 45351.5.
  EXPECT_NEAR(ScanDateTime("2024-02-29 12:00", "yyyy-mm-dd HH:MM", lgEnglish, err), 45351.5, 1e-9);
  EXPECT_FALSE(err);

  // Each text is refused: empty, 13 or 15 digits, February 30, month 13, hour 24, minute 60,
  // second 60, a letter, an inner blank and a leading sign.
  for (const char* bad : {"", "2024022912345", "202402291234567", "20240230123456", "20241301000000",
                          "20240101240000", "20240101236000", "20240101000060", "2024022912345x", "2024 229123456",
                          "-2024022912345"}) {
    // err starts false, so only the call can set it to true.
    err = false;
    EXPECT_EQ(ScanDateTime(bad, "yyyymmddHHMMSS", lgEnglish, err), 0.0) << bad;
    EXPECT_TRUE(err) << bad;
  }
  // A separator that differs from the pattern's, '/' against '-', is refused too.
  EXPECT_EQ(ScanDateTime("2024/02/29", "yyyy-mm-dd", lgEnglish, err), 0.0);
  EXPECT_TRUE(err);
}

TEST(HexText, ScanAndWrite) {
  struct TCase {
    const char* Text;
    int32_t Pos;
    uint32_t Value;
    int32_t EndPos;
  };
  const TCase cases[] = {
      {"FF00aa11", 1, 0xFF00AA11u, 9},
      {"  1fz", 1, 0x1F, 5},
      {"x0000FF", 2, 0xFF, 8},
      {"123456789", 1, 0x23456789u, 10},  // the last eight digits
      {"", 1, 0, 1},
      {"zz", 1, 0, 1},
      {"ab", 5, 0, 5},
      {"ab", 0, 0xAB, 3},
  };
  // ScanHex skips leading blanks, reads hex digits and leaves pos on the first character after
  // them, one-based. It keeps only the low 32 bits. With no digit, or with pos beyond the text, it
  // returns 0 and pos stays where it was. A pos of 0 reads from 1, so "ab" ends at 3.
  for (const TCase& c : cases) {
    int32_t pos = c.Pos;
    EXPECT_EQ(ScanHex(c.Text, pos), c.Value) << c.Text;
    EXPECT_EQ(pos, c.EndPos) << c.Text;
  }
  // Hex pads with zeros to the width and keeps the lowest digits of a longer value, so 0xABCDEF at
  // width 4 gives "CDEF". Width 0 gives an empty text. A width over 16 gives the 16 digits of a
  // 64-bit value with no padding.
  EXPECT_EQ(Hex(255, 4), "00FF");
  EXPECT_EQ(Hex(0xABCDEF, 4), "CDEF");
  EXPECT_EQ(Hex(0x0000FF80u, 8), "0000FF80");
  EXPECT_EQ(Hex(static_cast<uint64_t>(int64_t{-1}), 8), "FFFFFFFF");
  EXPECT_EQ(Hex(0x1234, 0), "");
  EXPECT_EQ(Hex(0xFEDCBA9876543210u, 20), "FEDCBA9876543210");
}

// ---- numbers

TEST(Numbers, Round125NearestOnALogScale) {
  struct TCase {
    double X, Expected;
  };
  const TCase cases[] = {
      {340, 500},  {300, 200}, {1, 1},        {1.4, 1},    {1.5, 2},     {3.1, 2},     {3.2, 5},
      {7, 5},      {7.1, 10},  {15, 20},      {1e6, 1e6},  {999.99, 1000}, {0.07, 0.05}, {0.0034, 0.005},
      {0.14, 0.1}, {0, 1},     {-5, 1},       {kNaN, 1},   {std::numeric_limits<double>::infinity(), 1},
  };
  // Nearness is measured by ratio, so the splits fall at the geometric means of neighbouring
  // steps. For example, sqrt(10) ≈ 3.162 makes 3.1 go to 2 and 3.2 go to 5, and sqrt(50) ≈ 7.07
  // makes 7 go to 5 and 7.1 go to 10. Zero, negatives, NaN and infinity give 1.
  for (const TCase& c : cases) EXPECT_EQ(Round125(c.X), c.Expected) << c.X;
  EXPECT_EQ(Round125(1.7e308), 1e308);  // 2e308 would overflow
}

TEST(Numbers, ExChangeSwaps) {
  double a = 1.5, b = -2;
  ExChange(a, b);
  EXPECT_EQ(a, -2);
  EXPECT_EQ(b, 1.5);
  int32_t i = 3, j = 4;
  ExChange(i, j);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(j, 3);
}

TEST(Numbers, BRandomProbabilityAndSeeding) {
  // Probabilities of 1 or more always give true, and 0, negatives and NaN always give false.
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(BRandom(1.0));
    EXPECT_TRUE(BRandom(2.0));
    EXPECT_FALSE(BRandom(0.0));
    EXPECT_FALSE(BRandom(-1.0));
    EXPECT_FALSE(BRandom(kNaN));
  }
  const auto draws = [] {
    std::vector<bool> v;
    for (int i = 0; i < 4000; ++i) v.push_back(BRandom(0.25));
    return v;
  };
  // The same seed must reproduce the same 4000 draws, because BRandom and BRandomSeries share one
  // generator that the seed restarts.
  SetBRandomSeed(42);
  const std::vector<bool> first = draws();
  SetBRandomSeed(42);
  EXPECT_EQ(draws(), first);
  const auto hits = static_cast<double>(std::count(first.begin(), first.end(), true));
  EXPECT_NEAR(hits / 4000, 0.25, 0.03);  // about 4.5 standard deviations
  SetBRandomSeed(43);
  // A different seed must change the sequence.
  EXPECT_NE(draws(), first);

  // A series is the same draws, and leaves the generator where the calls would.
  SetBRandomSeed(42);
  bool series[3000];
  BRandomSeries(0.25, series, 3000);
  // After reseeding, the series equals the first 3000 single draws and the next single draws
  // continue from draw 3000. So for p 0.25 the series takes one draw per element.
  EXPECT_TRUE(std::equal(series, series + 3000, first.begin()));
  for (std::size_t i = 3000; i < 4000; ++i) ASSERT_EQ(BRandom(0.25), first[i]) << i;
  // Probabilities that take no draw.
  SetBRandomSeed(42);
  // Probabilities outside (0, 1) fill the series without any draw, so the single draw afterwards
  // still matches first[0].
  for (const double p : {0.0, -1.0, kNaN, 1.0, 2.0}) {
    BRandomSeries(p, series, 10);
    EXPECT_EQ(std::count(series, series + 10, true), p >= 1.0 ? 10 : 0) << p;
  }
  EXPECT_EQ(BRandom(0.25), first[0]);
}

}  // namespace
