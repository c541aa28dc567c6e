// Feeds arbitrary bytes to the landmark and track import through OGR, as a GPX or a
// GeoJSON file by the first byte's choice. Findings besides crashes: an import that
// raises and still changed the map, one whose counts disagree with the map, and a
// landmark or track point off the earth.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "geomap/geomapcontrol.h"
#include "gis/gis.h"

namespace {

using namespace vrk;

void Check(bool Ok) {
  if (!Ok) std::abort();
}

bool OnEarth(double Lat, double Long) { return std::fabs(Lat) <= 90 && std::fabs(Long) <= 180; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  static const std::string gpx = fuzz::ScratchFile("vectors.gpx"), json = fuzz::ScratchFile("vectors.geojson");
  static const fuzz::TScratchCleanup cleanup{gpx, json};
  const std::string& file = Data[0] % 2 ? json : gpx;
  fuzz::WriteBytes(file, Data + 1, Size - 1);
  static TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  map.RemoveAllLandMarks();
  map.GetTracks().Clear();
  try {
    const TVectorImport r = ImportVectors(map, file, Data[0] % 4 < 2);
    Check(r.LandMarks == map.GetNumLandMarks() && r.Tracks == map.GetTracks().Count());
    for (int32_t i = 1; i <= map.GetNumLandMarks(); ++i) {
      const TLandMark lm = map.GetLandMarkData(i);
      Check(OnEarth(lm.Latitude, lm.Longitude) && std::isfinite(lm.Altitude));
    }
    for (int32_t i = 1; i <= map.GetTracks().Count(); ++i)
      for (const TLatLong& p : map.GetTracks().Get(i).Points) Check(OnEarth(p.Lat, p.Long));
  } catch (const EVrkGisError&) {
    Check(map.GetNumLandMarks() == 0 && map.GetTracks().Count() == 0);
  }
  return 0;
}
