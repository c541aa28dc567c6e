// The calibration file: the writers' bytes, reading sections by identifier, damaged
// files (each leaving the previous calibration as it was), round trips per model
// through files and streams, SaveMap and SetCalDatName. Expected texts and values
// are written by hand; rounded numbers are compared with the C library's own
// formatting of the original value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calibration_test_util.h"
#include "common/temp_dir.h"
#include "control_test_support.h"
#include "geomap/calibration_file.h"
#include "geomap/geomapcontrol.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace vrk {
namespace {

// A test map named "Map1" that hands out its calibration record for direct edits and counts the
// pictures it builds in Built.
class TFileMap : public test::TTestGeoMap {
 public:
  // The name matters: the map's read errors begin with Component "Map1", as
  // DamagedSectionsChangeNothing expects.
  TFileMap() : test::TTestGeoMap(nullptr) { SetName("Map1"); }
  // A writable reference to the record, past the map's setters; FillModel uses it to set the
  // ellipsoid, which has no setter here.
  TCalibData& Edit() { return State().Calibration.EditCalibData(); }
  // Rows of the graticule matrix; HeaderNamesModelAndShortLines expects one row per usable line,
  // four there.
  int32_t GratRows() const { return State().Calibration.GetGratMat().GetNrRows(); }
  // Counts the pictures built, not the calls of Paint.
  void Paint() override {
    // Only a paint outside suppression and with no batch open (BatchDepth 0) counts; the base
    // Paint runs in every case.
    if (!GetSuppressPaint() && State().Painting.BatchDepth == 0) ++Built;
    test::TTestGeoMap::Paint();
  }
  // Tests take Built as a baseline before a load and expect it one higher after, never a fixed
  // value.
  int Built = 0;
};

// Resolves a file under calfiles in the test data directory.
std::string Fixture(const std::string& Name) { return caltest::DataPath("calfiles/" + Name); }

// Binary mode keeps CR LF as written; a file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& FileName) {
  std::ifstream f(FileName, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Truncates and writes the bytes unchanged, so the fixtures' line ends reach the reader as given.
void WriteBytes(const std::string& FileName, const std::string& Bytes) {
  std::ofstream f(FileName, std::ios::binary);
  f << Bytes;
}

// Empties the stream, writes the text and rewinds to 0; without the rewind a reader would start at
// the end and find nothing.
void FillStream(TMemoryStream& S, const std::string& Bytes) {
  S.Clear();
  S.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  S.SetPosition(0);
}

// Copies all GetSize bytes from the stream's memory, whatever its position.
std::string StreamText(TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.GetMemory()), static_cast<std::size_t>(S.GetSize()));
}

// Lines joined with CR LF, each line ended.
std::string CrLf(const std::vector<std::string>& Lines) {
  // An empty entry becomes a bare CR LF, which is how the writer's blank lines appear.
  std::string s;
  for (const auto& l : Lines) s += l + "\r\n";
  return s;
}

// Prints V with the writer's format and parses it back, giving the value a reader sees;
// Rounded(12.3456, "%.3f") is 12.346, as in WriterBytes.
double Rounded(double V, const char* Format) {
  char buf[512];
  std::snprintf(buf, sizeof buf, Format, V);
  return std::strtod(buf, nullptr);
}

// An equirect map with three points, image 180 x 170 from a BMP file.
void Calibrate(TFileMap& M, const test::TempDir& Dir) {
  // The three points lie on lat = 48.9 - 0.01 y, long = 8.3 + 0.01 x: (10,10) gives 48.8, 8.4;
  // (150,20) gives 48.7, 9.8; (60,160) gives 47.3, 8.9.
  test::WriteBmp(Dir.File("base.bmp"), 180, 170, 0x808080);
  M.SetMapImgName(Dir.File("base.bmp"));
  M.SetCalibModel(cmEquiRect);
  M.AddCalibPoint(48.8, 8.4, 10, 10);
  M.AddCalibPoint(48.7, 9.8, 150, 20);
  M.AddCalibPoint(47.3, 8.9, 60, 160);
}

// What a failed read must leave alone.
struct TMapState {
  // The record is compared whole with operator==.
  TCalibData Data;
  TCalibModel Model;
  std::string ImgName;
  int32_t W, H;
  // A failed read must not repaint, so PaintCount must not move.
  int Paints;
  int32_t PixX, PixY;
  // Snapshot taken before the read under test; ExpectSame compares every field again afterwards.
  explicit TMapState(const TFileMap& M)
      : Data(M.GetCalibData()), Model(M.GetCalibModel()), ImgName(M.GetMapImgName()), W(M.GetMapWidth()),
        H(M.GetMapHeight()), Paints(M.PaintCount) {
    // The pixel of 48 N 9 E exposes a changed fit even where the record itself compares equal.
    M.CalcPixelCoords(48.0, 9.0, PixX, PixY);
  }
  void ExpectSame(const TFileMap& M) const {
    EXPECT_TRUE(M.GetCalibData() == Data);
    EXPECT_EQ(M.GetCalibModel(), Model);
    EXPECT_EQ(M.GetMapImgName(), ImgName);
    EXPECT_EQ(M.GetMapWidth(), W);
    EXPECT_EQ(M.GetMapHeight(), H);
    EXPECT_EQ(M.PaintCount, Paints);
    int32_t x = 0, y = 0;
    M.CalcPixelCoords(48.0, 9.0, x, y);
    EXPECT_EQ(x, PixX);
    EXPECT_EQ(y, PixY);
  }
};

// The first call (true) starts with the declaration and a blank line; the second adds only its
// comment line after a blank, with no declaration.
TEST(CalibrationFile, WriterBytes) {
  test::TempDir dir;
  // Value-initialised, so every member not set here is zero; the second record's corners print as
  // zeros for the same reason.
  TCalibData d{};
  d.MapName = "maps/area.jpg";
  d.Caption = "Alps North";
  d.Corners = {TLatLong{48.9, 8.3}, TLatLong{47.2, 8.3}, TLatLong{47.2, 10.1}, TLatLong{48.9, 10.1}};
  d.Resolution = 12.3456;
  // Lines and points are numbered from 1; the counts say how many of the slots are used.
  d.NumCalLines = 1;
  d.CalLines[1].Kind = gtlParallel;
  // Written with %.15g, it appears as 47.1234567890123; corners and point coordinates get %.5f,
  // the resolution %.3f.
  d.CalLines[1].Value = 47.123456789012345;
  d.CalLines[1].NumPoints = 2;
  d.CalLines[1].Points[1] = {10, 20};
  d.CalLines[1].Points[2] = {-30, 40};
  d.NumCalPoints = 2;
  d.CalPoints[1] = {48.8, 8.4, 10, 10};
  d.CalPoints[2] = {-33.5, 180.0, -5, 7};
  // A zone of -1 writes no utmzone element, while the ellipsoid is always written.
  d.UTMZone = -1;
  TCalibData u{};
  u.UTMZone = 32;
  u.UTMSouth = true;
  // The UTM record has no points and no resolution, so its section has no calquads and no
  // resolution element.
  u.Ellipsoid = gelGRS80;
  {
    TTextFile f;
    f.Rewrite(dir.File("w.xml"));
    WriteRawCalDataToOpenXMLFile(f, true, "Sheet 1", d, cmEquiRect);
    WriteRawCalDataToOpenXMLFile(f, false, "b", u, cmUTM);
    f.Close();
  }
  const std::string want = CrLf({
      "<?xml version=\"1.0\"?>",
      "",
      "<!-- TGeoMap Calibration / Vrk Component Suite -->",
      "<geomap sig=\"Tessaline\" vers=\"1.0\" id=\"Sheet 1\" model=\"equirect\" map=\"maps/area.jpg\" "
      "caption=\"Alps North\">",
      "<corners>",
      "[48.90000,8.30000] [47.20000,8.30000] [47.20000,10.10000] [48.90000,10.10000] ",
      "</corners>",
      "<resolution>12.346</resolution>",
      "<ellipsoid>gelWGS84</ellipsoid>",
      "<calline type=\"parallel\" value=\"47.1234567890123\" npoints=\"2\">",
      "[10,20] [-30,40] ",
      "</calline>",
      "<calquads npoints=\"2\">",
      "[48.80000,8.40000,10,10] [-33.50000,180.00000,-5,7] ",
      "</calquads>",
      "</geomap>",
      "",
      "<!-- TGeoMap Calibration / Vrk Component Suite -->",
      "<geomap sig=\"Tessaline\" vers=\"1.0\" id=\"b\" model=\"utm\" map=\"\" caption=\"\">",
      "<corners>",
      "[0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] ",
      "</corners>",
      "<utmzone>32</utmzone>",
      "<utmsouth>TRUE</utmsouth>",
      "<ellipsoid>gelGRS80</ellipsoid>",
      "</geomap>",
  });
  // Compared byte for byte, CR LF included; each point list ends with a blank before its line end.
  EXPECT_EQ(ReadBytes(dir.File("w.xml")), want);

  // The stream writer of a new map: declaration, resolution 0.000 and an empty point
  // list always; the zone and hemisphere too, so that UTM settings survive a stream.
  TFileMap m;
  // The zone is set while the model is still undefined; the output below carries it anyway.
  m.SetUTMZone(32);
  TMemoryStream s;
  m.SaveCalDataAsXML(s, "s");
  EXPECT_EQ(StreamText(s), CrLf({
                               "<?xml version=\"1.0\"?>",
                               "",
                               "<!-- TGeoMap Calibration / Vrk Component Suite -->",
                               "<geomap sig=\"Tessaline\" vers=\"1.0\" id=\"s\" model=\"undefined\" map=\"\" caption=\"\">",
                               "<corners>",
                               "[0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] ",
                               "</corners>",
                               "<resolution>0.000</resolution>",
                               "<utmzone>32</utmzone>",
                               "<utmsouth>FALSE</utmsouth>",
                               "<ellipsoid>gelWGS84</ellipsoid>",
                               "<calquads npoints=\"0\">",
                               "",
                               "</calquads>",
                               "</geomap>",
                           }));
}

// Section identifiers match regardless of case: "south", "NORTH" and "South" all find their
// sections.
TEST(CalibrationFile, SectionsByIdentifier) {
  TFileMap m;
  ASSERT_TRUE(m.LoadCalDataFromXML(Fixture("two_sections.xml"), "south"));
  const TCalibData& d = m.GetCalibData();
  EXPECT_EQ(m.GetCalibModel(), cmUTM);
  EXPECT_EQ(d.Caption, "Southern Sheet");
  EXPECT_EQ(d.UTMZone, 56);
  EXPECT_TRUE(d.UTMSouth);
  EXPECT_EQ(d.Ellipsoid, gelGRS80);
  ASSERT_EQ(d.NumCalPoints, 3);
  // Under UTM a point holds northing and easting where a geographic point holds latitude and
  // longitude.
  EXPECT_EQ(d.CalPoints[2], (TCalPoint{6330000.0, 302000.0, 80, 0}));
  // The file's corners and resolution stand after the fit.
  EXPECT_EQ(d.Corners[gcoBottomRight], (TLatLong{-33.5, 150.7}));
  EXPECT_EQ(d.Resolution, 25.0);
  bool valid = false;
  // The fit is made during loading, so a conversion is valid straight away.
  m.CalcLatitude(40, 40, valid);
  EXPECT_TRUE(valid);

  // With an empty identifier this file yields the northern section.
  ASSERT_TRUE(m.LoadCalDataFromXML(Fixture("two_sections.xml"), ""));
  EXPECT_EQ(m.GetCalibModel(), cmEquiRect);
  EXPECT_EQ(m.GetCalibData().Caption, "Northern Sheet");
  EXPECT_EQ(m.GetCalibData().UTMZone, -1);
  ASSERT_TRUE(m.LoadCalDataFromXML(Fixture("two_sections.xml"), "NORTH"));

  // Each of the next four calls returns false without throwing: unknown identifier, a file in
  // which the empty identifier finds no section, a missing file, a null stream.
  const TMapState before(m);
  EXPECT_FALSE(m.LoadCalDataFromXML(Fixture("two_sections.xml"), "west"));
  EXPECT_FALSE(m.LoadCalDataFromXML(Fixture("landmarks.xml"), ""));
  EXPECT_FALSE(m.LoadCalDataFromXML(Fixture("missing.xml"), ""));
  EXPECT_FALSE(m.LoadCalDataFromXML(nullptr, ""));
  before.ExpectSame(m);
  // A folder name throws instead of returning false, and still changes nothing.
  EXPECT_THROW(m.LoadCalDataFromXML(caltest::DataPath("calfiles"), ""), EInOutError);
  before.ExpectSame(m);

  // ParseCalibData: the model defaults to biquadratic only where no model is named;
  // unknown identifiers and files change nothing.
  TCalibData c{};
  // Preset to a model no file names here, so a failed parse that touched it would show.
  TCalibModel model = cmMillerCylindrical;
  EXPECT_FALSE(ParseCalibData(Fixture("two_sections.xml"), "west", c, model));
  EXPECT_FALSE(ParseCalibData(nullptr, "", c, model));
  EXPECT_EQ(model, cmMillerCylindrical);
  // The record still equals a value-initialised one.
  EXPECT_TRUE(c == TCalibData{});
  ASSERT_TRUE(ParseCalibData(Fixture("two_sections.xml"), "South", c, model));
  EXPECT_EQ(model, cmUTM);
  EXPECT_EQ(c.NumCalPoints, 3);
}

TEST(CalibrationFile, HeaderNamesModelAndShortLines) {
  // The map attribute "Area.BMP" names a file stored as "area.bmp": the name as
  // written is found without regard to case (after the request handler's redirect)
  // and kept as MapImgName, while MapName is lower-cased.
  test::TempDir dir;
  test::WriteBmp(dir.File("area.bmp"), 220, 210, 0x00FF00);
  TFileMap m;
  m.OnMapImageRequest = [&](TObject*, std::string& FileName) { FileName = dir.Path() + FileName; };
  // Baseline: the load must build exactly one picture, not one per step.
  const int built = m.Built;
  ASSERT_TRUE(m.LoadCalDataFromXML(Fixture("parabolic.xml"), "lines"));
  EXPECT_EQ(m.Built, built + 1);
  EXPECT_EQ(m.GetCalibModel(), cmParabolicIp);
  EXPECT_EQ(m.GetMapImgName(), "Area.BMP");
  EXPECT_EQ(m.GetMapWidth(), 220);
  const TCalibData& d = m.GetCalibData();
  EXPECT_EQ(d.MapName, "area.bmp");
  EXPECT_EQ(d.Caption, "Alpine");
  EXPECT_EQ(d.UTMZone, 61);
  // The line of two points is dropped; "47,75" reads with a comma, "Parallel" in capitals.
  ASSERT_EQ(d.NumCalLines, 4);
  EXPECT_EQ(d.CalLines[2].Kind, gtlParallel);
  EXPECT_EQ(d.CalLines[2].Value, 47.75);
  EXPECT_EQ(d.CalLines[3].Value, 8.25);
  EXPECT_EQ(d.CalLines[4].Value, 8.75);
  EXPECT_EQ(d.CalLines[4].NumPoints, 4);
  EXPECT_EQ(d.CalLines[4].Points[3], (TPoint{151, 120}));
  // Four kept lines give four graticule rows.
  EXPECT_EQ(m.GratRows(), 4);
  EXPECT_EQ(d.Corners[gcoTopLeft], (TLatLong{48.0, 8.0}));

  // ParseCalibData keeps the short line and the members the file does not set.
  TCalibData c{};
  // Presets the file does not set; the checks below find them unchanged.
  c.NumCalPoints = 7;
  c.Resolution = 3.5;
  c.Ellipsoid = gelClrk66;
  TCalibModel model = cmUndefined;
  ASSERT_TRUE(ParseCalibData(Fixture("parabolic.xml"), "", c, model));
  EXPECT_EQ(model, cmParabolicIp);
  ASSERT_EQ(c.NumCalLines, 5);
  EXPECT_EQ(c.CalLines[4].Value, 8.5);
  EXPECT_EQ(c.CalLines[4].NumPoints, 2);
  EXPECT_EQ(c.NumCalPoints, 7);
  EXPECT_EQ(c.Resolution, 3.5);
  EXPECT_EQ(c.Ellipsoid, gelClrk66);
  EXPECT_EQ(c.MapName, "area.bmp");

  // No end tag: the end of the input ends the section; a point without its pixel
  // reads the missing numbers as 0.
  ASSERT_TRUE(ParseCalibData(Fixture("no_end_tag.xml"), "Y", c, model));
  // c still holds the previous parse's members; only what no_end_tag.xml sets is replaced, such as
  // the caption.
  EXPECT_EQ(model, cmConicConformal);
  ASSERT_EQ(c.NumCalPoints, 3);
  EXPECT_EQ(c.CalPoints[2], (TCalPoint{48.7, 9.8, 0, 0}));
  EXPECT_EQ(c.Caption, "Open");
}

// One parabolicip section with identifier "x", lines ended by LF alone; tests read it with "" or
// "X".
std::string Section(const std::string& Body) {
  return "<geomap sig=\"Tessaline\" vers=\"1.0\" id=\"x\" model=\"parabolicip\" map=\"\" caption=\"\">\n" + Body +
         "</geomap>\n";
}

// Count parallels valued 40, 41, ..., each with Points points [i,l] and a matching npoints;
// Lines(25, 10) ends with [9,24], as checked below.
std::string Lines(int Count, int Points) {
  std::string s;
  for (int l = 0; l < Count; ++l) {
    s += "<calline type=\"parallel\" value=\"" + std::to_string(40 + l) + "\" npoints=\"" + std::to_string(Points) +
         "\">\n";
    for (int i = 0; i < Points; ++i) s += "[" + std::to_string(i) + "," + std::to_string(l) + "] ";
    s += "\n</calline>\n";
  }
  return s;
}

// Count points, all at 47 N 8 E, at pixels [i,1].
std::string Quads(int Count) {
  std::string s = "<calquads npoints=\"" + std::to_string(Count) + "\">\n";
  for (int i = 0; i < Count; ++i) s += "[47.00000,8.00000," + std::to_string(i) + ",1] ";
  return s + "\n</calquads>\n";
}

TEST(CalibrationFile, DamagedSectionsChangeNothing) {
  const std::string type = "invalid type of graticule line: type=\"diagonal\"";
  const std::string count = "specified number of calibration points and actual number does not match";
  // The capacity text comes from the library's constant, so the cases do not repeat it.
  const std::string capacity = std::string(CalDataCapacityMessage);
  const std::string elements = "calibration section has more than 100 elements";
  std::string many;
  // 101 elements, one over the limit the message names.
  for (int i = 0; i < 101; ++i) many += "<resolution>1</resolution>\n";
  struct TCase {
    const char* Name;
    std::string Text, Message;
  };
  // The capacity cases go one over each limit: 26 lines, 11 points on a line, 201 points; the end
  // of the test shows 25, 10 and 200 accepted.
  const TCase cases[] = {
      {"bad_type", ReadBytes(Fixture("bad_type.xml")), type},
      {"bad_count", ReadBytes(Fixture("bad_count.xml")), count},
      {"cut_list", ReadBytes(Fixture("cut_list.xml")), count},
      {"26 lines", Section(Lines(26, 3)), capacity},
      {"11 points", Section(Lines(1, 11)), capacity},
      {"201 points", Section(Quads(201)), capacity},
      {"101 elements", Section(many), elements},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh map per case, so each snapshot reflects only that case.
    TFileMap m;
    Calibrate(m, dir);
    const TMapState before(m);
    WriteBytes(dir.File("bad.xml"), c.Text);
    try {
      m.LoadCalDataFromXML(dir.File("bad.xml"), "");
      ADD_FAILURE() << "no error";
    } catch (const EVrkGeoMapError& e) {
      // The map prefixes its errors with its component name; ParseCalibData uses its own name as
      // prefix.
      EXPECT_EQ(std::string(e.what()), "Component \"Map1\": " + c.Message);
    }
    before.ExpectSame(m);
    TMemoryStream s;
    FillStream(s, c.Text);
    // The same text through a stream must fail the same way and also leave the map as it was.
    EXPECT_THROW(m.LoadCalDataFromXML(&s, ""), EVrkGeoMapError);
    before.ExpectSame(m);

    // d starts as the map's record and model as Miller, so any write by the failing parse would
    // show in the checks below.
    TCalibData d = m.GetCalibData();
    TCalibModel model = cmMillerCylindrical;
    try {
      ParseCalibData(dir.File("bad.xml"), "", d, model);
      ADD_FAILURE() << "no error";
    } catch (const EVrkGeoMapError& e) {
      EXPECT_EQ(std::string(e.what()), "ParseCalibData: " + c.Message);
    }
    // The map's failed read moved the stream; rewinding gives ParseCalibData the whole text.
    s.SetPosition(0);
    EXPECT_THROW(ParseCalibData(&s, "", d, model), EVrkGeoMapError);
    EXPECT_TRUE(d == m.GetCalibData());
    EXPECT_EQ(model, cmMillerCylindrical);
  }
  // At capacity everything is taken.
  TFileMap m;
  TMemoryStream s;
  FillStream(s, Section(Lines(25, 10)));
  // "X" finds the section whose identifier is "x".
  ASSERT_TRUE(m.LoadCalDataFromXML(&s, "X"));
  EXPECT_EQ(m.GetCalibData().NumCalLines, 25);
  EXPECT_EQ(m.GetCalibData().CalLines[25].Points[10], (TPoint{9, 24}));
  FillStream(s, Section(Quads(200)));
  ASSERT_TRUE(m.LoadCalDataFromXML(&s, "X"));
  EXPECT_EQ(m.GetCalibData().NumCalPoints, 200);
}

// The record as it must read back: the writer's roundings, the map name
// lower-cased, zones outside 1..60 as -1 (north).
TCalibData AfterRoundTrip(TCalibData D) {
  // tolower takes an unsigned char value; a negative char would be undefined.
  for (char& ch : D.MapName) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (TLatLong& c : D.Corners) {
    c.Lat = Rounded(c.Lat, "%.5f");
    c.Long = Rounded(c.Long, "%.5f");
  }
  D.Resolution = Rounded(D.Resolution, "%.3f");
  for (int32_t l = 1; l <= D.NumCalLines; ++l) D.CalLines[l].Value = Rounded(D.CalLines[l].Value, "%.15g");
  for (int32_t i = 1; i <= D.NumCalPoints; ++i) {
    D.CalPoints[i].Lat = Rounded(D.CalPoints[i].Lat, "%.5f");
    D.CalPoints[i].Long = Rounded(D.CalPoints[i].Long, "%.5f");
  }
  // A zone outside 1..60 is not written, and the map reads it back as -1 with the northern
  // hemisphere.
  if (D.UTMZone < 1 || D.UTMZone > 60) {
    D.UTMZone = -1;
    D.UTMSouth = false;
  }
  return D;
}

// Fills a map for Model with coordinates that carry more digits than the writer keeps, so
// AfterRoundTrip's rounding is exercised.
void FillModel(TFileMap& M, TCalibModel Model) {
  M.SetCalibModel(Model);
  if (Model == cmParabolicIp) {
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 3; ++i) {
        // k = 0 gives pixels (10,140), (70,141), (130,142); k = 1 the same columns 100 px higher.
        M.AddCalibPoint(gtlParallel, 47.123456789012345 + k, 10 + 60 * i, 140 - 100 * k + i);
        // The second meridian is 8 + 1/3, which %.15g must round.
        M.AddCalibPoint(gtlMeridian, 8.0 + k / 3.0, 20 + 120 * k + i, 10 + 60 * i);
      }
    return;
  }
  if (Model == cmUTM) {
    M.SetUTMZone(33);
    M.SetUTMHemisphere(hemiSouth);
    M.Edit().Ellipsoid = gelGRS80;
    const int32_t px[4][2] = {{0, 0}, {170, 3}, {5, 160}, {120, 110}};
    for (const auto& p : px)
      M.AddCalibPoint(6330000.123456 - 25.0 * p[1], 300000.98765 + 25.0 * p[0], 33, hemiSouth, p[0], p[1]);
    return;
  }
  const int32_t px[7][2] = {{10, 10}, {150, 20}, {60, 160}, {170, 150}, {90, 80}, {30, 120}, {140, 60}};
  for (const auto& p : px)
    M.AddCalibPoint(48.9 - 0.0101234567 * p[1] + 1e-6 * p[0], 8.3 + 0.0098765432 * p[0], p[0], p[1]);
}

TEST(CalibrationFile, RoundTripsPerModel) {
  test::TempDir dir;
  test::WriteBmp(dir.File("Map.BMP"), 180, 170, 0x808080);
  for (TCalibModel model : {cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect, cmUTM}) {
    SCOPED_TRACE(int(model));
    TFileMap a;
    a.SetMapImgName(dir.File("Map.BMP"));
    a.SetMapCaption("Sheet 12 (Main)");
    FillModel(a, model);

    // Saved as "Main" and read as "main": identifiers match regardless of case.
    a.SaveCalDataAsXML(dir.File("rt.xml"), "Main");
    // Expected record from a's own record after the writer's roundings, lower-cased map name
    // included.
    const TCalibData want = AfterRoundTrip(a.GetCalibData());
    TFileMap b;
    ASSERT_TRUE(b.LoadCalDataFromXML(dir.File("rt.xml"), "main"));
    EXPECT_TRUE(b.GetCalibData() == want);
    EXPECT_EQ(b.GetCalibModel(), model);
    // The image name keeps its case and full path while MapName is lower-cased.
    EXPECT_EQ(b.GetMapImgName(), dir.File("Map.BMP"));
    EXPECT_EQ(b.GetMapWidth(), 180);

    TMemoryStream s;
    // Five bytes before the section: the writer appends at the position, and reading from 5 starts
    // at the section.
    s.WriteBuffer("junk\n", 5);
    a.SaveCalDataAsXML(s, "Main");
    s.SetPosition(5);
    TFileMap c;
    ASSERT_TRUE(c.LoadCalDataFromXML(&s, "MAIN"));
    EXPECT_TRUE(c.GetCalibData() == want);
    EXPECT_EQ(c.GetCalibModel(), model);

    // The free-standing writer and reader, two sections in one file.
    {
      TTextFile f;
      f.Rewrite(dir.File("two.xml"));
      // An empty first section that the lookup of "Second" must skip.
      WriteRawCalDataToOpenXMLFile(f, true, "first", TCalibData{}, cmUndefined);
      a.WriteCalDataToOpenXMLFile(f, false, "second");
      f.Close();
    }
    TCalibData d{};
    TCalibModel m = cmUndefined;
    ASSERT_TRUE(ParseCalibData(dir.File("two.xml"), "Second", d, m));
    TCalibData wantParsed = want;
    // With no utmzone element written, ParseCalibData leaves the zero of d{} where the map's load
    // gives -1.
    wantParsed.UTMZone = a.GetCalibData().UTMZone >= 1 && a.GetCalibData().UTMZone <= 60 ? want.UTMZone : 0;
    EXPECT_TRUE(d == wantParsed);
    EXPECT_EQ(m, model);
  }
}

// A line end in a text of the start tag would split its line on reading, and the
// section would come back without its points: the writer puts blanks there.
TEST(CalibrationFile, LineEndsInTextsBecomeBlanks) {
  test::TempDir dir;
  TCalibData d{};
  d.MapName = "a\rb.jpg";
  d.Caption = "North\r\nSheet";
  d.NumCalPoints = 1;
  d.CalPoints[1] = {47.0, 8.0, 1, 2};
  {
    TTextFile f;
    f.Rewrite(dir.File("cr.xml"));
    // Each CR becomes a blank, so the identifier is looked up as "x y".
    WriteRawCalDataToOpenXMLFile(f, true, "x\ry", d, cmBiquadraticPn);
    f.Close();
  }
  TCalibData e{};
  TCalibModel m = cmUndefined;
  ASSERT_TRUE(ParseCalibData(dir.File("cr.xml"), "x y", e, m));
  EXPECT_EQ(m, cmBiquadraticPn);
  EXPECT_EQ(e.MapName, "a b.jpg");
  // CR LF becomes two blanks, one per character.
  EXPECT_EQ(e.Caption, "North  Sheet");
  ASSERT_EQ(e.NumCalPoints, 1);
  EXPECT_EQ(e.CalPoints[1].X, 1);
  EXPECT_EQ(e.CalPoints[1].Y, 2);
}

TEST(CalibrationFile, LoadingPaintsTheNewFitOverTheNewImage) {
  // lat = 48.9 - 0.01 y, long = 8.3 + 0.01 x on a 180 x 170 image: in the picture the
  // 48 degree parallel fills row 90 and the 9 degree meridian column 70 (rows 1..170).
  test::TempDir dir;
  test::WriteBmp(dir.File("new.bmp"), 180, 170, 0x808080);
  // The file's points fit lat = 48.9 - 0.01 y, long = 8.3 + 0.01 x, so 48 degrees falls on y = 90
  // and 9 degrees on x = 70.
  WriteBytes(dir.File("new.xml"),
             CrLf({"<geomap sig=\"Tessaline\" vers=\"1.0\" id=\"n\" model=\"equirect\" map=\"" + dir.File("new.bmp") +
                       "\" caption=\"\">",
                   "<corners>", "[48.90000,8.30000] [47.20000,8.30000] [47.20000,10.10000] [48.90000,10.10000] ",
                   "</corners>", "<calquads npoints=\"3\">",
                   "[48.80000,8.40000,10,10] [48.70000,9.80000,150,20] [47.30000,8.90000,60,160] ", "</calquads>",
                   "</geomap>"}));
  TFileMap m;
  Calibrate(m, dir);
  // The map is left biquadratic over base.bmp; the load must replace both model and image before
  // its single picture.
  m.SetCalibModel(cmBiquadraticPn);
  // Graticule lines are counted below as pixels of 0xFF0000.
  m.SetShowGrat(sgLines);
  const int built = m.Built;
  ASSERT_TRUE(m.LoadCalDataFromXML(dir.File("new.xml"), ""));
  EXPECT_EQ(m.Built, built + 1);
  TCanvas& c = m.InternalCanvas();
  int row = 0, col = 0;
  for (int32_t x = 1; x < 180; ++x) row += c.GetPixel(x, 90) == 0xFF0000 ? 1 : 0;  // x = 0: the frame
  for (int32_t y = 1; y <= 169; ++y) col += c.GetPixel(70, y) == 0xFF0000 ? 1 : 0;
  // 179 pixels are columns 1..179 and 169 are rows 1..169: the whole line inside the frame.
  EXPECT_EQ(row, 179);
  EXPECT_EQ(col, 169);
  // (100,100) lies on neither line.
  EXPECT_NE(c.GetPixel(100, 100), 0xFF0000u);
}

TEST(CalibrationFile, SaveMapWritesImageAndCalibration) {
  test::TempDir dir;
  TFileMap m;
  Calibrate(m, dir);
  m.SaveMap(dir.File("map1.bmp"), "Out");
  // The image is written as a JPEG named after the target with its extension replaced, and the map
  // now names it without folder.
  EXPECT_EQ(m.GetMapImgName(), "map1.jpg");
  EXPECT_TRUE(FileExists(dir.File("map1.jpg")));
  const std::string xml = ReadBytes(dir.File("map1.xml"));
  EXPECT_NE(xml.find("id=\"Out\" model=\"equirect\" map=\"map1.jpg\""), std::string::npos);

  // The image cannot be written (a folder holds its name): no calibration file, no
  // scratch file, and the names stay.
  std::filesystem::create_directory(dir.File("map2.jpg"));
  // A file inside keeps the folder from being removed or replaced.
  WriteBytes(dir.File("map2.jpg/keep"), "x");
  const std::string name = m.GetMapImgName();
  const std::string mapName = m.GetCalibData().MapName;
  // "map2.jpeg" also maps to map2.jpg, which is the folder.
  EXPECT_THROW(m.SaveMap(dir.File("map2.jpeg"), "Out"), EInOutError);
  EXPECT_EQ(m.GetMapImgName(), name);
  EXPECT_EQ(m.GetCalibData().MapName, mapName);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  // Exactly the earlier files plus the folder: no map2.xml and no scratch file stayed.
  EXPECT_EQ(files, (std::vector<std::string>{"base.bmp", "map1.jpg", "map1.xml", "map2.jpg"}));

  // A calibration file whose rename fails leaves the target and no scratch file.
  EXPECT_THROW(m.SaveCalDataAsXML(dir.File("map2.jpg"), "x"), EInOutError);
  files.clear();
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files.push_back(e.path().filename().string());
  EXPECT_EQ(files.size(), 4u);
  EXPECT_EQ(ReadBytes(dir.File("map2.jpg/keep")), "x");
  // An existing file is replaced whole.
  WriteBytes(dir.File("c.xml"), std::string(5000, 'z'));
  m.SaveCalDataAsXML(dir.File("c.xml"), "c");
  EXPECT_EQ(ReadBytes(dir.File("c.xml")).find('z'), std::string::npos);
}

TEST(CalibrationFile, SetCalDatName) {
  test::TempDir dir;
  TFileMap m;
  Calibrate(m, dir);
  m.SaveCalDataAsXML(dir.File("cal.xml"), "one");
  TFileMap n;
  // Loading by file name also loads the image, hence the width of 180.
  n.SetCalDatName(dir.File("cal.xml"));
  EXPECT_EQ(n.GetCalDatName(), dir.File("cal.xml"));
  EXPECT_EQ(n.GetMapWidth(), 180);
  EXPECT_EQ(n.GetCalibModel(), cmEquiRect);
  EXPECT_EQ(n.GetCalibData().NumCalPoints, 3);
  // No such file: the map image is forgotten, the calibration and the name stay.
  n.SetCalDatName(dir.File("none.xml"));
  EXPECT_EQ(n.GetMapImgName(), "");
  EXPECT_EQ(n.GetMapWidth(), 0);
  EXPECT_EQ(n.GetMapHeight(), 0);
  EXPECT_EQ(n.GetCalDatName(), dir.File("cal.xml"));
  EXPECT_EQ(n.GetCalibData().NumCalPoints, 3);
  // A folder name throws instead of being treated like a missing file.
  EXPECT_THROW(n.SetCalDatName(dir.Path()), EInOutError);
}

}  // namespace
}  // namespace vrk
