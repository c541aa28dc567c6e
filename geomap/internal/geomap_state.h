// The state of the map control, grouped by concern. TGeoMap holds one of these
// behind a pointer, so that the public header shows the interface only and a new
// field leaves the library's binary interface alone.
// Internal to the map control; not part of the unit's public interface.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geomap/calibration.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/map_view.h"
#include "geomap/internal/track_cache.h"
#include "geomap/tracks.h"
#include "platform/graphics.h"
#include "platform/types.h"
#include "support/basepack.h"

namespace vrk {

struct TGeoMap::TState {
  // The part of the map shown, and the history of views to step back to.
  struct TView {
    // Control pixels per map-image pixel.
    double Magnification = 1.0;
    // Map-image pixel at the control's top-left corner.
    TPoint TopLeft;
    bool ConfinePan = true;
    Array1<TZoomStackEntry, ZoomStackSize> ZoomStack{};
    int32_t ZoomStackPtr = 1;
  };

  // The map image at full resolution and where it came from.
  struct TImage {
    TBitmap Bitmap;
    std::string Name;
    int32_t Width = 0;
    int32_t Height = 0;
    std::string CalDatName;
  };

  // The whole map resampled at one magnification (Mag 0: invalid), so that panning
  // below the limit costs a plain copy.
  struct TCache {
    TBitmap ScaledMap;
    double Mag = 0.0;
    bool AntiAlias = true;
    double Limit = MaxCacheMagLimit;
    int64_t RebuildCount = 0;
    // Halvings of a map beyond DefaultMaxMapPixels, made as views need them, or the
    // coarser ones while a JPEG map is decoded: entry k - 1 is level k (empty until
    // made), each pixel the 2 x 2 average of level k - 1 (level 0 the map).
    std::vector<std::unique_ptr<TBitmap>> Halvings;
    // For the levels made a tile at a time (the finest ones), which tiles are made,
    // row by row; empty for the levels made whole.
    std::vector<std::vector<uint8_t>> HalvingTiles;
  };

  // The landmark list, its storage and how it is shown.
  struct TLandMarks {
    std::vector<TLandMark> List;  // its size is the capacity
    int32_t Count = 0;
    // Counts every change, so that an operation that asked OnLandMarkAction can tell
    // whether the handler changed the list under it.
    uint64_t Changes = 0;
    TLandMark Template = DefaultLandMarkTemplate();
    std::array<bool, NumLandMarkClasses> ClassVisible{};
    int32_t HighLM = 0;
    TColor HighLMColorFg = 0xFF0000;
    TColor HighLMColorBg = 0x00FFFF;
    bool HighLMTransparent = false;
  };

  // The mouse gestures in progress and the last press.
  struct TGestures {
    TMouseActMode MouseMode = maPan;
    bool PanDragging = false;
    TPoint PanStartPos;
    TPoint PanStartTopLeft;
    bool ZoomBoxActive = false;
    bool SelectRectActive = false;
    TPoint BoxCurrent;
    TPoint BoxAnchor;
    // MouseBox: 0 idle, 1 waiting for the press, 2 dragging, 3 finished.
    uint8_t MouseBoxState = 0;
    int32_t MouseBoxStartX = 0;
    int32_t MouseBoxEndX = 0;
    int32_t MouseBoxStartY = 0;
    int32_t MouseBoxEndY = 0;
    bool RubberLineActive = false;
    TPoint RubberLineStart;
    TPoint RubberLineEnd;
    // Map-image pixel of the last press; meaningful only while HasMouseDown.
    TPoint LastMouseDownPos;
    bool HasMouseDown = false;
  };

  // A gesture's exclusive-or shape as it is on the window (Kind 0: none), one per
  // family (zoom box, selection rectangle, rubber segment, MouseBox rectangle): each
  // is removed exactly as drawn and drawn again after Paint's copy.
  struct TFeedbackShape {
    uint8_t Kind = 0;
    TPoint A, B;
  };

  // The mouse trace: map-image pixels, X and Y; Flags 1 ends a stroke.
  struct TTrace {
    std::vector<TMTracePoint> Points;  // MaxMouseTracePoints slots
    int32_t Count = 0;
    TColor Color = 0xFFFFFF;
    bool Invert = true;
  };

  // How the picture looks.
  struct TStyle {
    TColor BackgroundColor = 0xC0C0C0;
    TFrameStyle FrameKind = frsFlat;
    TColor FrameColor = 0x000000;
    TColor FrameDkShadow = 0x000000;
    TColor FrameShadow = 0x808080;
    TColor FrameHilite = 0xFFFFFF;
    TColor GraticuleColor = 0xFF0000;
    TColor CalibPointColor = 0x0000FF;
    std::string EmptyMessage = "GeoMap: empty";
    TShowGrat GraticuleMode = sgNone;
    double GraticuleSpacing = 0.0;
    int32_t UTMGridSpacing = 0;
    bool AntiAliasing = true;
    int32_t RandSampleLimit = 20000;
    bool DeclutterCaptions = false;
    bool DeclutterSymbols = false;
    bool ScaleBar = false;
    TCorners ScaleBarCorner = gcoBottomLeft;
    TScaleBarUnits ScaleBarUnits = suMetric;
    bool GridLabels = false;
    TDegreeFormat GridLabelFormat = dfDegrees;
  };

  // The off-screen picture and when it is built.
  struct TPainting {
    TBitmap Picture;
    bool SuppressPaint = false;
    // Open paint batches; a paint asked for meanwhile sets Pending.
    int32_t BatchDepth = 0;
    bool Pending = false;
    // The picture is being built; a paint asked for meanwhile marks it stale instead.
    bool Building = false;
    bool Stale = false;
    // The view of an output being drawn, which the public view accessors and
    // conversions report to the hooks while it draws; null otherwise.
    const TMapView* OutputView = nullptr;
  };

  TView View;
  TImage Image;
  // Calibration record, model, remembered deleted points and fitted state.
  TMapCalibration Calibration;
  TCache Cache;
  TLandMarks LandMarks;
  TGestures Gestures;
  std::array<TFeedbackShape, 4> Feedback{};
  TTrace Trace;
  TMapTracks Tracks;
  TTrackCache TrackCache;
  TStyle Style;
  TPainting Painting;
  // Held by the control alone: a waiting MouseBox keeps a weak reference to it to
  // learn that the control was destroyed meanwhile.
  std::shared_ptr<char> AliveToken;
};

}  // namespace vrk
