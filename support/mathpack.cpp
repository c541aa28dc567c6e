/*
 * Implements the matrices, vectors, fits, clipper, texts and numeric helpers declared in
 * mathpack.h. TMatrix keeps 0-based column c from FData[c*FRows], so Resize copies the surviving
 * top part of each kept column into a fresh zeroed buffer. TCurveFit only stores pairs; each Calc
 * method recomputes from FX and FY, and CalcParabolFit falls back on CalcLinFit when X does not
 * spread enough. BRandom, BRandomSeries and SetBRandomSeed share one Mersenne Twister, and each
 * takes gRandomLock before touching it.
 */
#include "support/mathpack.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <random>
#include <utility>

#include "platform/files.h"

namespace vrk {

// ---- TMatrix

void TMatrix::Resize(int32_t Columns, int32_t Rows) {
  const auto cols = static_cast<uint32_t>(std::max(Columns, 0));
  const auto rows = static_cast<uint32_t>(std::max(Rows, 0));
  if (cols == FCols && rows == FRows) return;
  std::vector<double> data(static_cast<std::size_t>(cols) * rows, 0.0);
  const uint32_t keepCols = std::min(cols, FCols);
  const uint32_t keepRows = std::min(rows, FRows);
  for (uint32_t c = 0; c < keepCols; ++c) {
    // Example: growing 2x3 to 3x4 copies column 2 from FData[3..5] to data[4..6]; data[7] and all
    // of column 3 stay 0.
    const auto from = FData.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c) * FRows);
    std::copy(from, from + keepRows, data.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c) * rows));
  }
  FData.swap(data);
  FCols = cols;
  FRows = rows;
}

void TMatrix::Fill(double Value) { std::fill(FData.begin(), FData.end(), Value); }

void TMatrix::Clone(const TMatrix& Source) {
  if (this == &Source) return;
  FData = Source.FData;
  FCols = Source.FCols;
  FRows = Source.FRows;
}

void TMatrix::IndexError(int32_t Col, int32_t Row) const {
  throw EVrkError("TMatrix: element (" + std::to_string(Col) + ", " + std::to_string(Row) + ") outside " +
                  std::to_string(FCols) + " columns x " + std::to_string(FRows) + " rows");
}

// ---- TVector

void TVector::SetVecSize(int32_t N) { FData.resize(static_cast<std::size_t>(std::max(N, 0)), 0.0); }

void TVector::Fill(double Value) { std::fill(FData.begin(), FData.end(), Value); }

void TVector::IndexError(int32_t I) const {
  throw EVrkError("TVector: element " + std::to_string(I) + " outside 1.." + std::to_string(FData.size()));
}

// ---- TCurveFit

void TCurveFit::Init() {
  FX.clear();
  FY.clear();
}

void TCurveFit::EnterStatValue(double X, double Y) {
  FX.push_back(X);
  FY.push_back(Y);
}

namespace {

double Mean(const std::vector<double>& v) {
  double s = 0.0;
  for (const double x : v) s += x;
  // Every caller checks for pairs first; an empty v would give 0/0.
  return s / static_cast<double>(v.size());
}

// Number of distinct values in v, counted up to Limit.
std::size_t CountDistinct(const std::vector<double>& v, std::size_t Limit) {
  std::vector<double> seen;
  for (const double x : v) {
    if (std::find(seen.begin(), seen.end(), x) == seen.end()) {
      seen.push_back(x);
      // Stops at Limit, because callers only ask whether at least 2 or 3 distinct values exist.
      if (seen.size() >= Limit) break;
    }
  }
  return seen.size();
}

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// v := v - f * q
void SubtractScaled(std::vector<double>& v, double f, const std::vector<double>& q) {
  for (std::size_t i = 0; i < v.size(); ++i) v[i] -= f * q[i];
}

// Normalises v into q and returns its former length (0 leaves q unusable).
double Normalise(std::vector<double>& v) {
  const double len = std::sqrt(Dot(v, v));
  if (len > 0.0)
    for (double& x : v) x /= len;
  return len;
}

}  // namespace

void TCurveFit::CalcLinFit(double& K, double& D, double& Quality) const {
  K = D = Quality = 0.0;
  const std::size_t n = FX.size();
  if (n < 2) return;
  const double xm = Mean(FX), ym = Mean(FY);
  double sxx = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sxx += (FX[i] - xm) * (FX[i] - xm);
    sxy += (FX[i] - xm) * (FY[i] - ym);
  }
  // The distinct check keeps the slope 0 when all X are equal but rounding of the mean leaves sxx
  // a tiny positive number.
  const double k = (sxx > 0.0 && CountDistinct(FX, 2) > 1) ? sxy / sxx : 0.0;
  double ss = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = FY[i] - (ym + k * (FX[i] - xm));
    ss += r * r;
  }
  K = k;
  // The line passes through the means; with k = 0 it is the horizontal line at the mean of Y.
  D = ym - k * xm;
  // Divides by n, not by n - 2, so Quality is the plain root mean square of the residuals.
  Quality = std::sqrt(ss / static_cast<double>(n));
}

void TCurveFit::CalcParabolFit(double& A0, double& A1, double& A2, double& Quality) const {
  A0 = A1 = A2 = Quality = 0.0;
  const std::size_t n = FX.size();
  if (n < 3) return;
  // With fewer than three distinct X the quadratic term cannot be determined. The line fit writes
  // its slope to A1 and its intercept to A0, and A2 stays 0.
  if (CountDistinct(FX, 3) < 3) {
    CalcLinFit(A1, A0, Quality);
    return;
  }
  // Solve in u = (x - m) / s, which spans -1..1, by modified Gram-Schmidt on the
  // columns 1, u, u^2; the normal equations in x itself lose digits for clustered X.
  const double m = Mean(FX);
  double s = 0.0;
  // s is the largest distance from the mean, so every u lies in -1..1. Three distinct X make s
  // positive, so the division below is defined.
  for (const double x : FX) s = std::max(s, std::fabs(x - m));
  std::vector<double> u(n), q0(n, 1.0), q1(n), q2(n);
  for (std::size_t i = 0; i < n; ++i) {
    u[i] = (FX[i] - m) / s;
    q1[i] = u[i];
    q2[i] = u[i] * u[i];
  }
  // q0 becomes the unit column 1/sqrt(n) with r00 = sqrt(n). Each later column loses its parts
  // along the earlier q's, and the r values form the upper triangle R with columns(1, u, u^2) = Q
  // R.
  const double r00 = Normalise(q0);
  const double r01 = Dot(q0, q1);
  SubtractScaled(q1, r01, q0);
  const double r11 = Normalise(q1);
  const double r02 = Dot(q0, q2);
  SubtractScaled(q2, r02, q0);
  const double r12 = Dot(q1, q2);
  SubtractScaled(q2, r12, q1);
  const double r22 = Normalise(q2);
  // The negated tests also catch NaN. A collapsed or non-finite column falls back on the line fit
  // instead of dividing by zero.
  if (!(r11 > 0.0) || !(r22 > 0.0)) {
    CalcLinFit(A1, A0, Quality);
    return;
  }
  // Projecting y on q0, q1 and q2 in turn gives z = Q^T y. Back substitution through R then yields
  // b2, b1 and b0, the coefficients in u.
  std::vector<double> y = FY;
  const double z0 = Dot(q0, y);
  SubtractScaled(y, z0, q0);
  const double z1 = Dot(q1, y);
  SubtractScaled(y, z1, q1);
  const double z2 = Dot(q2, y);
  const double b2 = z2 / r22;
  const double b1 = (z1 - r12 * b2) / r11;
  const double b0 = (z0 - r01 * b1 - r02 * b2) / r00;

  double ss = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = FY[i] - (b0 + b1 * u[i] + b2 * u[i] * u[i]);
    ss += r * r;
  }
  Quality = std::sqrt(ss / static_cast<double>(n));
  // Substituting u = (x - m)/s into b0 + b1 u + b2 u^2 and expanding gives the coefficients in x.
  // Example: m = 10, s = 2, b = (0, 0, 4) is (x - 10)^2, so A2 = 1, A1 = -20, A0 = 100.
  A2 = b2 / (s * s);
  A1 = b1 / s - 2.0 * b2 * m / (s * s);
  A0 = b0 - b1 * m / s + b2 * (m / s) * (m / s);
}

void TCurveFit::CalcStatistics(int32_t& N, double& R1, double& R2, double& R3, double& R4, double& R5, double& R6,
                               double& R7) const {
  N = static_cast<int32_t>(FX.size());
  R1 = R2 = R3 = R4 = R5 = R6 = R7 = 0.0;
  const std::size_t n = FX.size();
  if (n == 0) return;
  const double xm = Mean(FX), ym = Mean(FY);
  double sxx = 0.0, syy = 0.0, sxy = 0.0, sdd = 0.0, dmax = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // d = Y - X compares the two members of each pair directly, not against a fit; it feeds R6 and
    // R7.
    const double dx = FX[i] - xm, dy = FY[i] - ym, d = FY[i] - FX[i];
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
    sdd += d * d;
    dmax = std::max(dmax, std::fabs(d));
  }
  R1 = xm;
  R2 = ym;
  if (n > 1) {
    R3 = std::sqrt(sxx / static_cast<double>(n - 1));
    R4 = std::sqrt(syy / static_cast<double>(n - 1));
  }
  // The clamp stops rounding from pushing the coefficient just past -1 or 1.
  if (sxx > 0.0 && syy > 0.0) R5 = std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
  R6 = std::sqrt(sdd / static_cast<double>(n));
  R7 = dmax;
}

// ---- TSLine

void TSLine::LineFrom2Points(double X1, double Y1, double X2, double Y2) {
  FX1 = X1;
  FY1 = Y1;
  FX2 = X2;
  FY2 = Y2;
}

bool TSLine::ClipBox(double Left, double Top, double Right, double Bottom, double& X1, double& Y1, double& X2,
                     double& Y2) const {
  for (const double v : {Left, Top, Right, Bottom, FX1, FY1, FX2, FY2})
    if (!std::isfinite(v)) return false;
  const double xmin = std::min(Left, Right), xmax = std::max(Left, Right);
  const double ymin = std::min(Top, Bottom), ymax = std::max(Top, Bottom);
  const double dx = FX2 - FX1, dy = FY2 - FY1;
  double t0 = 0.0, t1 = 1.0;
  // Each edge as p * t <= q: the part of the segment on the box side of that edge.
  const std::array<std::pair<double, double>, 4> edges{{
      {-dx, FX1 - xmin},
      {dx, xmax - FX1},
      {-dy, FY1 - ymin},
      {dy, ymax - FY1},
  }};
  for (const auto& [p, q] : edges) {
    if (p == 0.0) {
      if (q < 0.0) return false;  // parallel to this edge and outside it
      continue;
    }
    // For p < 0 the segment enters the box side at t, which may raise t0; for p > 0 it leaves
    // there, which may lower t1. Example: for a box with x in 0..10 and x going from -5 to 5, the
    // left edge has p = -10, q = -5, t = 0.5, so t0 becomes 0.5.
    const double t = q / p;
    if (p < 0.0) {
      // An entry beyond the current exit, or below it for the other case, means no part of the
      // segment lies in the box.
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // Ends that were not cut stay exact; cut ends are kept inside the box against
  // rounding.
  const auto at = [&](double t, double& x, double& y) {
    if (t == 0.0) {
      x = FX1;
      y = FY1;
    } else if (t == 1.0) {
      x = FX2;
      y = FY2;
    } else {
      x = std::clamp(FX1 + t * dx, xmin, xmax);
      y = std::clamp(FY1 + t * dy, ymin, ymax);
    }
  };
  at(t0, X1, Y1);
  at(t1, X2, Y2);
  return true;
}

// ---- geometry

double SphereGreatCircleDist(double Radius, double Lat1, double Long1, double Lat2, double Long2) {
  // atan2 of the sine and cosine of the central angle keeps its absolute precision
  // near 0 and near 180 degrees, where acos loses it. Written with the latitude
  // difference and sin^2 of half the longitude difference, the sine part has no
  // cancellation between two nearly equal products for nearby points.
  constexpr double rad = std::numbers::pi / 180.0;
  // a and b are the two parts of the sine of the central angle and c is its cosine. For two equal
  // points a = b = 0 and c = 1, so the distance is 0.
  const double p1 = Lat1 * rad, p2 = Lat2 * rad;
  const double dp = (Lat2 - Lat1) * rad, dl = (Long2 - Long1) * rad;
  const double sh = std::sin(dl / 2);
  const double h = sh * sh;
  const double a = std::cos(p2) * std::sin(dl);
  const double b = std::sin(dp) + 2.0 * std::sin(p1) * std::cos(p2) * h;
  const double c = std::cos(dp) - 2.0 * std::cos(p1) * std::cos(p2) * h;
  // hypot is never negative, so atan2 stays in 0..pi and the distance is never negative.
  return Radius * std::atan2(std::hypot(a, b), c);
}

// ---- texts

namespace {

constexpr char kDegreeSign[] = "\xC2\xB0";

std::string FixedText(double Value, int Decimals) {
  char buf[400];
  // 400 bytes hold the longest fixed text DegreeToStr can ask for: DBL_MAX has 309 integer digits,
  // plus a point and at most 9 decimals.
  const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals);
  return std::string(buf, res.ptr);
}

// Value with at least Width digits, zeros in front.
std::string PaddedInt(int64_t Value, int Width) {
  std::string s = std::to_string(Value);
  if (static_cast<int>(s.size()) < Width) s.insert(0, static_cast<std::size_t>(Width) - s.size(), '0');
  return s;
}

}  // namespace

std::string DegreeToStr(double Angle, TDegreeFormat Format, int32_t Precision) {
  if (!std::isfinite(Angle)) return std::string();
  const double angle = std::fabs(Angle);
  const int p = std::clamp(Precision, 0, 9);
  if (Format != dfDegMin && Format != dfDegMinSec) return FixedText(angle, p) + kDegreeSign;

  int64_t scale = 1;
  // scale = 10^p is at most 10^9, so perDegree is at most 3600 * 10^9 and fits in int64.
  for (int i = 0; i < p; ++i) scale *= 10;
  // The fraction of a degree in units of the last field's last decimal; rounding up
  // to a whole degree carries.
  const int64_t perDegree = (Format == dfDegMin ? 60 : 3600) * scale;
  double degrees = std::floor(angle);
  // Example: 47.5125 as dfDegMinSec with p = 0 has perDegree 3600 and units = round(0.5125 * 3600)
  // = 1845, which gives 30' and 45".
  int64_t units = std::llround((angle - degrees) * static_cast<double>(perDegree));
  // Example: 10.99999 as dfDegMin with p = 1 gives units = round(599.994) = 600. That carries, so
  // the text is 11°00.0' and never 10°60.0'.
  if (units >= perDegree) {
    degrees += 1.0;
    units -= perDegree;
  }
  const auto fraction = [&](int64_t v) {
    std::string f;
    // v % scale is the decimal part of the last field, padded to p digits: units 305 with scale 10
    // gives 30 and ".5", so 30.5'.
    if (p > 0) f.append(1, '.').append(PaddedInt(v % scale, p));
    return f;
  };

  std::string s = FixedText(degrees, 0) + kDegreeSign;
  if (Format == dfDegMin) return s + PaddedInt(units / scale, 2) + fraction(units) + "'";
  const int64_t perMinute = 60 * scale;
  s += PaddedInt(units / perMinute, 2) + "'";
  const int64_t rest = units % perMinute;
  return s + PaddedInt(rest / scale, 2) + fraction(rest) + "\"";
}

TDateTime ScanDateTime(const std::string& S, const std::string& Format, TLanguage Language, bool& Err) {
  static_cast<void>(Language);
  Err = true;
  const auto first = S.find_first_not_of(' ');
  // Trims only the ' ' character, not tabs. An empty or all-blank S becomes empty text.
  const std::string text = first == std::string::npos ? std::string() : S.substr(first, S.find_last_not_of(' ') - first + 1);

  // The start values are day 0, so fields that are absent from Format keep them.
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  struct TField {
    const char* Code;
    int* Value;
  };
  const TField fields[] = {{"yyyy", &year}, {"mm", &month}, {"dd", &day},
                           {"HH", &hour},   {"MM", &minute}, {"SS", &second}};
  std::size_t f = 0, t = 0;
  while (f < Format.size()) {
    const TField* field = nullptr;
    for (const TField& candidate : fields)
      if (Format.compare(f, std::char_traits<char>::length(candidate.Code), candidate.Code) == 0) {
        field = &candidate;
        break;
      }
    if (!field) {
      // A literal must match exactly. Any early return leaves Err true and gives 0.
      if (t >= text.size() || text[t] != Format[f]) return 0.0;
      ++f;
      ++t;
      continue;
    }
    const std::size_t width = std::char_traits<char>::length(field->Code);
    int v = 0;
    // Each field takes exactly as many digits as its code has letters; a short or non-digit field
    // fails.
    for (std::size_t i = 0; i < width; ++i, ++t) {
      if (t >= text.size() || text[t] < '0' || text[t] > '9') return 0.0;
      v = v * 10 + (text[t] - '0');
    }
    *field->Value = v;
    f += width;
  }
  TDateTime value = 0.0;
  // Text left over after the format fails too, as does a date or time that TryEncodeDateTime
  // rejects.
  if (t != text.size() || !TryEncodeDateTime(year, month, day, hour, minute, second, 0, value)) return 0.0;
  Err = false;
  return value;
}

uint32_t ScanHex(const std::string& S, int32_t& Pos) {
  if (Pos < 1) Pos = 1;
  while (static_cast<std::size_t>(Pos) <= S.size() && S[static_cast<std::size_t>(Pos) - 1] == ' ') ++Pos;
  uint32_t value = 0;
  while (static_cast<std::size_t>(Pos) <= S.size()) {
    const char c = S[static_cast<std::size_t>(Pos) - 1];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else
      break;
    // The shift on uint32_t drops digits beyond eight: "123456789" gives 0x23456789.
    value = (value << 4) | digit;
    ++Pos;
  }
  return value;
}

std::string Hex(uint64_t Value, int32_t Digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const int n = std::clamp(Digits, 0, 16);
  std::string s(static_cast<std::size_t>(n), '0');
  for (int i = n - 1; i >= 0; --i) {
    // Digits are filled from the right, so digits above n are dropped: Hex(0x1234, 2) is "34".
    s[static_cast<std::size_t>(i)] = kDigits[Value & 0xF];
    Value >>= 4;
  }
  return s;
}

// ---- numbers

void ExChange(double& A, double& B) { std::swap(A, B); }
void ExChange(int32_t& A, int32_t& B) { std::swap(A, B); }

double Round125(double X) {
  // The negated test also sends NaN to 1.
  if (!(X > 0.0) || !std::isfinite(X)) return 1.0;
  const double lx = std::log10(X);
  const int e = static_cast<int>(std::floor(lx));
  static constexpr std::array<double, 3> kMantissas{1.0, 2.0, 5.0};
  double best = 1.0, bestDist = std::numeric_limits<double>::infinity();
  // Three decades around X, so a logarithm that lands a hair off a power of ten
  // cannot hide the nearest member.
  for (int k = e - 1; k <= e + 1; ++k) {
    // 5 / 1000 is the double nearest 0.005; 5 * 10^-3, with 10^-3 already rounded,
    // need not be.
    const bool divide = k < 0 && k >= -308;
    const double power = std::pow(10.0, divide ? -k : k);
    for (const double c : kMantissas) {
      const double v = divide ? c / power : c * power;
      // Decades outside the double range give 0 or infinity and are skipped.
      if (!std::isfinite(v) || v <= 0.0) continue;
      // Distances are measured between logarithms, so ratios decide. 340 is log 0.167 from 500 but
      // 0.230 from 200, so 500 wins. On an exact tie the smaller member is found first and kept.
      const double dist = std::fabs(lx - std::log10(v));
      if (dist < bestDist) {
        bestDist = dist;
        best = v;
      }
    }
  }
  return best;
}

namespace {

constexpr uint64_t kDefaultSeed = 5489u;

std::mutex gRandomLock;
std::mt19937_64& RandomGenerator() {
  // Function-local static: built on first use from the fixed seed, so runs repeat unless reseeded.
  static std::mt19937_64 generator(kDefaultSeed);
  return generator;
}

}  // namespace

bool BRandom(double P) {
  bool result = false;
  // BRandom is a series of one, so single draws and series draws consume the generator alike.
  BRandomSeries(P, &result, 1);
  return result;
}

void BRandomSeries(double P, bool* Out, std::size_t N) {
  // Handles P <= 0, NaN and P >= 1 without a draw; the fill is true only for P >= 1, and a NaN P
  // gives false.
  if (!(P > 0.0) || P >= 1.0) {
    std::fill(Out, Out + N, P >= 1.0);
    return;
  }
  std::lock_guard<std::mutex> lock(gRandomLock);
  std::mt19937_64& generator = RandomGenerator();
  // The top 53 bits as a uniform value in [0, 1).
  for (std::size_t i = 0; i < N; ++i) Out[i] = static_cast<double>(generator() >> 11) * 0x1.0p-53 < P;
}

void SetBRandomSeed(uint64_t Seed) {
  std::lock_guard<std::mutex> lock(gRandomLock);
  // Under the same lock, a series already running finishes on the old sequence before the reseed
  // takes effect.
  RandomGenerator().seed(Seed);
}

}  // namespace vrk
