// TGeoMap: the scale bar layer. A bar of a round length in a corner of the view,
// measured along the view's central row by geodesic distance on the map's ellipsoid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "geobasics/geodesic.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "support/pixelround.h"

namespace vrk {

namespace {

// Distance of the bar and its caption from the view's edges, the bar's height, and
// the longest bar as a share of the view's width.
constexpr int32_t Margin = 10;
constexpr int32_t BarHeight = 6;
constexpr double MaxShare = 0.25;

// The largest member of the series 1, 2, 5 x 10^n not above X (X positive, finite).
double Floor125(double X) {
  const double p = std::pow(10.0, std::floor(std::log10(X)));
  const double m = X / p;
  return (m >= 5.0 ? 5.0 : m >= 2.0 ? 2.0 : 1.0) * p;
}

bool Placeable(double Lat, double Long) {
  return std::isfinite(Lat) && std::isfinite(Long) && Lat >= -90.0 && Lat <= 90.0;
}

}  // namespace

bool TGeoMap::ScaleBarMetresPerPixel(const TMapView& View, double& MetresPerPixel) const {
  // Two map pixels of the central row either side of the view's centre, a quarter of
  // the view's width apart from it (at least one map pixel).
  const double cx = View.TopLeft.X + View.Width / 2.0 / View.Magnification;
  const double cy = View.TopLeft.Y + View.Height / 2.0 / View.Magnification;
  const double half = std::max(1.0, std::nearbyint(View.Width / 4.0 / View.Magnification));
  int32_t x1 = 0, x2 = 0, y = 0;
  if (!RoundToPixel(std::nearbyint(cx) - half, x1) || !RoundToPixel(std::nearbyint(cx) + half, x2) ||
      !RoundToPixel(cy, y))
    return false;
  double lat1 = 0.0, long1 = 0.0, lat2 = 0.0, long2 = 0.0;
  if (!FState->Calibration.CalcLatLong(x1, y, lat1, long1) || !FState->Calibration.CalcLatLong(x2, y, lat2, long2) ||
      !Placeable(lat1, long1) || !Placeable(lat2, long2))
    return false;
  const double d = GeodesicDistance(lat1, long1, lat2, long2, FState->Calibration.GetCalibData().Ellipsoid);
  MetresPerPixel = d / ((static_cast<double>(x2) - x1) * View.Magnification);
  return MetresPerPixel > 0.0 && std::isfinite(MetresPerPixel);
}

// Where the bar goes: its left end, its top and the top of its text in canvas pixels,
// its length, its text and the text's extent.
struct TScaleBarLayout {
  int32_t X0 = 0, TextTop = 0, Y0 = 0, Length = 0;
  std::string Text;
  TSize Extent;
};

namespace {

bool LayoutBar(TScaleBarUnits Units, TCorners Corner, const TMapView& View, double MetresPerPixel, TCanvas& Canvas,
               TScaleBarLayout& L) {
  const double unit = Units == suNautical ? 1852.0 : Units == suStatute ? 1609.344 : 1.0;
  const double most = View.Width * MaxShare * MetresPerPixel / unit;
  if (!(most > 0.0) || !std::isfinite(most)) return false;
  const double value = Floor125(most);
  L.Length = RoundToPixel(value * unit / MetresPerPixel);
  if (L.Length < 1) return false;
  char text[40];
  if (Units == suNautical) std::snprintf(text, sizeof text, "%g nm", value);
  else if (Units == suStatute) std::snprintf(text, sizeof text, "%g mi", value);
  else if (value >= 1000.0) std::snprintf(text, sizeof text, "%g km", value / 1000.0);
  else std::snprintf(text, sizeof text, "%g m", value);
  L.Text = text;
  // The default font each time, as the empty message: a caption font left rotated by
  // the landmark pass must not tilt the text.
  Canvas.SetFont(TFont());
  L.Extent = Canvas.TextExtent(L.Text);
  const bool right = Corner == gcoTopRight || Corner == gcoBottomRight;
  const bool top = Corner == gcoTopLeft || Corner == gcoTopRight;
  // The bar's ends are Length pixels apart, Margin pixels left between them and the
  // edges; the text stands above it.
  L.X0 = (right ? View.Width - Margin - 1 - L.Length : Margin) - View.Offset.X;
  L.TextTop = (top ? Margin : View.Height - Margin - BarHeight - 2 - L.Extent.cy) - View.Offset.Y;
  L.Y0 = L.TextTop + L.Extent.cy + 2;
  return true;
}

}  // namespace

bool TGeoMap::ScaleBarBox(const TMapView& View, TRect& Box, TScaleBarLayout* Layout) {
  const TState::TStyle& style = FState->Style;
  if (!style.ScaleBar || View.Canvas == nullptr || !(View.Magnification > 0.0) || !std::isfinite(View.Magnification))
    return false;
  if (FState->Calibration.GetCalibModel() == cmUndefined || FState->Image.Name.empty()) return false;
  double mpp = 0.0;
  TScaleBarLayout l;
  if (!ScaleBarMetresPerPixel(View, mpp) ||
      !LayoutBar(style.ScaleBarUnits, style.ScaleBarCorner, View, mpp, *View.Canvas, l))
    return false;
  if (Layout != nullptr) *Layout = l;
  const int32_t left = std::min(l.X0, l.X0 + l.Length + 1 - l.Extent.cx);
  Box = Rect(left + View.Offset.X, l.TextTop + View.Offset.Y, std::max(l.X0 + l.Length + 1, l.X0 + l.Extent.cx) + View.Offset.X,
             l.Y0 + BarHeight + View.Offset.Y);
  return true;
}

void TGeoMap::DrawScaleBarLayer(const TMapView& View) {
  const TState::TStyle& style = FState->Style;
  TRect box;
  TScaleBarLayout l;
  if (!ScaleBarBox(View, box, &l)) return;
  TCanvas& canvas = *View.Canvas;
  const bool right = style.ScaleBarCorner == gcoTopRight || style.ScaleBarCorner == gcoBottomRight;
  TPen& pen = *canvas.GetPen();
  TBrush& brush = *canvas.GetBrush();
  pen.SetStyle(psSolid);
  pen.SetWidth(1);
  pen.SetColor(0x000000);
  brush.SetStyle(bsSolid);
  brush.SetColor(0xFFFFFF);
  canvas.Rectangle(l.X0, l.Y0, l.X0 + l.Length + 1, l.Y0 + BarHeight);
  brush.SetColor(0x000000);
  canvas.FillRect(Rect(l.X0, l.Y0, l.X0 + l.Length / 2, l.Y0 + BarHeight));
  brush.SetColor(0xFFFFFF);
  canvas.GetFont()->SetColor(0x000000);
  canvas.TextOut(right ? l.X0 + l.Length + 1 - l.Extent.cx : l.X0, l.TextTop, l.Text);
}

bool TGeoMap::GetScaleBar() const { return FState->Style.ScaleBar; }

void TGeoMap::SetScaleBar(bool Value) {
  FState->Style.ScaleBar = Value;
  Paint();
}

TCorners TGeoMap::GetScaleBarCorner() const { return FState->Style.ScaleBarCorner; }

void TGeoMap::SetScaleBarCorner(TCorners Value) {
  if (Value > gcoTopRight) return;
  FState->Style.ScaleBarCorner = Value;
  Paint();
}

TScaleBarUnits TGeoMap::GetScaleBarUnits() const { return FState->Style.ScaleBarUnits; }

void TGeoMap::SetScaleBarUnits(TScaleBarUnits Value) {
  if (Value > suStatute) return;
  FState->Style.ScaleBarUnits = Value;
  Paint();
}

}  // namespace vrk
