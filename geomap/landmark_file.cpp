// The landmark file: a section of landmark elements in the XML-like file family,
// read into and written from the map's landmark list.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/xml_sections.h"
#include "geomap/internal/xml_values.h"
#include "support/mathpack.h"

namespace vrk {

namespace {

// The attributes of a landmark element, in the order they are written.
enum TLMAttr : std::size_t {
  laLat, laLong, laAlti, laClass, laUserTag, laColorFg, laColorBg, laSize, laTransp, laDir, laLeng, laElement, laId,
  laDate, laCapText, laCapSize, laCapFnm, laCapFgCol, laCapBgCol, laCapTransp, laCapDir, laCapDx, laCapDy, laCapHAl,
  laCapVAl, laCapFst, laCount
};

constexpr std::string_view kAttrNames[laCount] = {
    "lat",      "long",    "alti",     "class",    "usertag",  "colorfg",   "colorbg", "size",  "transp",
    "dir",      "leng",    "element",  "id",       "date",     "captext",   "capsize", "capfnm", "capfgcol",
    "capbgcol", "captransp", "capdir", "capdx",    "capdy",    "caphal",    "capval",  "capfst"};

constexpr TXMLSectionFormat kSection{"gmlandmarks", xtLandmark, "TGeoMap Landmarks / Vrk Component Suite", "landmark",
                                    kAttrNames};

constexpr std::string_view kDateFormat = "yyyymmddHHMMSS";
// The date written for a value that names no day of the years 1..9999: day 0.
constexpr std::string_view kNoDate = "18991230000000";
// Day numbers of 0001-01-01 and of the day after 9999-12-31.
constexpr double kFirstDay = -693593.0, kEndDay = 2958466.0;

constexpr uint8_t kCaptionStyles[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};

void AppendDigits(std::string& S, int v, int width) {
  char buf[8];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  S.append(static_cast<std::size_t>(width) - static_cast<std::size_t>(r.ptr - buf), '0');
  S.append(buf, r.ptr);
}

// Date as yyyymmddHHMMSS, rounded to the nearest second (halves to even). Before day
// 0 the time of day counts away from zero, as the date type does.
std::string DateText(TDateTime Date) {
  if (!std::isfinite(Date) || Date <= kFirstDay - 1.0 || Date >= kEndDay) return std::string(kNoDate);
  double whole = std::trunc(Date);
  double seconds = std::nearbyint(std::fabs(Date - whole) * 86400.0);
  if (seconds >= 86400.0) {
    seconds -= 86400.0;
    whole += Date < 0 ? -1.0 : 1.0;
  }
  if (whole < kFirstDay || whole >= kEndDay) return std::string(kNoDate);
  int year, month, day, hour, minute, second, msec;
  DecodeDateTime(whole, year, month, day, hour, minute, second, msec);
  const int secs = static_cast<int>(seconds);
  std::string s;
  s.reserve(kDateFormat.size());
  AppendDigits(s, year, 4);
  AppendDigits(s, month, 2);
  AppendDigits(s, day, 2);
  AppendDigits(s, secs / 3600, 2);
  AppendDigits(s, secs / 60 % 60, 2);
  AppendDigits(s, secs % 60, 2);
  return s;
}

// Every member from its attribute; a missing attribute reads as an empty value.
void LandMarkFromAttributes(const TAttributeReader& A, TLandMark& L) {
  L.Latitude = AttributeReal(A.Value(laLat));
  L.Longitude = AttributeReal(A.Value(laLong));
  L.Altitude = AttributeReal(A.Value(laAlti));
  L.LMClass = static_cast<uint8_t>(AttributeInteger(A.Value(laClass)));
  L.UserTag = AttributeInteger(A.Value(laUserTag));
  L.ColorFg = AttributeColor(A.Value(laColorFg));
  L.ColorBg = AttributeColor(A.Value(laColorBg));
  L.Size = AttributeInteger(A.Value(laSize));
  L.Transparent = FileBoolean(A.Value(laTransp));
  L.Direction = AttributeInteger(A.Value(laDir));
  L.Length = AttributeInteger(A.Value(laLeng));
  L.Element = LMElementFromName(A.Value(laElement));
  L.Id = A.Value(laId);
  bool err = false;
  L.Date = ScanDateTime(A.Value(laDate), std::string(kDateFormat), lgEnglish, err);
  TLMTextProperties& C = L.Caption;
  C.Text = A.Value(laCapText);
  C.Size = AttributeInteger(A.Value(laCapSize));
  C.FontName = A.Value(laCapFnm);
  C.ColorFg = AttributeColor(A.Value(laCapFgCol));
  C.ColorBg = AttributeColor(A.Value(laCapBgCol));
  C.Transparent = FileBoolean(A.Value(laCapTransp));
  C.Direction = AttributeInteger(A.Value(laCapDir));
  C.Dx = AttributeInteger(A.Value(laCapDx));
  C.Dy = AttributeInteger(A.Value(laCapDy));
  C.HAlign = static_cast<uint8_t>(AttributeInteger(A.Value(laCapHAl)));
  C.VAlign = static_cast<uint8_t>(AttributeInteger(A.Value(laCapVAl)));
  const std::string& style = A.Value(laCapFst);
  C.FontStyle = 0;
  for (std::size_t i = 0; i < 4; ++i)
    if (i < style.size() && style[i] == '1') C.FontStyle |= kCaptionStyles[i];
}

const std::string& LandMarkLine(const TLandMark& L, TXMLElementLine& Line) {
  Line.Start()
      .Text(laLat, FloatToFixStr(L.Latitude, 5))
      .Text(laLong, FloatToFixStr(L.Longitude, 5))
      .Text(laAlti, FloatToFixStr(L.Altitude, 5))
      .Integer(laClass, L.LMClass)
      .Integer(laUserTag, L.UserTag)
      .Text(laColorFg, Hex(L.ColorFg, 8))
      .Text(laColorBg, Hex(L.ColorBg, 8))
      .Integer(laSize, L.Size)
      .Text(laTransp, BoolToText(L.Transparent))
      .Integer(laDir, L.Direction)
      .Integer(laLeng, L.Length)
      .Text(laElement, LMElementName(L.Element))
      .Text(laId, L.Id.view())
      .Text(laDate, DateText(L.Date));
  const TLMTextProperties& C = L.Caption;
  char style[4];
  for (std::size_t i = 0; i < 4; ++i) style[i] = (C.FontStyle & kCaptionStyles[i]) ? '1' : '0';
  return Line.Text(laCapText, C.Text.view())
      .Integer(laCapSize, C.Size)
      .Text(laCapFnm, C.FontName)
      .Text(laCapFgCol, Hex(C.ColorFg, 8))
      .Text(laCapBgCol, Hex(C.ColorBg, 8))
      .Text(laCapTransp, BoolToText(C.Transparent))
      .Integer(laCapDir, C.Direction)
      .Integer(laCapDx, C.Dx)
      .Integer(laCapDy, C.Dy)
      .Integer(laCapHAl, C.HAlign)
      .Integer(laCapVAl, C.VAlign)
      .Text(laCapFst, std::string_view(style, 4))
      .End();
}

// What keeps the list from being written under Id: empty when nothing does.
std::string UnstorableText(const std::vector<TLandMark>& List, int32_t Count, const std::string& Id) {
  return UnstorableXMLSection(kSection, Id, Count, [&](int32_t I) -> const char* {
    const TLandMark& L = List[static_cast<std::size_t>(I)];
    return !StorableAttributeText(L.Id.view())             ? "id"
           : !StorableAttributeText(L.Caption.Text.view()) ? "captext"
           : !StorableAttributeText(L.Caption.FontName)    ? "capfnm"
                                                           : nullptr;
  });
}

}  // namespace

bool TGeoMap::LoadLandMarks(const std::string& FileName, const std::string& Id) {
  bool found = false;
  const bool opened = ReadXMLFile(FileName, [&](TTextFile& F) {
    found = ReadLandMarksFromOpenXMLFile(F, Id);
    return true;
  });
  if (!opened) return false;
  Paint();
  return found;
}

bool TGeoMap::ReadLandMarksFromOpenXMLFile(TTextFile& F, const std::string& Id) {
  // The new list is built aside and replaces the old one only once it is complete;
  // its storage then takes whole blocks, at least one.
  std::vector<TLandMark> list;
  int32_t count = 0;
  std::size_t capacity = 0;
  try {
    const bool found = ReadXMLSection(
        F, kSection, Id,
        [&] {
          // Room for a landmark per 256 bytes left in the file: written landmarks take
          // more, so a file as the writer makes it is read without moving the list.
          const int64_t left = FileSizeOf(F.GetFileName()) - F.GetPosition();
          list.reserve(static_cast<std::size_t>(std::clamp<int64_t>(left / 256 + 1, 1, 1 << 20)));
        },
        [&](const TAttributeReader& A) {
          if (list.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - LandMarkBlock))
            throw std::bad_alloc();
          LandMarkFromAttributes(A, list.emplace_back());
        });
    if (!found) return false;
    count = static_cast<int32_t>(list.size());
    capacity = static_cast<std::size_t>(LandMarkCapacityFor(count));
    // Storage of the size wanted is kept rather than built again: the moves into it
    // cannot fail, so the old list still stays whole on any error.
    if (FState->LandMarks.List.size() != capacity) list.resize(capacity);
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  } catch (const std::length_error&) {
    RaiseError("insufficient memory");
  }
  if (FState->LandMarks.List.size() == capacity) {
    static_assert(std::is_nothrow_move_assignable_v<TLandMark>);
    std::move(list.begin(), list.end(), FState->LandMarks.List.begin());
  } else {
    FState->LandMarks.List.swap(list);
  }
  FState->LandMarks.Count = count;
  FState->LandMarks.HighLM = 0;
  LandMarksChanged();
  return true;
}

void TGeoMap::SaveLandmarks(const std::string& FileName, const std::string& Id) {
  if (const std::string fault = UnstorableText(FState->LandMarks.List, FState->LandMarks.Count, Id); !fault.empty()) RaiseError(fault);
  // Raises for a name that exists but is no regular file.
  static_cast<void>(RegularFileExists(FileName));
  RewriteTextFileSafely(FileName, [&](TTextFile& F) { WriteLandMarksToOpenXMLFile(F, true, Id); });
}

void TGeoMap::WriteLandMarksToOpenXMLFile(TTextFile& F, bool XMLHeader, const std::string& Id) {
  if (const std::string fault = UnstorableText(FState->LandMarks.List, FState->LandMarks.Count, Id); !fault.empty()) RaiseError(fault);
  WriteXMLSection(F, kSection, XMLHeader, Id, FState->LandMarks.Count, [&](int32_t I, TXMLElementLine& Line) -> const std::string& {
    return LandMarkLine(FState->LandMarks.List[static_cast<std::size_t>(I)], Line);
  });
}

}  // namespace vrk
