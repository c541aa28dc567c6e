// Feeds arbitrary lines to the line converter of vrkgeo convert. The first byte
// chooses the input and output forms, the degree format, the precision and whether a
// datum shift runs. Findings besides crashes: a converted line that is not one short
// line of text (the formatting once wrote uninitialised bytes), a refused line that
// left output, and a reason that is empty, long or carries control bytes. Each line is
// also read as a position in whichever form it is written (the desktop application's
// typed positions): a position read lies on the earth, a refusal says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/convert_lines.h"

namespace {

using namespace vrk;
using namespace vrk::cli;

void Check(bool Ok) {
  if (!Ok) std::abort();
}

// One short line: no control byte (a degree sign's UTF-8 bytes are no control bytes).
bool ShortText(std::string_view S) {
  if (S.empty() || S.size() > 200) return false;
  for (const char c : S)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const unsigned k = Data[0];
  TConvertSetup s;
  static constexpr TForm Ins[] = {TForm::Geo, TForm::Utm, TForm::Xyz};
  static constexpr TForm Outs[] = {TForm::Geo, TForm::Utm, TForm::Ups, TForm::Xyz};
  static constexpr TDegreeFormat Formats[] = {dfDegrees, dfDegMin, dfDegMinSec};
  s.In = Ins[k % 3];
  s.Out = Outs[k / 3 % 4];
  s.Format = Formats[k / 12 % 3];
  s.Precision = static_cast<int>(k / 36 % 10);
  if (k & 0x80) {
    // Ordnance GB 1936 to WGS 84: a shift between two ellipsoids.
    s.FromDatum = 183;
    s.ToDatum = GeoDatumWGS84;
    s.InEll = GeoDatumData[183].Ellipsoid;
    s.OutEll = GeoDatumData[GeoDatumWGS84].Ellipsoid;
  }
  std::string_view rest(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  std::string out, error;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    out.clear();
    error.clear();
    if (ConvertLine(line, s, out, error)) {
      Check(out.back() == '\n' && ShortText(std::string_view(out).substr(0, out.size() - 1)));
    } else {
      Check(out.empty() && ShortText(error));
    }
    double lat = 0, lon = 0;
    error.clear();
    if (ReadAnyPosition(line, lat, lon, error))
      Check(lat >= -90 && lat <= 90 && lon >= -180 && lon < 180);
    else
      Check(!error.empty());
  }
  return 0;
}
