// Linear least squares through the singular value decomposition, as used by the
// polynomial calibration fits. Internal to the calibration; not part of the unit's
// public interface.
#pragma once

#include "support/mathpack.h"

namespace vrk {

// Golub-Reinsch decomposition A = U * diag(W) * V^T of A with n columns (unknowns) and
// m rows (observations). A is replaced by U; with fewer rows than columns A is first
// padded with zero rows up to n rows. V becomes n x n, W holds the n singular values,
// non-negative and unsorted. Tests of negligibility are exact (|e| + anorm == anorm);
// false when a singular value did not converge within 30 sweeps or the input was not
// finite. Each step of the four main loops counts ProcStat, calls MathFeedBackProc and
// returns early, reporting the status so far, once AbortMathProc is set.
bool SVDDecompose(TMatrix& A, TMatrix& V, TVector& W);

// Coefs := V * diag(1 / W) * U^T * Y, leaving out the zero singular values; StdErr
// receives the square roots of the diagonal of V * diag(1 / W^2) * V^T.
bool SVDBackSubstitute(const TMatrix& U, const TMatrix& V, const TVector& W, const TVector& Y,
                       TVector& Coefs, TVector& StdErr);

// Least-squares solution of A * Coefs ~ Y; singular values below 1e-14 of the largest
// are set to 0 (Singular then true), which gives the minimum-norm solution for
// rank-deficient and under-determined systems. A is destroyed. False, with Coefs
// untouched, when the decomposition failed or was cancelled through AbortMathProc.
bool SVDLeastSquares(TMatrix& A, const TVector& Y, TVector& Coefs, TVector& StdErr, bool& Singular);

}  // namespace vrk
