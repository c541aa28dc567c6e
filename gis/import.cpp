// The import of georeferenced rasters: the georeferencing becomes a calibration, the
// raster the map's picture.
#include <cpl_conv.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <gdal_alg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "geobasics/projections.h"
#include "geomap/calibration.h"
#include "geomap/calibration_file.h"
#include "gis/georaster.h"
#include "gis/internal/georef.h"
#include "gis/internal/points_file.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace vrk {

TDataset OpenRaster(const TGdalScope& Gdal, const std::string& FileName) {
  TDataset ds = OpenLocalRaster(FileName);
  if (!ds) Gdal.Raise(FileName, "cannot open the raster");
  return ds;
}

TDataset WithPointsFile(const TGdalScope& Gdal, GDALDatasetH Raster, const std::string& Text,
                        const std::string& FileName) {
  const TPointsFile points = ParsePointsFile(Text, FileName);
  if (points.Rows.size() < 3)
    throw EVrkGisError(FileName + ": " + std::to_string(points.Rows.size()) +
                       " enabled control points; at least 3 are needed");
  const TSrs srs = points.Crs.empty() ? Wgs84Srs(Gdal) : MakeSrs(Gdal, points.Crs);
  std::vector<GDAL_GCP> gcps(points.Rows.size());
  GDALInitGCPs(static_cast<int>(gcps.size()), gcps.data());
  for (std::size_t i = 0; i < gcps.size(); ++i) {
    gcps[i].dfGCPPixel = points.Rows[i].Pixel;
    gcps[i].dfGCPLine = points.Rows[i].Line;
    gcps[i].dfGCPX = points.Rows[i].MapX;
    gcps[i].dfGCPY = points.Rows[i].MapY;
  }
  TDataset vrt(GDALCreateCopy(GDALGetDriverByName("VRT"), "", Raster, FALSE, nullptr, nullptr, nullptr));
  const bool ok = vrt && GDALSetGCPs2(vrt.get(), static_cast<int>(gcps.size()), gcps.data(),
                                      static_cast<OGRSpatialReferenceH>(srs.get())) == CE_None;
  GDALDeinitGCPs(static_cast<int>(gcps.size()), gcps.data());
  if (!ok) Gdal.Raise(FileName, "cannot take the control points");
  return vrt;
}

namespace {

// 14 x 14 reference points: at least 10 x 10, within the calibration's 200 points.
constexpr int32_t GridSize = 14;

struct TTransformerDestroyer {
  void operator()(void* T) const { GDALDestroyGenImgProjTransformer(T); }
};
using TTransformer = std::unique_ptr<void, TTransformerDestroyer>;

// A pixel with its WGS 84 position and the local derivatives of longitude and
// latitude by pixel column and row, which turn a position error into pixels.
struct TRefPixel {
  int32_t X = 0, Y = 0;
  double Lat = 0, Long = 0;
  double LongX = 0, LongY = 0, LatX = 0, LatY = 0;
};

struct TCandidate {
  TCalibModel Model = cmUndefined;
  bool Exact = false;
  int32_t Zone = 0;
  bool South = false;
  TGeoEllipsoid Ellipsoid = gelWGS84;
  std::vector<TCalPoint> Points;  // under cmUTM northing and easting in metres
  double Max = std::numeric_limits<double>::infinity();
  double Rms = 0;
};

struct TGeoref {
  TDataset Source;   // the raster opened, under a virtual copy that adds control points
  TDataset Dataset;
  TSrs PrjSrs;  // from a .prj or .aux.xml beside the raster (ReadSidecarSrs)
  OGRSpatialReferenceH Srs = nullptr;
  std::string CrsName;
  int32_t Width = 0, Height = 0;
  TTransformer ToWgs84;
};

double WrapLong(double D) { return D > 180 ? D - 360 : D < -180 ? D + 360 : D; }

std::vector<TRefPixel> Sample(const TGdalScope& Gdal, const TGeoref& G, const std::vector<TPoint>& Pixels,
                              const std::string& FileName) {
  // Each pixel with its right and lower neighbours.
  const std::size_t n = Pixels.size() * 3;
  std::vector<double> x(n), y(n), z(n, 0.0);
  std::vector<int> ok(n, 0);
  for (std::size_t i = 0; i < Pixels.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      x[3 * i + k] = Pixels[i].X + (k == 1 ? 1 : 0);
      y[3 * i + k] = Pixels[i].Y + (k == 2 ? 1 : 0);
    }
  }
  if (!GDALGenImgProjTransform(G.ToWgs84.get(), FALSE, static_cast<int>(n), x.data(), y.data(), z.data(), ok.data()) ||
      !std::all_of(ok.begin(), ok.end(), [](int v) { return v != 0; }))
    Gdal.Raise(FileName, "pixels of the raster have no position on the earth in " + G.CrsName);
  std::vector<TRefPixel> out(Pixels.size());
  for (std::size_t i = 0; i < Pixels.size(); ++i) {
    TRefPixel& r = out[i];
    r.X = Pixels[i].X, r.Y = Pixels[i].Y;
    r.Long = x[3 * i], r.Lat = y[3 * i];
    r.LongX = WrapLong(x[3 * i + 1] - r.Long), r.LatX = y[3 * i + 1] - r.Lat;
    r.LongY = WrapLong(x[3 * i + 2] - r.Long), r.LatY = y[3 * i + 2] - r.Lat;
    if (!std::isfinite(r.Lat) || !std::isfinite(r.Long) || std::fabs(r.Lat) > 90)
      throw EVrkGisError(FileName + ": pixel " + std::to_string(r.X) + ", " + std::to_string(r.Y) +
                         " has no position on the earth in " + G.CrsName);
  }
  return out;
}

std::vector<TPoint> Grid(int32_t Width, int32_t Height, int32_t Steps, bool Centres) {
  std::vector<TPoint> out;
  const auto at = [](int32_t Size, int32_t Steps, double I) {
    return static_cast<int32_t>(std::lround(Size * I / Steps));
  };
  for (int32_t j = 0; j <= Steps - (Centres ? 1 : 0); ++j)
    for (int32_t i = 0; i <= Steps - (Centres ? 1 : 0); ++i) {
      const double o = Centres ? 0.5 : 0.0;
      out.push_back({at(Width, Steps, i + o), at(Height, Steps, j + o)});
    }
  return out;
}

// The calibration record of a candidate, as ClearCalibData leaves a record apart
// from the map's name and caption.
TCalibData Record(const TCandidate& C) {
  TCalibData d;
  const bool utm = C.Model == cmUTM;
  d.UTMZone = utm ? C.Zone : -1;
  d.UTMSouth = utm && C.South;
  d.Ellipsoid = C.Ellipsoid;
  d.NumCalPoints = static_cast<int32_t>(C.Points.size());
  for (std::size_t i = 0; i < C.Points.size(); ++i) d.CalPoints[static_cast<int32_t>(i) + 1] = C.Points[i];
  return d;
}

// Largest and root mean square residual of the candidate at the check pixels, in
// pixels; infinite where the calibration gives no position.
void Measure(TCandidate& C, const TGeoref& G, const std::vector<TRefPixel>& Check) {
  TMapCalibration cal;
  cal.SetMapSize(G.Width, G.Height);
  cal.TakeCalibration(Record(C), C.Model);
  double max = 0, sum = 0;
  for (const TRefPixel& r : Check) {
    double lat = 0, lon = 0;
    if (!cal.CalcLatLong(r.X, r.Y, lat, lon)) return;
    const double dlon = WrapLong(lon - r.Long), dlat = lat - r.Lat;
    const double det = r.LongX * r.LatY - r.LongY * r.LatX;
    const double dx = (r.LatY * dlon - r.LongY * dlat) / det;
    const double dy = (r.LongX * dlat - r.LatX * dlon) / det;
    const double e = std::hypot(dx, dy);
    if (!std::isfinite(e)) return;
    max = std::max(max, e);
    sum += e * e;
  }
  C.Max = max;
  C.Rms = std::sqrt(sum / static_cast<double>(Check.size()));
}

TCandidate Geographic(const std::vector<TRefPixel>& Grid, TCalibModel Model) {
  TCandidate c;
  c.Model = Model;
  for (const TRefPixel& r : Grid) c.Points.push_back({r.Lat, r.Long, r.X, r.Y});
  return c;
}

TCandidate Utm(const std::vector<TRefPixel>& Grid, int32_t Zone, bool South) {
  TCandidate c;
  c.Model = cmUTM;
  c.Zone = Zone;
  c.South = South;
  for (const TRefPixel& r : Grid) {
    double e = 0, n = 0;
    LatLongToUTMInZone(r.Lat, r.Long, Zone, South, gelWGS84, e, n);
    c.Points.push_back({n, e, r.X, r.Y});
  }
  return c;
}

// The catalogue's ellipsoid with the CRS's axes to a millimetre; the nearest where
// two entries are that close (WGS 84 and GRS 80 differ by 0.1 mm).
bool CatalogueEllipsoid(OGRSpatialReferenceH Srs, TGeoEllipsoid& Found) {
  OGRErr e1 = OGRERR_NONE, e2 = OGRERR_NONE;
  const double a = OSRGetSemiMajor(Srs, &e1), f = OSRGetInvFlattening(Srs, &e2);
  if (e1 != OGRERR_NONE || e2 != OGRERR_NONE) return false;
  const double b = f == 0 ? a : a * (1 - 1 / f);
  double best = 1e-3;
  bool found = false;
  for (std::size_t i = 0; i < GeoEllipsoidData.size(); ++i) {
    const double db = std::fabs(GeoEllipsoidData[i].b - b);
    if (std::fabs(GeoEllipsoidData[i].a - a) < 1e-3 && db < best) {
      best = db;
      Found = static_cast<TGeoEllipsoid>(i);
      found = true;
    }
  }
  return found;
}

// The model the geotransform holds exactly, with the corners as reference points:
// cmEquiRect for geographic coordinates, cmUTM for UTM on an ellipsoid of the
// catalogue; none otherwise. Measure then shows whether the CRS's datum is WGS 84's
// closely enough for the calibration's positions to be WGS 84 ones.
bool ExactCandidate(const TGeoref& G, const double* Gt, OGRSpatialReferenceH Srs, TCandidate& C) {
  if (Gt[2] != 0 || Gt[4] != 0 || Gt[1] <= 0 || Gt[5] >= 0) return false;
  const TPoint corners[] = {{0, 0}, {G.Width, 0}, {0, G.Height}, {G.Width, G.Height}};
  int north = 0;
  if (OSRIsGeographic(Srs)) {
    C.Model = cmEquiRect;
    // Positions carried to WGS 84; on WGS 84 itself they are the geotransform's.
    for (const TPoint& p : corners) {
      double x = p.X, y = p.Y, z = 0;
      int ok = 0;
      if (!GDALGenImgProjTransform(G.ToWgs84.get(), FALSE, 1, &x, &y, &z, &ok) || !ok) return false;
      C.Points.push_back({y, x, p.X, p.Y});
    }
  } else if (const int zone = OSRGetUTMZone(Srs, &north);
             zone >= 1 && zone <= 60 && CatalogueEllipsoid(Srs, C.Ellipsoid)) {
    C.Model = cmUTM;
    C.Zone = zone;
    C.South = !north;
    for (const TPoint& p : corners) C.Points.push_back({Gt[3] + p.Y * Gt[5], Gt[0] + p.X * Gt[1], p.X, p.Y});
  } else {
    return false;
  }
  C.Exact = true;
  return true;
}

// Whether the CRS's coordinates, longitude first, are WGS 84 latitudes and longitudes in
// degrees: WGS 84 itself, or a geographic CRS on WGS 84's datum and ellipsoid, with
// Greenwich at 0 and degrees, that differs from it only in names. For those PROJ
// would search its database for a long time (over a second) for an operation between
// two versions of one CRS.
bool HoldsWgs84Positions(OGRSpatialReferenceH Srs, OGRSpatialReferenceH Wgs84) {
  if (OSRGetAxisMappingStrategy(Srs) != OAMS_TRADITIONAL_GIS_ORDER) return false;
  static const char* const sameAxes[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                         "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
  if (OSRIsSameEx(Srs, Wgs84, sameAxes)) return true;
  if (!OSRIsGeographic(Srs) || OSRIsDerivedGeographic(Srs) || OSRGetAxesCount(Srs) != 2) return false;
  const char* authority = OSRGetAuthorityName(Srs, "DATUM");
  const char* code = OSRGetAuthorityCode(Srs, "DATUM");
  if (!authority || !code || std::string(authority) != "EPSG" || std::string(code) != "6326") return false;
  double shift[7];
  if (OSRGetTOWGS84(Srs, shift, 7) == OGRERR_NONE &&
      std::any_of(shift, shift + 7, [](double v) { return v != 0; }))
    return false;
  OGRErr e1 = OGRERR_NONE, e2 = OGRERR_NONE;
  const double a = OSRGetSemiMajor(Srs, &e1), f = OSRGetInvFlattening(Srs, &e2);
  const double wa = OSRGetSemiMajor(Wgs84, nullptr), wf = OSRGetInvFlattening(Wgs84, nullptr);
  if (e1 != OGRERR_NONE || e2 != OGRERR_NONE || std::fabs(a - wa) > 1e-6 || std::fabs(f - wf) > 1e-9) return false;
  char* pm = nullptr;
  if (OSRGetPrimeMeridian(Srs, &pm) != 0) return false;
  if (std::fabs(OSRGetAngularUnits(Srs, nullptr) - OSRGetAngularUnits(Wgs84, nullptr)) > 1e-15) return false;
  OGRAxisOrientation first = OAO_Other, second = OAO_Other;
  OSRGetAxis(Srs, "GEOGCS", 0, &first);
  OSRGetAxis(Srs, "GEOGCS", 1, &second);
  return (first == OAO_North && second == OAO_East) || (first == OAO_East && second == OAO_North);
}

// The CRS that a file beside a raster with a geotransform names: the .prj of world
// files (ESRI's WKT, or any definition GDAL takes), else the SRS of the .aux.xml that
// GIS programs write, which GDAL itself reads only where it may also write one.
TSrs ReadSidecarSrs(const TGdalScope& Gdal, const std::string& FileName) {
  std::string file = ChangeFileExt(FileName, ".prj");
  std::string text;
  if (RegularFileExists(file)) {
    TMemoryStream s;
    s.LoadFromFile(file);
    text.assign(reinterpret_cast<const char*>(s.GetMemory()), static_cast<std::size_t>(s.GetSize()));
  } else if (file = FileName + ".aux.xml"; RegularFileExists(file)) {
    if (CPLXMLNode* root = CPLParseXMLFile(file.c_str())) {
      if (const char* srs = CPLGetXMLValue(root, "=PAMDataset.SRS", nullptr)) text = srs;
      CPLDestroyXMLNode(root);
    }
    if (text.empty()) Gdal.Raise(file, "names no coordinate reference system");
  } else {
    throw EVrkGisError(FileName + ": the raster has a geotransform but no coordinate reference system "
                                  "(a .prj or .aux.xml beside it names one)");
  }
  try {
    return MakeSrs(Gdal, text);
  } catch (const EVrkGisError& e) {
    throw EVrkGisError(file + ": " + e.what());
  }
}

TGeoref Georeference(const TGdalScope& Gdal, TDataset Dataset, const std::string& FileName, double* Gt,
                     bool& HasGt) {
  TGeoref g;
  g.Dataset = std::move(Dataset);
  GDALDatasetH ds = g.Dataset.get();
  g.Width = GDALGetRasterXSize(ds);
  g.Height = GDALGetRasterYSize(ds);
  HasGt = GDALGetGeoTransform(ds, Gt) == CE_None;
  OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
  if (HasGt) {
    if (!srs) {
      g.PrjSrs = ReadSidecarSrs(Gdal, FileName);
      srs = static_cast<OGRSpatialReferenceH>(g.PrjSrs.get());
    }
  } else if (GDALGetGCPCount(ds) > 0) {
    srs = GDALGetGCPSpatialRef(ds);
    if (!srs) throw EVrkGisError(FileName + ": the raster's control points have no coordinate reference system");
  } else {
    const std::string points = FileName + ".points";
    if (!RegularFileExists(points)) throw EVrkGisError(FileName + ": the raster has no georeferencing");
    TMemoryStream text;
    text.LoadFromFile(points);
    g.Source = std::move(g.Dataset);
    g.Dataset = WithPointsFile(
        Gdal, ds, std::string(reinterpret_cast<const char*>(text.GetMemory()), static_cast<std::size_t>(text.GetSize())),
        points);
    ds = g.Dataset.get();
    srs = GDALGetGCPSpatialRef(ds);
  }
  g.Srs = srs;
  g.CrsName = SrsName(srs);
  const TSrs wgs84 = Wgs84Srs(Gdal);
  char** options = nullptr;
  // On WGS 84 the georeferencing's own coordinates are the positions: longitude first
  // (GDAL's order for data, whatever the CRS's axes), continuous across the
  // antimeridian as they stand. Setting up a transformation would cost more than the
  // rest of the import.
  if (srs && HoldsWgs84Positions(srs, static_cast<OGRSpatialReferenceH>(wgs84.get()))) {
    options = CSLSetNameValue(nullptr, "INSERT_CENTER_LONG", "NO");
  } else {
    options = CSLSetNameValue(nullptr, "DST_SRS", SrsWkt(Gdal, static_cast<OGRSpatialReferenceH>(wgs84.get())).c_str());
    if (g.PrjSrs) options = CSLSetNameValue(options, "SRC_SRS", SrsWkt(Gdal, srs).c_str());
  }
  g.ToWgs84.reset(GDALCreateGenImgProjTransformer2(ds, nullptr, options));
  CSLDestroy(options);
  if (!g.ToWgs84) Gdal.Raise(FileName, "no transformation from " + g.CrsName + " to WGS 84");
  return g;
}

TCandidate ChooseCalibration(const TGdalScope& Gdal, const TGeoref& G, const double* Gt, bool HasGt,
                             const std::string& FileName, double Tolerance) {
  const std::vector<TRefPixel> grid = Sample(Gdal, G, Grid(G.Width, G.Height, GridSize - 1, false), FileName);
  std::vector<TRefPixel> check = grid;
  const std::vector<TRefPixel> centres = Sample(Gdal, G, Grid(G.Width, G.Height, GridSize - 1, true), FileName);
  check.insert(check.end(), centres.begin(), centres.end());

  TCandidate exact;
  if (HasGt && ExactCandidate(G, Gt, G.Srs, exact)) {
    Measure(exact, G, check);
    if (exact.Max <= Tolerance) return exact;
  }
  const TRefPixel& mid = grid[grid.size() / 2];
  int zone = 0;
  char band = 0;
  GeoToUTMZone(mid.Lat, mid.Long, zone, band);
  std::vector<TCandidate> fits;
  for (TCalibModel m : {cmEquiRect, cmMillerCylindrical, cmConicConformal, cmBiquadraticPn})
    fits.push_back(Geographic(grid, m));
  if (zone >= 1 && zone <= 60) fits.push_back(Utm(grid, zone, mid.Lat < 0));
  TCandidate best = exact;
  // A model that holds the georeferencing to a millionth of a pixel cannot be beaten
  // by a costlier one (the conic apex search costs most).
  for (TCandidate& c : fits) {
    Measure(c, G, check);
    if (c.Max < best.Max) best = c;
    if (best.Max <= 1e-6) break;
  }
  if (!(best.Max <= Tolerance)) {
    char text[200];
    if (std::isfinite(best.Max))
      std::snprintf(text, sizeof text, "no calibration model holds the georeferencing in %s within %g pixels: "
                    "the best (%s) is off by up to %.3g pixels", G.CrsName.c_str(), Tolerance,
                    std::string(CalibModelNames[best.Model]).c_str(), best.Max);
    else
      std::snprintf(text, sizeof text, "no calibration model holds the georeferencing in %s", G.CrsName.c_str());
    throw EVrkGisError(FileName + ": " + text);
  }
  return best;
}

void ReadPicture(const TGdalScope& Gdal, GDALDatasetH Ds, const std::string& FileName, TBitmap& Bitmap) {
  const int bands = GDALGetRasterCount(Ds);
  if (bands < 1) throw EVrkGisError(FileName + ": the raster has no bands");
  for (int b = 1; b <= bands; ++b) {
    const GDALDataType t = GDALGetRasterDataType(GDALGetRasterBand(Ds, b));
    if (t != GDT_Byte)
      throw EVrkGisError(FileName + ": band " + std::to_string(b) + " holds " + GDALGetDataTypeName(t) +
                         " values; a map picture takes 8-bit bands (gdal_translate -ot Byte -scale converts)");
  }
  const int32_t w = GDALGetRasterXSize(Ds), h = GDALGetRasterYSize(Ds);
  GDALRasterBandH first = GDALGetRasterBand(Ds, 1);
  // One band goes through a table: its palette, else grey.
  uint8_t lut[256][3];
  for (int i = 0; i < 256; ++i) lut[i][0] = lut[i][1] = lut[i][2] = static_cast<uint8_t>(i);
  GDALColorTableH palette = GDALGetRasterColorTable(first);
  const bool rgb = bands >= 3;
  if (!rgb && palette && GDALGetRasterColorInterpretation(first) == GCI_PaletteIndex) {
    for (int i = 0; i < std::min(256, GDALGetColorEntryCount(palette)); ++i) {
      GDALColorEntry e;
      GDALGetColorEntryAsRGB(palette, i, &e);
      lut[i][0] = static_cast<uint8_t>(e.c3), lut[i][1] = static_cast<uint8_t>(e.c2), lut[i][2] = static_cast<uint8_t>(e.c1);
    }
  }
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(w, h);
  int blockX = 0, blockY = 0;
  GDALGetBlockSize(first, &blockX, &blockY);
  const int32_t strip = std::clamp(blockY, 1, 256);
  // RGB goes straight into the bitmap's rows (blue, green, red), one band through
  // the table from a strip buffer. Each strip's blocks leave GDAL's cache once read,
  // which would otherwise hold a second copy of the raster.
  const GSpacing stride = h > 1 ? Bitmap.GetScanLine(1) - Bitmap.GetScanLine(0) : 0;
  std::vector<uint8_t> buffer(rgb ? 0 : static_cast<std::size_t>(w) * static_cast<std::size_t>(strip));
  int bgr[3] = {3, 2, 1};
  for (int32_t y0 = 0; y0 < h; y0 += strip) {
    const int32_t rows = std::min(strip, h - y0);
    const CPLErr e = rgb ? GDALDatasetRasterIO(Ds, GF_Read, 0, y0, w, rows, Bitmap.GetScanLine(y0), w, rows, GDT_Byte,
                                               3, bgr, 3, stride, 1)
                         : GDALDatasetRasterIO(Ds, GF_Read, 0, y0, w, rows, buffer.data(), w, rows, GDT_Byte, 1,
                                               bgr + 2, 1, w, 1);
    if (e != CE_None) Gdal.Raise(FileName, "cannot read the raster's pixels");
    GDALFlushCache(Ds);
    if (rgb) continue;
    for (int32_t r = 0; r < rows; ++r) {
      uint8_t* out = Bitmap.GetScanLine(y0 + r);
      const uint8_t* in = buffer.data() + static_cast<std::size_t>(r) * w;
      for (int32_t x = 0; x < w; ++x, out += 3) std::copy(lut[in[x]], lut[in[x]] + 3, out);
    }
  }
}

void TakeCalibration(TGeoMap& Map, const TCandidate& C) {
  TCalibData d = Record(C);
  d.MapName = Map.GetCalibData().MapName;
  d.Caption = Map.GetCalibData().Caption;
  Map.TakeCalibration(d, C.Model);
  Map.CalcExtentsAndResolution();
}

}  // namespace

TGeoRasterFit ImportGeoRaster(TGeoMap& Map, const std::string& FileName, double Tolerance) {
  TGdalScope gdal;
  TDataset opened = OpenRaster(gdal, FileName);
  const int64_t w = GDALGetRasterXSize(opened.get()), h = GDALGetRasterYSize(opened.get());
  const int64_t limit = Map.GetMaxMapPixels();
  if (w * h > limit)
    throw EVrkGisError(FileName + ": the raster has " + std::to_string(w) + " x " + std::to_string(h) +
                       " pixels, more than the map's limit of " + std::to_string(limit));
  double gt[6] = {0, 1, 0, 0, 0, 1};
  bool hasGt = false;
  const TGeoref g = Georeference(gdal, std::move(opened), FileName, gt, hasGt);
  const TCandidate c = ChooseCalibration(gdal, g, gt, hasGt, FileName, Tolerance);
  TBitmap picture;
  ReadPicture(gdal, g.Dataset.get(), FileName, picture);
  {
    const TGeoMap::TPaintBatch batch(Map);
    Map.SetMapBitMap(picture);
    TakeCalibration(Map, c);
  }
  TGeoRasterFit fit;
  fit.Model = c.Model;
  fit.Exact = c.Exact;
  fit.CRSName = g.CrsName;
  fit.NumRefPoints = static_cast<int32_t>(GridSize * GridSize + (GridSize - 1) * (GridSize - 1));
  fit.MaxResidual = c.Max;
  fit.RmsResidual = c.Rms;
  return fit;
}

bool IsGeoRaster(const std::string& FileName) {
  TGdalScope gdal;
  const TDataset ds = OpenLocalRaster(FileName);
  if (!ds) return false;
  double gt[6];
  return GDALGetGeoTransform(ds.get(), gt) == CE_None || GDALGetGCPCount(ds.get()) > 0 ||
         RegularFileExists(FileName + ".points");
}

}  // namespace vrk
