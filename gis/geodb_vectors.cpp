/*
 * Moves the geographic database to and from OGR vector files. Export reads each entry's summary
 * and builds a point, line string, polygon or no geometry. It then fills a fixed set of attribute
 * fields, whose indices MakeLayer records in TLayerOut, and writes inside a transaction where the
 * driver allows one. Import first reads every feature of every layer into TItemIn records,
 * reprojecting to WGS 84 and refusing bad features. It then sorts the records by stored entry
 * number, and only after that adds them to the database, so a refusal adds nothing. Each call
 * keeps a TGdalScope whose error count is checked after writing and after each layer is read.
 */
#include "gis/geodb_vectors.h"

#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gis/internal/gdal_session.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "support/basepack.h"

namespace vrk {

namespace {

GDALDataset* Ds(const TDataset& D) { return GDALDataset::FromHandle(static_cast<GDALDatasetH>(D.get())); }

// Depends on the order of TgdbItem: kinds up to gitRoute are outlines with points, except gitTown,
// which is a single position.
bool IsOutline(TgdbItem Kind) { return Kind <= gitRoute && Kind != gitTown; }

// The order matches the indices of GetMeta, SetMeta and the Meta arrays.
const char* const MetaFields[] = {"kwd", "caption", "file_path", "descriptor", "comment"};

// The five texts of the meta information by their field's number.
std::string GetMeta(const TMetaInfo& M, int I) {
  switch (I) {
    case 0: return M.Kwd.str();
    case 1: return M.Caption.str();
    case 2: return M.FilePath.str();
    case 3: return M.Descriptor.str();
    // Every index other than 0 to 3 maps to Comment.
    default: return M.Comment.str();
  }
}

void SetMeta(TMetaInfo& M, int I, const std::string& Text) {
  switch (I) {
    case 0: M.Kwd = Text; break;
    case 1: M.Caption = Text; break;
    case 2: M.FilePath = Text; break;
    case 3: M.Descriptor = Text; break;
    default: M.Comment = Text; break;
  }
}

// ---- writing

struct TLayerOut {
  OGRLayer* Layer = nullptr;
  // Indices into the layer definition, set by MakeLayer.
  int Kind, Name, ItemId, Entry, Date, UserInt1, UserInt2, UserFloat, UserByte, LatLow, LatHigh, LongLow, LongHigh;
  // Meta and Data stay -1 on geometry layers, which lack these fields.
  int Meta[5] = {-1, -1, -1, -1, -1};
  int Data = -1;
};

// Takes the last field of the definition as the new one's index, which assumes CreateField
// appends; Raise throws, so no index is returned on failure.
int Field(TGdalScope& Gdal, OGRLayer& L, const std::string& FileName, const char* Name, OGRFieldType Type) {
  OGRFieldDefn f(Name, Type);
  if (L.CreateField(&f) != OGRERR_NONE) Gdal.Raise(FileName, "cannot add field " + std::string(Name));
  return L.GetLayerDefn()->GetFieldCount() - 1;
}

TLayerOut MakeLayer(TGdalScope& Gdal, GDALDataset& D, const std::string& FileName, const std::string& Name,
                    OGRwkbGeometryType Type, bool SpatialIndex) {
  // Geometry layers declare WGS 84 in longitude/latitude order, matching the (Long, Lat) points
  // that export writes.
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  TLayerOut o;
  // GeoPackage's R-tree costs three times the rest of the writing.
  const char* const noIndex[] = {"SPATIAL_INDEX=NO", nullptr};
  // The geometry-less objects layer gets no SRS; the const_cast is needed only because CreateLayer
  // takes char**.
  o.Layer = D.CreateLayer(Name.c_str(), Type == wkbNone ? nullptr : &wgs84, Type,
                          SpatialIndex ? nullptr : const_cast<char**>(noIndex));
  if (!o.Layer) Gdal.Raise(FileName, "cannot create layer " + Name);
  OGRLayer& l = *o.Layer;
  o.Kind = Field(Gdal, l, FileName, "kind", OFTString);
  o.Name = Field(Gdal, l, FileName, "name", OFTString);
  o.ItemId = Field(Gdal, l, FileName, "item_id", OFTInteger);
  o.Entry = Field(Gdal, l, FileName, "entry", OFTInteger);
  o.Date = Field(Gdal, l, FileName, "date", OFTReal);
  o.UserInt1 = Field(Gdal, l, FileName, "user_int1", OFTInteger);
  o.UserInt2 = Field(Gdal, l, FileName, "user_int2", OFTInteger);
  o.UserFloat = Field(Gdal, l, FileName, "user_float", OFTReal);
  o.UserByte = Field(Gdal, l, FileName, "user_byte", OFTInteger);
  o.LatLow = Field(Gdal, l, FileName, "lat_low", OFTReal);
  o.LatHigh = Field(Gdal, l, FileName, "lat_high", OFTReal);
  o.LongLow = Field(Gdal, l, FileName, "long_low", OFTReal);
  o.LongHigh = Field(Gdal, l, FileName, "long_high", OFTReal);
  if (Type == wkbNone) {
    for (int i = 0; i < 5; ++i) o.Meta[i] = Field(Gdal, l, FileName, MetaFields[i], OFTString);
    o.Data = Field(Gdal, l, FileName, "data", OFTBinary);
  }
  return o;
}

void PutItem(OGRFeature& F, const TLayerOut& L, const TgdbData& D, int32_t Entry) {
  // Kinds beyond gitUndefined are clamped to its name, so an out-of-range kind never reads past
  // GDB_ITEMNAMES.
  F.SetField(L.Kind, std::string(GDB_ITEMNAMES[std::min<std::size_t>(D.Kind, gitUndefined)]).c_str());
  F.SetField(L.Name, D.Name.str().c_str());
  F.SetField(L.ItemId, D.ItemID);
  // The entry number lets import restore the database order.
  F.SetField(L.Entry, Entry);
  F.SetField(L.Date, D.Date);
  F.SetField(L.UserInt1, D.UserInt1);
  F.SetField(L.UserInt2, D.UserInt2);
  F.SetField(L.UserFloat, static_cast<double>(D.UserFloat));
  F.SetField(L.UserByte, static_cast<int>(D.UserByte));
  F.SetField(L.LatLow, static_cast<double>(D.LatLow));
  F.SetField(L.LatHigh, static_cast<double>(D.LatHigh));
  F.SetField(L.LongLow, static_cast<double>(D.LongLow));
  F.SetField(L.LongHigh, static_cast<double>(D.LongHigh));
}

// ---- reading

struct TItemIn {
  TgdbItem Kind = gitUndefined;
  std::string Name;
  TgdbPolygon Points;
  bool Closed = false;
  TDateTime Date = 0;
  int32_t UserInt1 = 0, UserInt2 = 0;
  float UserFloat = 0;
  uint8_t UserByte = 0;
  float Bounds[4] = {};  // lat low, lat high, long low, long high
  // True only when all four bound fields were present and set.
  bool HasBounds = false;
  int64_t Order = 0;  // the entry number written with it; 0 when none
  TMetaInfo Meta{};
  std::vector<uint8_t> Data;
};

// Matches case-insensitively; a name's position in GDB_ITEMNAMES is its enum value.
bool KindByName(const std::string& Name, TgdbItem& Kind) {
  const std::string n = LowerCaseAscii(Name);
  for (std::size_t i = 0; i < GDB_ITEMNAMES.size(); ++i)
    if (n == LowerCaseAscii(GDB_ITEMNAMES[i])) {
      Kind = static_cast<TgdbItem>(i);
      return true;
    }
  return false;
}

}  // namespace

TGeoDBExport ExportGeoDBItems(TGeoDB& Db, const std::string& FileName, const std::vector<int32_t>& Entries,
                              const TGisProgress& Progress, bool SpatialIndex) {
  TGdalScope gdal;
  // The same path rule as OpenLocal, applied before anything is created or deleted.
  if (FileName.rfind("/vsi", 0) == 0 || FileName.find("://") != std::string::npos)
    throw EVrkGisError(FileName + ": only files on this machine are written");
  // Lowercased, so ".GPKG" or ".SHP" are accepted too.
  const std::string ext = LowerCaseAscii(ExtractFileExt(FileName));
  if (ext != ".gpkg" && ext != ".shp")
    throw EVrkGisError(FileName + ": the database is written as GeoPackage (.gpkg) or shapefiles (.shp)");
  const bool shp = ext == ".shp";
  GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(shp ? "ESRI Shapefile" : "GPKG");
  if (!drv) throw EVrkGisError(FileName + ": OGR here cannot write this format");
  // Shapefiles hold one layer a file: they go into the output's folder under its base name.
  std::string folder = ExtractFilePath(FileName), base = ChangeFileExt(ExtractFileName(FileName), "");
  // A bare file name writes into the current directory.
  if (folder.empty()) folder = ".";
  const std::string target = shp ? folder : FileName;
  // For "out/roads.shp", the dataset is the folder "out" and the layers are roads_towns,
  // roads_lines and roads_polygons.
  const std::string prefix = shp ? base + "_" : std::string();
  // An existing GeoPackage is removed through its driver, falling back to a plain file delete;
  // this fails only when both fail.
  if (!shp && FileExists(FileName) && drv->Delete(FileName.c_str()) != CE_None && !DeleteFile(FileName))
    gdal.Raise(FileName, "cannot replace the file");
  // Zero size and GDT_Unknown, because the dataset holds vectors only.
  TDataset ds(drv->Create(target.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!ds) gdal.Raise(FileName, "cannot create");
  GDALDataset& d = *Ds(ds);
  // Removes the components of earlier shapefiles of the three layers, so that CreateLayer does not
  // meet old files.
  if (shp)
    for (const char* l : {"towns", "lines", "polygons"}) {
      const std::string name = folder + "/" + prefix + l;
      for (const char* e : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) DeleteFile(name + e);
    }
  TLayerOut towns = MakeLayer(gdal, d, FileName, prefix + "towns", wkbPoint, SpatialIndex);
  TLayerOut lines = MakeLayer(gdal, d, FileName, prefix + "lines", wkbLineString, SpatialIndex);
  TLayerOut polygons = MakeLayer(gdal, d, FileName, prefix + "polygons", wkbPolygon, SpatialIndex);
  TLayerOut objects;
  // Shapefiles get no objects layer; objects keeps a null Layer, and items reach it only when shp
  // is false.
  if (!shp) objects = MakeLayer(gdal, d, FileName, "objects", wkbNone, false);

  std::vector<int32_t> all = Entries;
  // Empty Entries means every entry from 1 to GetNumEntries.
  if (all.empty())
    for (int32_t e = 1; e <= Db.GetNumEntries(); ++e) all.push_back(e);
  TGeoDBExport result;
  // Some drivers refuse transactions; the features are then written directly and no commit
  // follows.
  const bool transaction = d.StartTransaction() == OGRERR_NONE;
  TgdbPolygon points;
  TMemoryStream object;
  int32_t lastPercent = -1;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const int32_t e = all[i];
    const TgdbData data = Db.GetSumdata(e);
    TLayerOut* out = nullptr;
    std::unique_ptr<OGRGeometry> geometry;
    if (data.Kind == gitTown) {
      out = &towns;
      // A town's position is its LongLow/LatLow corner, written as x, y.
      geometry = std::make_unique<OGRPoint>(static_cast<double>(data.LongLow), static_cast<double>(data.LatLow));
    } else if (IsOutline(data.Kind)) {
      if (!Db.RetrievePolygon(e, points)) {
        ++result.Unreadable;
        continue;
      }
      auto line = std::make_unique<OGRLineString>();
      line->setNumPoints(static_cast<int>(points.size()));
      for (std::size_t k = 0; k < points.size(); ++k)
        line->setPoint(static_cast<int>(k), static_cast<double>(points[k].Long), static_cast<double>(points[k].Lat));
      // A closed outline becomes a polygon, whose ring repeats the first point to close it. An
      // open outline, or a closed one without points, is written as a line string.
      if (data.Closed && !points.empty()) {
        auto ring = std::make_unique<OGRLinearRing>();
        // The points are copied into the ring, so line can be destroyed when it leaves scope.
        ring->addSubLineString(line.get());
        ring->addPoint(static_cast<double>(points[0].Long), static_cast<double>(points[0].Lat));
        auto polygon = std::make_unique<OGRPolygon>();
        polygon->addRingDirectly(ring.release());
        geometry = std::move(polygon);
        out = &polygons;
      } else {
        geometry = std::move(line);
        out = &lines;
      }
    } else if (!shp) {
      out = &objects;
    } else {
      ++result.LeftOut;
      continue;
    }
    OGRFeature f(out->Layer->GetLayerDefn());
    PutItem(f, *out, data, e);
    // Only BLOBs carry meta texts and bytes; undefined items are written with the common
    // attributes alone.
    if (out == &objects && data.Kind == gitBLOB) {
      TMetaInfo meta;
      ClearMetaInfo(meta);
      // An unreadable BLOB is counted and its feature is not written.
      if (!Db.RetrieveBLOB(e, meta, object)) {
        ++result.Unreadable;
        continue;
      }
      for (int m = 0; m < 5; ++m) f.SetField(out->Meta[m], GetMeta(meta, m).c_str());
      f.SetField(out->Data, static_cast<int>(object.GetSize()), object.GetMemory());
    }
    // The feature takes ownership of the geometry.
    if (geometry) f.SetGeometryDirectly(geometry.release());
    if (out->Layer->CreateFeature(&f) != OGRERR_NONE) gdal.Raise(FileName, "cannot write item " + std::to_string(e));
    ++result.Items;
    // Three entries give 33, 66 and 100; Progress is called only when the percent changes, so at
    // most 101 times.
    const int32_t percent = static_cast<int32_t>((i + 1) * 100 / all.size());
    if (Progress && percent != lastPercent) Progress(lastPercent = percent);
  }
  if (transaction && d.CommitTransaction() != OGRERR_NONE) gdal.Raise(FileName, "cannot write");
  // Closing flushes the dataset; errors GDAL reports while closing are caught by the count checked
  // next.
  ds.reset();
  if (gdal.Errors() > 0) gdal.Raise(FileName, "cannot write");
  return result;
}

TGeoDBImport ImportGeoDBItems(TGeoDB& Db, const std::string& FileName, TgdbItem DefaultKind,
                              const TGisProgress& Progress) {
  TGdalScope gdal;
  // Only the local vector drivers listed in OpenLocalVector are tried.
  TDataset ds = OpenLocalVector(FileName);
  if (!ds) gdal.Raise(FileName, "cannot read as a vector file");
  TGeoDBImport result;
  std::vector<TItemIn> items;
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  for (OGRLayer* layer : Ds(ds)->GetLayers()) {
    const std::string layerName = layer->GetName();
    // GPX vertex layers would duplicate the routes and tracks as towns.
    if (IsGpxLinePoints(static_cast<GDALDatasetH>(ds.get()), layerName)) continue;
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    // A missing field gives -1, and every read below checks for it.
    const auto index = [&](const char* Name) { return defn->GetFieldIndex(Name); };
    const int kind = index("kind"), name = index("name"), entry = index("entry"), date = index("date"), ui1 = index("user_int1"),
              ui2 = index("user_int2"), uf = index("user_float"), ub = index("user_byte"), data = index("data");
    const int bounds[4] = {index("lat_low"), index("lat_high"), index("long_low"), index("long_high")};
    int meta[5];
    for (int m = 0; m < 5; ++m) meta[m] = index(MetaFields[m]);
    std::unique_ptr<OGRCoordinateTransformation> ct;
    // Layers in another CRS are reprojected point by point. A geometry layer without a CRS is
    // taken as WGS 84, and AssumedWgs84 is set.
    if (const OGRSpatialReference* s = layer->GetSpatialRef()) {
      std::unique_ptr<OGRSpatialReference> src(s->Clone());
      src->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      if (!src->IsSame(&wgs84)) {
        ct.reset(OGRCreateCoordinateTransformation(src.get(), &wgs84));
        if (!ct) gdal.Raise(FileName, "no way from " + SrsName(OGRSpatialReference::ToHandle(src.get())) + " to WGS 84");
      }
    } else if (layer->GetGeomType() != wkbNone) {
      result.AssumedWgs84 = true;
    }
    int64_t number = 0;
    // Counts features from 1 within the layer, for the refusal messages.
    for (auto& f : *layer) {
      ++number;
      const auto refuse = [&](const std::string& Why) {
        throw EVrkGisError(FileName + ": layer \"" + layerName + "\", feature " + std::to_string(number) + ": " + Why);
      };
      TItemIn base;
      const bool hasKind = kind >= 0 && f->IsFieldSetAndNotNull(kind);
      // A kind field that is set but unknown refuses the whole import; without a kind, the
      // geometry chooses one below.
      if (hasKind && !KindByName(f->GetFieldAsString(kind), base.Kind))
        refuse("unknown kind " + std::string(f->GetFieldAsString(kind)));
      if (name >= 0) base.Name = f->GetFieldAsString(name);
      if (base.Name.size() > TgdbName::capacity()) refuse("name longer than 59 bytes");
      if (date >= 0) base.Date = f->GetFieldAsDouble(date);
      if (ui1 >= 0) base.UserInt1 = f->GetFieldAsInteger(ui1);
      if (ui2 >= 0) base.UserInt2 = f->GetFieldAsInteger(ui2);
      if (uf >= 0) base.UserFloat = static_cast<float>(f->GetFieldAsDouble(uf));
      // The cast keeps only the low 8 bits.
      if (ub >= 0) base.UserByte = static_cast<uint8_t>(f->GetFieldAsInteger(ub));
      // Features without an entry get 0 and sort first; the stable sort keeps their file order.
      base.Order = entry >= 0 && f->IsFieldSetAndNotNull(entry) ? f->GetFieldAsInteger(entry) : 0;
      base.HasBounds = true;
      // Bounds are taken only when all four fields are present; otherwise they are computed from
      // the positions later.
      for (int k = 0; k < 4; ++k) {
        if (bounds[k] < 0 || !f->IsFieldSetAndNotNull(bounds[k])) {
          base.HasBounds = false;
          break;
        }
        base.Bounds[k] = static_cast<float>(f->GetFieldAsDouble(bounds[k]));
      }

      std::vector<TItemIn> parts;
      // The negated comparisons also catch a NaN that the transformation yields. Points are stored
      // as (Lat, Long) floats.
      const auto place = [&](TItemIn& Item, double X, double Y) {
        double z = 0;
        if (!std::isfinite(X) || !std::isfinite(Y) || (ct && !ct->Transform(1, &X, &Y, &z)) || !(std::fabs(Y) <= 90) ||
            !(std::fabs(X) <= 180))
          refuse("a position is no number or lies off the earth");
        Item.Points.push_back({static_cast<float>(Y), static_cast<float>(X)});
      };
      // Recurses through collections, so each point, line or polygon part becomes its own item
      // carrying the feature's attributes; empty parts and other geometry types add nothing.
      const std::function<void(const OGRGeometry&)> take = [&](const OGRGeometry& G) {
        const OGRwkbGeometryType type = wkbFlatten(G.getGeometryType());
        if (G.IsEmpty()) return;
        TItemIn item = base;
        if (type == wkbPoint) {
          // Without a kind a point becomes a town; any other given kind on a point is refused.
          if (!hasKind) item.Kind = gitTown;
          if (item.Kind != gitTown) refuse("a point is no " + std::string(GDB_ITEMNAMES[item.Kind]));
          place(item, G.toPoint()->getX(), G.toPoint()->getY());
        } else if (type == wkbLineString || type == wkbPolygon) {
          if (!hasKind) item.Kind = DefaultKind;
          if (!IsOutline(item.Kind)) refuse("a line or polygon is no " + std::string(GDB_ITEMNAMES[item.Kind]));
          // Only the exterior ring is kept; holes are dropped.
          const OGRLineString* line = type == wkbLineString
                                          ? G.toLineString()
                                          : static_cast<const OGRLineString*>(G.toPolygon()->getExteriorRing());
          int n = line->getNumPoints();
          // A ring repeats its first point at its end; the outline does not.
          if (type == wkbPolygon && n > 1) --n;
          for (int k = 0; k < n; ++k) place(item, line->getX(k), line->getY(k));
          item.Closed = type == wkbPolygon;
        } else if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
          for (const OGRGeometry* part : *G.toGeometryCollection()) take(*part);
          return;
        } else {
          return;
        }
        parts.push_back(std::move(item));
      };
      if (const OGRGeometry* g = f->GetGeometryRef()) {
        take(*g);
      } else if (hasKind && (base.Kind == gitBLOB || base.Kind == gitUndefined)) {
        if (base.Kind == gitBLOB && data >= 0 && f->IsFieldSetAndNotNull(data)) {
          int size = 0;
          const GByte* bytes = f->GetFieldAsBinary(data, &size);
          base.Data.assign(bytes, bytes + size);
        }
        for (int m = 0; m < 5; ++m)
          if (meta[m] >= 0) SetMeta(base.Meta, m, f->GetFieldAsString(meta[m]));
        parts.push_back(std::move(base));
      }
      // Counts once per feature, for example a collection whose parts are all empty.
      if (parts.empty()) ++result.Skipped;
      for (TItemIn& item : parts) {
        // The stored bounds hold for a feature of one part only.
        if ((!item.HasBounds || parts.size() > 1) && !item.Points.empty()) {
          item.Bounds[0] = item.Bounds[1] = item.Points[0].Lat;
          item.Bounds[2] = item.Bounds[3] = item.Points[0].Long;
          for (const TSCoords& p : item.Points) {
            item.Bounds[0] = std::min(item.Bounds[0], p.Lat);
            item.Bounds[1] = std::max(item.Bounds[1], p.Lat);
            item.Bounds[2] = std::min(item.Bounds[2], p.Long);
            item.Bounds[3] = std::max(item.Bounds[3], p.Long);
          }
        }
        items.push_back(std::move(item));
      }
    }
    // Reports a failure GDAL raised while the layer's features were read, rather than importing a
    // partly read layer.
    if (gdal.Errors() > 0) gdal.Raise(FileName, "cannot read layer \"" + layerName + "\"");
  }
  // A file this unit wrote gives the items back in their entry order.
  std::stable_sort(items.begin(), items.end(), [](const TItemIn& A, const TItemIn& B) { return A.Order < B.Order; });
  int32_t lastPercent = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TItemIn& it = items[i];
    // Kinds other than outlines pass no points; a town's position survives in its bounds, which
    // for one point equal it.
    const TgdbPolygon none;
    const bool outline = IsOutline(it.Kind);
    Db.AddData(TgdbName(it.Name), outline ? it.Points : none, it.Closed, it.Kind, it.UserByte, it.Date, it.UserInt1,
               it.Bounds[0], it.Bounds[1], it.Bounds[2], it.Bounds[3], it.UserFloat, it.UserInt2, it.Meta,
               it.Data.data(), static_cast<int32_t>(it.Data.size()), false);
    ++result.Items;
    // The same once-per-percent scheme as in export.
    const int32_t percent = static_cast<int32_t>((i + 1) * 100 / items.size());
    if (Progress && percent != lastPercent) Progress(lastPercent = percent);
  }
  return result;
}

}  // namespace vrk
