/*
 * Turns the map argument and options of a subcommand into a loaded, calibrated TGeoMap.
 * OpenMapSource checks the option combinations first and then picks one path: the default map when
 * no file is given, LoadCalibrationFile for a calibration file, ImportGeoRaster for a raster that
 * carries its own georeferencing, or else LoadPicture followed by a corner or point calibration.
 * The point path runs ParseModel and ParsePoints, then CalibrateFromPoints, which has TakePoints
 * write and apply the record through SetPointCalibration and then has CheckCalibration test the
 * fit locally and at the corners. Each picture load here first caps the pixel count with
 * MapPixelLimitForMemory.
 */
#include "apps/map_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unistd.h>

#include "apps/default_map.h"
#include "gis/gis.h"

namespace vrk::cli {

// Each entry gives the long name, the short letter (0 for none), the argument label and the help
// text. Only --point sets a fifth field, and ParsePoints reads every occurrence of it through
// GetAll.
const std::vector<TOptionDef> MapSourceOptions = {
    {"model", 'm', "NAME", "calibrate the picture: equirect, biquadratic, conic, miller or utm"},
    {"point", 0, "X,Y,LAT,LON", "a reference point: pixel and its position in degrees (repeat)", true},
    {"zone", 0, "ZONEh", "UTM zone of the utm model, e.g. 32n (default: the first point's)"},
    {"corners", 0, "N,W,S,E", "calibrate equirectangularly from the picture's corners (degrees)"},
    {"id", 0, "ID", "the section of a calibration file MAP (default: the first)"},
};

namespace {

// Pairs a short command-line name with the model it selects.
struct TModelName {
  const char* Short;
  TCalibModel Model;
};
// Lists the five models that are fitted from points; cmParabolicIp is absent, so ParseModel never
// returns it.
constexpr TModelName ModelNames[] = {{"biquadratic", cmBiquadraticPn},
                                     {"conic", cmConicConformal},
                                     {"miller", cmMillerCylindrical},
                                     {"equirect", cmEquiRect},
                                     {"utm", cmUTM}};
// ParseModel indexes this table by the model's enum value, so its order must follow TCalibModel.
constexpr const char* ModelIds[] = {"cmparabolicip", "cmbiquadraticpn", "cmconicconformal", "cmmillercylindrical",
                                    "cmequirect", "cmutm"};

}  // namespace

// The match ignores case and accepts the short name, the lowercase model id or the CalibModelNames
// entry; for example "CMUTM" lowers to "cmutm", which matches ModelIds[cmUTM].
TCalibModel ParseModel(const std::string& Name) {
  const std::string n = LowerCaseAscii(Name);
  for (const auto& m : ModelNames)
    if (n == m.Short || n == ModelIds[m.Model] || n == CalibModelNames[m.Model]) return m.Model;
  throw EUsage("--model: unknown model " + Quoted(Name) + " (equirect, biquadratic, conic, miller, utm)");
}

// Each --point value is split at every comma and empty fields are kept, so "1,2,3,4,5" yields five
// fields and a usage error. An empty field is passed on to ParseInt or ParseDouble. With no
// --point the result is empty. Pixels may lie outside the picture, up to ±1000000.
std::vector<TRefPoint> ParsePoints(const TArgs& Args) {
  std::vector<TRefPoint> out;
  for (const std::string& p : Args.GetAll("point")) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
      const auto c = p.find(',', start);
      // With no further comma the length is npos, so substr takes the rest of the string as the
      // last field.
      f.push_back(p.substr(start, c == std::string::npos ? std::string::npos : c - start));
      if (c == std::string::npos) break;
      start = c + 1;
    }
    if (f.size() != 4) throw EUsage("--point: expected X,Y,LAT,LON: " + Quoted(p));
    TRefPoint r;
    r.X = ParseInt(f[0], "--point X", -1000000, 1000000);
    r.Y = ParseInt(f[1], "--point Y", -1000000, 1000000);
    r.Lat = ParseDouble(f[2], "--point LAT");
    r.Long = ParseDouble(f[3], "--point LON");
    if (r.Lat < -90 || r.Lat > 90 || r.Long < -180 || r.Long > 180)
      throw EUsage("--point: position outside -90..90, -180..180: " + Quoted(p));
    out.push_back(r);
  }
  return out;
}

// The steps run in a fixed order. Existence and extension are checked before anything is read, and
// the pixel cap is set before SetMapImgName so it applies to this read. Errors from the loader are
// rethrown with the file name. A width of zero means no image was decoded.
void LoadPicture(TGeoMap& Map, const std::string& File) {
  if (!RegularFileExists(File)) throw EFailure("cannot read " + File + ": no such file");
  const std::string ext = LowerCaseAscii(ExtractFileExt(File));
  if (ext != ".jpg" && ext != ".jpeg" && ext != ".bmp") throw EFailure(File + ": a map picture is a .jpg, .jpeg or .bmp file");
  Map.SetMaxMapPixels(MapPixelLimitForMemory());
  try {
    Map.SetMapImgName(File);
  } catch (const std::exception& e) {
    throw EFailure(File + ": " + e.what());
  }
  if (Map.GetMapWidth() == 0) throw EFailure(File + ": no picture could be read");
}

namespace {

// The model and the points, as CalibrateFromPoints takes them.
void TakePoints(TGeoMap& Map, TCalibModel Model, const std::vector<TRefPoint>& Points, const TArgs& Args) {
  // The zone stays 0 and south follows the first point's latitude unless the model is cmUTM, and
  // SetPointCalibration only reads the zone and south for cmUTM.
  int32_t zone = 0;
  bool south = Points[0].Lat < 0;
  if (Model == cmUTM && Args.Has("zone")) {
    std::string z = LowerCaseAscii(Args.Get("zone"));
    // The hemisphere letter is read before pop_back, and an empty --zone fails here, so pop_back
    // never runs on an empty string. For example "32N" lowers to "32n", which gives zone 32 and
    // north.
    const char h = z.empty() ? 0 : z.back();
    if (h != 'n' && h != 's') throw EUsage("--zone: expected ZONEh, e.g. 32n or 33s");
    z.pop_back();
    zone = ParseInt(z, "--zone", 1, 60);
    south = h == 's';
  } else if (Model == cmUTM) {
    char band = 0;
    GeoToUTMZone(Points[0].Lat, Points[0].Long, zone, band);
    if (zone == 0) throw EUsage("the first point lies outside the UTM area; give --zone");
  }
  // The map's current record is copied so that fields SetPointCalibration does not reset survive.
  // Extents are recomputed right after the fit is taken, and CheckCorners later reads Corners from
  // this record.
  TCalibData data = Map.GetCalibData();
  SetPointCalibration(data, Model, Points, zone, south);
  Map.TakeCalibration(data, Model);
  Map.CalcExtentsAndResolution();
}

// Reference points each model needs to be determined: the first-order polynomials
// of equirect and utm have three coefficients, the second-order ones of biquadratic
// six; the conic and Miller fits leave the model unfitted below three points.
}  // namespace

// CalibrateFromPoints compares this count with the number of --point values; every model except
// cmBiquadraticPn, cmParabolicIp included, needs 3.
int32_t PointsNeeded(TCalibModel Model) { return Model == cmBiquadraticPn ? 6 : 3; }

namespace {

// The picture's corners must be positions; a fit that puts one off the earth (or
// nowhere) did not determine the model from these points. A corner is the outer edge
// of the last pixel, so a fit of a whole-earth map may put it up to a pixel's step
// beyond a pole.
void CheckCorners(const TGeoMap& Map) {
  // The names follow the order of pixels below: top left (0,0), bottom left (0,h), bottom right
  // (w,h), top right (w,0). Corners[c] is read in the same order.
  static constexpr const char* Names[] = {"top left", "bottom left", "bottom right", "top right"};
  const int32_t w = Map.GetMapWidth(), h = Map.GetMapHeight();
  // w and h, not w-1 and h-1, are used because the corner is the outer edge of the last pixel.
  const TPoint pixels[] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
  for (std::size_t c = 0; c < 4; ++c) {
    const TLatLong& p = Map.GetCalibData().Corners[c];
    const TPoint at = pixels[c];
    double step = 0, lat = 0, lon = 0;
    // The tolerance is the larger latitude change to the pixel one step inward along x and along
    // y. At x or y equal to 0 the neighbour is pixel 1. Example: a whole-earth map at 0.1° a pixel
    // allows a corner at 90.08°, since 90.08 ≤ 90 + 0.1. Where CalcLatLong fails the tolerance
    // stays 0.
    if (Map.CalcLatLong(at.X == 0 ? 1 : at.X - 1, at.Y, lat, lon)) step = std::max(step, std::fabs(lat - p.Lat));
    if (Map.CalcLatLong(at.X, at.Y == 0 ? 1 : at.Y - 1, lat, lon)) step = std::max(step, std::fabs(lat - p.Lat));
    // A non-finite latitude or longitude fails this test, because isfinite is checked before the
    // range.
    if (std::isfinite(p.Lat) && std::isfinite(p.Long) && std::fabs(p.Lat) <= 90 + step) continue;
    char where[96];
    std::snprintf(where, sizeof where, "%.6g, %.6g", p.Lat, p.Long);
    throw EFailure(std::string("the fit puts the picture's ") + Names[c] + " corner at " + where +
                   ", which is no position: the points do not determine the model (add points spread over the picture)");
  }
}

}  // namespace

// Clears both the line and point records, then sets the UTM fields only for cmUTM and always sets
// the WGS 84 ellipsoid. The records are 1-based: each count is incremented before its slot is
// written, so slot 0 is never used. Input beyond MaxCalPoints, MaxCalLines or MaxCalLinePoints is
// dropped without an error.
void SetPointCalibration(TCalibData& Data, TCalibModel Model, const std::vector<TRefPoint>& Points, int32_t Zone,
                         bool South) {
  Data.NumCalLines = 0;
  // Value-initialising the lines also sets each line's NumPoints to 0, and onLine relies on that
  // when it appends.
  Data.CalLines = {};
  Data.NumCalPoints = 0;
  Data.CalPoints = {};
  if (Model == cmUTM) {
    Data.UTMZone = Zone;
    Data.UTMSouth = South;
  }
  Data.Ellipsoid = gelWGS84;
  if (Model == cmParabolicIp) {
    // A point is where its parallel crosses its meridian: it lies on both lines.
    const auto onLine = [&Data](TGratLineKind Kind, double Value, int32_t X, int32_t Y) {
      int32_t at = 0;
      for (int32_t i = 1; i <= Data.NumCalLines; ++i)
        if (Data.CalLines[i].Kind == Kind && Data.CalLines[i].Value == Value) at = i;
      if (at == 0) {
        if (Data.NumCalLines == MaxCalLines) return;
        at = ++Data.NumCalLines;
        Data.CalLines[at].Kind = Kind;
        Data.CalLines[at].Value = Value;
      }
      TCalLine& line = Data.CalLines[at];
      if (line.NumPoints == MaxCalLinePoints) return;
      line.Points[++line.NumPoints] = TPoint{X, Y};
    };
    for (const TRefPoint& p : Points) {
      onLine(gtlParallel, p.Lat, p.X, p.Y);
      onLine(gtlMeridian, p.Long, p.X, p.Y);
    }
    return;
  }
  for (const TRefPoint& p : Points) {
    if (Data.NumCalPoints == MaxCalPoints) return;
    TCalPoint& c = Data.CalPoints[++Data.NumCalPoints];
    c.X = p.X;
    c.Y = p.Y;
    if (Model == cmUTM) {
      // The projected metres go into the point's Long and Lat fields, in the order the call fills
      // them.
      LatLongToUTMInZone(p.Lat, p.Long, Zone, South, gelWGS84, c.Long, c.Lat);
    } else {
      c.Lat = p.Lat;
      c.Long = p.Long;
    }
  }
}

// a and c are the longitude and latitude changes for one pixel to the right, b and d for one pixel
// down, taken at the first reference point. The determinant is compared with 1e-9 of the terms'
// own size, so the test does not depend on map scale. Example: north up at 0.1° a pixel gives
// a=0.1, d=-0.1, b=c=0 and det=-0.01, far above the limit of 1e-11. CheckCorners runs only when
// this test passes.
void CheckCalibration(const TGeoMap& Map, const TRefPoint& Point) {
  // A determined fit turns a step right and a step down into independent moves on the
  // earth; points too few or in a line leave the two dependent.
  double lat0 = 0, lon0 = 0, latx = 0, lonx = 0, laty = 0, lony = 0;
  const bool valid = Map.CalcLatLong(Point.X, Point.Y, lat0, lon0) && Map.CalcLatLong(Point.X + 1, Point.Y, latx, lonx) &&
                     Map.CalcLatLong(Point.X, Point.Y + 1, laty, lony);
  const double a = lonx - lon0, b = lony - lon0, c = latx - lat0, d = laty - lat0;
  const double det = a * d - b * c;
  if (!valid || !std::isfinite(det) || std::fabs(det) <= 1e-9 * (std::fabs(a * d) + std::fabs(b * c)))
    throw EFailure("the points do not determine the model (too few, or in a line)");
  CheckCorners(Map);
}

// Solves [a b; c d]·[DX; DY] = [elon; elat] with the one-pixel derivatives. Example: a=0.1,
// d=-0.1, b=c=0 and a point 0.05° east and 0.02° north of the fitted position gives det=-0.01,
// DX=0.5 and DY=-0.2. Unlike CheckCalibration, only an exact zero determinant is refused. DX and
// DY stay untouched on the early false returns.
bool PointResidual(const TGeoMap& Map, const TRefPoint& P, double& DX, double& DY) {
  double lat0 = 0, lon0 = 0, latx = 0, lonx = 0, laty = 0, lony = 0;
  if (!Map.CalcLatLong(P.X, P.Y, lat0, lon0) || !Map.CalcLatLong(P.X + 1, P.Y, latx, lonx) ||
      !Map.CalcLatLong(P.X, P.Y + 1, laty, lony))
    return false;
  const double a = lonx - lon0, b = lony - lon0, c = latx - lat0, d = laty - lat0;
  const double det = a * d - b * c;
  if (!std::isfinite(det) || det == 0) return false;
  const double elon = P.Long - lon0, elat = P.Lat - lat0;
  DX = (d * elon - b * elat) / det;
  DY = (a * elat - c * elon) / det;
  return std::isfinite(DX) && std::isfinite(DY);
}

// The count check comes first, so Points[0] exists for TakePoints and CheckCalibration. The
// message repeats --model as the user typed it.
void CalibrateFromPoints(TGeoMap& Map, TCalibModel Model, const std::vector<TRefPoint>& Points, const TArgs& Args) {
  if (static_cast<int32_t>(Points.size()) < PointsNeeded(Model))
    throw EUsage("the " + Args.Get("model") + " model needs at least " + std::to_string(PointsNeeded(Model)) +
                 " --point values, " + std::to_string(Points.size()) + " given");
  if (Args.Has("zone") && Model != cmUTM) throw EUsage("--zone is for the utm model");
  TakePoints(Map, Model, Points, Args);
  CheckCalibration(Map, Points[0]);
}

// Picture extensions return false and .xml returns true, both without opening the file. Otherwise
// the first non-whitespace byte decides. A file that cannot be opened gives false, and so does an
// empty or blank file, since fgetc then returns EOF.
bool IsCalibrationFile(const std::string& File) {
  const std::string ext = LowerCaseAscii(ExtractFileExt(File));
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".bmp") return false;
  if (ext == ".xml") return true;
  std::FILE* f = std::fopen(File.c_str(), "rb");
  if (!f) return false;
  int c;
  do c = std::fgetc(f);
  while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
  std::fclose(f);
  return c == '<';
}

// The callback captures folder by reference, so it is cleared on both the error path and the
// normal path before folder goes out of scope. Names starting with '/' are left as they are. A
// relative name is joined to the folder only when that file exists, and otherwise is passed on
// unchanged.
void LoadCalibrationFile(TGeoMap& Map, const std::string& File, const std::string& Id) {
  // The file names its picture; a relative name is looked for beside the file first.
  const std::string folder = ExtractFilePath(File);
  Map.OnMapImageRequest = [&folder](TObject*, std::string& Name) {
    if (!Name.empty() && Name[0] != '/' && !folder.empty() && FileExists(folder + Name)) Name = folder + Name;
  };
  Map.SetMaxMapPixels(MapPixelLimitForMemory());
  bool found = false;
  try {
    found = Map.LoadCalDataFromXML(File, Id);
  } catch (const std::exception& e) {
    Map.OnMapImageRequest = nullptr;
    throw EFailure(File + ": " + e.what());
  }
  Map.OnMapImageRequest = nullptr;
  if (!found) throw EFailure(File + ": no calibration section" + (Id.empty() ? std::string() : " " + Quoted(Id)));
  if (Map.GetMapWidth() == 0)
    throw EFailure(File + ": its picture " + Quoted(Map.GetCalibData().MapName) + " cannot be read");
}

// Half the physical memory at four bytes a pixel. Pages are halved before the multiplication,
// which keeps the product small. Example: 2,097,152 pages of 4096 bytes (8 GiB) gives 1,048,576 ×
// 4096 / 4 = 1,073,741,824 pixels before the clamp. If sysconf fails, the default is used.
int64_t MapPixelLimitForMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return TGeoMap::DefaultMaxMapPixels;
  const int64_t pixels = static_cast<int64_t>(pages) / 2 * pageSize / 4;
  return std::clamp<int64_t>(pixels, TGeoMap::DefaultMaxMapPixels, MaxBitmapPixels);
}

// All option checks come before any file is touched, and --corners and --model/--point are parsed
// before the picture is read. A usage error therefore never costs a large image load.
std::string OpenMapSource(TGeoMap& Map, const std::string& File, const TArgs& Args) {
  const bool corners = Args.Has("corners");
  const bool points = Args.Has("model") || Args.Has("point");
  if (corners && points) throw EUsage("--corners and --model/--point exclude each other");
  if (Args.Has("point") && !Args.Has("model")) throw EUsage("--point needs --model");
  if (Args.Has("zone") && !Args.Has("model")) throw EUsage("--zone needs --model utm");
  if (File.empty()) {
    if (corners || points) throw EUsage("--corners and --model calibrate a MAP picture given as argument");
    return LoadDefaultMap(Map);
  }
  if (Args.Has("id") && !IsCalibrationFile(File)) throw EUsage("--id is for a calibration file");
  // A file that does not exist falls through to the later paths, and LoadPicture then reports it.
  if (RegularFileExists(File) && IsCalibrationFile(File)) {
    if (corners || points) throw EUsage("a calibration file brings its calibration: no --corners or --model");
    LoadCalibrationFile(Map, File, Args.Get("id"));
    return File;
  }
  // A raster that brings its georeferencing is imported with it.
  if (!corners && !points && IsGeoRaster(File)) {
    Map.SetMaxMapPixels(MapPixelLimitForMemory());
    try {
      ImportGeoRaster(Map, File);
    } catch (const EVrkGisError& e) {
      throw EFailure(e.what());
    }
    return File;
  }
  TCalibModel model = cmUndefined;
  std::vector<TRefPoint> refs;
  std::vector<double> c;
  if (points) {
    model = ParseModel(Args.Get("model"));
    refs = ParsePoints(Args);
  }
  if (corners) {
    // The order is N,W,S,E, so c[0] and c[2] are latitudes and c[1] and c[3] longitudes; only the
    // latitudes are range-checked.
    c = ParseList(Args.Get("corners"), "--corners", 4);
    if (c.size() != 4) throw EUsage("--corners: expected NORTH,WEST,SOUTH,EAST: " + Quoted(Args.Get("corners")));
    if (c[0] < -90 || c[0] > 90 || c[2] < -90 || c[2] > 90 || c[0] == c[2] || c[1] == c[3])
      throw EUsage("--corners: latitudes in -90..90, and the corners must differ in both");
  }
  LoadPicture(Map, File);
  if (corners) CalibrateFromCorners(Map, c[0], c[1], c[2], c[3]);
  if (points) CalibrateFromPoints(Map, model, refs, Args);
  return File;
}

}  // namespace vrk::cli
