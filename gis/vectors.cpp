/*
 * Brings landmarks and lines from OGR vector files onto a map, and writes the map's landmarks and
 * tracks out. Reading goes layer by layer through TReader, which finds the layer's fields and a
 * transformation to WGS 84, then walks each feature's geometry, only collecting landmarks and
 * tracks; ImportVectors adds them to the map once every layer has been read. The Members table
 * carries the remaining landmark members to and from fields of their own for formats other than
 * GPX and KML. Writing runs CreateVector, NewLayer and AddField, Write for each feature, then
 * Finish; each public function opens its own TGdalScope, whose error count decides failure.
 */
#include "gis/vectors.h"

#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gis/internal/gdal_session.h"
#include "platform/files.h"
#include "support/basepack.h"

namespace vrk {

namespace {

struct TFormat {
  const char* Ext;
  const char* Driver;
};

// Extension to OGR driver, compared in lower case by FormatOf; both .geojson and .json write
// GeoJSON.
constexpr TFormat Formats[] = {{".gpx", "GPX"},  {".kml", "KML"},         {".geojson", "GeoJSON"},
                               {".json", "GeoJSON"}, {".gpkg", "GPKG"}, {".shp", "ESRI Shapefile"},
                               {".fgb", "FlatGeobuf"}};

// The C++ data set behind a TDataset's handle; the TDataset keeps ownership.
GDALDataset* Ds(const TDataset& D) { return GDALDataset::FromHandle(static_cast<GDALDatasetH>(D.get())); }

// ---- the mapping of landmark members onto fields

void Get(const OGRFeature& F, int I, int32_t& V) { V = F.GetFieldAsInteger(I); }
// Read through 64 bits so that a colour such as 4294967295 keeps its value instead of being cut to
// a 32-bit signed integer.
void Get(const OGRFeature& F, int I, uint32_t& V) { V = static_cast<uint32_t>(F.GetFieldAsInteger64(I)); }
void Get(const OGRFeature& F, int I, uint8_t& V) { V = static_cast<uint8_t>(F.GetFieldAsInteger(I)); }
// Any non-zero value counts as true.
void Get(const OGRFeature& F, int I, bool& V) { V = F.GetFieldAsInteger(I) != 0; }
void Get(const OGRFeature& F, int I, double& V) { V = F.GetFieldAsDouble(I); }
void Get(const OGRFeature& F, int I, std::string& V) { V = F.GetFieldAsString(I); }
void Get(const OGRFeature& F, int I, TLMIdentifier& V) { V = F.GetFieldAsString(I); }

void Put(OGRFeature& F, int I, int32_t V) { F.SetField(I, V); }
// Written as GIntBig into the OFTInteger64 field that FieldType picks, so values above 2^31 - 1
// stay positive.
void Put(OGRFeature& F, int I, uint32_t V) { F.SetField(I, static_cast<GIntBig>(V)); }
void Put(OGRFeature& F, int I, uint8_t V) { F.SetField(I, static_cast<int>(V)); }
void Put(OGRFeature& F, int I, bool V) { F.SetField(I, V ? 1 : 0); }
void Put(OGRFeature& F, int I, double V) { F.SetField(I, V); }
void Put(OGRFeature& F, int I, const std::string& V) { F.SetField(I, V.c_str()); }
void Put(OGRFeature& F, int I, const TLMIdentifier& V) { F.SetField(I, V.str().c_str()); }

// int32_t, uint8_t and bool members all become OFTInteger fields; only uint32_t needs 64 bits.
template <typename T>
constexpr OGRFieldType FieldType() {
  if constexpr (std::is_same_v<T, uint32_t>) return OFTInteger64;  // colours reach 2^32 - 1
  else if constexpr (std::is_same_v<T, double>) return OFTReal;
  else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, TLMIdentifier>) return OFTString;
  else return OFTInteger;
}

// A landmark member kept in a field of its own, as GeoJSON and GeoPackage hold it.
// Caption text, symbol and class are handled apart: GPX and KML have their own
// fields for them.
struct TMember {
  const char* Field;
  OGRFieldType Type;
  OGRFieldSubType SubType;
  // Read and Write are the capture-free lambdas that Of and OfCaption build; both get the field's
  // index in the layer at hand.
  void (*Read)(TLandMark&, const OGRFeature&, int);
  void (*Write)(const TLandMark&, OGRFeature&, int);
};

template <typename T>
constexpr TMember Member(const char* Field, void (*Read)(TLandMark&, const OGRFeature&, int),
                         void (*Write)(const TLandMark&, OGRFeature&, int)) {
  // bool members carry the Boolean subtype, every other member none.
  return {Field, FieldType<T>(), std::is_same_v<T, bool> ? OFSTBoolean : OFSTNone, Read, Write};
}

// M is a pointer to a TLandMark member; its type, without const and reference, picks the Get and
// Put overloads and the field type. The lambdas capture nothing, so they convert to TMember's
// function pointers.
template <auto M>
constexpr TMember Of(const char* Field) {
  using T = std::remove_cvref_t<decltype(std::declval<TLandMark&>().*M)>;
  return Member<T>(
      Field, [](TLandMark& L, const OGRFeature& F, int I) { Get(F, I, L.*M); },
      [](const TLandMark& L, OGRFeature& F, int I) { Put(F, I, L.*M); });
}

// The same for a member of the landmark's Caption.
template <auto M>
constexpr TMember OfCaption(const char* Field) {
  using T = std::remove_cvref_t<decltype(std::declval<TLMTextProperties&>().*M)>;
  return Member<T>(
      Field, [](TLandMark& L, const OGRFeature& F, int I) { Get(F, I, L.Caption.*M); },
      [](const TLandMark& L, OGRFeature& F, int I) { Put(F, I, L.Caption.*M); });
}

// ExportLandMarks pairs Members[k] with the k-th field it adds, so the order here is the order of
// the written fields; reading finds each field by name instead.
const TMember Members[] = {
    Of<&TLandMark::Id>("Id"),
    Of<&TLandMark::UserTag>("UserTag"),
    Of<&TLandMark::Size>("Size"),
    Of<&TLandMark::ColorFg>("ColorFg"),
    Of<&TLandMark::ColorBg>("ColorBg"),
    Of<&TLandMark::Transparent>("Transparent"),
    Of<&TLandMark::Direction>("Direction"),
    Of<&TLandMark::Length>("Length"),
    Of<&TLandMark::Date>("Date"),
    OfCaption<&TLMTextProperties::Size>("CaptionSize"),
    OfCaption<&TLMTextProperties::FontName>("CaptionFontName"),
    OfCaption<&TLMTextProperties::FontStyle>("CaptionFontStyle"),
    OfCaption<&TLMTextProperties::ColorFg>("CaptionColorFg"),
    OfCaption<&TLMTextProperties::ColorBg>("CaptionColorBg"),
    OfCaption<&TLMTextProperties::Transparent>("CaptionTransparent"),
    OfCaption<&TLMTextProperties::Dx>("CaptionDx"),
    OfCaption<&TLMTextProperties::Dy>("CaptionDy"),
    OfCaption<&TLMTextProperties::Direction>("CaptionDirection"),
    OfCaption<&TLMTextProperties::HAlign>("CaptionHAlign"),
    OfCaption<&TLMTextProperties::VAlign>("CaptionVAlign"),
};

// Matches case-insensitively against LMTypeNames, whose index becomes the element; on no match
// Element keeps its value, which on import is the template's.
bool ElementByName(const std::string& Name, TLandMarkElement& Element) {
  const std::string n = LowerCaseAscii(Name);
  for (std::size_t i = 0; i < LMTypeNames.size(); ++i)
    if (LowerCaseAscii(LMTypeNames[i]) == n) {
      Element = static_cast<TLandMarkElement>(i);
      return true;
    }
  return false;
}

// A class written as "class_N" (KML folders), "class N" or as a bare number.
bool ClassByName(std::string Name, uint8_t& Class) {
  Name = LowerCaseAscii(Name);
  // rfind at 0 tests for a prefix; both prefixes are six characters. Example: "Class_12" becomes
  // "12" and then class 12.
  if (Name.rfind("class ", 0) == 0 || Name.rfind("class_", 0) == 0) Name.erase(0, 6);
  // At most three digits keeps std::stoi in range; "class 300" passes this but fails the 255 test
  // below.
  if (Name.empty() || Name.size() > 3 || Name.find_first_not_of("0123456789") != std::string::npos) return false;
  const int n = std::stoi(Name);
  if (n > 255) return false;
  Class = static_cast<uint8_t>(n);
  return true;
}

// 0 where the field gives no date or the date cannot be encoded. The fraction of a second becomes
// milliseconds: 12.5 gives 12 s and 500 ms, and a rounding up to 1000 ms wraps to 0.
TDateTime DateOfField(const OGRFeature& F, int Field) {
  int y, m, d, h, min, tz;
  float sec;
  if (!const_cast<OGRFeature&>(F).GetFieldAsDateTime(Field, &y, &m, &d, &h, &min, &sec, &tz)) return 0;
  const int whole = static_cast<int>(std::floor(sec));
  TDateTime value = 0;
  if (!TryEncodeDateTime(y, m, d, h, min, whole, static_cast<int>(std::lround((sec - whole) * 1000)) % 1000, value))
    return 0;
  return value;
}

// ---- reading

struct TReader {
  // Gdal, FileName and Template are held by reference and must outlive the reader, as they do
  // inside ImportVectors.
  TGdalScope& Gdal;
  const std::string& FileName;
  // Each new landmark starts as a copy of this, so members a file does not set keep the template's
  // values.
  const TLandMark& Template;
  // When false, lines only raise Result.Lines and no track is built.
  bool TakeTracks;
  TVectorImport Result;
  // Landmarks and tracks are only collected here; since a failing layer raises before anything
  // reaches the map, a failed import leaves the map unchanged.
  std::vector<TLandMark> LandMarks;
  std::vector<TMapTrack> Tracks;

  struct TLayerFields {
    // Indices of the layer's fields, -1 where the layer has no such field.
    int Name = -1, Symbol = -1, Class = -1, Time = -1, Ele = -1;
    std::vector<std::pair<const TMember*, int>> Members;
    bool HasClass = false;
    uint8_t LayerClass = 0;
  };

  // Feature is the feature's 1-based number within its layer, as counted by ReadLayer.
  [[noreturn]] void Refuse(const OGRLayer& Layer, int64_t Feature) {
    throw EVrkGisError(FileName + ": layer \"" + const_cast<OGRLayer&>(Layer).GetName() + "\", feature " +
                       std::to_string(Feature) + ": a position is no number or lies off the earth");
  }

  // Carries P to WGS 84 longitude and latitude; false for a position that is no number
  // or off the earth.
  static bool Place(OGRCoordinateTransformation* Ct, double& X, double& Y, double& Z) {
    // Non-finite input is refused before the transformation sees it.
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z)) return false;
    // Ct is null where the layer is WGS 84 already or has no CRS; the result must then lie within
    // 90 degrees of latitude and 180 of longitude.
    if (Ct && !Ct->Transform(1, &X, &Y, &Z)) return false;
    return std::isfinite(X) && std::isfinite(Y) && std::isfinite(Z) && std::fabs(Y) <= 90 && std::fabs(X) <= 180;
  }

  void AddPoint(const OGRPoint& P, const OGRFeature& F, const TLayerFields& L, OGRCoordinateTransformation* Ct,
                const OGRLayer& Layer, int64_t Number) {
    // Altitude comes from the point's Z, else the template's; a set GPX ele field overrides both.
    double z = P.Is3D() ? P.getZ() : Template.Altitude;
    if (L.Ele >= 0 && F.IsFieldSetAndNotNull(L.Ele)) z = F.GetFieldAsDouble(L.Ele);
    double x = P.getX(), y = P.getY();
    if (!Place(Ct, x, y, z)) Refuse(Layer, Number);
    TLandMark lm = Template;
    lm.Latitude = y;
    lm.Longitude = x;
    lm.Altitude = z;
    // With a name field in the layer, a feature without a name gets an empty caption rather than
    // the template's.
    if (L.Name >= 0) lm.Caption.Text = F.IsFieldSetAndNotNull(L.Name) ? F.GetFieldAsString(L.Name) : "";
    // The class from a KML folder's name comes first; a set class field that parses overrides it,
    // and one that does not parse leaves it.
    if (L.HasClass) lm.LMClass = L.LayerClass;
    if (L.Class >= 0 && F.IsFieldSetAndNotNull(L.Class)) ClassByName(F.GetFieldAsString(L.Class), lm.LMClass);
    if (L.Symbol >= 0 && F.IsFieldSetAndNotNull(L.Symbol)) ElementByName(F.GetFieldAsString(L.Symbol), lm.Element);
    if (L.Time >= 0 && F.IsFieldSetAndNotNull(L.Time)) lm.Date = DateOfField(F, L.Time);
    // Members is empty for GPX and KML; elsewhere only the set fields replace template values.
    for (const auto& [m, field] : L.Members)
      if (F.IsFieldSetAndNotNull(field)) m->Read(lm, F, field);
    LandMarks.push_back(std::move(lm));
  }

  void AddLine(const OGRLineString& Line, const std::string& Name, OGRCoordinateTransformation* Ct,
               const OGRLayer& Layer, int64_t Number) {
    // An empty line adds nothing, so a feature made only of such lines counts as skipped.
    if (Line.IsEmpty()) return;
    // Counting the line also keeps the feature from being counted as skipped.
    if (!TakeTracks) {
      ++Result.Lines;
      return;
    }
    TMapTrack t;
    t.Name = Name;
    t.Points.reserve(static_cast<std::size_t>(Line.getNumPoints()));
    for (int i = 0; i < Line.getNumPoints(); ++i) {
      // Tracks hold latitude and longitude only; z is a dummy that Place still checks.
      double x = Line.getX(i), y = Line.getY(i), z = 0;
      if (!Place(Ct, x, y, z)) Refuse(Layer, Number);
      t.Points.push_back({y, x});
    }
    Tracks.push_back(std::move(t));
  }

  void AddGeometry(const OGRGeometry& G, const OGRFeature& F, const TLayerFields& L, OGRCoordinateTransformation* Ct,
                   const OGRLayer& Layer, int64_t Number) {
    // The name serves lines here; points read it again in AddPoint.
    const std::string name = L.Name >= 0 && F.IsFieldSetAndNotNull(L.Name) ? F.GetFieldAsString(L.Name) : "";
    switch (wkbFlatten(G.getGeometryType())) {
      case wkbPoint:
        // OGR reads a coordinate that is no number as an empty point.
        if (!G.IsEmpty())
          AddPoint(*G.toPoint(), F, L, Ct, Layer, Number);
        else if (std::isnan(G.toPoint()->getX()) || std::isnan(G.toPoint()->getY()))
          Refuse(Layer, Number);
        break;
      case wkbLineString:
        AddLine(*G.toLineString(), name, Ct, Layer, Number);
        break;
      case wkbPolygon:
        // Each ring, outer and inner, becomes a track of its own with the feature's name.
        for (const OGRLinearRing* r : *G.toPolygon()) AddLine(*r, name, Ct, Layer, Number);
        break;
      case wkbMultiPoint:
      case wkbMultiLineString:
      case wkbMultiPolygon:
      case wkbGeometryCollection:
        // Parts of a collection share the feature's fields and number; a multipoint of three
        // points gives three landmarks.
        for (const OGRGeometry* part : *G.toGeometryCollection()) AddGeometry(*part, F, L, Ct, Layer, Number);
        break;
      default:  // surfaces and curves: the feature counts as skipped
        break;
    }
  }

  void ReadLayer(OGRLayer& Layer, bool Gpx, bool Kml) {
    TLayerFields fields;
    OGRFeatureDefn* defn = Layer.GetLayerDefn();
    fields.Name = defn->GetFieldIndex("name");
    // GPX names its symbol and class fields sym and type, the other formats symbol and class.
    fields.Symbol = defn->GetFieldIndex(Gpx ? "sym" : "symbol");
    fields.Class = defn->GetFieldIndex(Gpx ? "type" : "class");
    if (Gpx) {
      fields.Time = defn->GetFieldIndex("time");
      fields.Ele = defn->GetFieldIndex("ele");
    }
    // KML layers are folders; a folder named "class_7" gives its landmarks class 7, as
    // ExportLandMarks names them.
    if (Kml) fields.HasClass = ClassByName(Layer.GetName(), fields.LayerClass);
    if (!Gpx && !Kml)
      for (const TMember& m : Members)
        if (const int i = defn->GetFieldIndex(m.Field); i >= 0) fields.Members.push_back({&m, i});

    // The clone is reference-counted, so it is given back with Release rather than deleted.
    std::unique_ptr<OGRSpatialReference, void (*)(OGRSpatialReference*)> srs(
        nullptr, [](OGRSpatialReference* S) { S->Release(); });
    std::unique_ptr<OGRCoordinateTransformation> ct;
    if (const OGRSpatialReference* s = Layer.GetSpatialRef()) {
      srs.reset(s->Clone());
      // Traditional order puts longitude first in both systems, which Place relies on.
      srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      OGRSpatialReference wgs84;
      wgs84.SetWellKnownGeogCS("WGS84");
      wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      // A layer already in WGS 84 needs no transformation.
      if (!srs->IsSame(&wgs84)) {
        ct.reset(OGRCreateCoordinateTransformation(srs.get(), &wgs84));
        if (!ct) Gdal.Raise(FileName, "no way from " + SrsName(OGRSpatialReference::ToHandle(srs.get())) + " to WGS 84");
      }
    } else {
      // A layer without a CRS is read as WGS 84, and the result says so.
      Result.AssumedWgs84 = true;
    }

    Layer.ResetReading();
    int64_t number = 0;
    for (auto& feature : Layer) {
      ++number;
      const OGRGeometry* g = feature->GetGeometryRef();
      // A feature that adds no landmark, track or counted line is skipped: no geometry, empty
      // geometry or a curve or surface type.
      const std::size_t before = LandMarks.size() + Tracks.size() + static_cast<std::size_t>(Result.Lines);
      if (g) AddGeometry(*g, *feature, fields, ct.get(), Layer, number);
      if (LandMarks.size() + Tracks.size() + static_cast<std::size_t>(Result.Lines) == before) ++Result.Skipped;
    }
    // Any GDAL error reported since the scope began fails the import, named by this layer.
    if (Gdal.Errors() > 0) Gdal.Raise(FileName, "cannot read layer \"" + std::string(Layer.GetName()) + "\"");
  }
};

// Puts Template back when the import ends, however it ends.
struct TTemplateKeeper {
  TGeoMap& Map;
  TLandMark Saved;
  // Runs also when an exception leaves ImportVectors, so the template the user set is always
  // restored.
  ~TTemplateKeeper() { Map.SetLandMarkTemplate(Saved); }
};

// ---- writing

const TFormat* FormatOf(const std::string& FileName) {
  // Lower case so that ".GPX" finds the GPX driver.
  const std::string ext = LowerCaseAscii(ExtractFileExt(FileName));
  for (const TFormat& f : Formats)
    if (ext == f.Ext) return &f;
  return nullptr;
}

// A new, empty data set of FileName's format; an existing file of that name is
// replaced.
TDataset CreateVector(TGdalScope& Gdal, const std::string& FileName, const char*& Driver) {
  // GDAL virtual file system paths (/vsi...) and addresses with "://" are refused before any
  // driver sees them.
  if (FileName.rfind("/vsi", 0) == 0 || FileName.find("://") != std::string::npos)
    throw EVrkGisError(FileName + ": only files on this machine are written");
  const TFormat* f = FormatOf(FileName);
  if (!f) throw EVrkGisError(FileName + ": no vector format OGR writes has the extension \"" + ExtractFileExt(FileName) + "\"");
  Driver = f->Driver;
  GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(f->Driver);
  // The driver must exist in this GDAL build and declare that it can create data sets.
  if (!drv || !drv->GetMetadataItem(GDAL_DCAP_CREATE))
    throw EVrkGisError(FileName + ": OGR here cannot write " + f->Driver);
  // The old file is removed through the driver first and by DeleteFile as a fallback; only when
  // both fail is the export refused.
  if (FileExists(FileName) && drv->Delete(FileName.c_str()) != CE_None && !DeleteFile(FileName))
    Gdal.Raise(FileName, "cannot replace the file");
  // Zero size and GDT_Unknown create a data set without raster bands, that is a vector one.
  TDataset ds(drv->Create(FileName.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!ds) Gdal.Raise(FileName, "cannot create");
  return ds;
}

// Closes the data set (which writes GPX, KML and GeoJSON out) and reports what went
// wrong on the way, removing the broken file.
void Finish(TGdalScope& Gdal, TDataset Ds, const std::string& FileName) {
  // The driver is taken before closing, because the handle is gone afterwards.
  GDALDriverH drv = GDALGetDatasetDriver(static_cast<GDALDatasetH>(Ds.get()));
  // release() hands the handle over so that the TDataset does not close it a second time.
  GDALClose(static_cast<GDALDatasetH>(Ds.release()));
  if (Gdal.Errors() == 0) return;
  // Errors from the write or the close itself remove the half-written file before raising.
  GDALDeleteDataset(drv, FileName.c_str());
  Gdal.Raise(FileName, "cannot write");
}

OGRLayer* NewLayer(TGdalScope& Gdal, GDALDataset& D, const std::string& FileName, const char* Name,
                   OGRwkbGeometryType Type, const char* Driver) {
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // Doubles written as text keep all their digits, so that they read back the same.
  const char* const json[] = {"COORDINATE_PRECISION=17", "SIGNIFICANT_FIGURES=17", "RFC7946=NO", "WRITE_NAME=NO",
                              nullptr};
  // Every layer is in WGS 84 with longitude first; the options apply to GeoJSON only.
  OGRLayer* l = D.CreateLayer(Name, &wgs84, Type, std::string(Driver) == "GeoJSON" ? const_cast<char**>(json) : nullptr);
  if (!l) Gdal.Raise(FileName, "cannot create layer \"" + std::string(Name) + "\"");
  return l;
}

int AddField(TGdalScope& Gdal, OGRLayer& L, const std::string& FileName, const char* Name, OGRFieldType Type,
             OGRFieldSubType Sub = OFSTNone) {
  // A field the driver already made is reused; GPX layers come with name, sym, type, ele and time,
  // which the export then finds by name.
  int i = L.GetLayerDefn()->GetFieldIndex(Name);
  if (i >= 0) return i;
  OGRFieldDefn f(Name, Type);
  f.SetSubType(Sub);
  if (L.CreateField(&f) != OGRERR_NONE) Gdal.Raise(FileName, "cannot add field " + std::string(Name));
  // Shapefiles cut the name; the field is then the last one.
  return L.GetLayerDefn()->GetFieldCount() - 1;
}

void Write(TGdalScope& Gdal, OGRLayer& L, OGRFeature& F, const std::string& FileName) {
  if (L.CreateFeature(&F) != OGRERR_NONE) Gdal.Raise(FileName, "cannot write a feature");
}

}  // namespace

// Reads every layer before touching the map, then adds all landmarks and tracks inside one paint
// batch.
TVectorImport ImportVectors(TGeoMap& Map, const std::string& FileName, bool TakeTracks) {
  TGdalScope gdal;
  TDataset ds = OpenLocalVector(FileName);
  if (!ds) gdal.Raise(FileName, "cannot read as a vector file");
  const std::string driver = GDALGetDriverShortName(GDALGetDatasetDriver(static_cast<GDALDatasetH>(ds.get())));
  const bool gpx = driver == "GPX", kml = driver == "KML";
  TReader r{gdal, FileName, Map.GetLandMarkTemplate(), TakeTracks, {}, {}, {}};
  for (OGRLayer* layer : Ds(ds)->GetLayers()) {
    // GPX route and track point layers repeat points of lines that are read already, so they are
    // left out.
    if (IsGpxLinePoints(static_cast<GDALDatasetH>(ds.get()), layer->GetName())) continue;
    r.ReadLayer(*layer, gpx, kml);
  }
  // Each landmark is added through the template, so that OnLandMarkAction sees it whole.
  TTemplateKeeper keep{Map, Map.GetLandMarkTemplate()};
  const TGeoMap::TPaintBatch batch(Map);
  for (const TLandMark& lm : r.LandMarks) {
    Map.SetLandMarkTemplate(lm);
    Map.AddLandMark(lm.Latitude, lm.Longitude, lm.Altitude);
  }
  // Tracks are moved into the map, so r.Tracks keeps its count but not its points.
  for (TMapTrack& t : r.Tracks) Map.GetTracks().Add(std::move(t));
  r.Result.LandMarks = static_cast<int32_t>(r.LandMarks.size());
  r.Result.Tracks = static_cast<int32_t>(r.Tracks.size());
  return r.Result;
}

// GPX writes all landmarks into one waypoints layer; KML writes one folder per class used; other
// formats write one landmarks layer with name, symbol, class and one field for each entry of
// Members.
void ExportLandMarks(const TGeoMap& Map, const std::string& FileName) {
  TGdalScope gdal;
  const char* driver = nullptr;
  TDataset ds = CreateVector(gdal, FileName, driver);
  GDALDataset& d = *Ds(ds);
  const std::string drv = driver;
  const bool gpx = drv == "GPX", kml = drv == "KML";
  const int32_t n = Map.GetNumLandMarks();
  if (gpx || kml) {
    // GPX has one layer of waypoints; KML a folder for each class.
    std::vector<OGRLayer*> layers(gpx ? 1 : 256, nullptr);
    for (int32_t i = 1; i <= n; ++i) {
      TLandMark lm = Map.GetLandMarkData(i);
      // LMClass is a uint8_t, so the 256 slots cover every class; a class's layer is made at its
      // first landmark.
      OGRLayer*& l = layers[gpx ? 0 : lm.LMClass];
      if (!l) {
        const std::string name = gpx ? "waypoints" : "class_" + std::to_string(lm.LMClass);
        l = NewLayer(gdal, d, FileName, name.c_str(), wkbPoint25D, driver);
        if (kml) AddField(gdal, *l, FileName, "Name", OFTString);
      }
      OGRFeature f(l->GetLayerDefn());
      f.SetField(f.GetFieldIndex(gpx ? "name" : "Name"), lm.Caption.Text.str().c_str());
      if (gpx) {
        // The modulo keeps an element beyond the name list from indexing past it.
        f.SetField(f.GetFieldIndex("sym"), std::string(LMTypeNames[lm.Element % LMTypeNames.size()]).c_str());
        f.SetField(f.GetFieldIndex("type"), static_cast<int>(lm.LMClass));
        f.SetField(f.GetFieldIndex("ele"), lm.Altitude);
        if (lm.Date != 0) {
          int y, m, dd, h, min, s, ms;
          DecodeDateTime(lm.Date, y, m, dd, h, min, s, ms);
          // Only whole seconds are written; 100 marks the time as UTC in OGR's convention.
          f.SetField(f.GetFieldIndex("time"), y, m, dd, h, min, static_cast<float>(s), 100);
        }
      }
      f.SetGeometryDirectly(new OGRPoint(lm.Longitude, lm.Latitude, lm.Altitude));
      Write(gdal, *l, f, FileName);
    }
    // A map without landmarks still yields a GPX file with an empty waypoints layer.
    if (gpx && !layers[0]) NewLayer(gdal, d, FileName, "waypoints", wkbPoint25D, driver);
  } else {
    OGRLayer* l = NewLayer(gdal, d, FileName, "landmarks", wkbPoint25D, driver);
    const int name = AddField(gdal, *l, FileName, "name", OFTString);
    const int symbol = AddField(gdal, *l, FileName, "symbol", OFTString);
    const int cls = AddField(gdal, *l, FileName, "class", OFTInteger);
    std::vector<int> fields;
    for (const TMember& m : Members) fields.push_back(AddField(gdal, *l, FileName, m.Field, m.Type, m.SubType));
    // Where the driver takes transactions all features go in one, committed at the end; elsewhere
    // each is written directly.
    const bool transaction = d.StartTransaction() == OGRERR_NONE;
    for (int32_t i = 1; i <= n; ++i) {
      const TLandMark lm = Map.GetLandMarkData(i);
      OGRFeature f(l->GetLayerDefn());
      f.SetField(name, lm.Caption.Text.str().c_str());
      f.SetField(symbol, std::string(LMTypeNames[lm.Element % LMTypeNames.size()]).c_str());
      f.SetField(cls, static_cast<int>(lm.LMClass));
      // fields[k] is the index AddField returned for Members[k].
      for (std::size_t k = 0; k < fields.size(); ++k) Members[k].Write(lm, f, fields[k]);
      f.SetGeometryDirectly(new OGRPoint(lm.Longitude, lm.Latitude, lm.Altitude));
      Write(gdal, *l, f, FileName);
    }
    if (transaction && d.CommitTransaction() != OGRERR_NONE) gdal.Raise(FileName, "cannot write");
  }
  Finish(gdal, std::move(ds), FileName);
}

// Each track becomes one feature holding a single line; the mouse trace, when asked for, becomes
// one more feature named "mouse trace" with a line for each stroke.
void ExportTracksGpx(const TGeoMap& Map, const std::string& FileName, bool WithMouseTrace) {
  if (LowerCaseAscii(ExtractFileExt(FileName)) != ".gpx")
    throw EVrkGisError(FileName + ": tracks are written as GPX (.gpx) only");
  TGdalScope gdal;
  const char* driver = nullptr;
  TDataset ds = CreateVector(gdal, FileName, driver);
  OGRLayer* l = NewLayer(gdal, *Ds(ds), FileName, "tracks", wkbMultiLineString, driver);
  const auto put = [&](const std::string& Name, std::unique_ptr<OGRMultiLineString> Lines) {
    OGRFeature f(l->GetLayerDefn());
    f.SetField(f.GetFieldIndex("name"), Name.c_str());
    f.SetGeometryDirectly(Lines.release());
    Write(gdal, *l, f, FileName);
  };
  const TMapTracks& tracks = Map.GetTracks();
  for (int32_t i = 1; i <= tracks.Count(); ++i) {
    const TMapTrack& t = tracks.Get(i);
    auto lines = std::make_unique<OGRMultiLineString>();
    auto line = std::make_unique<OGRLineString>();
    // OGR points take longitude first.
    for (const TLatLong& p : t.Points) line->addPoint(p.Long, p.Lat);
    lines->addGeometryDirectly(line.release());
    put(t.Name, std::move(lines));
  }
  if (WithMouseTrace && Map.GetMTraceCount() > 0) {
    auto lines = std::make_unique<OGRMultiLineString>();
    auto line = std::make_unique<OGRLineString>();
    // Adds the current line only when it has points, then starts a new one. Example: A, B with
    // mtfStrokeEnd, C, D gives the lines A-B and C-D.
    const auto endStroke = [&] {
      if (line->getNumPoints() > 0) lines->addGeometryDirectly(line.release());
      line = std::make_unique<OGRLineString>();
    };
    for (int32_t i = 1; i <= Map.GetMTraceCount(); ++i) {
      const TMTracePoint p = Map.GetMTracePoint(i);
      // A point with Flags -1 only separates strokes and is not written.
      if (p.Flags == -1) {
        endStroke();
        continue;
      }
      line->addPoint(p.X, p.Y);
      if (p.Flags & mtfStrokeEnd) endStroke();
    }
    // Closes the last stroke, which need not end with mtfStrokeEnd.
    endStroke();
    put("mouse trace", std::move(lines));
  }
  Finish(gdal, std::move(ds), FileName);
}

// A name test only, against the extensions of Formats; the file is not opened.
bool HasVectorExtension(const std::string& FileName) { return FormatOf(FileName) != nullptr; }

bool IsVectorFile(const std::string& FileName) {
  TGdalScope gdal;
  // The data set opened for the test is closed again at the end of the statement.
  return OpenLocalVector(FileName) != nullptr;
}

// One line for the driver's long name, then one per layer with its geometry type, feature count
// and CRS.
std::string DescribeVectorFile(const std::string& FileName) {
  TGdalScope gdal;
  TDataset ds = OpenLocalVector(FileName);
  if (!ds) gdal.Raise(FileName, "cannot read as a vector file");
  std::string out = "format: " + std::string(GDALGetDriverLongName(GDALGetDatasetDriver(static_cast<GDALDatasetH>(ds.get())))) + "\n";
  for (OGRLayer* l : Ds(ds)->GetLayers()) {
    const OGRSpatialReference* s = l->GetSpatialRef();
    out += "layer \"" + std::string(l->GetName()) + "\": " + OGRGeometryTypeToName(l->GetGeomType()) + ", " +
           std::to_string(l->GetFeatureCount()) + " features, " +
           (s ? SrsName(OGRSpatialReference::ToHandle(const_cast<OGRSpatialReference*>(s))) : std::string("no CRS (taken as WGS 84)")) +
           "\n";
  }
  return out;
}

}  // namespace vrk
