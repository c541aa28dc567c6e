// Feeds arbitrary texts to the value routines of the XML-like files: every position
// they leave lies within the text (or where it was), every number is finite, and a
// number written by FloatToFixStr reads back within half a unit of its last digit.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "geomap/internal/xml_values.h"
#include "platform/streams.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

// A position left by a scanner that started at Start: at or after where it started,
// at most one past the end.
void CheckPos(int32_t Start, int32_t Pos, std::size_t Length) {
  const int64_t from = std::max(Start, 1);
  Check(Pos >= from && Pos <= std::max<int64_t>(from, static_cast<int64_t>(Length) + 1));
}

void CheckFixed(double V, int32_t Decimals) {
  if (!std::isfinite(V)) return;
  const std::string text = vrk::FloatToFixStr(V, Decimals);
  int32_t pos = 1;
  const double back = vrk::ScanFloat(text, false, false, pos);
  Check(pos == static_cast<int32_t>(text.size()) + 1);
  const double unit = std::pow(10.0, -Decimals);
  const double ulp = std::nextafter(std::fabs(V), std::numeric_limits<double>::infinity()) - std::fabs(V);
  Check(std::fabs(back - V) <= 0.5 * unit + 2 * ulp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 5) return 0;
  const uint8_t flags = Data[0];
  int32_t start = 0;
  std::memcpy(&start, Data + 1, 4);
  // Positions mostly within the text, now and then anywhere.
  if (flags & 0x80) start = static_cast<int32_t>(static_cast<uint32_t>(start) % (Size + 2));
  const std::string_view text(reinterpret_cast<const char*>(Data + 5), Size - 5);
  const bool exponent = flags & 1, comma = flags & 2;

  int32_t pos = start;
  const double v = vrk::ScanFloat(text, exponent, comma, pos);
  Check(std::isfinite(v));
  CheckPos(start, pos, text.size());
  CheckFixed(v, (flags >> 2) % 16);

  pos = start;
  vrk::ScanInteger(text, pos);
  if (!text.empty()) CheckPos(start, pos, text.size());

  if (text.size() >= 8) {
    double raw = 0;
    std::memcpy(&raw, text.data(), 8);
    CheckFixed(raw, (flags >> 2) % 24);
  }

  // Attribute items: each read moves on, none reads past the end.
  pos = 1;
  std::string name, value;
  for (;;) {
    const int32_t before = pos;
    const int32_t status = vrk::NextAttribute(text, pos, name, value);
    Check(status >= 0 && status <= 4);
    if (status == vrk::asNothingLeft) break;
    Check(pos > before && pos <= static_cast<int32_t>(text.size()) + 1);
    Check(name.size() + value.size() <= text.size());
    if (status != vrk::asItem) break;
  }
  const std::string names = vrk::LowerCaseAscii(text.substr(0, std::min<std::size_t>(text.size(), 6)));
  if (names != "lat" && names != "long") {
    vrk::TAttributeReader reader({"lat", "long", std::string_view(names)});
    reader.Read(text);
    Check(reader.Value(2) == vrk::GetAttributeValue(text, names));
    Check(reader.Value(0) == vrk::GetAttributeValue(text, "lat"));
  }

  const int32_t nth = vrk::NthPos(text.substr(0, 2), text, start, flags % 5, flags & 0x40);
  Check(nth == 0 || (nth >= std::max(start, 1) && nth <= static_cast<int32_t>(text.size())));
  Check(vrk::TrimBlanks(text).size() <= text.size());

  vrk::TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  stream.SetPosition(0);
  bool atEnd = false;
  std::string line;
  std::size_t total = 0;
  while (!atEnd) {
    const int64_t at = stream.GetPosition();
    vrk::ReadLineFromStream(stream, atEnd, line);
    Check(stream.GetPosition() > at || atEnd);
    total += line.size();
  }
  Check(total <= text.size());
  return 0;
}
