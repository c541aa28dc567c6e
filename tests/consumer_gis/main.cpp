// A host of the GIS component built against the installed package: it imports the
// georeferenced raster named as its argument and checks the position of its centre.
#include <cmath>
#include <cstdio>

#include <gis/gis.h>
#include <vrkgeo.h>

using namespace vrk;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  TGeoMap map(nullptr);
  const TGeoRasterFit fit = ImportGeoRaster(map, argv[1]);
  double lat = 0, lon = 0;
  // geo.tif spans 7..11 E and 46..48 N on 40 x 30 pixels.
  if (fit.Model != cmEquiRect || !map.CalcLatLong(20, 15, lat, lon) || std::fabs(lat - 47) > 1e-9 ||
      std::fabs(lon - 9) > 1e-9) {
    std::fprintf(stderr, "consumer_gis: pixel 20, 15 at %.9f, %.9f\n", lat, lon);
    return 1;
  }
  return 0;
}
