// Feeds arbitrary text to the MGRS reader on an ellipsoid the first byte chooses (the
// older and the current row lettering both). Beyond crashes it checks that a reference
// read is a position (latitude -90..90, longitude -180..180) that writes back as a
// reference, and that a refusal is one short line of printable text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "geobasics/geoerror.h"
#include "geobasics/mgrs.h"

namespace {

using namespace vrk;

void Require(bool Ok) {
  if (!Ok) std::abort();
}

bool ShortText(std::string_view S) {
  if (S.empty() || S.size() > 200) return false;
  for (const char c : S)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const auto ellipsoid = static_cast<TGeoEllipsoid>(Data[0] % GeoEllipsoidCount);
  const std::string_view text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  double lat = 0, lon = 0;
  try {
    MGRSToLatLong(text, ellipsoid, lat, lon, (Data[0] & 0x80) != 0);
  } catch (const EVrkGeoBasicsError& e) {
    Require(ShortText(e.what()));
    return 0;
  }
  Require(lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0);
  const std::string again = LatLongToMGRS(lat, lon, ellipsoid, MGRSMaxPrecision);
  Require(again.size() >= 5 && again.size() <= 25);
  return 0;
}
