// A first host built against the installed package: it writes a BMP, shows it in a
// TGeoMap, calibrates it, converts a position both ways, paints, and keeps a town in
// a TGeoDB. Exits with 0 when everything answered as expected, otherwise prints what
// did not and exits with 1.
#include <vrkgeo.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vrk;

namespace {

int failures = 0;

void Expect(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "consumer: %s\n", What);
    ++failures;
  }
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / ("vrkgeo-consumer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string image = (dir / "map.bmp").string();

  // A 300 x 200 map: green land with a blue lake.
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(300, 200);
  TCanvas* c = bmp.GetCanvas();
  c->GetBrush()->SetColor(clGreen);
  c->FillRect(TRect{0, 0, 300, 200});
  c->GetBrush()->SetColor(clBlue);
  c->FillRect(TRect{100, 50, 200, 150});
  bmp.SaveToFile(image);

  TComponent owner(nullptr);
  auto* map = new TGeoMap(&owner);
  map->SetMapImgName(image);
  Expect(map->GetMapWidth() == 300 && map->GetMapHeight() == 200, "the map image was not loaded");

  // Equirectangular: 47..46 degrees north over 200 rows, 10..12 east over 300 columns.
  map->SetCalibModel(cmEquiRect);
  map->AddCalibPoint(47.0, 10.0, 0, 0);
  map->AddCalibPoint(46.0, 10.0, 0, 200);
  map->AddCalibPoint(47.0, 12.0, 300, 0);
  bool valid = false, validLong = false;
  const double lat = map->CalcLatitude(150, 100, valid);
  const double lon = map->CalcLongitude(150, 100, validLong);
  Expect(valid && validLong && std::fabs(lat - 46.5) < 1e-9 && std::fabs(lon - 11.0) < 1e-9,
         "pixel (150, 100) is not 46.5 N, 11 E");
  int32_t x = 0, y = 0;
  Expect(map->CalcPixelCoords(46.75, 10.5, x, y) && x == 75 && y == 50, "46.75 N, 10.5 E is not pixel (75, 50)");

  TBitmap loaded;
  loaded.Assign(&map->GetMapImage());
  Expect(loaded.GetCanvas()->GetPixel(150, 100) == clBlue && loaded.GetCanvas()->GetPixel(50, 50) == clGreen,
         "the map image does not hold the picture written");

  // Painting a control with a map: the picture fills the 500 x 400 control, and the
  // empty state's message (black text from (10, 10)) is gone.
  map->SetEmptyMsg("no map");
  map->Paint();
  TBitmap window;
  window.Assign(&map->GetInternalMapImg());
  Expect(window.GetWidth() == 500 && window.GetHeight() == 400, "the control is not 500 x 400");
  bool message = false;
  for (int32_t py = 10; py < 30; ++py)
    for (int32_t px = 10; px < 60; ++px) message |= window.GetCanvas()->GetPixel(px, py) == clBlack;
  Expect(!message, "the control still shows the empty message");

  const std::string base = (dir / "places").string();
  {
    TGeoDB db(nullptr);
    db.SetGDBName(base);
    const int32_t entry = db.AddTown("Graz", 0, 0, TSCoords{47.07f, 15.44f}, 0, 0, 0);
    Expect(entry == 1 && db.SearchData("Graz") == entry, "the town is not found after adding it");
  }
  {
    TGeoDB db(nullptr);
    db.SetGDBName(base);
    Expect(db.GetNumEntries() == 1 && db.SearchData("graz", gitTown, 1, 0) == 1, "the town is not found on reopening");
  }

  std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
