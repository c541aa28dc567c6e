// TGeoMap: the map outside the window. The clipboard copy takes the last picture as
// it is; bitmaps and printer pages render the map afresh through a view of their
// own, at their own scale, never through the window, the picture or the cache.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "platform/clipboard.h"
#include "platform/printers.h"
#include "support/pixelround.h"

namespace vrk {

namespace {

// NaN fails the comparison and infinity fails the finiteness test, so only a usable scale factor
// passes.
bool PositiveFinite(double V) { return V > 0 && std::isfinite(V); }

}  // namespace

void TGeoMap::CopyToClipboard() {
  const int32_t w = GetWidth(), h = GetHeight();
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(w, h);
  TCanvas& canvas = *bitmap.GetCanvas();
  // The last picture is copied only inside a two-pixel margin; a control of four pixels or less on
  // a side gets just the outline.
  if (w > 4 && h > 4) {
    const TRect inner = Rect(2, 2, w - 2, h - 2);
    canvas.CopyRect(inner, *FState->Painting.Picture.GetCanvas(), inner);
  }
  // A black outline one pixel in from each edge, from (1, 1) to (w-2, h-2).
  canvas.GetPen()->SetColor(0x000000);
  canvas.MoveTo(1, 1);
  canvas.LineTo(w - 2, 1);
  canvas.LineTo(w - 2, h - 2);
  canvas.LineTo(1, h - 2);
  canvas.LineTo(1, 1);
  Clipboard().Assign(&bitmap);
}

// Area may reach beyond the target bitmap; only the part inside it is rendered, through a tile of
// that size.
void TGeoMap::RenderOutput(TCanvas& Target, const TRect& Area, const TPoint& TopLeft, double Magnification) {
  const TBitmap* target = Target.GetBitmap();
  // A target canvas without a bitmap has no size to clip against, so nothing is drawn.
  if (target == nullptr) return;
  // Clipping cuts the area, never shifts it: the part drawn keeps its place.
  const int32_t left = std::max(Area.Left, 0), top = std::max(Area.Top, 0);
  const int32_t right = std::min(Area.Right, target->GetWidth()), bottom = std::min(Area.Bottom, target->GetHeight());
  if (right <= left || bottom <= top) return;

  TBitmap tile;
  tile.SetPixelFormat(pf24bit);
  tile.SetSize(right - left, bottom - top);
  TCanvas& canvas = *tile.GetCanvas();

  TMapView view;
  view.Canvas = &canvas;
  // The view keeps the full area's size, saturated to 32 bits, so the layers are placed as for the
  // whole area. E.g. Area.Left = -50 and Right = 300 on a 200-pixel target give a 200-pixel tile,
  // Width 350 and Offset.X 50.
  view.Width = static_cast<int32_t>(std::min<int64_t>(int64_t{Area.Right} - Area.Left, INT32_MAX));
  view.Height = static_cast<int32_t>(std::min<int64_t>(int64_t{Area.Bottom} - Area.Top, INT32_MAX));
  view.Magnification = Magnification;
  view.TopLeft = TopLeft;
  view.Offset = {left - Area.Left, top - Area.Top};
  view.Output = true;

  // A repaint a hook asks for waits until the output is done; meanwhile the hooks
  // see the output's view through the control's accessors. The batch is opened
  // first, so that it ends after the control's view is reported again.
  const TPaintBatch batch(*this);
  // Hands back the view shown before, not null, so an output nested in a hook restores its
  // caller's view even when an exception leaves early.
  struct TShowOutput {
    const TMapView*& Shown;
    const TMapView* Before;
    ~TShowOutput() { Shown = Before; }
  } show{FState->Painting.OutputView, FState->Painting.OutputView};
  FState->Painting.OutputView = &view;
  canvas.GetPen()->SetStyle(psSolid);
  canvas.GetPen()->SetMode(pmCopy);
  // Without a map name, the empty-state message is drawn instead of the data layers.
  if (FState->Image.Name.empty())
    DrawEmptyState(view);
  else
    DrawDataLayers(view);
  DrawMouseTraceLayer(view);
  // The tile is copied back 1:1 into the clipped rectangle of the target.
  Target.CopyRect(Rect(left, top, right, bottom), canvas, Rect(0, 0, tile.GetWidth(), tile.GetHeight()));
}

void TGeoMap::CopyToBMP(TBitmap& Bitmap, const TPoint& P, double D, int32_t Left, int32_t Top, int32_t Right,
                        int32_t Bottom) {
  // P is the map pixel at the area's top left and D is page pixels per map pixel.
  if (!PositiveFinite(D) || Right <= Left || Bottom <= Top) return;
  RenderOutput(*Bitmap.GetCanvas(), Rect(Left, Top, Right, Bottom), P, D);
}

void TGeoMap::CopyEntireMapToClipboard() {
  if (FState->Image.Name.empty() || FState->Image.Bitmap.GetEmpty()) return;
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(FState->Image.Width, FState->Image.Height);
  // At magnification 1 from map pixel (0, 0), each map pixel becomes one bitmap pixel.
  CopyToBMP(bitmap, TPoint{0, 0}, 1.0, 0, 0, FState->Image.Width, FState->Image.Height);
  Clipboard().Assign(&bitmap);
}

// Prints the control's current view, scaled by D, with its top left at (A, B), then returns its
// bottom-right corner in A and B. E.g. a 400x300 control with D = 2.5 at (100, 200) fills 1000x750
// and returns (1100, 950).
void TGeoMap::CopyToOpenPrinter(int32_t& A, int32_t& B, double D) {
  TCanvas& page = *Printer().GetCanvas();
  if (!PositiveFinite(D)) return;
  const int32_t w = RoundToPixel(GetWidth() * D), h = RoundToPixel(GetHeight() * D);
  const TRect area = Rect(A, B, RoundToPixel(static_cast<double>(A) + w), RoundToPixel(static_cast<double>(B) + h));
  RenderOutput(page, area, FState->View.TopLeft, FState->View.Magnification * D);
  A = area.Right;
  B = area.Bottom;
}

namespace {

// Size of what a fitted print shows, in map pixels (whole map) or control pixels
// (the view), and the page pixels per such pixel that fit it into R.
bool FitIntoRect(const TRect& R, double SourceW, double SourceH, int32_t& A, int32_t& B, double& Scale) {
  // E.g. R 1000x800 and a 400x300 source give scales 2.5 and 2.667; the smaller one gives
  // 1000x750.
  const double rw = static_cast<double>(R.Right) - R.Left, rh = static_cast<double>(R.Bottom) - R.Top;
  A = B = 0;
  Scale = 0;
  if (!(rw > 0 && rh > 0 && SourceW > 0 && SourceH > 0)) return false;
  Scale = std::min(rw / SourceW, rh / SourceH);
  A = RoundToPixel(SourceW * Scale);
  B = RoundToPixel(SourceH * Scale);
  // A scale so small that a side rounds to nothing counts as a failure.
  if (A <= 0 || B <= 0) {
    A = B = 0;
    return false;
  }
  return true;
}

}  // namespace

// Content 1 means the whole map, otherwise the control's view; without a map name the source is
// empty and A = B = 0.
void TGeoMap::CalcExtentsOfPrint(const TRect& R, int32_t Content, int32_t& A, int32_t& B) {
  double scale = 0;
  if (Content == 1)
    FitIntoRect(R, FState->Image.Name.empty() ? 0 : FState->Image.Width,
                FState->Image.Name.empty() ? 0 : FState->Image.Height, A, B, scale);
  else
    FitIntoRect(R, GetWidth(), GetHeight(), A, B, scale);
}

void TGeoMap::CopyToOpenPrinter(const TRect& R, int32_t Content, int32_t FrameWidth, int32_t FrameColor) {
  TCanvas& page = *Printer().GetCanvas();
  int32_t w = 0, h = 0;
  double scale = 0;
  const bool whole = Content == 1;
  if (whole ? !FitIntoRect(R, FState->Image.Name.empty() ? 0 : FState->Image.Width,
                           FState->Image.Name.empty() ? 0 : FState->Image.Height, w, h, scale)
            : !FitIntoRect(R, GetWidth(), GetHeight(), w, h, scale))
    return;
  // Centred; an odd pixel left over goes right and below.
  const auto left = static_cast<int32_t>(R.Left + (int64_t{R.Right} - R.Left - w) / 2);
  // E.g. h = 750 in an 800-pixel-high R puts top 25 pixels below R.Top.
  const auto top = static_cast<int32_t>(R.Top + (int64_t{R.Bottom} - R.Top - h) / 2);
  const TRect area = Rect(left, top, left + w, top + h);
  if (whole)
    RenderOutput(page, area, TPoint{0, 0}, scale);
  else
    RenderOutput(page, area, FState->View.TopLeft, FState->View.Magnification * scale);
  if (FrameWidth <= 0) return;
  // The frame lies inside the area over the map's edge; its width is limited to half of each side,
  // rounded up.
  const int32_t f = std::min({FrameWidth, (w + 1) / 2, (h + 1) / 2});
  TBrush& brush = *page.GetBrush();
  const TColor oldColor = brush.GetColor();
  const TBrushStyle oldStyle = brush.GetStyle();
  brush.SetStyle(bsSolid);
  brush.SetColor(static_cast<TColor>(FrameColor));
  // The top and bottom bands span the full width, and the side bands fill between them, so no
  // pixel is painted twice.
  page.FillRect(Rect(area.Left, area.Top, area.Right, area.Top + f));
  page.FillRect(Rect(area.Left, area.Bottom - f, area.Right, area.Bottom));
  page.FillRect(Rect(area.Left, area.Top + f, area.Left + f, area.Bottom - f));
  page.FillRect(Rect(area.Right - f, area.Top + f, area.Right, area.Bottom - f));
  brush.SetColor(oldColor);
  brush.SetStyle(oldStyle);
}

// Prints map rectangle X1..X2 by Y1..Y2 at P, Width page pixels wide, keeping its aspect. E.g.
// 200x100 map pixels at Width 1000 give h = 500 and magnification 5.
void TGeoMap::CopyToOpenPrinter(const TPoint& P, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width) {
  TCanvas& page = *Printer().GetCanvas();
  if (X2 <= X1 || Y2 <= Y1 || Width <= 0) return;
  const double dx = static_cast<double>(X2) - X1, dy = static_cast<double>(Y2) - Y1;
  const int32_t h = RoundToPixel(Width * dy / dx);
  if (h <= 0) return;
  const TRect area = Rect(P.X, P.Y, RoundToPixel(static_cast<double>(P.X) + Width), RoundToPixel(static_cast<double>(P.Y) + h));
  RenderOutput(page, area, TPoint{X1, Y1}, Width / dx);
}

void TGeoMap::PrintIt(double D) {
  // D is the share of the page used; a value outside (0, 1], NaN included, means the whole page.
  if (!(D > 0 && D <= 1)) D = 1;
  TPrinter& printer = Printer();
  printer.BeginDoc();
  try {
    const int32_t pw = printer.GetPageWidth(), ph = printer.GetPageHeight();
    const int32_t w = RoundToPixel(pw * D), h = RoundToPixel(ph * D);
    const TRect r = Rect((pw - w) / 2, (ph - h) / 2, (pw - w) / 2 + w, (ph - h) / 2 + h);
    // Content 0 prints the control's view; the frame is one page pixel per 96 dpi, and at least
    // one.
    CopyToOpenPrinter(r, 0, std::max(1, RoundToPixel(printer.GetDPI() / 96.0)), 0x000000);
    printer.EndDoc();
  } catch (...) {
    // A failed page aborts the print job before the exception goes on.
    printer.Abort();
    throw;
  }
}

}  // namespace vrk
