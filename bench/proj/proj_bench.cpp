// The package's hot conversions side by side with PROJ's proj_trans_generic on the
// same arrays of positions, per point: UTM forward and inverse (zone 32, WGS 84) and
// the seven-parameter transformation from Ordnance Survey 1936 to WGS 84 (datum 183 to
// 269, geographic in and out). Each benchmark iteration converts the whole array in one
// call of a Run... function, so that callgrind counts per point are
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*namespace)::Run*'
//     build/release/bench/bench_proj --benchmark_filter=<name> --benchmark_min_time=0
// divided by (iterations x PointCount) (bench/proj/callgrind.sh does this); timings
// want --benchmark_repetitions=15 --benchmark_report_aggregates_only=true and the
// medians' CPU times, compared with PROJ's in the same run on a busy machine.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "geobasics/geobasics.h"

using namespace vrk;

namespace {

// Length of every array and the count Trans hands to PROJ; per-point figures divide by it.
constexpr std::size_t PointCount = 4096;
// Degrees to radians: PROJ input is multiplied by it, and its angular output is divided by it.
constexpr double Rad = std::numbers::pi / 180.0;

// Parallel arrays where index i is one position; Easting and Northing hold the UTM result for Lat
// and Long and are the input of the inverse benchmarks.
struct TArrays {
  std::vector<double> Lat, Long, Height;
  std::vector<double> Easting, Northing;
};

// Positions in a fixed pseudo-random order within zone 32 north (6..12 E), and over
// Great Britain for the datum shift.
TArrays MakeArrays(double LatFrom, double LatTo, double LongFrom, double LongTo) {
  TArrays a;
  uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // Keeps the top 24 bits of the state and scales by 2^24, giving [0, 1); the largest value is
    // 16777215 / 16777216, about 0.99999994.
    return (state >> 8) / 16777216.0;
  };
  for (std::size_t i = 0; i < PointCount; ++i) {
    a.Lat.push_back(LatFrom + (LatTo - LatFrom) * next());
    a.Long.push_back(LongFrom + (LongTo - LongFrom) * next());
    // Heights of 0..500 m, which only the Helmert benchmarks read.
    a.Height.push_back(500.0 * next());
    int zone;
    double e, n;
    // The zone returned is dropped; the inverse benchmarks pass zone 32 for every point.
    LatLongToUTM(a.Lat.back(), a.Long.back(), gelWGS84, zone, e, n);
    a.Easting.push_back(e);
    a.Northing.push_back(n);
  }
  return a;
}

// A function-local static is built on the first call only, so generating the arrays stays outside
// every timed loop and all zone-32 benchmarks share one set.
const TArrays& Zone32() {
  static const TArrays a = MakeArrays(0.0, 72.0, 6.0, 12.0);
  return a;
}

// Latitudes 50..59 and longitudes -7..2, the inputs of the OSGB36 shift.
const TArrays& Britain() {
  static const TArrays a = MakeArrays(50.0, 59.0, -7.0, 2.0);
  return a;
}

// PROJ works in radians for geographic coordinates here; the copies into its arrays
// are part of what a caller holding degrees pays.
class TProj {
 public:
  // Each object owns its own context and PJ; a definition PROJ refuses throws with the definition
  // text as the message.
  explicit TProj(const char* Definition) {
    FContext = proj_context_create();
    FPj = proj_create(FContext, Definition);
    if (!FPj) throw std::runtime_error(Definition);
  }
  ~TProj() {
    proj_destroy(FPj);
    proj_context_destroy(FContext);
  }
  // Copying is deleted because two copies would destroy the same PJ and context twice.
  TProj(const TProj&) = delete;
  TProj& operator=(const TProj&) = delete;
  PJ* Get() const { return FPj; }

 private:
  PJ_CONTEXT* FContext;
  PJ* FPj;
};

// Strides of sizeof(double) mean densely packed arrays; with Z null both its stride and count are
// 0, so PROJ gets only two columns and converts in place.
std::size_t Trans(PJ* Pj, PJ_DIRECTION Direction, double* X, double* Y, double* Z) {
  return proj_trans_generic(Pj, Direction, X, sizeof(double), PointCount, Y, sizeof(double), PointCount, Z,
                            Z ? sizeof(double) : 0, Z ? PointCount : 0, nullptr, 0, 0);
}

// PROJ prepares some of its state on the first use of each direction (reading its
// database among others); callgrind counts only what follows.
void WarmUp(PJ* Pj, PJ_DIRECTION Direction, double X, double Y) {
  double z = 0.0;
  // Converts a single point and throws the result away; the locals are copies, so the arrays are
  // untouched.
  proj_trans_generic(Pj, Direction, &X, sizeof X, 1, &Y, sizeof Y, 1, &z, sizeof z, 1, nullptr, 0, 0);
}

// ---- UTM forward

[[gnu::noinline]] void RunOursUTMSingle(const TArrays& A, std::vector<int>& Zone, std::vector<double>& E,
                                        std::vector<double>& N) {
  // noinline keeps each Run function a symbol of its own, which is what the callgrind toggle
  // pattern matches.
  for (std::size_t i = 0; i < PointCount; ++i) LatLongToUTM(A.Lat[i], A.Long[i], gelWGS84, Zone[i], E[i], N[i]);
}

[[gnu::noinline]] void RunOursUTMArray(const TArrays& A, std::vector<int>& Zone, std::vector<double>& E,
                                       std::vector<double>& N) {
  // The array overload takes whole vectors in one call instead of one call per point.
  LatLongToUTM(A.Lat, A.Long, gelWGS84, Zone, E, N);
}

// The degree-to-radian copies sit inside the Run function, so callgrind counts them with PROJ's
// work.
[[gnu::noinline]] void RunProjUTM(PJ* Pj, const TArrays& A, std::vector<double>& X, std::vector<double>& Y) {
  for (std::size_t i = 0; i < PointCount; ++i) {
    X[i] = A.Long[i] * Rad;
    Y[i] = A.Lat[i] * Rad;
  }
  // Afterwards X holds eastings and Y northings, overwriting the radian input.
  Trans(Pj, PJ_FWD, X.data(), Y.data(), nullptr);
}

void BM_UTMForward_Ours(benchmark::State& State) {
  const TArrays& a = Zone32();
  std::vector<int> zone(PointCount);
  std::vector<double> e(PointCount), n(PointCount);
  for (auto _ : State) {
    RunOursUTMSingle(a, zone, e, n);
    // Passing the output pointer keeps the conversions from being optimised away.
    benchmark::DoNotOptimize(e.data());
  }
  State.SetItemsProcessed(State.iterations() * PointCount);
}
BENCHMARK(BM_UTMForward_Ours);

void BM_UTMForward_OursArray(benchmark::State& State) {
  const TArrays& a = Zone32();
  std::vector<int> zone(PointCount);
  std::vector<double> e(PointCount), n(PointCount);
  for (auto _ : State) {
    RunOursUTMArray(a, zone, e, n);
    benchmark::DoNotOptimize(e.data());
  }
  State.SetItemsProcessed(State.iterations() * PointCount);
}
BENCHMARK(BM_UTMForward_OursArray);

void BM_UTMForward_Proj(benchmark::State& State) {
  const TArrays& a = Zone32();
  // Built outside the loop, so creating the PJ is not timed.
  const TProj p("+proj=utm +zone=32 +ellps=WGS84");
  std::vector<double> x(PointCount), y(PointCount);
  // Radians: 0.1 and 0.8 are about 5.7 E and 45.8 N, a point in zone 32.
  WarmUp(p.Get(), PJ_FWD, 0.1, 0.8);
  for (auto _ : State) {
    RunProjUTM(p.Get(), a, x, y);
    benchmark::DoNotOptimize(x.data());
  }
  State.SetItemsProcessed(State.iterations() * PointCount);
}
BENCHMARK(BM_UTMForward_Proj);

// ---- UTM inverse

[[gnu::noinline]] void RunOursUTMInverseSingle(const TArrays& A, std::vector<double>& Lat, std::vector<double>& Long) {
  // Every point is given zone 32 and north, which matches arrays built from latitudes 0..72 in
  // 6..12 E.
  for (std::size_t i = 0; i < PointCount; ++i)
    UTMToLatLong(A.Easting[i], A.Northing[i], 32, false, gelWGS84, Lat[i], Long[i]);
}

[[gnu::noinline]] void RunOursUTMInverseArray(const TArrays& A, std::vector<double>& Lat, std::vector<double>& Long) {
  UTMToLatLong(A.Easting, A.Northing, 32, false, gelWGS84, Lat, Long);
}

[[gnu::noinline]] void RunProjUTMInverse(PJ* Pj, const TArrays& A, std::vector<double>& X, std::vector<double>& Y) {
  for (std::size_t i = 0; i < PointCount; ++i) {
    X[i] = A.Easting[i];
    Y[i] = A.Northing[i];
  }
  // PROJ inverts in place, leaving longitude in X and latitude in Y, both in radians.
  Trans(Pj, PJ_INV, X.data(), Y.data(), nullptr);
  for (std::size_t i = 0; i < PointCount; ++i) {
    X[i] /= Rad;
    Y[i] /= Rad;
  }
}

void BM_UTMInverse_Ours(benchmark::State& State) {
  const TArrays& a = Zone32();
  std::vector<double> lat(PointCount), lon(PointCount);
  for (auto _ : State) {
    RunOursUTMInverseSingle(a, lat, lon);
    benchmark::DoNotOptimize(lat.data());
  }
  State.SetItemsProcessed(State.iterations() * PointCount);
}
BENCHMARK(BM_UTMInverse_Ours);

void BM_UTMInverse_OursArray(benchmark::State& State) {
  const TArrays& a = Zone32();
  std::vector<double> lat(PointCount), lon(PointCount);
  for (auto _ : State) {
    RunOursUTMInverseArray(a, lat, lon);
    benchmark::DoNotOptimize(lat.data());
  }
  State.SetItemsProcessed(State.iterations() * PointCount);
}
BENCHMARK(BM_UTMInverse_OursArray);

void BM_UTMInverse_Proj(benchmark::State& State) {
  const TArrays& a = Zone32();
  const TProj p("+proj=utm +zone=32 +ellps=WGS84");
  std::vector<double> x(PointCount), y(PointCount);
  // 500000 is the UTM false easting, so the warm-up point lies on the zone's central meridian.
  WarmUp(p.Get(), PJ_INV, 500000.0, 5000000.0);
  for (auto _ : State) {
    RunProjUTMInverse(p.Get(), a, x, y);
    benchmark::DoNotOptimize(x.data());
  }
  State.SetItemsProcessed(State.iterations() * PointCount);
}
BENCHMARK(BM_UTMInverse_Proj);

// ---- Helmert, Ordnance Survey 1936 (Airy 1830) to WGS 84

constexpr int OSGB36 = 183;

[[gnu::noinline]] void RunOursHelmertSingle(const TArrays& A, std::vector<double>& Lat, std::vector<double>& Long,
                                            std::vector<double>& H) {
  for (std::size_t i = 0; i < PointCount; ++i)
    HelmertTransform(OSGB36, A.Lat[i], A.Long[i], A.Height[i], GeoDatumWGS84, Lat[i], Long[i], H[i]);
}

// Besides the coordinates, the array form writes one status value per point into Status.
[[gnu::noinline]] void RunOursHelmertArray(const TArrays& A, std::vector<double>& Lat, std::vector<double>& Long,
                                           std::vector<double>& H, std::vector<int>& Status) {
  HelmertTransform(OSGB36, A.Lat, A.Long, A.Height, GeoDatumWGS84, Lat, Long, H, Status);
}

// Height goes in unchanged as Z, so the ellipsoidal height takes part in the three-dimensional
// shift.
[[gnu::noinline]] void RunProjHelmert(PJ* Pj, const TArrays& A, std::vector<double>& X, std::vector<double>& Y,
                                      std::vector<double>& Z) {
  for (std::size_t i = 0; i < PointCount; ++i) {
    X[i] = A.Long[i] * Rad;
    Y[i] = A.Lat[i] * Rad;
    Z[i] = A.Height[i];
  }
  Trans(Pj, PJ_FWD, X.data(), Y.data(), Z.data());
  for (std::size_t i = 0; i < PointCount; ++i) {
    X[i] /= Rad;
    Y[i] /= Rad;
  }
}

void BM_Helmert_Ours(benchmark::State& State) {
  const TArrays& a = Britain();
  std::vector<double> lat(PointCount), lon(PointCount), h(PointCount);
  for (auto _ : State) {
    RunOursHelmertSingle(a, lat, lon, h);
    benchmark::DoNotOptimize(lat.data());
  }
  State.SetItemsProcessed(State.iterations() * PointCount);
}
BENCHMARK(BM_Helmert_Ours);

void BM_Helmert_OursArray(benchmark::State& State) {
  const TArrays& a = Britain();
  std::vector<double> lat(PointCount), lon(PointCount), h(PointCount);
  // The status vector is sized once here and reused by every iteration.
  std::vector<int> status(PointCount);
  for (auto _ : State) {
    RunOursHelmertArray(a, lat, lon, h, status);
    benchmark::DoNotOptimize(lat.data());
  }
  State.SetItemsProcessed(State.iterations() * PointCount);
}
BENCHMARK(BM_Helmert_OursArray);

void BM_Helmert_Proj(benchmark::State& State) {
  const TArrays& a = Britain();
  // Geographic on Airy to cartesian, the seven-parameter Helmert step in the position-vector
  // convention, then back to geographic on WGS 84.
  const TProj p(
      "+proj=pipeline +step +proj=cart +ellps=airy "
      "+step +proj=helmert +x=446.448 +y=-125.157 +z=542.06 +rx=0.15 +ry=0.247 +rz=0.8421 +s=-20.49 "
      "+convention=position_vector +step +inv +proj=cart +ellps=WGS84");
  std::vector<double> x(PointCount), y(PointCount), z(PointCount);
  // About 1.7 W and 51.6 N in radians, inside the Britain arrays' range.
  WarmUp(p.Get(), PJ_FWD, -0.03, 0.9);
  for (auto _ : State) {
    RunProjHelmert(p.Get(), a, x, y, z);
    benchmark::DoNotOptimize(x.data());
  }
  State.SetItemsProcessed(State.iterations() * PointCount);
}
BENCHMARK(BM_Helmert_Proj);

}  // namespace
