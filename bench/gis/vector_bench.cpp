// The OGR-based vector formats: 100,000 GPX waypoints read as landmarks, with as
// yardstick ogr2ogr converting the same file to GeoJSON in the same run, and a
// database of 1,000,000 towns written as GeoPackage.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <vrkgeo.h>

#include "gis/gis.h"

namespace {

using namespace vrk;

const std::string VectorDir = "/tmp/vrkgeo-bench-gisvector-" + std::to_string(::getpid());

// The scratch folder goes when the run ends: the million-town database fills 300 MB.
const struct TScratchRemover {
  ~TScratchRemover() {
    std::error_code ec;
    std::filesystem::remove_all(VectorDir, ec);
  }
} ScratchRemover;

// Waypoints on a grid over the earth, each with a name, elevation, symbol and time,
// as a GPS receiver writes them.
const std::string& WaypointFile() {
  static const std::string name = [] {
    std::filesystem::create_directories(VectorDir);
    const std::string file = VectorDir + "/waypoints.gpx";
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\">\n", f);
    for (int i = 0; i < 100000; ++i)
      std::fprintf(f, "<wpt lat=\"%.6f\" lon=\"%.6f\"><ele>%d.5</ele><time>2024-05-01T12:%02d:%02dZ</time>"
                      "<name>Point %d</name><sym>Triangle</sym></wpt>\n",
                   -80 + (i % 1000) * 0.16, -170 + (i / 1000) * 3.4, i % 3000, i % 60, (i / 60) % 60, i);
    std::fputs("</gpx>\n", f);
    std::fclose(f);
    return file;
  }();
  return name;
}

void BM_ImportGpxWaypoints(benchmark::State& State) {
  const std::string file = WaypointFile();
  for (auto _ : State) {
    TGeoMap map(nullptr);
    map.SetSuppressPaint(true);
    benchmark::DoNotOptimize(ImportVectors(map, file));
  }
}
BENCHMARK(BM_ImportGpxWaypoints)->Unit(benchmark::kMillisecond);

void BM_Ogr2OgrGpxToGeoJson(benchmark::State& State) {
  const std::string out = VectorDir + "/waypoints.geojson";
  const std::string command = "ogr2ogr -overwrite -f GeoJSON " + out + " " + WaypointFile() + " waypoints";
  for (auto _ : State) {
    std::remove(out.c_str());
    if (std::system(command.c_str()) != 0) State.SkipWithError("ogr2ogr failed");
  }
}
BENCHMARK(BM_Ogr2OgrGpxToGeoJson)->Unit(benchmark::kMillisecond);

// A database of a million towns on a grid over the earth, made once.
TGeoDB& MillionTowns() {
  static TGeoDB* db = [] {
    std::filesystem::create_directories(VectorDir);
    auto* d = new TGeoDB(nullptr);
    d->SetAccess(gdaExclusive);
    d->SetGDBName(VectorDir + "/towns");
    d->SetLazyWrite(true);
    for (int i = 0; i < 1000000; ++i)
      d->AddTown(TgdbName("Town " + std::to_string(i)), 45000, i, TSCoords{-80 + (i % 1000) * 0.16f, -170 + (i / 1000) * 0.34f},
                 0, 0, 0);
    d->SetLazyWrite(false);
    return d;
  }();
  return *db;
}

void BM_ExportMillionTownsGeoPackage(benchmark::State& State) {
  TGeoDB& db = MillionTowns();
  for (auto _ : State) benchmark::DoNotOptimize(ExportGeoDBItems(db, VectorDir + "/towns.gpkg"));
}
BENCHMARK(BM_ExportMillionTownsGeoPackage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
