// The tool's plain-text track files (the form: apps/track_file.h).
#include "apps/track_file.h"

#include <algorithm>
#include <array>
#include <utility>

#include "apps/cli.h"
#include "gis/gis.h"

namespace vrk::cli {

// Runs of separators collapse, so "1,,2" gives two numbers. An empty or separator-only line gives
// an empty vector.
std::vector<double> ParseNumberFields(std::string_view Line) {
  std::vector<double> v;
  std::size_t i = 0;
  while (i < Line.size()) {
    const auto start = Line.find_first_not_of(" \t,", i);
    if (start == std::string_view::npos) break;
    const auto end = std::min(Line.find_first_of(" \t,", start), Line.size());
    v.push_back(ParseDouble(Line.substr(start, end - start), "position"));
    i = end;
  }
  return v;
}

// A blank line (only spaces, tabs or CR) ends the track. A '#' line ends nothing. A name line
// first closes the current track and then names the fresh one, so the name applies to the
// positions that follow.
void TTrackTextReader::Line(std::string_view Text, int64_t LineNo, const std::string& Where) {
  const auto first = Text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    EndTrack();
    return;
  }
  const char c = Text[first];
  if (c == '#') return;
  if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')) {
    EndTrack();
    const auto last = Text.find_last_not_of(" \t\r");
    FCurrent.Name = std::string(Text.substr(first, last + 1 - first));
    return;
  }
  const std::string where = Where + ":" + std::to_string(LineNo) + ": ";
  std::vector<double> v;
  try {
    v = ParseNumberFields(Text);
  } catch (const EUsage& e) {
    // The EUsage from ParseNumberFields is rethrown as EFailure with the file and line in front.
    throw EFailure(where + e.what());
  }
  if (v.size() != 2) throw EFailure(where + "expected LAT LON");
  // The test is written as a negation so that a NaN also fails it.
  if (!(v[0] >= -90 && v[0] <= 90 && v[1] >= -180 && v[1] <= 180))
    throw EFailure(where + "position outside -90..90, -180..180");
  FCurrent.Points.push_back({v[0], v[1]});
}

// A track without positions is dropped, even if it has a name.
void TTrackTextReader::EndTrack() {
  if (!FCurrent.Points.empty()) FTracks.push_back(std::move(FCurrent));
  FCurrent = TMapTrack{};
}

std::vector<TMapTrack> TTrackTextReader::Finish() {
  EndTrack();
  // exchange leaves FTracks empty, so the reader can be used again.
  return std::exchange(FTracks, {});
}

void AddTracks(TGeoMap& Map, const std::string& File) {
  if (!RegularFileExists(File)) throw EFailure("cannot read " + File + ": no such file");
  std::vector<TMapTrack> tracks;
  if (HasVectorExtension(File) || IsVectorFile(File)) {
    // The file's points are no tracks: they are read into a scratch map and left there.
    TGeoMap scratch(nullptr);
    scratch.SetSuppressPaint(true);
    try {
      ImportVectors(scratch, File);
    } catch (const EVrkGisError& e) {
      throw EFailure(e.what());
    }
    for (int32_t i = 1; i <= scratch.GetTracks().Count(); ++i) tracks.push_back(scratch.GetTracks().Get(i));
  } else {
    TTextFile f;
    f.Reset(File);
    TTrackTextReader reader;
    std::string line;
    int64_t lineNo = 0;
    while (!f.Eof()) {
      f.ReadLn(line);
      reader.Line(line, ++lineNo, File);
    }
    f.Close();
    tracks = reader.Finish();
  }
  // Red, blue, magenta, dark green, orange (TColor is 0x00BBGGRR).
  static constexpr std::array<TColor, 5> Palette = {0x0000FF, 0xFF0000, 0xFF00FF, 0x008000, 0x0080FF};
  std::size_t k = 0;
  // The batch lasts over all the adds, and the colours repeat every five tracks.
  const TGeoMap::TPaintBatch batch(Map);
  for (TMapTrack& t : tracks) {
    t.Color = Palette[k++ % Palette.size()];
    t.Width = 2;
    Map.GetTracks().Add(std::move(t));
  }
}

}  // namespace vrk::cli
