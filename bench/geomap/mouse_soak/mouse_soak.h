// The mouse soak: random event streams through the platform's mouse delivery into a
// map control, checking after every phase that the control is still sound. Used by
// the mouse_soak program (a million events) and by a unit test (a short run).
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk::soak {

struct TSoakResult {
  uint64_t Events = 0;
  // What the events did: OnZoomPan, OnSelectRect and rubber-band events fired,
  // MouseBox calls and those that returned a rectangle, pushes on the zoom history.
  uint64_t ZoomPans = 0, Selections = 0, RubberBands = 0, Boxes = 0, BoxesDragged = 0, Pushes = 0;
  double Seconds = 0.0;
  std::string Failure;  // empty when every check held
};

// The control under test, with read access to what the checks need.
class TSoakMap : public TGeoMap {
 public:
  using TGeoMap::TGeoMap;
  int32_t ZoomStackPtr() const { return State().View.ZoomStackPtr; }
  TZoomStackEntry Slot(int32_t I) const { return State().View.ZoomStack[static_cast<std::size_t>(I)]; }
  TBitmap& Picture() { return State().Painting.Picture; }
  const std::array<TState::TFeedbackShape, 4>& Feedback() const { return State().Feedback; }
  // A shape on the window belongs to a gesture in progress; right after a paint, to
  // one still dragged in its own mode.
  bool FeedbackMatchesGestures(bool AfterPaint) const {
    const TState::TGestures& g = State().Gestures;
    const bool active[4] = {g.ZoomBoxActive, g.SelectRectActive, g.RubberLineActive, g.MouseBoxState == 2};
    const bool ownMode[4] = {g.MouseMode == maZoomBox, g.MouseMode == maSelectRect, g.MouseMode == maRubberLine, true};
    for (std::size_t i = 0; i < 4; ++i)
      if (State().Feedback[i].Kind != 0 && !(active[i] && (ownMode[i] || !AfterPaint))) return false;
    return true;
  }
};

class TMouseSoak {
 public:
  TMouseSoak(uint64_t Count, uint64_t Seed) : FCount(Count), FRng(Seed) {}

  TSoakResult Run() {
    const auto start = std::chrono::steady_clock::now();
    TSoakMap map(nullptr);
    map.SetName("Soak");
    // A small control keeps the repaints of a million events cheap.
    map.SetBounds(0, 0, 160, 120);
    TBitmap bmp;
    bmp.SetSize(640, 480);
    for (int32_t y = 0; y < 480; y += 8) {
      bmp.GetCanvas()->GetBrush()->SetColor(static_cast<TColor>(y * 0x010305));
      bmp.GetCanvas()->FillRect(TRect{0, y, 640, y + 8});
    }
    map.SetMapBitMap(bmp);
    FMap = &map;
    map.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
      const TMouseActMode m = FMap->GetMouseAction();
      if (m == maPan || m == maPanHoriz || m == maPanVert || m == maZoomDrag) ++FPushes;
    };
    map.OnZoomPan = [this](TObject*) { ++FResult.ZoomPans; };
    map.OnSelectRect = [this](TObject*, int32_t, double, double, double, double) { ++FResult.Selections; };
    const auto rubber = [this](TObject*, const TPoint&) { ++FResult.RubberBands; };
    map.OnBeginRubberBand = map.OnContinueRubberBand = map.OnEndRubberBand = rubber;
    FPtr0 = map.ZoomStackPtr();
    while (FEvents < FCount && FResult.Failure.empty()) Phase();
    ReleaseAll();
    Check();
    FinalPaintCheck();
    Application().OnIdle = nullptr;
    FResult.Events = FEvents;
    FResult.Pushes = FPushes;
    FResult.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return FResult;
  }

 private:
  uint32_t Rand(uint32_t N) { return static_cast<uint32_t>(FRng() % N); }

  int32_t Coord(int32_t Extent) {
    switch (Rand(10)) {
      case 0:
        return static_cast<int32_t>(static_cast<uint32_t>(FRng()));  // anywhere in 32 bits
      case 1:
        return Rand(2) ? 2147483647 : -2147483647 - 1;
      case 2:
      case 3:
        return static_cast<int32_t>(Rand(11)) - 5 + (Rand(2) ? Extent : 0);  // around an edge
      default:
        return static_cast<int32_t>(Rand(static_cast<uint32_t>(Extent) + 1));
    }
  }

  // One random event; presses and releases come unpaired as often as paired.
  void Event() {
    static constexpr TMouseButton buttons[] = {mbLeft, mbLeft, mbRight, mbMiddle};
    static constexpr TShiftState mods[] = {0, 0, 0, ssCtrl, ssShift, ssAlt, ssLeft, ssCtrl | ssShift | ssAlt};
    const TMouseButton b = buttons[Rand(4)];
    const TShiftState s = mods[Rand(8)];
    const int32_t x = Coord(FMap->GetWidth()), y = Coord(FMap->GetHeight());
    const uint32_t kind = Rand(10);
    if (kind < 2)
      SendMouseDown(*FMap, b, s, x, y);
    else if (kind < 4)
      SendMouseUp(*FMap, b, s, x, y);
    else
      SendMouseMove(*FMap, s, x, y);
    ++FEvents;
  }

  void Phase() {
    // A mode for the phase: every ordinal, also those without a meaning and past 17.
    FMap->SetMouseAction(static_cast<TMouseActMode>(Rand(21)));
    FMap->SetConfinePan(Rand(2) == 0);
    if (Rand(4) == 0) {
      if (FMap->GetCalibModel() == cmUndefined) {
        FMap->SetCalibModel(cmEquiRect);
        FMap->AddCalibPoint(50.0, 10.0, 0, 0);
        FMap->AddCalibPoint(49.0, 10.0, 0, 480);
        FMap->AddCalibPoint(50.0, 12.0, 640, 0);
      } else {
        FMap->ClearCalibData();
        FMap->SetCalibModel(cmUndefined);
      }
    }
    const uint64_t length = 50 + Rand(400);
    for (uint64_t i = 0; i < length && FEvents < FCount; ++i) {
      if (Rand(200) == 0) FMap->SetMouseAction(static_cast<TMouseActMode>(Rand(21)));  // mid-gesture
      if (Rand(1000) == 0) FMap->Paint();
      if (Rand(1500) == 0) FMap->ClearMouseTrace();
      if (Rand(2000) == 0)
        Box();
      else
        Event();
    }
    Check();
  }

  // A MouseBox fed from the idle hook, ended by its own events or by MouseBoxAbort.
  void Box() {
    const TMouseActMode mode = FMap->GetMouseAction();
    const uint64_t budget = 1 + Rand(20);
    uint64_t fed = 0;
    Application().OnIdle = [&](TObject*, bool&) {
      if (fed++ >= budget || FEvents >= FCount) {
        FMap->MouseBoxAbort();
        return;
      }
      if (FMap->GetMouseAction() != maNone) Fail("MouseAction is not maNone while MouseBox waits");
      Event();
    };
    int32_t l = 1, t = 2, r = 3, b = 4;
    const bool got = FMap->MouseBox(l, t, r, b);
    ++FResult.Boxes;
    if (got) ++FResult.BoxesDragged;
    Application().OnIdle = nullptr;
    if (FMap->GetMouseAction() != mode) Fail("MouseBox did not restore MouseAction");
    if (got && (l > r || t > b)) Fail("MouseBox corners out of order");
    if (!got && (l != 1 || t != 2 || r != 3 || b != 4)) Fail("MouseBox changed its arguments on cancel");
  }

  void ReleaseAll() {
    for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) {
      SendMouseUp(*FMap, b, 0, -1000, -1000);
      ++FEvents;
    }
  }

  void Fail(const std::string& What) {
    if (FResult.Failure.empty()) FResult.Failure = What + " (after " + std::to_string(FEvents) + " events)";
  }

  // The view, the zoom history and the trace stay within their bounds.
  void Check() {
    const double mag = FMap->GetMagnification();
    if (!std::isfinite(mag) || mag < TGeoMap::MinMagnification || mag > TGeoMap::MaxMagnification)
      Fail("magnification " + std::to_string(mag) + " out of range");
    const int32_t ptr = FMap->ZoomStackPtr();
    if (ptr < 1 || ptr > TGeoMap::ZoomStackSize) Fail("zoom stack pointer out of range");
    if (ptr != static_cast<int32_t>((FPtr0 - 1 + FPushes) % TGeoMap::ZoomStackSize) + 1)
      Fail("zoom stack pointer does not count the pan and drag-zoom releases");
    for (int32_t i = 1; i <= TGeoMap::ZoomStackSize; ++i) {
      const TZoomStackEntry e = FMap->Slot(i);
      const bool empty = e.TopLeft.X == 0 && e.TopLeft.Y == 0 && e.Magnification == 0.0;
      if (!empty && !(e.Magnification >= TGeoMap::MinMagnification && e.Magnification <= TGeoMap::MaxMagnification))
        Fail("zoom stack slot " + std::to_string(i) + " holds an invalid view");
    }
    if (FMap->GetMTraceCount() < 0 || FMap->GetMTraceCount() > TGeoMap::MaxMouseTracePoints)
      Fail("trace count out of range");
    if (!FMap->FeedbackMatchesGestures(false)) Fail("a feedback shape outlives its gesture");
  }

  // After a paint the window is the off-screen picture with the shapes still dragged
  // drawn over it in exclusive-or.
  void FinalPaintCheck() {
    FMap->Paint();
    if (!FMap->FeedbackMatchesGestures(true)) Fail("a paint redrew a shape no gesture drags");
    const int32_t w = FMap->GetWidth(), h = FMap->GetHeight();
    TBitmap expected;
    expected.SetPixelFormat(pf24bit);
    expected.SetSize(w, h);
    const TRect area{0, 0, w, h};
    expected.GetCanvas()->CopyRect(area, *FMap->Picture().GetCanvas(), area);
    TCanvas& c = *expected.GetCanvas();
    c.GetPen()->SetColor(clWhite);
    c.GetPen()->SetMode(pmXor);
    c.GetBrush()->SetStyle(bsClear);
    for (const auto& s : FMap->Feedback()) {
      c.GetPen()->SetStyle(s.Kind == 2 ? psDot : psSolid);
      if (s.Kind == 3) {
        c.MoveTo(s.A.X, s.A.Y);
        c.LineTo(s.B.X, s.B.Y);
      } else if (s.Kind != 0) {
        c.Rectangle(s.A.X, s.A.Y, s.B.X, s.B.Y);
      }
    }
    TCanvas& window = *FMap->GetCanvas();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (window.GetPixel(x, y) != c.GetPixel(x, y)) {
          Fail("window differs from the picture at " + std::to_string(x) + "," + std::to_string(y));
          return;
        }
  }

  uint64_t FCount;
  std::mt19937_64 FRng;
  TSoakMap* FMap = nullptr;
  uint64_t FEvents = 0;
  uint64_t FPushes = 0;
  int32_t FPtr0 = 0;
  TSoakResult FResult;
};

inline TSoakResult RunMouseSoak(uint64_t Count, uint64_t Seed) {
  return TMouseSoak(Count, Seed).Run();
}

}  // namespace vrk::soak
