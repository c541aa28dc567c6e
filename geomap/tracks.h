// Tracks: polylines of geographic positions (a GPS log, a planned route) that the map
// control draws over the map, above the graticule and below the landmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geomap/calibration_records.h"
#include "platform/graphics.h"
#include "platform/types.h"
#include "support/basepack.h"

namespace vrk {

// One track: its positions in order (degrees), a name, and the pen it is drawn with.
// A position the map's calibration cannot place breaks the line there.
struct TMapTrack {
  std::string Name;
  std::vector<TLatLong> Points;
  TColor Color = 0x0000FF;
  int32_t Width = 2;
  TPenStyle Style = psSolid;
};

// The tracks of one map control (TGeoMap::GetTracks), numbered 1..Count() in the
// order added; a track drawn later lies on top. Each change calls the change handler,
// through which the control repaints.
class TMapTracks {
 public:
  // Appends a track; its number.
  int32_t Add(TMapTrack Track);
  // Removes track Index; later tracks move down by one. False for an Index outside
  // 1..Count().
  bool Remove(int32_t Index);
  void Clear();
  // Takes Source's tracks without calling the change handler: the control copying
  // itself repaints once it is whole.
  void Assign(const TMapTracks& Source);
  int32_t Count() const { return static_cast<int32_t>(FTracks.size()); }
  // Track Index; an empty track for an Index outside 1..Count().
  const TMapTrack& Get(int32_t Index) const;
  // The smallest box of latitude and longitude holding every position of every track:
  // Left the western, Right the eastern longitude, Top the northern, Bottom the
  // southern latitude (no wrap across 180 degrees). False, Box unchanged, without
  // any position.
  bool Bounds(TRectDouble& Box) const;
  // Counts every change, so that a cache of the tracks' pixels knows when it is stale.
  uint64_t Changes() const { return FChanges; }
  // Called after every change; the control sets it to repaint.
  void SetOnChange(std::function<void()> Handler) { FOnChange = std::move(Handler); }

 private:
  void Changed();

  std::vector<TMapTrack> FTracks;
  uint64_t FChanges = 0;
  std::function<void()> FOnChange;
};

}  // namespace vrk
