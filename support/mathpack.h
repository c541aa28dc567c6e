// Mathematical support library: matrices and vectors for the least-squares solver,
// line and parabola fits with pair statistics, a line clipper, great-circle distance,
// angle, date and hexadecimal texts, and small numeric helpers. Indexes are 1-based.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "support/basepack.h"
#include "support/vrkerror.h"

namespace vrk {

// ---- matrices and vectors

// A matrix of doubles with Columns x Rows elements, stored contiguously column by
// column. Copies are deep. An index outside 1..count raises EVrkError.
class TMatrix {
 public:
  TMatrix() = default;
  TMatrix(int32_t Columns, int32_t Rows) { Resize(Columns, Rows); }

  // Sets the size (negative counts give 0; no columns or no rows are allowed).
  // Elements inside both the old and the new size keep their values; new ones are 0.
  void Resize(int32_t Columns, int32_t Rows);
  int32_t GetNrCols() const { return static_cast<int32_t>(FCols); }
  int32_t GetNrRows() const { return static_cast<int32_t>(FRows); }
  void Fill(double Value);
  // This matrix becomes a copy of Source: sizes and values.
  void Clone(const TMatrix& Source);

  double GetVal(int32_t Col, int32_t Row) const { return FData[Index(Col, Row)]; }
  void SetVal(int32_t Col, int32_t Row, double Value) { FData[Index(Col, Row)] = Value; }

 private:
  std::size_t Index(int32_t Col, int32_t Row) const {
    const uint32_t c = static_cast<uint32_t>(Col) - 1u;
    const uint32_t r = static_cast<uint32_t>(Row) - 1u;
    if (c >= FCols || r >= FRows) [[unlikely]]
      IndexError(Col, Row);
    return static_cast<std::size_t>(c) * FRows + r;
  }
  [[noreturn]] void IndexError(int32_t Col, int32_t Row) const;

  std::vector<double> FData;
  uint32_t FCols = 0, FRows = 0;
};

// A vector of doubles numbered 1..N. An index outside raises EVrkError.
class TVector {
 public:
  TVector() = default;
  explicit TVector(int32_t N) { SetVecSize(N); }

  // Sets the size (negative gives 0); elements 1..min(old, new) keep their values,
  // new ones are 0.
  void SetVecSize(int32_t N);
  int32_t GetVecSize() const { return static_cast<int32_t>(FData.size()); }
  void Fill(double Value);

  double GetVal(int32_t I) const { return FData[Index(I)]; }
  void SetVal(int32_t I, double Value) { FData[Index(I)] = Value; }

 private:
  std::size_t Index(int32_t I) const {
    const uint32_t i = static_cast<uint32_t>(I) - 1u;
    if (i >= FData.size()) [[unlikely]]
      IndexError(I);
    return i;
  }
  [[noreturn]] void IndexError(int32_t I) const;

  std::vector<double> FData;
};

// ---- curve fits and statistics of pairs (X, Y)

// Collects pairs and fits them by least squares. A fit with fewer pairs than unknowns
// (2 for the line, 3 for the parabola), and the statistics of no pairs, give zeros.
// When the X values do not spread enough for the fit (all equal for the line, fewer
// than three distinct for the parabola) the highest terms that cannot be determined
// are 0 and the rest is the least-squares fit of lower degree (a horizontal line
// through the mean of Y at the least). Quality is the root mean square of the
// residuals Y - fit(X). Non-finite pairs make the results non-finite.
class TCurveFit {
 public:
  TCurveFit() = default;

  // Forgets all pairs.
  void Init();
  void EnterStatValue(double X, double Y);
  int32_t GetNumData() const { return static_cast<int32_t>(FX.size()); }

  // Y = K * X + D.
  void CalcLinFit(double& K, double& D, double& Quality) const;
  // Y = A0 + A1 * X + A2 * X^2. The fit is made on X centred and scaled, so clustered
  // or large X values do not lose precision in the solve.
  void CalcParabolFit(double& A0, double& A1, double& A2, double& Quality) const;
  // N: the number of pairs; R1, R2: the means of X and of Y; R3, R4: the sample
  // standard deviations of X and of Y (divisor N - 1; 0 for one pair); R5: the
  // correlation coefficient of X and Y (0 when either does not vary); R6: the root mean
  // square of Y - X; R7: the largest |Y - X|. All 0 for no pairs.
  void CalcStatistics(int32_t& N, double& R1, double& R2, double& R3, double& R4, double& R5, double& R6,
                      double& R7) const;

 private:
  std::vector<double> FX, FY;
};

// ---- line clipping

// A line segment between two points, clipped against boxes.
class TSLine {
 public:
  TSLine() = default;

  void LineFrom2Points(double X1, double Y1, double X2, double Y2);

  // Clips the segment to the box (Liang-Barsky). The box includes its edges; Left and
  // Right, and Top and Bottom, may come in either order. When a part of the segment
  // lies in the box (a single point touching it counts) the result is true and X1, Y1,
  // X2, Y2 receive that part's end points, in the segment's own direction; otherwise
  // the result is false and they are left unchanged. A box or segment with a
  // coordinate that is not a finite number gives false.
  bool ClipBox(double Left, double Top, double Right, double Bottom, double& X1, double& Y1, double& X2,
               double& Y2) const;

  double GetX1() const { return FX1; }
  double GetY1() const { return FY1; }
  double GetX2() const { return FX2; }
  double GetY2() const { return FY2; }

 private:
  double FX1 = 0.0, FY1 = 0.0, FX2 = 0.0, FY2 = 0.0;
};

// ---- geometry

// Great-circle distance between two points of a sphere, in the unit of Radius;
// latitudes and longitudes in degrees. Uses the arc-tangent form, accurate for
// coincident, nearby and antipodal points alike.
double SphereGreatCircleDist(double Radius, double Lat1, double Long1, double Lat2, double Long2);

// ---- texts

// The angle as text, without sign or hemisphere letter (a negative angle is written
// as its absolute value). The degree sign is UTF-8 (C2 B0). Precision (0..9, clamped)
// is the number of decimals of the last field; minutes and seconds have two integer
// digits, and a last field rounded up to 60 carries into the field before it.
//   dfDegrees    47.5 with 2 decimals  -> 47.50°
//   dfDegMin     47.5 with 1 decimal   -> 47°30.0'
//   dfDegMinSec  47.5125 with 0        -> 47°30'45"
// The point is the decimal separator whatever the locale. A non-finite angle gives
// the empty text; a format outside the three values is taken as dfDegrees.
std::string DegreeToStr(double Angle, TDegreeFormat Format, int32_t Precision);

// Date and time from text. Format fields: yyyy year, mm month, dd day, HH hour, MM
// minute, SS second, each exactly that many digits; any other format character must
// appear as it is. Blanks around S are ignored. Fields missing from Format take their
// value of day 0 (1899-12-30 00:00:00). Err is false on success; a text that does not
// match Format, or names an impossible date or time, sets Err and gives 0. All fields
// are digits, so Language does not change the result.
TDateTime ScanDateTime(const std::string& S, const std::string& Format, TLanguage Language, bool& Err);

// Value of the hexadecimal digits (either case) of S from the 1-based position Pos on,
// after any blanks; Pos is left on the first character that is not a digit. Beyond
// eight digits the value keeps the last eight. No digit (an empty S, or Pos past the
// end) gives 0. A Pos below 1 counts as 1.
uint32_t ScanHex(const std::string& S, int32_t& Pos);
// The lowest Digits hexadecimal digits (0..16, clamped) of Value, upper case, with
// leading zeros: Hex(255, 4) is "00FF", Hex(-1, 8) is "FFFFFFFF".
std::string Hex(uint64_t Value, int32_t Digits);

// ---- numbers

void ExChange(double& A, double& B);
void ExChange(int32_t& A, int32_t& B);

// The member of the series 1, 2, 5 x 10^n nearest to X on a logarithmic scale: 340
// gives 500, 300 gives 200, 0.07 gives 0.05. X that is not a positive finite number
// gives 1.
double Round125(double X);

// True with probability P: always for P >= 1, never for P <= 0 (nor for a P that is
// not a number); only 0 < P < 1 takes a draw. The draws come from one process-wide
// 64-bit Mersenne Twister that starts from a fixed seed, so a program's sequence of
// draws repeats from run to run; SetBRandomSeed restarts it from another seed (tests
// use this to get a known sequence).
bool BRandom(double P);
// Out[0..N-1] as N calls of BRandom(P) in a row would give them, taking the lock of
// the process-wide generator once: for loops that draw for many items.
void BRandomSeries(double P, bool* Out, std::size_t N);
void SetBRandomSeed(uint64_t Seed);

}  // namespace vrk
