// The least-squares solver against LAPACK (numpy) values: singular values, the
// factorisation itself and minimum-norm solutions of rank-deficient and
// under-determined systems; progress reporting and cancelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calibration_test_util.h"
#include "geomap/internal/calibration_svd.h"
#include "support/basepack.h"

namespace vrk {
namespace {

// One fixture case: an M by N matrix A stored row by row, a right-hand side Y, LAPACK's singular
// values S in falling order (S[0] scales every tolerance, and front and back are compared as
// largest and smallest), and the expected minimum-norm solution X.
struct TSvdCase {
  std::string Name;
  int M = 0, N = 0;
  std::vector<std::vector<double>> A;
  std::vector<double> Y, S, X;
};

// A "case" line opens a new case and every later keyed line fills the newest one; "A" lines append
// rows in file order, while "y", "s" and "x" replace the whole vector. A missing file gives an
// empty list, which the fixture's count check reports.
std::vector<TSvdCase> ReadSvdCases() {
  std::vector<TSvdCase> cases;
  std::ifstream f(caltest::DataPath("cal_svd_cases.txt"));
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "case") {
      cases.emplace_back();
      s >> cases.back().Name >> cases.back().M >> cases.back().N;
      continue;
    }
    std::vector<double> v;
    double d;
    while (s >> d) v.push_back(d);
    TSvdCase& c = cases.back();
    if (key == "A") c.A.push_back(v);
    else if (key == "y") c.Y = v;
    else if (key == "s") c.S = v;
    else if (key == "x") c.X = v;
  }
  return cases;
}

// TMatrix takes the column count before the row count, both in the constructor and in
// SetVal(column, row, value), with indices starting at 1.
TMatrix MakeMatrix(const TSvdCase& c) {
  TMatrix a(c.N, c.M);
  for (int r = 1; r <= c.M; ++r)
    for (int k = 1; k <= c.N; ++k) a.SetVal(k, r, c.A[r - 1][k - 1]);
  return a;
}

TVector MakeVector(const std::vector<double>& v) {
  TVector out(static_cast<int32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) out.SetVal(static_cast<int32_t>(i + 1), v[i]);
  return out;
}

class SvdAgainstLapack : public ::testing::Test {
 protected:
  // ProcStat, MathFeedBackProc and AbortMathProc are globals that the solver shares across tests,
  // so each test starts from zero, no callback and no abort.
  void SetUp() override {
    ProcStat = 0;
    MathFeedBackProc = nullptr;
    AbortMathProc = false;
    Cases = ReadSvdCases();
    ASSERT_EQ(Cases.size(), 5u) << "fixture missing: " << caltest::DataPath("cal_svd_cases.txt");
  }
  std::vector<TSvdCase> Cases;
};

TEST_F(SvdAgainstLapack, SingularValuesAndFactorisation) {
  for (const TSvdCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TMatrix u = MakeMatrix(c), v;
    TVector w;
    // The input matrix is overwritten with U; v and w are filled as outputs.
    ASSERT_TRUE(SVDDecompose(u, v, w));
    const int rows = std::max(c.M, c.N);  // short matrices come back padded
    ASSERT_EQ(u.GetNrRows(), rows);
    ASSERT_EQ(v.GetNrCols(), c.N);
    std::vector<double> s;
    for (int i = 1; i <= c.N; ++i) {
      EXPECT_GE(w.GetVal(i), 0.0);
      s.push_back(w.GetVal(i));
    }
    // The order of w is not assumed, so values are sorted into falling order to match LAPACK's.
    std::sort(s.rbegin(), s.rend());
    for (int i = 0; i < c.N; ++i) EXPECT_NEAR(s[i], c.S[i], 1e-12 * c.S[0]) << "singular value " << i;
    // A = U diag(W) V^T, and V is orthogonal.
    for (int r = 1; r <= c.M; ++r)
      for (int k = 1; k <= c.N; ++k) {
        double a = 0;
        // Rebuilds entry (r, k) as the sum over i of U(r, i) w_i V(k, i), with GetVal taking the
        // column first.
        for (int i = 1; i <= c.N; ++i) a += u.GetVal(i, r) * w.GetVal(i) * v.GetVal(i, k);
        EXPECT_NEAR(a, c.A[r - 1][k - 1], 1e-12 * c.S[0]);
      }
    for (int i = 1; i <= c.N; ++i)
      for (int j = 1; j <= c.N; ++j) {
        double d = 0;
        // Dot product of columns i and j of V, which must be 1 on the diagonal and 0 elsewhere.
        for (int k = 1; k <= c.N; ++k) d += v.GetVal(i, k) * v.GetVal(j, k);
        EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-12);
      }
  }
}

TEST_F(SvdAgainstLapack, LeastSquaresGivesMinimumNormSolution) {
  for (const TSvdCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TMatrix a = MakeMatrix(c);
    TVector coefs, stdErr;
    // Starting at true makes the full-rank cases prove that the solver clears the flag.
    bool singular = true;
    ASSERT_TRUE(SVDLeastSquares(a, MakeVector(c.Y), coefs, stdErr, singular));
    // Rank-deficient and under-determined systems lose singular values to the cut.
    EXPECT_EQ(singular, c.S.back() < 1e-14 * c.S.front());
    ASSERT_EQ(coefs.GetVecSize(), c.N);
    for (int j = 1; j <= c.N; ++j)
      EXPECT_NEAR(coefs.GetVal(j), c.X[j - 1], 1e-8 * std::max(1.0, std::fabs(c.X[j - 1])));
  }
}

TEST_F(SvdAgainstLapack, StandardErrorsOfAnIdentitySystem) {
  // Diagonal 2 and 4 with y = (6, 8): coefficients 6/2 = 3 and 8/4 = 2, and the standard errors
  // checked below are the reciprocals 1/2 and 1/4.
  TMatrix a(2, 2);
  a.SetVal(1, 1, 2.0);
  a.SetVal(2, 2, 4.0);
  TVector coefs, stdErr;
  bool singular = false;
  ASSERT_TRUE(SVDLeastSquares(a, MakeVector({6.0, 8.0}), coefs, stdErr, singular));
  EXPECT_NEAR(coefs.GetVal(1), 3.0, 1e-15);
  EXPECT_NEAR(coefs.GetVal(2), 2.0, 1e-15);
  EXPECT_NEAR(stdErr.GetVal(1), 0.5, 1e-15);
  EXPECT_NEAR(stdErr.GetVal(2), 0.25, 1e-15);
}

std::vector<double> gFeedback;
void RecordFeedback(double V) { gFeedback.push_back(V); }
// Sets the global abort flag as soon as progress reaches step 2.
void AbortAtSecondStep(double V) {
  if (V >= 2) AbortMathProc = true;
}

TEST_F(SvdAgainstLapack, CountsProgressAndStopsWhenCancelled) {
  // Four main loops of n steps each.
  gFeedback.clear();
  MathFeedBackProc = RecordFeedback;
  TMatrix a = MakeMatrix(Cases[0]), v;
  TVector w;
  EXPECT_TRUE(SVDDecompose(a, v, w));
  // Four loops give 12 steps, which is 4 × 3 and needs the first case to have three columns.
  EXPECT_EQ(ProcStat, 12.0);
  ASSERT_EQ(gFeedback.size(), 12u);
  EXPECT_EQ(gFeedback.front(), 1.0);
  EXPECT_EQ(gFeedback.back(), 12.0);

  // Cancelled: the decomposition reports success, the solve does not, and the
  // coefficients are left alone.
  ProcStat = 0;
  MathFeedBackProc = AbortAtSecondStep;
  a = MakeMatrix(Cases[0]);
  EXPECT_TRUE(SVDDecompose(a, v, w));
  EXPECT_EQ(ProcStat, 2.0);
  ProcStat = 0;
  // The callback is still AbortAtSecondStep, so clearing the flag lets the solve start and then
  // abort again at step 2.
  AbortMathProc = false;
  a = MakeMatrix(Cases[0]);
  TVector coefs(3), stdErr;
  // A fill value of 7 shows whether a failed solve wrote any coefficients.
  coefs.Fill(7.0);
  bool singular = false;
  EXPECT_FALSE(SVDLeastSquares(a, MakeVector(Cases[0].Y), coefs, stdErr, singular));
  EXPECT_EQ(coefs.GetVal(1), 7.0);
  // The globals are restored here as well as in SetUp, so no later code sees the aborting
  // callback.
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
}

TEST_F(SvdAgainstLapack, NonFiniteInputFails) {
  TMatrix a = MakeMatrix(Cases[0]);
  // NaN at column 2, row 3.
  a.SetVal(2, 3, std::nan(""));
  TVector coefs, stdErr;
  bool singular = false;
  EXPECT_FALSE(SVDLeastSquares(a, MakeVector(Cases[0].Y), coefs, stdErr, singular));
}

}  // namespace
}  // namespace vrk
