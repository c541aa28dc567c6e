// Inner step of the conic apex search. Internal to the calibration; not part of the
// unit's public interface.
#pragma once

#include "geomap/calibration_records.h"
#include "support/mathpack.h"

namespace vrk {

// Fits the conic model for the apex (ConicPar[1], ConicPar[2]) to the calibration
// points: latitude as a line over the pixel distance from the apex (ConicPar[3], [4])
// and longitude as a line over the angle arctan(dx / dy) in radians (ConicPar[5], [6]),
// leaving out the points on the apex row. RmsLat and RmsLong are the root mean square
// residuals, both divided by the number of all points. Fit is working storage.
void ConicFitAtApex(const TCalibData& Data, Array1<double, 6>& ConicPar, TCurveFit& Fit, double& RmsLat,
                    double& RmsLong);

}  // namespace vrk
