// Speed of the geographic database: opening a million entries, lazy adding,
// deleting, index lookups, reading a long outline, storing and reading a 10 MB object.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "geodb/geodb.h"

using namespace vrk;

namespace {

// A scratch folder that lives as long as the benchmark program.
const std::string& ScratchDir() {
  // Made once per process: mkdtemp replaces the XXXXXX in place with a unique name and creates the
  // folder; the program aborts on failure because every benchmark writes into it.
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vrkgdb-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }();
  // Built after dir, so as a static it is destroyed before dir at exit, and its destructor removes
  // the folder with whatever the benchmarks left in it.
  static const struct Cleanup {
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup;
  return dir;
}

// Points spread uniformly over the globe; a given seed always gives the same points, and the
// benchmarks pass different seeds so their sets differ.
std::vector<TSCoords> RandomPoints(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> lat(-90, 90), lon(-180, 180);
  std::vector<TSCoords> v(n);
  for (TSCoords& p : v) p = TSCoords{lat(rng), lon(rng)};
  return v;
}

constexpr int32_t kMillion = 1000000;

// A database of a million towns at random places, made once: the entry file is
// written directly and the indexes are built by opening it.
const std::string& MillionTowns() {
  // The lambda runs on the first call only, so all benchmarks that use the million share one
  // database.
  static const std::string base = [] {
    const std::string b = ScratchDir() + "/million";
    const std::vector<TSCoords> pts = RandomPoints(kMillion, 1);
    std::vector<TgdbData> entries(kMillion);
    for (int32_t i = 0; i < kMillion; ++i) {
      TgdbData& d = entries[i];
      // Item IDs run from 1 to kMillion, the range BM_SearchForItemID later draws from.
      d.ItemID = i + 1;
      d.Name.assign("Town " + std::to_string(i + 1), ' ');
      d.Kind = gitTown;
      // Each town is a point, its low and high bounds equal.
      d.LatLow = d.LatHigh = pts[i].Lat;
      d.LongLow = d.LongHigh = pts[i].Long;
      d.Date = 45000;
    }
    // Only the entry file and the header below are written by hand; no index file exists until the
    // database is opened.
    std::ofstream(b + ".vrkgds", std::ios::binary)
        .write(reinterpret_cast<const char*>(entries.data()), static_cast<std::streamsize>(entries.size() * 120));
    TgdbHeader h;
    h.Counter = kMillion;
    std::ofstream(b + ".vrkgdd", std::ios::binary).write(reinterpret_cast<const char*>(&h), sizeof h);
    // Opening the database here, inside the one-time lambda, builds the five .vrkgi index files,
    // so the timed opens later find them present.
    TGeoDB db(nullptr);
    db.SetGDBName(b);
    return b;
  }();
  return base;
}

void BM_Open1M(benchmark::State& state) {
  const std::string& base = MillionTowns();
  for (auto _ : state) {
    TGeoDB db(nullptr);
    db.SetGDBName(base);
    // DoNotOptimize on the count keeps the opened database in use.
    benchmark::DoNotOptimize(db.GetNumEntries());
  }
  // Counted as a million entries per open.
  state.SetItemsProcessed(state.iterations() * kMillion);
}
// Repetitions(5) with ReportAggregatesOnly reports only mean, median and deviation over the five
// runs.
BENCHMARK(BM_Open1M)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Opening when the index files are lost: all five are rebuilt from the entries.
void BM_Open1MRebuildingIndexes(benchmark::State& state) {
  const std::string& base = MillionTowns();
  for (auto _ : state) {
    state.PauseTiming();
    // Truncating all five index files to zero length outside the timing forces the next open to
    // rebuild them; the open rebuilds them again, so later benchmarks on the million find them in
    // place.
    for (int i = 0; i < 5; ++i) std::filesystem::resize_file(base + ".vrkgi" + std::to_string(i), 0);
    state.ResumeTiming();
    TGeoDB db(nullptr);
    db.SetGDBName(base);
    benchmark::DoNotOptimize(db.GetNumEntries());
  }
}
BENCHMARK(BM_Open1MRebuildingIndexes)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_RecalcIndexes1M(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetGDBName(MillionTowns());
  // LazyWrite stays on for every timed RecalcIndexes and is switched off once after the loop.
  db.SetLazyWrite(true);
  for (auto _ : state) db.RecalcIndexes();
  db.SetLazyWrite(false);
}
BENCHMARK(BM_RecalcIndexes1M)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Adding towns at random places to a new database with LazyWrite on; the final
// switch-off writes the indexes.
void BM_LazyAddTowns(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<TSCoords> pts = RandomPoints(static_cast<std::size_t>(n), 2);
  int run = 0;
  for (auto _ : state) {
    // A fresh base name per iteration, so no run opens files an earlier run left behind.
    const std::string base = ScratchDir() + "/lazy" + std::to_string(n) + "_" + std::to_string(run++);
    TGeoDB db(nullptr);
    db.SetLazyWrite(true);
    db.SetGDBName(base);
    for (int32_t i = 0; i < n; ++i) db.AddTown("town", 45000, i, pts[i], 0, 0, 0);
    // The switch-off that writes the indexes is inside the timing, so the figure includes writing
    // them.
    db.SetLazyWrite(false);
    state.PauseTiming();
    // The database is closed with an empty name before its seven files are removed, all outside
    // the timing.
    db.SetGDBName("");
    for (const char* ext : {".vrkgds", ".vrkgdd", ".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3", ".vrkgi4"})
      std::filesystem::remove(base + ext);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LazyAddTowns)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LazyAddTowns)->Arg(kMillion)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);

// Adding towns with every index written through: 10,000 adds into a database of
// 100,000 entries, a copy of which each run starts from.
void BM_WriteThroughAddTowns(benchmark::State& state) {
  constexpr int32_t kExisting = 100000, kAdds = 10000;
  // The 100,000-entry seed is built once per process, the first time this benchmark runs, with
  // lazy writing.
  static const std::string seed = [] {
    const std::string b = ScratchDir() + "/seed100k";
    TGeoDB db(nullptr);
    db.SetLazyWrite(true);
    db.SetGDBName(b);
    const std::vector<TSCoords> pts = RandomPoints(kExisting, 7);
    for (int32_t i = 0; i < kExisting; ++i) db.AddTown("town", 45000, i, pts[i], 0, 0, 0);
    return b;
  }();
  const std::vector<TSCoords> pts = RandomPoints(kAdds, 8);
  const std::string base = ScratchDir() + "/writethrough";
  const char* const exts[] = {".vrkgds", ".vrkgdd", ".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3", ".vrkgi4"};
  for (auto _ : state) {
    state.PauseTiming();
    // Each run restores the seed untimed, so every run adds its 10,000 towns to exactly 100,000
    // entries.
    for (const char* ext : exts)
      std::filesystem::copy_file(seed + ext, base + ext, std::filesystem::copy_options::overwrite_existing);
    TGeoDB db(nullptr);
    // LazyWrite is left off here, so each timed AddTown updates the index files as it goes.
    db.SetGDBName(base);
    state.ResumeTiming();
    for (int32_t i = 0; i < kAdds; ++i) db.AddTown("town", 45000, i, pts[i], 0, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * kAdds);
}
BENCHMARK(BM_WriteThroughAddTowns)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// Deleting 1,000 entries at random from a copy of the million with LazyWrite
// on: each deletion finds the records of two entries in every index.
void BM_DeleteData1M(benchmark::State& state) {
  constexpr int32_t kDeletes = 1000;
  const std::string base = ScratchDir() + "/deleting";
  const char* const exts[] = {".vrkgds", ".vrkgdd", ".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3", ".vrkgi4"};
  // The generator is made anew on each call of the benchmark, so every repetition deletes the same
  // sequence of IDs from a fresh copy.
  std::mt19937 rng(9);
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* ext : exts)
      std::filesystem::copy_file(MillionTowns() + ext, base + ext, std::filesystem::copy_options::overwrite_existing);
    TGeoDB db(nullptr);
    db.SetGDBName(base);
    db.SetLazyWrite(true);
    state.ResumeTiming();
    for (int32_t i = 0; i < kDeletes; ++i)
      db.DeleteData(1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(db.GetNumEntries())));
    state.PauseTiming();
    // Closing, with whatever it writes, is kept outside the timing.
    db.SetGDBName("");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kDeletes);
}
BENCHMARK(BM_DeleteData1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_GetClosestLatLowIx(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetGDBName(MillionTowns());
  // 100,000 query latitudes from seed 3, a different set from the towns' own positions.
  const std::vector<TSCoords> q = RandomPoints(100000, 3);
  for (auto _ : state)
    for (const TSCoords& p : q) benchmark::DoNotOptimize(db.GetClosestLatLowIx(p.Lat));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(q.size()));
}
BENCHMARK(BM_GetClosestLatLowIx)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SearchForItemID(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetGDBName(MillionTowns());
  std::mt19937 rng(4);
  // IDs are drawn from 1 to kMillion, the IDs the million towns were given.
  std::uniform_int_distribution<int32_t> id(1, kMillion);
  std::vector<int32_t> q(100000);
  for (int32_t& v : q) v = id(rng);
  for (auto _ : state)
    for (int32_t v : q) benchmark::DoNotOptimize(db.SearchForItemID(v));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(q.size()));
}
BENCHMARK(BM_SearchForItemID)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RetrievePolygon100k(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetGDBName(ScratchDir() + "/outline");
  const std::vector<TSCoords> pts = RandomPoints(100000, 5);
  // One border of 100,000 vertices; n, the value AddBorder returns, is what each RetrievePolygon
  // asks for.
  const int32_t n = db.AddBorder("outline", pts, true, 45000, 0, 0, 0, 0, 0, 0, 0, 0);
  TgdbPolygon out;
  for (auto _ : state) {
    db.RetrievePolygon(n, out);
    benchmark::DoNotOptimize(out.data());
  }
  // Counted as 8 bytes per vertex.
  state.SetBytesProcessed(state.iterations() * 100000 * 8);
}
BENCHMARK(BM_RetrievePolygon100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 10 MiB, 10,485,760 bytes.
constexpr int32_t kBlobSize = 10 * 1024 * 1024;

const std::vector<uint8_t>& BlobBytes() {
  // The random bytes are made once with seed 6 and shared by all the blob benchmarks.
  static const std::vector<uint8_t> b = [] {
    std::vector<uint8_t> v(kBlobSize);
    std::mt19937 rng(6);
    for (uint8_t& x : v) x = static_cast<uint8_t>(rng());
    return v;
  }();
  return b;
}

// Each run appends a 10 MB block; the data file is collected now and then so
// that it does not grow without end.
void BM_AddBLOB10MB(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetGDBName(ScratchDir() + "/blobadd");
  const TMetaInfo meta;
  int runs = 0;
  for (auto _ : state) {
    // Only the add is timed; the deletion and, on every 20th run (runs 20, 40, ...), the
    // collection are paused out.
    const int32_t n = db.AddBLOB("object", 45000, 0, 0, 0, 0, 0, 0, 0, 0, meta, BlobBytes().data(), kBlobSize);
    state.PauseTiming();
    db.DeleteData(n);
    if (++runs % 20 == 0) db.GarbageCollection();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kBlobSize);
}
BENCHMARK(BM_AddBLOB10MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AddBLOB10MBFromFile(benchmark::State& state) {
  const std::string src = ScratchDir() + "/object.bin";
  // The source file is written before the loop, so its writing is never timed.
  std::ofstream(src, std::ios::binary).write(reinterpret_cast<const char*>(BlobBytes().data()), kBlobSize);
  TGeoDB db(nullptr);
  db.SetGDBName(ScratchDir() + "/blobfile");
  const TMetaInfo meta;
  int runs = 0;
  for (auto _ : state) {
    // This overload takes the bytes from the file at path src rather than from memory.
    const int32_t n = db.AddBLOB(src, 45000, 0, 0, 0, 0, 0, 0, 0, 0, meta);
    state.PauseTiming();
    db.DeleteData(n);
    if (++runs % 20 == 0) db.GarbageCollection();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kBlobSize);
}
BENCHMARK(BM_AddBLOB10MBFromFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RetrieveBLOB10MB(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetGDBName(ScratchDir() + "/blobget");
  const TMetaInfo meta;
  // The object is stored once before the loop; each iteration reads the same entry into a buffer
  // of exactly kBlobSize bytes.
  const int32_t n = db.AddBLOB("object", 45000, 0, 0, 0, 0, 0, 0, 0, 0, meta, BlobBytes().data(), kBlobSize);
  std::vector<uint8_t> buf(kBlobSize);
  TMetaInfo got;
  for (auto _ : state) {
    db.RetrieveBLOB(n, got, buf.data(), kBlobSize);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * kBlobSize);
}
BENCHMARK(BM_RetrieveBLOB10MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RetrieveBLOB10MBToFile(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetGDBName(ScratchDir() + "/blobout");
  const TMetaInfo meta;
  const int32_t n = db.AddBLOB("object", 45000, 0, 0, 0, 0, 0, 0, 0, 0, meta, BlobBytes().data(), kBlobSize);
  const std::string out = ScratchDir() + "/retrieved.bin";
  TMetaInfo got;
  // Each iteration writes the object out to the same path.
  for (auto _ : state) db.RetrieveBLOB(n, out, got);
  state.SetBytesProcessed(state.iterations() * kBlobSize);
}
BENCHMARK(BM_RetrieveBLOB10MBToFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
