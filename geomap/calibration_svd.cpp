/*
 * Factors a matrix A of m rows and n columns as U·diag(W)·Vᵀ, then solves least-squares problems
 * with those factors. SVDDecompose copies A into a 1-based work matrix and runs three stages:
 * Householder reduction to bidiagonal form, accumulation of both transforms, and implicitly
 * shifted QR sweeps. Only at the very end does it write U over A and fill V and W.
 * SVDBackSubstitute turns U, V, W and a right-hand side into coefficients and their error factors.
 * SVDLeastSquares chains the two, zeroing singular values that are tiny next to the largest, and
 * every stage reports progress and checks for cancellation through the shared ProcStat,
 * MathFeedBackProc and AbortMathProc.
 */
#include "geomap/internal/calibration_svd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/basepack.h"

namespace vrk {

namespace {

// Dense row-major work matrix numbered from 1, so the algorithm reads as written.
class TWork {
 public:
  // Holds rows × cols doubles, all zero at the start; the padding rows of a matrix with fewer rows
  // than columns rely on that.
  TWork(int rows, int cols) : FCols(cols), FData(static_cast<std::size_t>(rows) * cols, 0.0) {}
  // Maps 1-based (r, c) to the row-major index (r − 1)·cols + (c − 1): in a 4-column matrix, (2,
  // 3) is element 6.
  double& operator()(int r, int c) { return FData[static_cast<std::size_t>(r - 1) * FCols + (c - 1)]; }

 private:
  int FCols;
  std::vector<double> FData;
};

double Hypot(double a, double b) { return std::sqrt(a * a + b * b); }

// Returns the magnitude of a with the sign of b, where b = 0 counts as positive: (3, −2) gives −3
// and (−3, 0) gives 3.
double WithSignOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// One step of a main loop: progress report, then the cancel test.
bool StepCancelled() {
  // Each call advances the shared progress counter by one; a complete decomposition makes 3n
  // calls, one per outer iteration of each of the three stages.
  ProcStat += 1.0;
  if (MathFeedBackProc) MathFeedBackProc(ProcStat);
  return AbortMathProc;
}

}  // namespace

bool SVDDecompose(TMatrix& A, TMatrix& V, TVector& W) {
  const int n = A.GetNrCols();
  const int m = A.GetNrRows();
  // A 3 × 5 matrix, for example, is worked on as 5 × 5 with rows 4 and 5 zero, so U comes back
  // with mm rows.
  const int mm = std::max(m, n);  // rows of zeros pad a short matrix
  bool ok = true;

  // The max with 1 keeps the buffers non-empty for an empty matrix; with n = 0 every loop is
  // skipped and store writes empty factors.
  TWork a(std::max(mm, 1), std::max(n, 1));
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) {
      a(i, j) = A.GetVal(j, i);
      // Non-finite input is refused here, before A, V or W has been touched.
      if (!std::isfinite(a(i, j))) return false;
    }
  TWork v(std::max(n, 1), std::max(n, 1));
  std::vector<double> w(static_cast<std::size_t>(n) + 1, 0.0);
  std::vector<double> rv1(static_cast<std::size_t>(n) + 1, 0.0);

  // Transposes the work copies back through the (column, row) accessors: A becomes the mm × n U, V
  // the n × n right factor and W the n singular values. It runs only at the end, so an early
  // return, cancelled or not, leaves A, V and W as they were.
  auto store = [&]() {
    A.Resize(n, mm);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= mm; ++i) A.SetVal(j, i, a(i, j));
    V.Resize(n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) V.SetVal(j, i, v(i, j));
    W.SetVecSize(n);
    for (int i = 1; i <= n; ++i) W.SetVal(i, w[i]);
  };

  // Householder reduction to bidiagonal form.
  double g = 0.0, scale = 0.0, anorm = 0.0;
  int l = 1;
  for (int i = 1; i <= n; ++i) {
    // On cancellation this returns ok, still true in this stage, with nothing stored; for that
    // reason SVDLeastSquares tests AbortMathProc itself.
    if (StepCancelled()) return ok;
    l = i + 1;
    // rv1 collects the superdiagonal of the bidiagonal form. rv1[1] is always 0 because g starts
    // at 0, which is what stops the negligibility search of the sweeps at row 1.
    rv1[i] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    // Dividing the column by its 1-norm before squaring keeps the sum of squares from overflowing
    // or underflowing; the scale is multiplied back afterwards.
    for (int k = i; k <= mm; ++k) scale += std::fabs(a(k, i));
    if (scale != 0.0) {
      for (int k = i; k <= mm; ++k) {
        a(k, i) /= scale;
        s += a(k, i) * a(k, i);
      }
      double f = a(i, i);
      // Giving g the sign opposite to f makes f − g a sum of magnitudes, so the Householder vector
      // is formed without cancellation.
      g = -WithSignOf(std::sqrt(s), f);
      const double h = f * g - s;
      a(i, i) = f - g;
      for (int j = l; j <= n; ++j) {
        s = 0.0;
        for (int k = i; k <= mm; ++k) s += a(k, i) * a(k, j);
        f = s / h;
        for (int k = i; k <= mm; ++k) a(k, j) += f * a(k, i);
      }
      for (int k = i; k <= mm; ++k) a(k, i) *= scale;
    }
    w[i] = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i != n) {
      for (int k = l; k <= n; ++k) scale += std::fabs(a(i, k));
      if (scale != 0.0) {
        for (int k = l; k <= n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        const double f = a(i, l);
        g = -WithSignOf(std::sqrt(s), f);
        const double h = f * g - s;
        a(i, l) = f - g;
        // rv1[l..n] briefly holds this row's Householder vector divided by h; each entry is
        // overwritten with its superdiagonal value before that value is read.
        for (int k = l; k <= n; ++k) rv1[k] = a(i, k) / h;
        for (int j = l; j <= mm; ++j) {
          s = 0.0;
          for (int k = l; k <= n; ++k) s += a(j, k) * a(i, k);
          for (int k = l; k <= n; ++k) a(j, k) += s * rv1[k];
        }
        for (int k = l; k <= n; ++k) a(i, k) *= scale;
      }
    }
    // anorm bounds the size of the bidiagonal matrix. The tests of the form x + anorm == anorm
    // below treat x as zero when it vanishes in anorm's rounding.
    anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
  }
  // The negligibility tests below need a finite norm to stop at the first row.
  if (!std::isfinite(anorm)) return false;

  // Accumulation of the right-hand transformations.
  for (int i = n; i >= 1; --i) {
    if (StepCancelled()) return ok;
    if (i < n) {
      if (g != 0.0) {
        // Two divisions keep a tiny a(i, l) from underflowing the quotient.
        for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= n; ++j) {
          double s = 0.0;
          for (int k = l; k <= n; ++k) s += a(i, k) * v(k, j);
          for (int k = l; k <= n; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (int j = l; j <= n; ++j) {
        v(i, j) = 0.0;
        v(j, i) = 0.0;
      }
    }
    v(i, i) = 1.0;
    // g and l carry this row's superdiagonal element and start column over to the next, lower row.
    g = rv1[i];
    l = i;
  }

  // Accumulation of the left-hand transformations.
  for (int i = n; i >= 1; --i) {
    if (StepCancelled()) return ok;
    l = i + 1;
    g = w[i];
    for (int j = l; j <= n; ++j) a(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j <= n; ++j) {
        double s = 0.0;
        for (int k = l; k <= mm; ++k) s += a(k, i) * a(k, j);
        const double f = (s / a(i, i)) * g;
        for (int k = i; k <= mm; ++k) a(k, j) += f * a(k, i);
      }
      for (int j = i; j <= mm; ++j) a(j, i) *= g;
    } else {
      for (int j = i; j <= mm; ++j) a(j, i) = 0.0;
    }
    a(i, i) += 1.0;
  }

  // Diagonalisation of the bidiagonal form by implicitly shifted QR sweeps.
  for (int k = n; k >= 1; --k) {
    if (StepCancelled()) return ok;
    // Each singular value gets at most 30 sweeps; the 30th still sweeps, but it marks the result
    // as not converged by setting ok to false.
    for (int its = 1; its <= 30; ++its) {
      bool cancel = true;
      int nm = 0;
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        if (std::fabs(rv1[l]) + anorm == anorm) {
          cancel = false;
          break;
        }
        if (std::fabs(w[nm]) + anorm == anorm) break;
      }
      if (l < 1) return false;  // only reachable once the sweeps produced NaN
      if (cancel) {
        // w[nm] is negligible: chase rv1[l] out of the matrix.
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) continue;
          g = w[i];
          double h = Hypot(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (int j = 1; j <= mm; ++j) {
            const double y = a(j, nm);
            const double z = a(j, i);
            a(j, nm) = y * c + z * s;
            a(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[k];
      if (l == k) {
        // A negative singular value is made positive, and column k of V is negated with it so that
        // the product is unchanged.
        if (z < 0.0) {
          w[k] = -z;
          for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (its == 30) ok = false;
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      double h = rv1[k];
      // The shift comes from the trailing 2 × 2 block (y, g, h, z) of the bidiagonal form and
      // speeds the convergence of w[k].
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = Hypot(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;
      double c = 1.0, s = 1.0;
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = Hypot(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int jj = 1; jj <= n; ++jj) {
          x = v(jj, j);
          z = v(jj, i);
          v(jj, j) = x * c + z * s;
          v(jj, i) = z * c - x * s;
        }
        z = Hypot(f, h);
        w[j] = z;
        // When both f and h are zero the rotation (c, s) of the previous step is kept.
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 1; jj <= mm; ++jj) {
          y = a(jj, j);
          z = a(jj, i);
          a(jj, j) = y * c + z * s;
          a(jj, i) = z * c - y * s;
        }
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
  }

  // An overflow during the sweeps shows up only here, as a non-finite singular value; the factors
  // are still stored, and false is returned.
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(w[i])) ok = false;
  store();
  return ok;
}

bool SVDBackSubstitute(const TMatrix& U, const TMatrix& V, const TVector& W, const TVector& Y,
                       TVector& Coefs, TVector& StdErr) {
  const int n = W.GetVecSize();
  // Only rows present in both U and Y enter the products.
  const int m = std::min(U.GetNrRows(), Y.GetVecSize());
  std::vector<double> t(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const double wi = W.GetVal(i);
    // A zero singular value adds nothing to t or to the error sums, which drops the dependent
    // directions from the solution.
    if (wi == 0.0) continue;
    double s = 0.0;
    for (int r = 1; r <= m; ++r) s += U.GetVal(i, r) * Y.GetVal(r);
    t[i] = s / wi;
  }
  Coefs.SetVecSize(n);
  StdErr.SetVecSize(n);
  // Coefs = V·diag(1/w)·Uᵀ·Y, and StdErr_j = sqrt(Σ_i (V_ji / w_i)²) over the nonzero w_i.
  for (int j = 1; j <= n; ++j) {
    double c = 0.0, e = 0.0;
    for (int i = 1; i <= n; ++i) {
      c += V.GetVal(i, j) * t[i];
      const double wi = W.GetVal(i);
      if (wi != 0.0) {
        const double q = V.GetVal(i, j) / wi;
        e += q * q;
      }
    }
    Coefs.SetVal(j, c);
    StdErr.SetVal(j, std::sqrt(e));
  }
  return true;
}

bool SVDLeastSquares(TMatrix& A, const TVector& Y, TVector& Coefs, TVector& StdErr, bool& Singular) {
  Singular = false;
  TMatrix V;
  TVector W;
  if (!SVDDecompose(A, V, W)) return false;
  // A cancelled decomposition is incomplete: its factors would give arbitrary numbers.
  if (AbortMathProc) return false;
  double wmax = 0.0;
  for (int i = 1; i <= W.GetVecSize(); ++i) wmax = std::max(wmax, W.GetVal(i));
  // With a largest singular value of 2.0, for example, the cutoff is 2e−14; a value of 1e−15 is
  // set to 0 and Singular becomes true.
  const double wmin = wmax * 1e-14;
  for (int j = 1; j <= W.GetVecSize(); ++j) {
    if (W.GetVal(j) < wmin) {
      W.SetVal(j, 0.0);
      Singular = true;
    }
  }
  return SVDBackSubstitute(A, V, W, Y, Coefs, StdErr);
}

}  // namespace vrk
