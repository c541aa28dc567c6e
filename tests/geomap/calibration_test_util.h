// Shared helpers of the calibration tests: reading the fixture files and reaching the
// fitted state that the conversions read.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geomap/calibration.h"

namespace vrk {

struct TMapCalibrationTestAccess {
  static Array1<double, 3>& LinToX(TMapCalibration& C) { return C.FLinToX; }
  static Array1<double, 3>& LinToY(TMapCalibration& C) { return C.FLinToY; }
  static Array1<double, 3>& LinToLat(TMapCalibration& C) { return C.FLinToLat; }
  static Array1<double, 3>& LinToLong(TMapCalibration& C) { return C.FLinToLong; }
  static Array1<Array1<double, 2>, 2>& MillerPar(TMapCalibration& C) { return C.FMillerPar; }
  static Array1<double, 6>& ConicPar(TMapCalibration& C) { return C.FConicPar; }
  static TMatrix& GratMat(TMapCalibration& C) { return C.FGratMat; }
};

namespace caltest {

inline std::string DataPath(const std::string& Name) { return std::string(VRK_TEST_DATA_DIR) + "/geomap/" + Name; }

// Lines of a fixture file: first word -> the numbers that follow, in file order.
using TRows = std::vector<std::vector<double>>;
inline std::map<std::string, TRows> ReadKeyed(const std::string& Name) {
  std::map<std::string, TRows> out;
  std::ifstream f(DataPath(Name));
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string key;
    s >> key;
    std::vector<double> v;
    double d;
    while (s >> d) v.push_back(d);
    out[key].push_back(v);
  }
  return out;
}

}  // namespace caltest
}  // namespace vrk
