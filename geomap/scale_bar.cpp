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

void TGeoMap::DrawScaleBarLayer(const TMapView& View) {
  const TState::TStyle& style = FState->Style;
  if (!style.ScaleBar || View.Canvas == nullptr || !(View.Magnification > 0.0) || !std::isfinite(View.Magnification))
    return;
  if (FState->Calibration.GetCalibModel() == cmUndefined || FState->Image.Name.empty()) return;
  double mpp = 0.0;
  if (!ScaleBarMetresPerPixel(View, mpp)) return;
  const double unit = style.ScaleBarUnits == suNautical ? 1852.0 : style.ScaleBarUnits == suStatute ? 1609.344 : 1.0;
  const double most = View.Width * MaxShare * mpp / unit;
  if (!(most > 0.0) || !std::isfinite(most)) return;
  const double value = Floor125(most);
  const int32_t length = RoundToPixel(value * unit / mpp);
  if (length < 1) return;

  char text[40];
  if (style.ScaleBarUnits == suNautical) std::snprintf(text, sizeof text, "%g nm", value);
  else if (style.ScaleBarUnits == suStatute) std::snprintf(text, sizeof text, "%g mi", value);
  else if (value >= 1000.0) std::snprintf(text, sizeof text, "%g km", value / 1000.0);
  else std::snprintf(text, sizeof text, "%g m", value);

  TCanvas& canvas = *View.Canvas;
  // The default font each time, as the empty message: a caption font left rotated by
  // the landmark pass must not tilt the text.
  canvas.SetFont(TFont());
  const TSize extent = canvas.TextExtent(text);
  const bool right = style.ScaleBarCorner == gcoTopRight || style.ScaleBarCorner == gcoBottomRight;
  const bool top = style.ScaleBarCorner == gcoTopLeft || style.ScaleBarCorner == gcoTopRight;
  // The bar's ends are length pixels apart, Margin pixels left between them and the
  // edges; the caption stands above it.
  const int32_t x0 = (right ? View.Width - Margin - 1 - length : Margin) - View.Offset.X;
  const int32_t textTop = (top ? Margin : View.Height - Margin - BarHeight - 2 - extent.cy) - View.Offset.Y;
  const int32_t y0 = textTop + extent.cy + 2;
  TPen& pen = *canvas.GetPen();
  TBrush& brush = *canvas.GetBrush();
  pen.SetStyle(psSolid);
  pen.SetWidth(1);
  pen.SetColor(0x000000);
  brush.SetStyle(bsSolid);
  brush.SetColor(0xFFFFFF);
  canvas.Rectangle(x0, y0, x0 + length + 1, y0 + BarHeight);
  brush.SetColor(0x000000);
  canvas.FillRect(Rect(x0, y0, x0 + length / 2, y0 + BarHeight));
  brush.SetColor(0xFFFFFF);
  canvas.GetFont()->SetColor(0x000000);
  canvas.TextOut(right ? x0 + length + 1 - extent.cx : x0, textTop, text);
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
