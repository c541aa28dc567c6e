// Helpers for the map control's tests: a control that counts its repaints and can
// be given landmarks and trace points directly, and small pictures made on the fly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "platform/graphics.h"
#include "platform/jpeg.h"

namespace vrk::test {

class TTestGeoMap : public TGeoMap {
 public:
  using TGeoMap::TGeoMap;

  void Paint() override {
    ++PaintCount;
    TGeoMap::Paint();
  }

  // Appends landmarks numbered by their latitude 1, 2, ..., growing the storage in
  // whole blocks as the landmark list does.
  void SeedLandMarks(int32_t Count) {
    SetLandMarkCapacity(std::max(LandMarkBlock, ((Count + LandMarkBlock - 1) / LandMarkBlock) * LandMarkBlock));
    for (int32_t i = 0; i < Count; ++i) {
      TLandMark lm = State().LandMarks.Template;
      lm.Latitude = i + 1;
      lm.Longitude = -(i + 1);
      State().LandMarks.List[static_cast<std::size_t>(i)] = lm;
    }
    State().LandMarks.Count = Count;
  }
  const TLandMark& LandMark(int32_t Index) const { return State().LandMarks.List[static_cast<std::size_t>(Index - 1)]; }
  const TLandMark& Template() const { return State().LandMarks.Template; }
  // Pixels of the off-screen picture are read through its canvas.
  TCanvas& InternalCanvas() { return *State().Painting.Picture.GetCanvas(); }

  void SeedTrace(int32_t Count) {
    for (int32_t i = 0; i < Count; ++i)
      State().Trace.Points[static_cast<std::size_t>(i)] = TMTracePoint{1.0 * i, 2.0 * i, 0, 0};
    State().Trace.Count = Count;
  }

  int PaintCount = 0;
};

// A bitmap of the given size and format filled with one colour.
inline void FillBitmap(TBitmap& Bitmap, int32_t Width, int32_t Height, TColor Color, TPixelFormat Format = pf24bit) {
  Bitmap.SetPixelFormat(Format);
  Bitmap.SetSize(Width, Height);
  Bitmap.GetCanvas()->GetBrush()->SetColor(Color);
  Bitmap.GetCanvas()->FillRect(Rect(0, 0, Width, Height));
}

inline void WriteBmp(const std::string& FileName, int32_t Width, int32_t Height, TColor Color,
                     TPixelFormat Format = pf24bit) {
  TBitmap bmp;
  FillBitmap(bmp, Width, Height, Color, Format);
  bmp.SaveToFile(FileName);
}

inline void WriteJpeg(const std::string& FileName, int32_t Width, int32_t Height, TColor Color) {
  TBitmap bmp;
  FillBitmap(bmp, Width, Height, Color);
  TJPEGImage jpeg;
  jpeg.Assign(&bmp);
  jpeg.SaveToFile(FileName);
}

}  // namespace vrk::test
