// The calibration record of a map and its member types.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "geobasics/ellipsoids.h"
#include "platform/types.h"

namespace vrk {

// Capacities of the reference data; used slots are packed from 1 upwards.
inline constexpr int32_t MaxCalLines = 25;
inline constexpr int32_t MaxCalLinePoints = 10;
inline constexpr int32_t MaxCalPoints = 200;

enum TGratLineKind : uint8_t { gtlMeridian, gtlParallel };

// How the reference data of a calibration are interpreted.
enum TCalibModel : uint8_t {
  cmParabolicIp,        // calibration lines, one parabola per graticule line
  cmBiquadraticPn,      // calibration points, second-order polynomials
  cmConicConformal,     // calibration points, apex search plus two line fits
  cmMillerCylindrical,  // calibration points, two line fits
  cmEquiRect,           // calibration points, first-order polynomials
  cmUTM,                // calibration points in UTM metres, first-order polynomials
  cmUndefined           // no usable model
};

// The image corners (0, 0), (0, H), (W, H), (W, 0), in this order.
enum TCorners : uint8_t { gcoTopLeft, gcoBottomLeft, gcoBottomRight, gcoTopRight };

// A geographic position in degrees.
struct TLatLong {
  double Lat = 0.0;
  double Long = 0.0;
  friend bool operator==(const TLatLong&, const TLatLong&) = default;
};

// Latitude and longitude of the four image corners, indexed by TCorners.
using TCoords = std::array<TLatLong, 4>;

// A piece of a graticule line: a meridian (Value = longitude) or a parallel
// (Value = latitude) with up to 10 map-image pixels on it.
struct TCalLine {
  TGratLineKind Kind = gtlMeridian;
  double Value = 0.0;
  int32_t NumPoints = 0;
  Array1<TPoint, MaxCalLinePoints> Points{};
  friend bool operator==(const TCalLine&, const TCalLine&) = default;
};

// A map-image pixel of known position. Under cmUTM, Lat holds the northing and Long
// the easting (metres, in the zone and hemisphere of the calibration).
struct TCalPoint {
  double Lat = 0.0;
  double Long = 0.0;
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TCalPoint&, const TCalPoint&) = default;
};

// The calibration of one map. A value-initialised record (no lines, no points,
// zone 0, north, gelWGS84, empty strings) is the state of a new map control.
struct TCalibData {
  std::string MapName;
  std::string Caption;
  TCoords Corners{};
  double Resolution = 0.0;  // metres per pixel along the middle row
  int32_t NumCalLines = 0;
  Array1<TCalLine, MaxCalLines> CalLines{};
  int32_t NumCalPoints = 0;
  Array1<TCalPoint, MaxCalPoints> CalPoints{};
  int32_t UTMZone = 0;  // 1..60; -1 after clearing
  bool UTMSouth = false;
  TGeoEllipsoid Ellipsoid = gelWGS84;
  friend bool operator==(const TCalibData&, const TCalibData&) = default;
};

static_assert(sizeof(TCalibModel) == 1 && sizeof(TGratLineKind) == 1 && sizeof(TCorners) == 1);
static_assert(cmUndefined == 6 && gcoTopRight == 3 && gtlParallel == 1);

}  // namespace vrk
