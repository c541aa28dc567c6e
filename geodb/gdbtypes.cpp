/*
 * Resets entry and meta records, takes an entry's low corner as its location, and renders
 * latitudes and longitudes as unsigned degree text with a hemisphere letter.
 */
#include "geodb/gdbtypes.h"

#include <algorithm>

#include "platform/files.h"
#include "support/mathpack.h"

namespace vrk {

void ClearGdbData(TgdbData& Data) {
  Data.Name.assign("", ' ');
  Data.DataPos = -1;
  Data.ItemID = 0;
  Data.UserByte = 0;
  Data.UserInt2 = 0;
  Data.Kind = gitUndefined;
  Data.Closed = false;
  Data.Date = Now();
  Data.UserInt1 = 0;
  Data.LatLow = 0;
  Data.LatHigh = 0;
  Data.LongLow = 0;
  Data.LongHigh = 0;
  Data.UserFloat = 0;
}

void ClearMetaInfo(TMetaInfo& Info) {
  Info.Kwd = "";
  Info.Caption = "";
  Info.FilePath = "";
  Info.Descriptor = "";
  Info.Comment = "";
}

TSCoords ExtractLocation(const TgdbData& Data) { return TSCoords{Data.LatLow, Data.LongLow}; }

std::string GeoLatitude(double Latitude, TDegreeFormat Format, int32_t Precision) {
  const double lat = std::clamp(Latitude, -90.0, 90.0);
  // DegreeToStr gets the magnitude and the sign becomes the letter: -33.5 gives 33.5 degrees with
  // " S"; 0 counts as north, and 95 is first clamped to 90.
  return DegreeToStr(lat < 0 ? -lat : lat, Format, Precision) + (lat < 0 ? " S" : " N");
}

std::string GeoLongitude(double Longitude, TDegreeFormat Format, int32_t Precision) {
  const double lon = std::clamp(Longitude, -180.0, 180.0);
  // The same scheme: 0 reads as east, and -200 becomes 180 W.
  return DegreeToStr(lon < 0 ? -lon : lon, Format, Precision) + (lon < 0 ? " W" : " E");
}

void ReadSystemInformation(const std::string&) {}

}  // namespace vrk
