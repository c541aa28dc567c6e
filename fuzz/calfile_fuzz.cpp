// Feeds arbitrary bytes to the calibration readers: the free-standing ParseCalibData
// and the map control's LoadCalDataFromXML (its map image request points nowhere),
// then draws the graticule layer in a mode the input picks; written files go to a memory file
// system. Findings besides crashes: a read that returns false or raises and still
// changes something, and a successful read whose whole-number fields do not survive a
// write and a second read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "fuzz_files.h"
#include "geomap/calibration_file.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/map_view.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/streams.h"

namespace {

using namespace vrk;

class TFuzzMap : public TGeoMap {
 public:
  TFuzzMap() : TGeoMap(nullptr) {
    // A small control keeps each paint cheap.
    SetBounds(0, 0, 64, 48);
    OnMapImageRequest = [](TObject*, std::string& FileName) { FileName = "/nonexistent-vrkgeo-fuzz/none.bmp"; };
  }
  void DrawLayer(TBitmap& Bmp) {
    TMapView v;
    v.Canvas = Bmp.GetCanvas();
    v.Width = Bmp.GetWidth();
    v.Height = Bmp.GetHeight();
    DrawGraticuleLayer(v);
  }
};

void Check(bool Ok) {
  if (!Ok) std::abort();
}

int32_t NormalZone(int32_t Zone) { return Zone >= 1 && Zone <= 60 ? Zone : -1; }

// The fields that a write and a read keep exactly.
void CheckWholeNumbers(const TCalibData& A, const TCalibData& B, bool Normalised) {
  Check(A.NumCalLines == B.NumCalLines && A.NumCalPoints == B.NumCalPoints && A.Ellipsoid == B.Ellipsoid);
  if (Normalised) Check(NormalZone(A.UTMZone) == NormalZone(B.UTMZone));
  else Check(A.UTMZone == B.UTMZone);
  if (NormalZone(A.UTMZone) > 0) Check(A.UTMSouth == B.UTMSouth);
  for (int32_t l = 1; l <= A.NumCalLines; ++l) {
    const TCalLine& a = A.CalLines[l];
    const TCalLine& b = B.CalLines[l];
    Check(a.Kind == b.Kind && a.NumPoints == b.NumPoints);
    for (int32_t i = 1; i <= a.NumPoints; ++i) Check(a.Points[i] == b.Points[i]);
  }
  for (int32_t i = 1; i <= A.NumCalPoints; ++i)
    Check(A.CalPoints[i].X == B.CalPoints[i].X && A.CalPoints[i].Y == B.CalPoints[i].Y);
}

const std::string& ScratchName() {
  static const vrk::fuzz::TScratchCleanup file{vrk::fuzz::ScratchFile("cal.xml"), std::string()};
  return file.A;
}

void FuzzParse(TMemoryStream& In) {
  TCalibData d{};
  d.Caption = "before";
  d.NumCalPoints = 1;
  d.CalPoints[1] = {47.0, 8.0, 1, 2};
  TCalibModel model = cmMillerCylindrical;
  const TCalibData before = d;
  bool ok = false;
  try {
    ok = ParseCalibData(&In, "", d, model);
  } catch (const EVrkGeoMapError&) {
  }
  if (!ok) {
    Check(d == before && model == cmMillerCylindrical);
    return;
  }
  {
    TTextFile f;
    f.Rewrite(ScratchName());
    WriteRawCalDataToOpenXMLFile(f, true, "fz", d, model);
    f.Close();
  }
  // A zone outside 1..60 is not written, so the second read keeps the one it had.
  TCalibData e{};
  e.UTMZone = d.UTMZone;
  e.UTMSouth = d.UTMSouth;
  TCalibModel model2 = cmUndefined;
  Check(ParseCalibData(ScratchName(), "fz", e, model2));
  Check(model2 == model);
  CheckWholeNumbers(d, e, false);
}

// The maps are made once and reset only after an input changed them: making a map
// control (its landmark storage, trace and surface) and fitting its calibration cost
// far more than a read.
void FuzzMap(TMemoryStream& In, std::size_t Pick) {
  static TFuzzMap map;
  static TBitmap image, canvas;
  static TCalibData before;
  static std::string name;
  static int32_t px = 0, py = 0;
  if (image.GetWidth() == 0) {
    for (TBitmap* b : {&image, &canvas}) {
      b->SetPixelFormat(pf24bit);
      b->SetSize(64, 48);
    }
    // Painting stays off: the graticule layer is drawn on its own below, where a
    // paint would draw the whole map picture again for every change.
    map.SetSuppressPaint(true);
    map.SetMapBitMap(image);
    map.SetCalibModel(cmEquiRect);
    map.AddCalibPoint(48.8, 8.4, 5, 5);
    map.AddCalibPoint(48.7, 9.8, 60, 8);
    map.AddCalibPoint(47.3, 8.9, 30, 40);
    before = map.GetCalibData();
    name = map.GetMapImgName();
    map.CalcPixelCoords(48.0, 9.0, px, py);
  } else {
    // A read may have named a picture that exists.
    if (map.GetMapImgName() != name || map.GetMapWidth() != 64 || map.GetMapHeight() != 48) map.SetMapBitMap(image);
    if (map.GetCalibModel() != cmEquiRect || !(map.GetCalibData() == before)) map.TakeCalibration(before, cmEquiRect);
  }
  bool ok = false;
  try {
    ok = map.LoadCalDataFromXML(&In, "");
  } catch (const EVrkGeoMapError&) {
  }
  if (!ok) {
    int32_t qx = 0, qy = 0;
    map.CalcPixelCoords(48.0, 9.0, qx, qy);
    Check(map.GetCalibData() == before && map.GetCalibModel() == cmEquiRect && map.GetMapImgName() == name &&
          qx == px && qy == py);
  } else {
    // Read back by the free-standing reader: a second control would fit the model
    // again, which the read above has already done.
    TMemoryStream out;
    map.SaveCalDataAsXML(out, "fz");
    out.SetPosition(0);
    TCalibData again{};
    again.UTMZone = -1;
    TCalibModel model = cmUndefined;
    Check(ParseCalibData(&out, "fz", again, model));
    Check(model == map.GetCalibModel());
    CheckWholeNumbers(map.GetCalibData(), again, true);
  }
  // One mode an input: the corpus covers them all at a sixth of the cost.
  static constexpr TShowGrat modes[] = {sgNone, sgPoints, sgLines, sgPointsAndLines, sgUTMGrid, sgPointsAndUTMGrid};
  map.SetShowGrat(modes[Pick % std::size(modes)]);
  map.DrawLayer(canvas);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryStream in;
  in.WriteBuffer(Data, static_cast<int64_t>(Size));
  in.SetPosition(0);
  FuzzParse(in);
  in.SetPosition(0);
  FuzzMap(in, Size);
  return 0;
}
