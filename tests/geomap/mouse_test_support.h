// Helpers for the mouse tests: a map control that shows its gesture state, a window
// snapshot, and the release of every button the platform still holds, so that no
// test leaves a captured or pressed mouse to the next.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "control_test_support.h"
#include "geomap/geomapcontrol.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk::test {

class TMouseMap : public TTestGeoMap {
 public:
  using TTestGeoMap::TTestGeoMap;
  bool PanDragging() const { return State().Gestures.PanDragging; }
  bool ZoomBoxActive() const { return State().Gestures.ZoomBoxActive; }
  bool SelectRectActive() const { return State().Gestures.SelectRectActive; }
  bool RubberLineActive() const { return State().Gestures.RubberLineActive; }
  int MouseBoxState() const { return State().Gestures.MouseBoxState; }
  int32_t ZoomStackPtr() const { return State().View.ZoomStackPtr; }
  TPoint LastMouseDownPos() const { return State().Gestures.LastMouseDownPos; }
  TPoint BoxAnchor() const { return State().Gestures.BoxAnchor; }
  TPoint BoxCurrent() const { return State().Gestures.BoxCurrent; }
  TPoint RubberLineStart() const { return State().Gestures.RubberLineStart; }
  TPoint RubberLineEnd() const { return State().Gestures.RubberLineEnd; }
  const TMTracePoint& RawTracePoint(int32_t Index) const {
    return State().Trace.Points[static_cast<std::size_t>(Index - 1)];
  }
  void SetView(double Magnification, const TPoint& TopLeft) {
    State().View.Magnification = Magnification;
    State().View.TopLeft = TopLeft;
  }
};

// A map control of the default 500 x 400 size showing a Width x Height map.
inline void LoadPlainMap(TGeoMap& Map, int32_t Width, int32_t Height, TColor Color = 0x406080) {
  TBitmap bmp;
  FillBitmap(bmp, Width, Height, Color);
  Map.SetMapBitMap(bmp);
}

// Lets go of every button the platform's mouse state may still hold.
inline void ReleaseAllButtons(TControl& Target) {
  for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) SendMouseUp(Target, b, 0, -100000, -100000);
}

// The window's pixels, row by row.
inline std::vector<TColor> Snapshot(TCustomControl& Control) {
  std::vector<TColor> px;
  TCanvas& c = *Control.GetCanvas();
  for (int32_t y = 0; y < Control.GetHeight(); ++y)
    for (int32_t x = 0; x < Control.GetWidth(); ++x) px.push_back(c.GetPixel(x, y));
  return px;
}

// Pixels where Now differs from Before, each checked to be Before's value inverted
// (XOR 0xFFFFFF); returns their positions as y * Width + x.
inline std::vector<int32_t> InvertedPixels(const std::vector<TColor>& Before, const std::vector<TColor>& Now) {
  std::vector<int32_t> diff;
  for (std::size_t i = 0; i < Now.size(); ++i) {
    if (Now[i] == Before[i]) continue;
    EXPECT_EQ(Now[i], Before[i] ^ 0xFFFFFFu) << "pixel " << i;
    diff.push_back(static_cast<int32_t>(i));
  }
  return diff;
}

// A mouse test fixture: a map of 2000 x 1500 pixels in a 500 x 400 control, painted;
// every button is released when the test ends.
class MouseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    map.SetName("Map1");
    LoadPlainMap(map, 2000, 1500);
    map.Paint();
  }
  // Handlers may refer to a test's locals, which are gone by now.
  void TearDown() override {
    Application().OnIdle = nullptr;
    Application().ResetTerminated();
    map.OnMouseDown = map.OnMouseUp = nullptr;
    map.OnMouseMove = nullptr;
    map.OnClick = map.OnDblClick = nullptr;
    map.OnZoomPan = nullptr;
    map.OnSelectRect = nullptr;
    map.OnBeginRubberBand = map.OnContinueRubberBand = map.OnEndRubberBand = nullptr;
    ReleaseAllButtons(map);
  }
  TMouseMap map{nullptr};
};

}  // namespace vrk::test
