// Several positions carried through one run of arithmetic, for the span forms: each
// conversion is one long chain of dependent operations, and the processor overlaps
// the chains of neighbouring positions only when they are written side by side. Every
// lane takes exactly the operations of the single form, in the same order, so the span
// forms give its results bit for bit.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

namespace vrk::geobasics_internal {

// Four lanes as two pairs: a vector of four would change the calling convention
// without AVX, and four chains keep the processor busier than two.
using TLanePair = double __attribute__((vector_size(2 * sizeof(double))));

struct TLanes {
  TLanePair Lo, Hi;
};

constexpr std::size_t LaneCount = 4;

inline TLanes Splat(double V) { return {TLanePair{V, V}, TLanePair{V, V}}; }

inline TLanes operator+(TLanes A, TLanes B) { return {A.Lo + B.Lo, A.Hi + B.Hi}; }
inline TLanes operator-(TLanes A, TLanes B) { return {A.Lo - B.Lo, A.Hi - B.Hi}; }
inline TLanes operator*(TLanes A, TLanes B) { return {A.Lo * B.Lo, A.Hi * B.Hi}; }
inline TLanes operator/(TLanes A, TLanes B) { return {A.Lo / B.Lo, A.Hi / B.Hi}; }
inline TLanes operator+(TLanes A, double B) { return A + Splat(B); }
inline TLanes operator-(TLanes A, double B) { return A - Splat(B); }
inline TLanes operator*(TLanes A, double B) { return A * Splat(B); }
inline TLanes operator/(TLanes A, double B) { return A / Splat(B); }
inline TLanes operator+(double A, TLanes B) { return Splat(A) + B; }
inline TLanes operator-(double A, TLanes B) { return Splat(A) - B; }
inline TLanes operator*(double A, TLanes B) { return Splat(A) * B; }
inline TLanes operator/(double A, TLanes B) { return Splat(A) / B; }
inline TLanes operator-(TLanes A) { return {-A.Lo, -A.Hi}; }
inline TLanes& operator+=(TLanes& A, double B) { return A = A + B; }
inline TLanes& operator-=(TLanes& A, double B) { return A = A - B; }

inline double Lane(const TLanes& V, std::size_t I) { return I < 2 ? V.Lo[I] : V.Hi[I - 2]; }

inline TLanes LoadLanes(const double* P) {
  TLanes v;
  std::memcpy(&v.Lo, P, sizeof v.Lo);
  std::memcpy(&v.Hi, P + 2, sizeof v.Hi);
  return v;
}

inline void StoreLanes(const TLanes& V, double* P) {
  std::memcpy(P, &V.Lo, sizeof V.Lo);
  std::memcpy(P + 2, &V.Hi, sizeof V.Hi);
}

inline double Sqrt(double V) { return std::sqrt(V); }

inline TLanes Sqrt(TLanes V) {
  return {TLanePair{std::sqrt(V.Lo[0]), std::sqrt(V.Lo[1])}, TLanePair{std::sqrt(V.Hi[0]), std::sqrt(V.Hi[1])}};
}

// Whether |V| <= Limit in every lane (false for NaN).
inline bool AllWithin(double V, double Limit) { return std::fabs(V) <= Limit; }

inline bool AllWithin(const TLanes& V, double Limit) {
  bool within = true;
  for (std::size_t i = 0; i < LaneCount; ++i) within &= std::fabs(Lane(V, i)) <= Limit;
  return within;
}

// Whether V != 0 in every lane (true for NaN).
inline bool AllNonZero(double V) { return V != 0.0; }

inline bool AllNonZero(const TLanes& V) {
  bool nonZero = true;
  for (std::size_t i = 0; i < LaneCount; ++i) nonZero &= Lane(V, i) != 0.0;
  return nonZero;
}

// Whether V > 0 in every lane (false for NaN).
inline bool AllPositive(double V) { return V > 0.0; }

inline bool AllPositive(const TLanes& V) {
  bool positive = true;
  for (std::size_t i = 0; i < LaneCount; ++i) positive &= Lane(V, i) > 0.0;
  return positive;
}

}  // namespace vrk::geobasics_internal
