// The map a subcommand works on: a picture named on the command line (calibrated by
// reference points or its corners when asked), or the default map.
#pragma once

#include <string>
#include <vector>

#include <vrkgeo.h>

#include "apps/cli.h"

namespace vrk::cli {

// --model, --point, --corners, --zone, --id.
extern const std::vector<TOptionDef> MapSourceOptions;

// A reference point: map-image pixel and its position in degrees.
struct TRefPoint {
  int32_t X = 0, Y = 0;
  double Lat = 0, Long = 0;
};

// "equirect", "cmEquiRect", ...: the point models (not cmParabolicIp, which is fitted
// from graticule lines). Raises EUsage for another name.
TCalibModel ParseModel(const std::string& Name);
// The --point values "X,Y,LAT,LON".
std::vector<TRefPoint> ParsePoints(const TArgs& Args);

// The largest map the tool and the viewer take, in pixels: what half the machine's
// physical memory holds at four bytes a pixel (the map at three and its halvings at
// one), at least TGeoMap::DefaultMaxMapPixels and at most MaxBitmapPixels.
int64_t MapPixelLimitForMemory();

// Loads the picture File (JPEG or BMP) into Map; raises EFailure naming the file.
void LoadPicture(TGeoMap& Map, const std::string& File);
// Reference points each model needs at least: three, six for cmBiquadraticPn.
int32_t PointsNeeded(TCalibModel Model);
// Replaces the reference data of Data with Points for Model, in one record as a
// calibration file brings it: geographic points, or for cmUTM points in metres of Zone
// and South (which Data takes), or for cmParabolicIp each point on the parallel and
// the meridian through it (as far as the record holds them). The ellipsoid is WGS 84.
void SetPointCalibration(TCalibData& Data, TCalibModel Model, const std::vector<TRefPoint>& Points, int32_t Zone,
                         bool South);
// Raises EFailure when Map's fit is not determined at Point (too few points, or in a
// line) or puts a corner of the picture off the earth.
void CheckCalibration(const TGeoMap& Map, const TRefPoint& Point);
// Residual of a reference point in pixels: the pixel the fit gives for its position
// minus its pixel. The fit maps pixels to positions; near the point it is linear to
// well below a pixel, so the position error divided by the local derivatives is the
// pixel error. False where the fit gives no position there.
bool PointResidual(const TGeoMap& Map, const TRefPoint& P, double& DX, double& DY);
// Calibrates Map with Model from Points (under cmUTM in the zone --zone names, else the
// first point's). Raises EUsage for fewer points than the model has coefficients, and
// EFailure when the points do not determine the model or the fit puts a corner of the
// picture off the earth.
void CalibrateFromPoints(TGeoMap& Map, TCalibModel Model, const std::vector<TRefPoint>& Points, const TArgs& Args);

// Whether File is a calibration file rather than a picture (by its extension, else by
// its first character).
bool IsCalibrationFile(const std::string& File);
// Loads section Id (empty: the first) of a calibration file with its picture, looked
// for beside the file when named relatively. Raises EFailure naming the file.
void LoadCalibrationFile(TGeoMap& Map, const std::string& File, const std::string& Id);

// Opens File (empty: the default map) as Args say: a calibration file (--id), or a
// picture calibrated by --model with --point, or by --corners.
// Returns what was opened, for messages.
std::string OpenMapSource(TGeoMap& Map, const std::string& File, const TArgs& Args);

}  // namespace vrk::cli
