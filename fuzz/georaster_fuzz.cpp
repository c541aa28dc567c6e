// Feeds arbitrary bytes to the import of georeferenced rasters, by the first byte's
// choice as the world file of a small PNG (with a WGS 84 .prj beside it), as the
// .points file beside it, as its .aux.xml (beside a world file), or as a TIFF. Findings besides crashes: an import that
// raises and still changed the map, and one that succeeds with a model off by more
// than the tolerance.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "geomap/geomapcontrol.h"
#include "gis/gis.h"

namespace {

using namespace vrk;

void Check(bool Ok) {
  if (!Ok) std::abort();
}

const std::string Png = fuzz::ReadBytes(VRK_FUZZ_GIS_DATA "/points.png");
const std::string Prj = fuzz::ReadBytes(VRK_FUZZ_GIS_DATA "/world.prj");
const std::string Pgw = fuzz::ReadBytes(VRK_FUZZ_GIS_DATA "/world.pgw");

void Put(const std::string& Name, const std::string& Bytes) {
  fuzz::WriteBytes(Name, reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  static const std::string png = fuzz::ScratchFile("raster.png"), pgw = fuzz::ScratchFile("raster.pgw"),
                           prj = fuzz::ScratchFile("raster.prj"), points = png + ".points",
                           tif = fuzz::ScratchFile("raster.tif"), aux = png + ".aux.xml";
  static const fuzz::TScratchCleanup cleanup{png, pgw}, cleanup2{prj, points}, cleanup3{tif, aux};
  // The picture never changes; of the files beside it only those the last input wrote
  // are removed (file system calls are most of an input's cost on a short path).
  [[maybe_unused]] static const bool pictureWritten = (Put(png, Png), true);
  static std::vector<const std::string*> written;
  for (const std::string* f : written) std::remove(f->c_str());
  written.clear();
  std::string raster = png;
  switch (Data[0] % 4) {
    case 0:
      fuzz::WriteBytes(pgw, Data + 1, Size - 1);
      Put(prj, Prj);
      written = {&pgw, &prj};
      break;
    case 1:
      fuzz::WriteBytes(points, Data + 1, Size - 1);
      written = {&points};
      break;
    case 2:
      Put(pgw, Pgw);
      fuzz::WriteBytes(aux, Data + 1, Size - 1);
      written = {&pgw, &aux};
      break;
    default:
      fuzz::WriteBytes(tif, Data + 1, Size - 1);
      raster = tif;
  }
  // Made once: making a map control costs more than an import. A failed import must
  // leave the map the previous input made.
  static TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  const int32_t width = map.GetMapWidth();
  const TCalibModel model = map.GetCalibModel();
  const TCalibData calibration = map.GetCalibData();
  try {
    const TGeoRasterFit fit = ImportGeoRaster(map, raster);
    Check(map.GetMapWidth() > 0 && fit.MaxResidual <= DefaultGeoRasterTolerance);
  } catch (const std::exception&) {
    Check(map.GetMapWidth() == width && map.GetCalibModel() == model && map.GetCalibData() == calibration);
  }
  return 0;
}
