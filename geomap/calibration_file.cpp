// The calibration file: writing a calibration record as a "geomap" section and
// reading one back, for the map control and free-standing.
//
// A section is read into a record of its own and taken whole only when it was read
// completely, so that a damaged file or a missing section leaves the caller's
// calibration as it was.
#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geomap/calibration_file.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_files.h"
#include "geomap/internal/xml_sections.h"
#include "geomap/internal/xml_values.h"
#include "support/basepack.h"
#include "support/tagreader.h"

namespace vrk {

namespace {

constexpr char DeclarationLine[] = "<?xml version=\"1.0\"?>";
constexpr char CommentLine[] = "<!-- TGeoMap Calibration / Vrk Component Suite -->";
constexpr char InvalidTypeMessage[] = "invalid type of graticule line: type=\"";
constexpr char CountMessage[] = "specified number of calibration points and actual number does not match";
constexpr char ElementsMessage[] = "calibration section has more than 100 elements";
constexpr char ParsePrefix[] = "ParseCalibData: ";
// Writers make at most 31 elements per section; the bound keeps the tag reader's
// copies of the rest of the input, made for every tag left open, to a few.
constexpr int32_t MaxSectionElements = 100;

using TRaise = std::function<void(const std::string&)>;

std::string ModelName(TCalibModel Model) { return std::string(CalibModelNames[std::min(Model, cmUndefined)]); }

// The ellipsoid identifiers as a list for StringIx.
const std::vector<std::string>& EllipsoidIds() {
  static const std::vector<std::string> ids(GeoEllipsoidId.begin(), GeoEllipsoidId.end());
  return ids;
}

// General form with 15 significant digits and a "." whatever the locale.
std::string GeneralFloat(double Value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

// A text of the start-tag line with its line ends as blanks: a line end in it would
// split the line, and the section would read back without what follows.
std::string OneLine(std::string Text) {
  std::replace_if(Text.begin(), Text.end(), [](char C) { return C == '\r' || C == '\n'; }, ' ');
  return Text;
}

// The lines of one section, handed to Line one by one without their line ends.
// StreamForm: the stream writer's resolution (also 0) and point list (also empty).
template <class TLine>
void EmitSection(TLine&& Line, bool Declaration, bool StreamForm, const std::string& Id, const TCalibData& D,
                 TCalibModel Model) {
  if (Declaration) Line(DeclarationLine);
  Line("");
  Line(CommentLine);
  Line("<geomap sig=\"Tessaline\" vers=\"1.0\" id=\"" + OneLine(Id) + "\" model=\"" + ModelName(Model) +
       "\" map=\"" + OneLine(D.MapName) + "\" caption=\"" + OneLine(D.Caption) + "\">");
  Line("<corners>");
  std::string items;
  for (const TLatLong& c : D.Corners) items += "[" + FloatToFixStr(c.Lat, 5) + "," + FloatToFixStr(c.Long, 5) + "] ";
  Line(items);
  Line("</corners>");
  if (StreamForm || D.Resolution > 0.0) Line("<resolution>" + FloatToFixStr(D.Resolution, 3) + "</resolution>");
  if (D.UTMZone >= 1 && D.UTMZone <= 60) {
    Line("<utmzone>" + std::to_string(D.UTMZone) + "</utmzone>");
    Line("<utmsouth>" + BoolToText(D.UTMSouth) + "</utmsouth>");
  }
  // An identifier outside the catalogue reads back as the default ellipsoid.
  const std::string ellipsoid = D.Ellipsoid < GeoEllipsoidCount ? std::string(GeoEllipsoidId[D.Ellipsoid]) : "";
  Line("<ellipsoid>" + ellipsoid + "</ellipsoid>");
  const int32_t lines = std::clamp(D.NumCalLines, 0, MaxCalLines);
  for (int32_t l = 1; l <= lines; ++l) {
    const TCalLine& line = D.CalLines[l];
    const int32_t points = std::clamp(line.NumPoints, 0, MaxCalLinePoints);
    Line(std::string("<calline type=\"") + (line.Kind == gtlParallel ? "parallel" : "meridian") + "\" value=\"" +
         GeneralFloat(line.Value) + "\" npoints=\"" + std::to_string(points) + "\">");
    items.clear();
    for (int32_t i = 1; i <= points; ++i)
      items += "[" + std::to_string(line.Points[i].X) + "," + std::to_string(line.Points[i].Y) + "] ";
    Line(items);
    Line("</calline>");
  }
  const int32_t points = std::clamp(D.NumCalPoints, 0, MaxCalPoints);
  if (StreamForm || points > 0) {
    Line("<calquads npoints=\"" + std::to_string(points) + "\">");
    items.clear();
    for (int32_t i = 1; i <= points; ++i) {
      const TCalPoint& p = D.CalPoints[i];
      items += "[" + FloatToFixStr(p.Lat, 5) + "," + FloatToFixStr(p.Long, 5) + "," + std::to_string(p.X) + "," +
               std::to_string(p.Y) + "] ";
    }
    Line(items);
    Line("</calquads>");
  }
  Line("</geomap>");
}

// ---- reading

// The input of a reader: a text file or a stream, read by lines while looking for
// the header and by tags in the section.
class TCalInput {
 public:
  TCalInput(TTextFile* F, TStream* S) : FFile(F), FStream(S) {}

  // The next line; false when the input has ended.
  bool ReadLine(std::string& Line) {
    if (FFile != nullptr) {
      if (FFile->Eof()) return false;
      FFile->ReadLn(Line);
      return true;
    }
    if (FAtEnd) return false;
    ReadLineFromStream(*FStream, FAtEnd, Line);
    return !(FAtEnd && Line.empty());
  }
  int32_t NextTag(std::string& Attrs, std::string& Content) {
    return FFile != nullptr ? ReadNextTagInTextFile(*FFile, GeoMapXMLTags, Attrs, Content)
                            : ReadNextTagInStream(*FStream, GeoMapXMLTags, Attrs, Content);
  }

 private:
  TTextFile* FFile;
  TStream* FStream;
  bool FAtEnd = false;
};

// The attributes of a header line: id, model and map lower-cased, caption as read,
// the map also as written.
struct THeader {
  std::string Id, Model, Map, MapAsWritten, Caption;
  bool HasModel = false;
};

// The value of a header attribute: the text between the quote after Name=" and the
// next double quote, blanks trimmed; false when the line has no Name=".
bool HeaderValue(const std::string& Lower, const std::string& Line, std::string_view Name, std::string& Value) {
  Value.clear();
  const std::string key = std::string(Name) + "=\"";
  const std::size_t at = Lower.find(key);
  if (at == std::string::npos) return false;
  const int32_t close = NthPos("\"", Line, static_cast<int32_t>(at) + 1, 2, false);
  const std::size_t from = at + key.size();
  if (close > 0 && static_cast<std::size_t>(close) - 1 >= from)
    Value = TrimBlanks(std::string_view(Line).substr(from, static_cast<std::size_t>(close) - 1 - from));
  return true;
}

bool IsHeaderLine(const std::string& Lower) {
  return Lower.find("<geomap") != std::string::npos && Lower.find("tessaline") != std::string::npos;
}

THeader ReadHeader(const std::string& Line, const std::string& Lower) {
  THeader h;
  HeaderValue(Lower, Lower, "id", h.Id);
  h.HasModel = HeaderValue(Lower, Lower, "model", h.Model);
  HeaderValue(Lower, Lower, "map", h.Map);
  HeaderValue(Lower, Line, "map", h.MapAsWritten);
  HeaderValue(Lower, Line, "caption", h.Caption);
  return h;
}

// Reads lines up to the header of the section IdLower (empty: the first section);
// OnHeader sees every header line read. False at the end of the input.
bool FindSection(TCalInput& In, const std::string& IdLower, THeader& Found,
                 const std::function<void(const THeader&)>& OnHeader) {
  std::string line;
  while (In.ReadLine(line)) {
    const std::string lower = LowerCaseAscii(line);
    if (!IsHeaderLine(lower)) continue;
    Found = ReadHeader(line, lower);
    if (OnHeader) OnHeader(Found);
    if (IdLower.empty() || Found.Id == IdLower) return true;
  }
  return false;
}

// The model of a name in CalibModelNames; cmUndefined for any other name.
TCalibModel ModelOfName(const std::string& Name) {
  for (std::size_t m = 0; m < CalibModelNames.size(); ++m)
    if (CalibModelNames[m] == Name) return static_cast<TCalibModel>(m);
  return cmUndefined;
}

// The text of a body attribute: after Name=" (looked up literally) up to the next
// double quote; empty when missing or unclosed.
std::string BodyAttribute(const std::string& Attrs, std::string_view Name) {
  const std::string key = std::string(Name) + "=\"";
  const std::size_t at = Attrs.find(key);
  if (at == std::string::npos) return {};
  const int32_t from = static_cast<int32_t>(at + key.size()) + 1;
  const int32_t close = NthPos("\"", Attrs, from, 1, true);
  if (close < from) return {};
  return Attrs.substr(static_cast<std::size_t>(from) - 1, static_cast<std::size_t>(close - from));
}

// Calls Item(text) for each text between a "[" and the next "]"; returns the number
// of items.
template <class TItem>
int64_t ForEachItem(std::string_view Content, TItem&& Item) {
  int64_t n = 0;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = Content.find('[', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = Content.find(']', open + 1);
    if (close == std::string_view::npos) break;
    Item(Content.substr(open + 1, close - open - 1));
    ++n;
    pos = close + 1;
  }
  return n;
}

double ScanReal(std::string_view S) {
  int32_t pos = 1;
  return ScanFloat(S, true, true, pos);
}

int32_t ScanWhole(std::string_view S) {
  int32_t pos = 1;
  return ScanInteger(S, pos);
}

// Reads the elements of a section into Rec up to its end tag or the end of the
// input. DropShortLines: calibration lines of fewer than 3 points are left out (the
// map reader). Raise raises the reader's error for a message text.
void ReadSectionBody(TCalInput& In, TCalibData& Rec, bool DropShortLines, const TRaise& Raise) {
  std::string attrs, content;
  int32_t elements = 0;
  for (;;) {
    const int32_t tag = In.NextTag(attrs, content);
    if (tag == xtGeoMapEnd || tag == xtInvalidTag || tag < 0) return;
    if (++elements > MaxSectionElements) Raise(ElementsMessage);
    switch (tag) {
      case xtCalLine: {
        const std::string type = LowerCaseAscii(BodyAttribute(attrs, "type"));
        TCalLine line;
        if (type == "parallel") line.Kind = gtlParallel;
        else if (type == "meridian") line.Kind = gtlMeridian;
        else Raise(InvalidTypeMessage + type + "\"");
        line.Value = ScanReal(BodyAttribute(attrs, "value"));
        const int32_t announced = ScanWhole(BodyAttribute(attrs, "npoints"));
        const int64_t items = ForEachItem(content, [&](std::string_view item) {
          if (line.NumPoints >= MaxCalLinePoints) return;
          int32_t pos = 1;
          TPoint& p = line.Points[++line.NumPoints];
          p.X = ScanInteger(item, pos);
          const std::size_t comma = item.find(',');
          pos = comma == std::string_view::npos ? static_cast<int32_t>(item.size()) + 1 : static_cast<int32_t>(comma) + 2;
          p.Y = ScanInteger(item, pos);
        });
        if (items != announced) Raise(CountMessage);
        if (items > MaxCalLinePoints) Raise(std::string(CalDataCapacityMessage));
        if (DropShortLines && announced < 3) break;
        if (Rec.NumCalLines >= MaxCalLines) Raise(std::string(CalDataCapacityMessage));
        Rec.CalLines[++Rec.NumCalLines] = line;
        break;
      }
      case xtCorners: {
        int32_t j = 0;
        ForEachItem(content, [&](std::string_view item) {
          if (j > gcoTopRight) return;
          const std::size_t comma = item.find(',');
          TLatLong& c = Rec.Corners[static_cast<std::size_t>(j++)];
          c.Lat = ScanReal(item.substr(0, comma));
          c.Long = comma == std::string_view::npos ? 0.0 : ScanReal(item.substr(comma + 1));
        });
        break;
      }
      case xtResolution:
        Rec.Resolution = ScanReal(content);
        break;
      case xtCalQuads: {
        const int32_t announced = ScanWhole(BodyAttribute(attrs, "npoints"));
        Array1<TCalPoint, MaxCalPoints> points{};
        int32_t stored = 0;
        const int64_t items = ForEachItem(content, [&](std::string_view item) {
          if (stored >= MaxCalPoints) return;
          TCalPoint& p = points[++stored];
          int32_t pos = 1;
          p.Lat = ScanFloat(item, false, false, pos);
          ++pos;
          p.Long = ScanFloat(item, false, false, pos);
          ++pos;
          p.X = ScanInteger(item, pos);
          ++pos;
          p.Y = ScanInteger(item, pos);
        });
        if (items != announced) Raise(CountMessage);
        if (items > MaxCalPoints) Raise(std::string(CalDataCapacityMessage));
        Rec.NumCalPoints = announced;
        for (int32_t i = 1; i <= announced; ++i) Rec.CalPoints[i] = points[i];
        break;
      }
      case xtUTMZone:
        Rec.UTMZone = ScanWhole(content);
        break;
      case xtUTMSouth:
        Rec.UTMSouth = LowerCaseAscii(content) == "true";
        break;
      case xtEllipsoid:
        if (const int32_t ix = StringIx(content, EllipsoidIds()); ix > 0) Rec.Ellipsoid = static_cast<TGeoEllipsoid>(ix - 1);
        break;
      default:
        break;
    }
  }
}

// The free-standing reader on either input.
bool ParseSection(TCalInput& In, const std::string& Id, TCalibData& CalData, TCalibModel& Model) {
  TCalibModel model = cmBiquadraticPn;
  THeader header;
  const bool found = FindSection(In, LowerCaseAscii(Id), header, [&](const THeader& h) {
    if (h.HasModel) model = ModelOfName(h.Model);
  });
  if (!found) return false;
  TCalibData rec = CalData;
  rec.NumCalLines = 0;
  rec.MapName = header.Map;
  rec.Caption = header.Caption;
  ReadSectionBody(In, rec, false, [](const std::string& Text) { throw EVrkGeoMapError(ParsePrefix + Text); });
  CalData = std::move(rec);
  Model = model;
  return true;
}

}  // namespace

// ---- free-standing writer and reader

void WriteRawCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& Id, const TCalibData& CalData,
                                  TCalibModel Model) {
  EmitSection([&F](const std::string& Line) { F.WriteLn(Line); }, WriteHeader, false, Id, CalData, Model);
}

bool ParseCalibData(const std::string& FileName, const std::string& Id, TCalibData& CalData, TCalibModel& Model) {
  return ReadXMLFile(FileName, [&](TTextFile& F) {
    TCalInput in(&F, nullptr);
    return ParseSection(in, Id, CalData, Model);
  });
}

bool ParseCalibData(TMemoryStream* Stream, const std::string& Id, TCalibData& CalData, TCalibModel& Model) {
  if (Stream == nullptr) return false;
  TCalInput in(nullptr, Stream);
  return ParseSection(in, Id, CalData, Model);
}

// ---- the map control's writers and readers

void TGeoMap::WriteCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& Id) {
  FState->Calibration.CalcExtentsAndResolution();
  FState->Calibration.SetMapName(FState->Image.Name);
  WriteRawCalDataToOpenXMLFile(F, WriteHeader, Id, FState->Calibration.GetCalibData(),
                               FState->Calibration.GetCalibModel());
}

void TGeoMap::SaveCalDataAsXML(const std::string& FileName, const std::string& Id) {
  TScratchTextFile file(FileName);
  WriteCalDataToOpenXMLFile(file.Open(), true, Id);
  file.Commit();
}

void TGeoMap::SaveCalDataAsXML(TStream& Stream, const std::string& Id) {
  FState->Calibration.CalcExtentsAndResolution();
  FState->Calibration.SetMapName(FState->Image.Name);
  EmitSection([&Stream](const std::string& Line) { WriteLnStream(Stream, Line); }, true, true, Id,
              FState->Calibration.GetCalibData(), FState->Calibration.GetCalibModel());
}

bool TGeoMap::ReadCalDataIntern(bool FromTextFile, TTextFile* F, TStream* Stream, const std::string& Id) {
  if (FromTextFile ? F == nullptr : Stream == nullptr) return false;
  TCalInput in(FromTextFile ? F : nullptr, FromTextFile ? nullptr : Stream);
  THeader header;
  if (!FindSection(in, LowerCaseAscii(Id), header, nullptr)) return false;
  TCalibData rec{};
  rec.UTMZone = -1;
  rec.MapName = header.Map;
  rec.Caption = header.Caption;
  ReadSectionBody(in, rec, true, [this](const std::string& Text) { RaiseError(Text); });

  // The image first: when it cannot be loaded, the calibration stays as it was.
  // One paint at the end shows the new calibration over the new image.
  const TPaintBatch batch(*this);
  if (!header.MapAsWritten.empty()) SetMapImgName(header.MapAsWritten);
  FState->Calibration.TakeCalibration(rec, header.HasModel ? ModelOfName(header.Model) : cmUndefined);
  Paint();
  return true;
}

bool TGeoMap::ReadCalDataFromOpenXMLFile(TTextFile& F, const std::string& Id) {
  return ReadCalDataIntern(true, &F, nullptr, Id);
}

bool TGeoMap::LoadCalDataFromXML(const std::string& FileName, const std::string& Id) {
  return ReadXMLFile(FileName, [&](TTextFile& F) { return ReadCalDataFromOpenXMLFile(F, Id); });
}

bool TGeoMap::LoadCalDataFromXML(TMemoryStream* Stream, const std::string& Id) {
  return ReadCalDataIntern(false, nullptr, Stream, Id);
}

void TGeoMap::SetCalDatName(const std::string& FileName) {
  if (RegularFileExists(FileName)) {
    FState->Image.CalDatName = FileName;
    LoadCalDataFromXML(FileName, "");
  } else {
    FState->Image.Name.clear();
    FState->Image.Width = 0;
    FState->Image.Height = 0;
  }
  Paint();
}

}  // namespace vrk
