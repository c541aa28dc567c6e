// vrkgeo info: what a map image or a database holds.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/dbfiles.h"

namespace vrk::cli {

namespace {

const std::vector<TOptionSpec> InfoOptions = {{"help", 'h', "", "show this help"}};

bool IsDbFileName(const std::string& Name) {
  const std::string ext = Lower(ExtractFileExt(Name));
  return ext == ".vrkgds" || ext == ".vrkgdd" || (ext.size() == 7 && ext.compare(0, 6, ".vrkgi") == 0 && ext[6] >= '0' && ext[6] <= '4');
}

void DbInfo(const std::string& Name) {
  TGeoDB db(nullptr);
  OpenExistingDb(db, Name);
  const int32_t n = db.GetNumEntries();
  std::array<int64_t, GDB_ITEMNAMES.size()> counts{};
  int64_t used = 0, withBounds = 0;
  double south = 90, north = -90, west = 180, east = -180;
  for (int32_t e = 1; e <= n; ++e) {
    const TgdbData d = db.GetSumdata(e);
    if (d.Kind < counts.size()) ++counts[d.Kind];
    if (d.DataPos >= 0) {
      if (d.Kind == gitBLOB) used += static_cast<int64_t>(sizeof(TMetaInfo)) + d.DataCount;
      else if (d.Kind != gitTown && d.Kind != gitUndefined) used += static_cast<int64_t>(sizeof(TSCoords)) * d.DataCount;
    }
    if (d.LatLow <= d.LatHigh && d.LongLow <= d.LongHigh && d.Kind != gitUndefined && d.Kind != gitBLOB) {
      ++withBounds;
      south = std::min<double>(south, d.LatLow);
      north = std::max<double>(north, d.LatHigh);
      west = std::min<double>(west, d.LongLow);
      east = std::max<double>(east, d.LongHigh);
    }
  }
  const int64_t dataSize = FileSizeOf(DbBase(Name) + ".vrkgdd");
  std::printf("database     %s\n", db.GetGDBName().c_str());
  std::printf("description  %s\n", db.GetDescription().c_str());
  std::printf("revision     %d\nversion      %d\nitems        %d\n", db.GetRevision(), db.GetDBVersion(), n);
  for (std::size_t k = 0; k < counts.size(); ++k)
    if (counts[k]) std::printf("  %-10s %lld\n", std::string(GDB_ITEMNAMES[k]).c_str(), static_cast<long long>(counts[k]));
  if (withBounds)
    std::printf("extent       %s .. %s, %s .. %s\n", GeoLatitude(south, dfDegrees, 4).c_str(), GeoLatitude(north, dfDegrees, 4).c_str(),
                GeoLongitude(west, dfDegrees, 4).c_str(), GeoLongitude(east, dfDegrees, 4).c_str());
  const int64_t unused = dataSize - static_cast<int64_t>(sizeof(TgdbHeader)) - used;
  std::printf("data file    %lld bytes, %lld unused ('vrkgeo db gc' reclaims them)\n", static_cast<long long>(dataSize),
              static_cast<long long>(unused > 0 ? unused : 0));
}

void ImageInfo(const std::string& Name, bool Jpeg) {
  int32_t w = 0, h = 0;
  try {
    std::unique_ptr<TGraphic> img;
    if (Jpeg) img = std::make_unique<TJPEGImage>();
    else img = std::make_unique<TBitmap>();
    img->LoadFromFile(Name);
    w = img->GetWidth();
    h = img->GetHeight();
  } catch (const std::exception& e) {
    throw EFailure(Name + ": " + e.what());
  }
  const int64_t pixels = static_cast<int64_t>(w) * h;
  std::printf("image        %s\nformat       %s\nsize         %d x %d (%lld pixels)\n", Name.c_str(), Jpeg ? "JPEG" : "BMP", w, h,
              static_cast<long long>(pixels));
  if (pixels > TGeoMap::MaxMapPixels)
    std::printf("map          too large for a map (more than %lld pixels)\n", static_cast<long long>(TGeoMap::MaxMapPixels));
  else
    std::printf("map          fits (at most %lld pixels)\n", static_cast<long long>(TGeoMap::MaxMapPixels));
}

}  // namespace

int RunInfo(const TArgList& Args) {
  const TArgs args(InfoOptions, Args);
  if (args.Has("help")) {
    std::printf(
        "usage: vrkgeo info FILE\n\n"
        "Describes a map image (JPEG or BMP: size, whether it fits a map) or a database\n"
        "(named by its base path or any of its files: header, items by kind, extent,\n"
        "unused bytes of the data file).\n\noptions:\n%s",
        OptionHelp(InfoOptions).c_str());
    return ExitOk;
  }
  if (args.Positional().size() != 1) throw EUsage("expected one file name");
  const std::string name = args.Positional()[0];
  if (IsDbFileName(name) || (!FileExists(name) && DbExists(name))) {
    DbInfo(name);
    return ExitOk;
  }
  if (!RegularFileExists(name)) throw EFailure("cannot read " + name + ": no such file");
  unsigned char head[4] = {};
  {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) throw EFailure("cannot read " + name);
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got < 2) throw EFailure(name + ": not a map image or database (too short)");
  }
  if (head[0] == 0xFF && head[1] == 0xD8) ImageInfo(name, true);
  else if (head[0] == 'B' && head[1] == 'M') ImageInfo(name, false);
  else throw EFailure(name + ": not a map image (JPEG, BMP) or database");
  return ExitOk;
}

}  // namespace vrk::cli
