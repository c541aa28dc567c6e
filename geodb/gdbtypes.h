// Records, enumerations and unit functions of the geographic database. The
// records are the byte layouts of the database files: little-endian, natural
// alignment, reserved bytes spelled out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "support/basepack.h"
#include "support/vrkerror.h"

namespace vrk {

// Errors raised by TGeoDB; messages read Component "<Name>": <text>.
class EVrkGeoDBError : public EVrkError {
 public:
  using EVrkError::EVrkError;
};

enum TgdbItem : uint8_t {
  gitBorder,
  gitTown,
  gitCity,
  gitLake,
  gitRiver,
  gitRoad,
  gitRoute,
  gitBLOB,
  gitUndefined,
};

// Display names indexed by TgdbItem.
inline constexpr std::array<std::string_view, 9> GDB_ITEMNAMES = {
    "Border", "Town", "City", "Lake", "River", "Road", "Route", "BLOB", "Undefined"};

// The fields of TMetaInfo, in record order.
enum TMetaItem : uint8_t { miKwd, miCaption, miFilePath, miDescriptor, miComment };

// Item name: a length byte and 59 character bytes. Stored names have blanks behind
// the text.
using TgdbName = ShortString<59>;

// The first 260 bytes of the data file.
struct TgdbHeader {
  int32_t Counter = 0;  // last item ID issued
  int32_t DBVersion = 4;
  ShortString<60> Description;
  uint8_t Reserved1[3] = {};
  int32_t Revision = 0;
  uint8_t Reserved2[184] = {};
};
static_assert(sizeof(TgdbHeader) == 260);
static_assert(offsetof(TgdbHeader, Counter) == 0);
static_assert(offsetof(TgdbHeader, DBVersion) == 4);
static_assert(offsetof(TgdbHeader, Description) == 8);
static_assert(offsetof(TgdbHeader, Reserved1) == 69);
static_assert(offsetof(TgdbHeader, Revision) == 72);
static_assert(offsetof(TgdbHeader, Reserved2) == 76);

// One entry: a record of the entry file and of the in-memory entry array.
struct TgdbData {
  int32_t ItemID = 0;
  TgdbName Name;
  float UserFloat = 0;
  uint8_t UserByte = 0;
  uint8_t Reserved1[3] = {};
  int32_t UserInt2 = 0;
  int32_t DataPos = -1;  // offset of the data block in the data file; -1: none
  TDateTime Date = 0;
  int32_t UserInt1 = 0;
  float LatLow = 0;
  float LatHigh = 0;
  float LongLow = 0;
  float LongHigh = 0;
  TgdbItem Kind = gitUndefined;
  uint8_t Reserved2[3] = {};
  int32_t DataCount = 0;  // outline kinds: points; gitBLOB: bytes of the object
  bool Closed = false;
  uint8_t Reserved3[3] = {};
};
static_assert(sizeof(TgdbData) == 120);
static_assert(offsetof(TgdbData, ItemID) == 0);
static_assert(offsetof(TgdbData, Name) == 4);
static_assert(offsetof(TgdbData, UserFloat) == 64);
static_assert(offsetof(TgdbData, UserByte) == 68);
static_assert(offsetof(TgdbData, Reserved1) == 69);
static_assert(offsetof(TgdbData, UserInt2) == 72);
static_assert(offsetof(TgdbData, DataPos) == 76);
static_assert(offsetof(TgdbData, Date) == 80);
static_assert(offsetof(TgdbData, UserInt1) == 88);
static_assert(offsetof(TgdbData, LatLow) == 92);
static_assert(offsetof(TgdbData, LatHigh) == 96);
static_assert(offsetof(TgdbData, LongLow) == 100);
static_assert(offsetof(TgdbData, LongHigh) == 104);
static_assert(offsetof(TgdbData, Kind) == 108);
static_assert(offsetof(TgdbData, Reserved2) == 109);
static_assert(offsetof(TgdbData, DataCount) == 112);
static_assert(offsetof(TgdbData, Closed) == 116);
static_assert(offsetof(TgdbData, Reserved3) == 117);
static_assert(sizeof(bool) == 1 && sizeof(TgdbItem) == 1 && sizeof(float) == 4 && sizeof(TDateTime) == 8);

// A point of an outline, or a town's location, in degrees.
struct TSCoords {
  float Lat = 0;
  float Long = 0;
};
static_assert(sizeof(TSCoords) == 8);
static_assert(offsetof(TSCoords, Lat) == 0);
static_assert(offsetof(TSCoords, Long) == 4);

using TgdbPolygon = std::vector<TSCoords>;

// A record of a bounds index (files 1..4): the bound and the zero-based entry.
struct TIxLLRec {
  float Key = 0;
  int32_t Entry = 0;
};
static_assert(sizeof(TIxLLRec) == 8);
static_assert(offsetof(TIxLLRec, Key) == 0);
static_assert(offsetof(TIxLLRec, Entry) == 4);

using TIxLLRecArray = std::vector<TIxLLRec>;

// A record of the item-ID index (file 0).
struct TIxItemIDRec {
  int32_t ItemID = 0;
  int32_t Entry = 0;
};
static_assert(sizeof(TIxItemIDRec) == 8);
static_assert(offsetof(TIxItemIDRec, ItemID) == 0);
static_assert(offsetof(TIxItemIDRec, Entry) == 4);

using TIxItemIDRecArray = std::vector<TIxItemIDRec>;

// Descriptive texts stored in front of every binary object.
struct TMetaInfo {
  ShortString<255> Kwd;
  ShortString<127> Caption;
  ShortString<127> FilePath;  // the file the object was read from
  ShortString<255> Descriptor;
  ShortString<255> Comment;
};
static_assert(sizeof(TMetaInfo) == 1024);
static_assert(offsetof(TMetaInfo, Kwd) == 0);
static_assert(offsetof(TMetaInfo, Caption) == 256);
static_assert(offsetof(TMetaInfo, FilePath) == 384);
static_assert(offsetof(TMetaInfo, Descriptor) == 512);
static_assert(offsetof(TMetaInfo, Comment) == 768);

// Resets an entry record: empty name with blanks behind it, no data block, kind
// gitUndefined, bounds and user values 0, Date the current local time. DataCount
// is left as it was.
void ClearGdbData(TgdbData& Data);
// Empties the five texts.
void ClearMetaInfo(TMetaInfo& Info);
// (LatLow, LongLow) of the entry: a town's location.
TSCoords ExtractLocation(const TgdbData& Data);

// Latitude clamped to -90..90 as text with " N" or " S" behind it; longitude
// clamped to -180..180 with " E" or " W".
std::string GeoLatitude(double Latitude, TDegreeFormat Format, int32_t Precision);
std::string GeoLongitude(double Longitude, TDegreeFormat Format, int32_t Precision);

// Kept for interface compatibility; it has no effect.
void ReadSystemInformation(const std::string& Info);

}  // namespace vrk
