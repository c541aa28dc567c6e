// The tiles of a map: which to render, a pool of workers over them, and where their
// bytes go (a folder of z/x/y files, an MBTiles file, or both).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "publish/internal/mbtiles.h"
#include "publish/internal/tile_encode.h"
#include "publish/internal/tile_render.h"
#include "publish/tiles.h"

namespace vrk {

namespace {

// Web Mercator's latitude limit, where the world is square.
constexpr double MercatorMaxLat = 85.0511287798066;
// Positions sampled along each edge of the map for its extent.
constexpr int32_t EdgeSamples = 64;
// Tiles handed to the MBTiles file in one transaction.
constexpr size_t BatchSize = 256;

// The map's outline and its box as fractions of Web Mercator's world (x eastwards
// from 180 W, y southwards from the north edge).
struct TExtent {
  // The positions of the edge samples the calibration could convert, as latitude and longitude
  // pairs, going round the image from its top-left corner: the top edge eastwards, the right edge
  // downwards, the bottom edge back and the left edge up.
  std::vector<std::pair<double, double>> Outline;
  // Each extreme starts past its opposite limit, so the first converted sample sets it.
  double North = -90, West = 180, South = 90, East = -180;
  double X0 = 1, X1 = 0, Y0 = 1, Y1 = 0;
};

// Samples 64 points on each side of the image, 256 in all, and keeps the box around the ones that
// convert. It raises an error when fewer than three convert or the image has no area.
TExtent MapExtent(const TMapCalibration& C) {
  const int32_t w = C.GetMapWidth(), h = C.GetMapHeight();
  TExtent e;
  auto add = [&](double X, double Y) {
    double lat = 0, lon = 0;
    // A sample is rounded to the nearest whole map pixel, and one the calibration cannot convert
    // is left out of both the outline and the box.
    if (!C.CalcLatLong(static_cast<int32_t>(std::lround(X)), static_cast<int32_t>(std::lround(Y)), lat, lon)) return;
    e.Outline.emplace_back(lat, lon);
    e.North = std::max(e.North, lat), e.South = std::min(e.South, lat);
    e.West = std::min(e.West, lon), e.East = std::max(e.East, lon);
  };
  // Each edge runs from its first corner up to, but not including, the next, so every corner is
  // taken once. For a width of 1000, the top edge gives x = 0, 16 (15.625 rounded), 31 and so on
  // up to 984.
  for (int32_t i = 0; i < EdgeSamples; ++i) add(double(w) * i / EdgeSamples, 0);
  for (int32_t i = 0; i < EdgeSamples; ++i) add(w, double(h) * i / EdgeSamples);
  for (int32_t i = EdgeSamples; i > 0; --i) add(double(w) * i / EdgeSamples, h);
  for (int32_t i = EdgeSamples; i > 0; --i) add(0, double(h) * i / EdgeSamples);
  if (e.Outline.size() < 3 || w <= 0 || h <= 0)
    throw EVrkPublishError("the map's calibration gives no position for its edges");
  // Latitude is clamped to Mercator's range before conversion, because the world fraction grows
  // without bound towards the poles. North gives the smaller y, since y runs southwards.
  const double n = std::clamp(e.North, -MercatorMaxLat, MercatorMaxLat);
  const double s = std::clamp(e.South, -MercatorMaxLat, MercatorMaxLat);
  e.X0 = std::clamp(LongToWorldFraction(e.West), 0.0, 1.0);
  e.X1 = std::clamp(LongToWorldFraction(e.East), 0.0, 1.0);
  e.Y0 = LatToWorldFraction(n);
  e.Y1 = LatToWorldFraction(s);
  return e;
}

// The first and last tile column (or row) of zoom Z over fractions F0..F1.
void TileRange(double F0, double F1, int32_t Z, int32_t& First, int32_t& Last) {
  // There are 2^Z tiles on each axis. Last is ceil(F1 * n) - 1, so a box that ends exactly on a
  // tile edge does not take the next tile. For example, Z = 2, F0 = 0.3, F1 = 0.5 gives n = 4,
  // First = floor(1.2) = 1 and Last = ceil(2) - 1 = 1.
  const double n = std::ldexp(1.0, Z);
  First = static_cast<int32_t>(std::clamp(std::floor(F0 * n), 0.0, n - 1));
  // Last is clamped to at least First, so the range always holds at least one tile.
  Last = static_cast<int32_t>(std::clamp(std::ceil(F1 * n) - 1, double(First), n - 1));
}

// For example, Dir "out" with tile z 3, x 4, y 2 as PNG gives "out/3/4/2.png".
std::string TilePath(const std::string& Dir, const TTile& T, TTileFormat F) {
  return Dir + "/" + std::to_string(T.Z) + "/" + std::to_string(T.X) + "/" + std::to_string(T.Y) + "." +
         TileFormatName(F);
}

// A tile file appears whole under its name or not at all, so that a run cut short
// leaves nothing a rerun would take for done.
void WriteTileFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::error_code ec;
  // A failure to make the folder is not raised here; it shows as the fopen failing on the scratch
  // file.
  std::filesystem::create_directories(ExtractFilePath(Path), ec);
  const std::string scratch = ScratchFileNameFor(Path);
  std::FILE* f = std::fopen(scratch.c_str(), "wb");
  // The write succeeds only if every byte went out.
  bool ok = f && std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
  // errno is taken right after the write, before fclose or the rename can change it. When fopen
  // failed, it is fopen's errno.
  int err = errno;
  // fclose can fail while flushing buffered bytes; its errno replaces the saved one only if the
  // write itself succeeded.
  if (f && std::fclose(f) != 0 && ok) ok = false, err = errno;
  // Only the rename puts the file under its real name, so a partial file never appears there.
  if (ok && RenameFile(scratch, Path)) return;
  if (ok) err = errno;
  // The scratch file is removed on every failure path before raising.
  DeleteFile(scratch);
  throw EVrkPublishError(Path + ": cannot write: " + std::strerror(err));
}

std::vector<uint8_t> ReadTileFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  // Reads the whole file in binary mode.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // This raises for a stream that failed without reaching its end, such as a file that could not
  // be opened.
  if (!f.eof() && f.fail()) throw EVrkPublishError(Path + ": cannot read");
  return bytes;
}

void CheckOptions(const TTileOptions& O) {
  // A value of -1 stands for the default taken from the map, so it passes the range check.
  if (O.MinZoom < -1 || O.MaxZoom < -1 || O.MinZoom > MaxTileZoom || O.MaxZoom > MaxTileZoom)
    throw EVrkPublishError("zoom levels run from 0 to " + std::to_string(MaxTileZoom));
  // The order is checked only when both zooms are given; a single one is reconciled with the map's
  // default in WriteTiles.
  if (O.MinZoom >= 0 && O.MaxZoom >= 0 && O.MinZoom > O.MaxZoom)
    throw EVrkPublishError("the lowest zoom exceeds the highest");
  // Parts are numbered from 1.
  if (O.PartCount < 1 || O.PartIndex < 1 || O.PartIndex > O.PartCount)
    throw EVrkPublishError("the part must be 1.." + std::to_string(std::max(O.PartCount, 1)));
  if (O.Quality < 1 || O.Quality > 100) throw EVrkPublishError("the quality must be 1..100");
  if (O.Threads < 0) throw EVrkPublishError("the number of threads must not be negative");
  if (O.Directory.empty() && O.MBTilesFile.empty()) throw EVrkPublishError("no folder and no MBTiles file to write");
}

// The run's state shared by the workers and the thread that writes the MBTiles file.
struct TRun {
  const TTileSource* Source = nullptr;
  const TTileOptions* Options = nullptr;
  std::vector<TTile> Tiles;
  bool ToMBTiles = false;
  // Each worker claims the next tile index by an atomic post-increment, so every tile goes to
  // exactly one worker.
  std::atomic<size_t> Next{0};
  std::atomic<int64_t> Written{0}, Kept{0}, Empty{0};
  // Set only by Fail. Workers check it before each tile.
  std::atomic<bool> Stop{false};
  // Guards Queue, Running and Error.
  std::mutex Lock;
  std::condition_variable Ready;
  std::vector<std::pair<TTile, std::vector<uint8_t>>> Queue;
  // Workers still running. It is set before they start, so the writer cannot see zero early.
  int32_t Running = 0;
  std::exception_ptr Error;

  // Keeps only the first exception and wakes the writer so it can stop.
  void Fail(std::exception_ptr E) {
    std::lock_guard<std::mutex> g(Lock);
    if (!Error) Error = E;
    Stop = true;
    Ready.notify_all();
  }
  void Hand(const TTile& T, std::vector<uint8_t> Bytes) {
    std::lock_guard<std::mutex> g(Lock);
    Queue.emplace_back(T, std::move(Bytes));
    // The writer is woken only once a full batch is waiting; a smaller remainder waits until a
    // worker ends.
    if (Queue.size() >= BatchSize) Ready.notify_all();
  }
};

void Work(TRun& R) {
  try {
    const TTileOptions& o = *R.Options;
    // One RGBA buffer per worker, reused for every tile it renders.
    std::vector<uint8_t> rgba(TileSize * TileSize * 4);
    for (size_t i = R.Next++; i < R.Tiles.size() && !R.Stop; i = R.Next++) {
      const TTile& t = R.Tiles[i];
      const std::string path = o.Directory.empty() ? std::string() : TilePath(o.Directory, t, o.Format);
      // Resuming: a tile already in the folder is not rendered again. With MBTiles its bytes are
      // read back, so the file still holds every tile of the run.
      if (!path.empty() && RegularFileExists(path)) {
        ++R.Kept;
        if (R.ToMBTiles) R.Hand(t, ReadTileFile(path));
        continue;
      }
      // False when no pixel of the tile shows the map. Such a tile is neither written nor handed
      // on.
      if (!RenderTile(*R.Source, t, rgba.data())) {
        ++R.Empty;
        continue;
      }
      std::vector<uint8_t> bytes = EncodeTile(rgba.data(), o.Format, o.Quality, o.Background);
      if (!path.empty()) WriteTileFile(path, bytes);
      ++R.Written;
      if (R.ToMBTiles) R.Hand(t, std::move(bytes));
    }
  } catch (...) {
    // Any exception from rendering, encoding or writing ends this worker and sets Stop for the
    // others.
    R.Fail(std::current_exception());
  }
  // The count drops under the lock after a normal end or a failure alike, and the notify lets the
  // writer see zero and flush the last partial batch.
  std::lock_guard<std::mutex> g(R.Lock);
  --R.Running;
  R.Ready.notify_all();
}

// Runs the workers; with an MBTiles writer, this thread stores their tiles in batches.
void RunWorkers(TRun& R, int32_t Threads, TMBTilesWriter* Writer) {
  std::vector<std::thread> pool;
  R.Running = Threads;
  for (int32_t i = 0; i < Threads; ++i) pool.emplace_back(Work, std::ref(R));
  try {
    std::unique_lock<std::mutex> g(R.Lock);
    for (;;) {
      // Wakes for a full batch, for the end of every worker, or for a failure.
      R.Ready.wait(g, [&] { return R.Running == 0 || R.Queue.size() >= BatchSize || R.Stop; });
      // Stop is set only together with Error, so tiles still queued at a failure are dropped.
      if (R.Stop && R.Error) break;
      // This is read in the same locked step as the swap, so any tile handed before the last
      // worker ended is in this batch.
      const bool last = R.Running == 0;
      std::vector<std::pair<TTile, std::vector<uint8_t>>> batch;
      batch.swap(R.Queue);
      // The batch is stored without the lock, so workers keep handing tiles meanwhile.
      g.unlock();
      if (Writer && !batch.empty()) Writer->AddBatch(batch);
      g.lock();
      if (last) break;
    }
  } catch (...) {
    R.Fail(std::current_exception());
  }
  // All threads are joined before rethrowing, since they use R.
  for (auto& t : pool) t.join();
  if (R.Error) std::rethrow_exception(R.Error);
}

}  // namespace

const char* TileFormatName(TTileFormat Format) {
  // Any other value gives "png".
  return Format == tfJPEG ? "jpg" : Format == tfWebP ? "webp" : "png";
}

TTile TileAt(double Lat, double Long, int32_t Z) {
  const double n = std::ldexp(1.0, Z);
  // Wraps longitude into -180..180. For example, 190 becomes 190 - 360 * floor(370 / 360) = -170.
  const double lon = Long - 360.0 * std::floor((Long + 180.0) / 360.0);
  const double y = LatToWorldFraction(std::clamp(Lat, -MercatorMaxLat, MercatorMaxLat));
  TTile t;
  t.Z = Z;
  // The clamp keeps a fraction of exactly 1 on the last tile.
  t.X = static_cast<int32_t>(std::clamp(std::floor(LongToWorldFraction(lon) * n), 0.0, n - 1));
  t.Y = static_cast<int32_t>(std::clamp(std::floor(y * n), 0.0, n - 1));
  return t;
}

void TileBounds(const TTile& T, double& North, double& West, double& South, double& East) {
  // The edges are the tile's corner world pixels, Y * 256 and (Y + 1) * 256 at zoom Z, converted
  // back to degrees.
  North = WorldPixelToLat(double(T.Y) * TileSize, T.Z);
  South = WorldPixelToLat(double(T.Y + 1) * TileSize, T.Z);
  West = WorldPixelToLong(double(T.X) * TileSize, T.Z);
  East = WorldPixelToLong(double(T.X + 1) * TileSize, T.Z);
}

void DefaultTileZooms(const TMapCalibration& C, int32_t& MinZoom, int32_t& MaxZoom) {
  const TExtent e = MapExtent(C);
  // The centre pixel and its neighbours to the right and below span one map pixel on each axis.
  const int32_t cx = C.GetMapWidth() / 2, cy = C.GetMapHeight() / 2;
  double lat[3], lon[3];
  if (!C.CalcLatLong(cx, cy, lat[0], lon[0]) || !C.CalcLatLong(cx + 1, cy, lat[1], lon[1]) ||
      !C.CalcLatLong(cx, cy + 1, lat[2], lon[2]))
    throw EVrkPublishError("the map's calibration gives no position for its centre");
  double fx[3], fy[3];
  for (int32_t i = 0; i < 3; ++i) {
    fx[i] = LongToWorldFraction(lon[i]);
    fy[i] = LatToWorldFraction(std::clamp(lat[i], -MercatorMaxLat, MercatorMaxLat));
  }
  // A map pixel's side as a fraction of the world, from the area it covers.
  const double side = std::sqrt(std::fabs((fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0])));
  MaxZoom = MaxTileZoom;
  // A zero or non-finite side leaves MaxZoom at the top zoom.
  if (side > 0 && std::isfinite(side))
    MaxZoom = static_cast<int32_t>(std::clamp(std::ceil(std::log2(1.0 / (TileSize * side)) - 1e-9), 0.0,
                                              double(MaxTileZoom)));
  MinZoom = 0;
  // Raises MinZoom while the box still fits on one tile, up to MaxZoom.
  for (int32_t z = 1; z <= MaxZoom; ++z) {
    int32_t x0, x1, y0, y1;
    TileRange(e.X0, e.X1, z, x0, x1);
    TileRange(e.Y0, e.Y1, z, y0, y1);
    if (x0 != x1 || y0 != y1) break;
    MinZoom = z;
  }
}

TTileSummary WriteTiles(const TBitmap& MapImage, const TMapCalibration& Calibration, const TTileOptions& Options) {
  CheckOptions(Options);
  if (MapImage.GetWidth() != Calibration.GetMapWidth() || MapImage.GetHeight() != Calibration.GetMapHeight() ||
      MapImage.GetEmpty())
    throw EVrkPublishError("the map image and its calibration differ in size");
  // Raises an error when the edges give no position.
  const TExtent e = MapExtent(Calibration);
  TTileSummary sum;
  // The defaults are always computed, so a calibration that cannot convert its centre fails even
  // when both zooms are given.
  DefaultTileZooms(Calibration, sum.MinZoom, sum.MaxZoom);
  if (Options.MaxZoom >= 0) sum.MaxZoom = Options.MaxZoom;
  if (Options.MinZoom >= 0) sum.MinZoom = Options.MinZoom;
  // A given MinZoom above the resulting MaxZoom is lowered to it. For example, 10 with a default
  // maximum of 8 gives 8.
  sum.MinZoom = std::min(sum.MinZoom, sum.MaxZoom);
  sum.North = e.North, sum.West = e.West, sum.South = e.South, sum.East = e.East;
  sum.Outline = e.Outline;

  // Workers read the image's rows directly; other formats are widened once here.
  TBitmap wide;
  const TBitmap* image = &MapImage;
  // wide lives until the function returns, past the workers that read it.
  if (MapImage.GetPixelFormat() != pf24bit && MapImage.GetPixelFormat() != pf32bit) {
    wide.Assign(&MapImage);
    wide.SetPixelFormat(pf24bit);
    image = &wide;
  }
  TTileSource src;
  src.Pixels = image->GetScanLine(0);
  src.Stride = image->GetRowStride();
  src.BytesPerPixel = image->GetPixelFormat() == pf32bit ? 4 : 3;
  src.Width = image->GetWidth();
  src.Height = image->GetHeight();
  src.Calibration = &Calibration;

  TRun run;
  run.Source = &src;
  run.Options = &Options;
  run.ToMBTiles = !Options.MBTilesFile.empty();
  // k numbers every tile in order, including those of other parts, so separate part runs with the
  // same options split the tiles without overlap. For example, PartCount 3 with PartIndex 2 takes
  // k = 1, 4, 7 and so on.
  int64_t k = 0;
  for (int32_t z = sum.MinZoom; z <= sum.MaxZoom; ++z) {
    int32_t x0, x1, y0, y1;
    TileRange(e.X0, e.X1, z, x0, x1);
    TileRange(e.Y0, e.Y1, z, y0, y1);
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t y = y0; y <= y1; ++y, ++k)
        if (k % Options.PartCount == Options.PartIndex - 1) run.Tiles.push_back({z, x, y});
  }
  const int32_t threads = Options.Threads > 0 ? Options.Threads
                                              : std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
  if (run.ToMBTiles) {
    SaveFileSafely(Options.MBTilesFile, [&](const std::string& Scratch) {
      // Removes any leftover scratch file so the writer starts a fresh file.
      DeleteFile(Scratch);
      TMBTilesWriter writer(Scratch);
      RunWorkers(run, threads, &writer);
      // The counts are filled in before Finish, which is given the summary.
      sum.Written = run.Written, sum.Kept = run.Kept, sum.Empty = run.Empty;
      writer.Finish(sum, Options.Format, Options.Name);
    });
  } else {
    RunWorkers(run, threads, nullptr);
  }
  // Set again here for the run without MBTiles.
  sum.Written = run.Written, sum.Kept = run.Kept, sum.Empty = run.Empty;
  return sum;
}

}  // namespace vrk
