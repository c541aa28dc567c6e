// TGeoMap: the landmark list. Adding, finding, replacing and removing landmarks,
// their storage, class visibility and the highlight landmark.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "support/basepack.h"

namespace vrk {

namespace {

// A class argument outside -1..255 means every class, as -1 does.
constexpr int32_t AllClasses = -1;
// For example 256 and -2 both become AllClasses and so match every landmark, while 7 stays 7 and
// matches only class 7.
int32_t NormalisedClass(int32_t LMClass) { return LMClass < -1 || LMClass > 255 ? AllClasses : LMClass; }
bool InClass(const TLandMark& L, int32_t LMClass) { return LMClass == AllClasses || L.LMClass == LMClass; }

// Treats latitude and longitude as a flat plane in degrees and skips the square root, since
// callers only compare distances with each other or with a squared radius.
double SquaredDistance(const TLandMark& L, double Lat, double Long) {
  const double dLat = L.Latitude - Lat, dLong = L.Longitude - Long;
  return dLat * dLat + dLong * dLong;
}

// The most landmarks whole blocks of storage can hold with a 32-bit count.
constexpr int32_t MaxLandMarks =
    std::numeric_limits<int32_t>::max() / TGeoMap::LandMarkBlock * TGeoMap::LandMarkBlock;

// The outcome of Ask; ListChanged wins over whatever the handler set in its allowed flag.
enum class TAnswer : uint8_t { Allowed, Refused, ListChanged };

}  // namespace

// Static helpers working directly on M.FState->LandMarks; every path that changes the list bumps
// Changes through LandMarksChanged and then repaints.
struct TLandMarkStore {
  // Asks OnLandMarkAction about Data, which must not live in the list itself: the
  // handler may change the list. ListChanged when it did.
  static TAnswer Ask(TGeoMap& M, TLandMarkAction Action, const TLandMark& Data) {
    // Without a handler every action is allowed.
    if (!M.OnLandMarkAction) return TAnswer::Allowed;
    // Snapshot of change counter, count and storage address; any of them differing after the
    // handler returns means the list was touched.
    const uint64_t changes = M.FState->LandMarks.Changes;
    const int32_t count = M.FState->LandMarks.Count;
    const TLandMark* storage = M.FState->LandMarks.List.data();
    // Starts true, so a handler that leaves the flag alone allows the action.
    bool allowed = true;
    M.OnLandMarkAction(&M, allowed, Action, Data);
    // Callers abandon their work on ListChanged, because indices and references into the list may
    // be stale.
    if (M.FState->LandMarks.Changes != changes || M.FState->LandMarks.Count != count ||
        M.FState->LandMarks.List.data() != storage)
      return TAnswer::ListChanged;
    return allowed ? TAnswer::Allowed : TAnswer::Refused;
  }

  static void Add(TGeoMap& M, TLandMark&& Data) {
    // Data is a local value, not a list element, as Ask requires; a refusal or a changed list
    // drops the new landmark silently.
    if (Ask(M, lmaAdd, Data) != TAnswer::Allowed) return;
    const int32_t n = M.FState->LandMarks.Count;
    // MaxLandMarks is a whole number of blocks, so LandMarkCapacityFor(n + 1) cannot pass the
    // 32-bit range below it.
    if (n >= MaxLandMarks) M.RaiseError("insufficient memory");
    // Growth is by whole blocks: with block size B, a count of B + 1 asks for a capacity of 2B.
    if (n + 1 > M.GetLandMarkCapacity()) M.SetLandMarkCapacity(TGeoMap::LandMarkCapacityFor(n + 1));
    // The vector's size is the capacity, so slot n exists after growth; slots past Count hold
    // spare entries.
    M.FState->LandMarks.List[static_cast<std::size_t>(n)] = std::move(Data);
    M.FState->LandMarks.Count = n + 1;
    M.LandMarksChanged();
    M.Paint();
  }

  // Nearest landmark of the class, 0 when there is none; the first found wins ties.
  static int32_t Nearest(const TGeoMap& M, double Lat, double Long, int32_t LMClass) {
    LMClass = NormalisedClass(LMClass);
    // Indices are 1-based and 0 means none; only landmarks with squared distance below 1e10 can
    // win.
    int32_t best = 0;
    double bestDistance = 1e10;
    for (int32_t i = 1; i <= M.FState->LandMarks.Count; ++i) {
      const TLandMark& lm = M.FState->LandMarks.List[static_cast<std::size_t>(i - 1)];
      if (!InClass(lm, LMClass)) continue;
      const double d = SquaredDistance(lm, Lat, Long);
      // Strict less-than keeps the earlier landmark on a tie.
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return best;
  }

  // Removes every landmark that Match accepts and the handler allows; the number
  // removed. The handler sees the list unchanged: landmarks are only marked during the
  // scan, and the gaps are closed afterwards by moving the last landmarks into them.
  template <class TMatch>
  static int32_t RemoveMatching(TGeoMap& M, const TMatch& Match) {
    const int32_t n = M.FState->LandMarks.Count;
    if (n == 0) return 0;
    // The highlight is cleared before the scan, even if nothing ends up removed.
    M.FState->LandMarks.HighLM = 0;
    TBitFld marked;
    // Bits are used at positions 1..n, matching landmark indices.
    marked.SetSize(n);
    int32_t removed = 0;
    for (int32_t i = 1; i <= n; ++i) {
      const TLandMark& lm = M.FState->LandMarks.List[static_cast<std::size_t>(i - 1)];
      if (!Match(lm)) continue;
      if (M.OnLandMarkAction) {
        // A copy is passed so the handler never holds a reference into the list; on ListChanged
        // nothing is removed and the marks are discarded.
        const TAnswer answer = Ask(M, lmaRemove, TLandMark(lm));
        if (answer == TAnswer::ListChanged) return 0;
        if (answer == TAnswer::Refused) continue;
      }
      marked.SetBit(i, true);
      ++removed;
    }

    // When every landmark goes, only the count is reset; no moves are needed.
    if (removed == n) {
      M.FState->LandMarks.Count = 0;
    } else if (removed > 0) {
      // i: lowest marked position, k: highest unmarked one. Each step fills the gap at
      // i from k, which becomes a gap itself; the list ends at k once i passes it.
      int32_t i = 1, k = n;
      while (!marked.GetBit(i)) ++i;
      while (marked.GetBit(k)) --k;
      // Example with n = 5 and marks {2, 4}: i = 2, k = 5; landmark 5 moves to 2, marks become {4,
      // 5}; i reaches 4, k drops to 3, the loop stops and Count is 3. Surviving landmarks can
      // change order.
      while (i < k) {
        M.FState->LandMarks.List[static_cast<std::size_t>(i - 1)] =
            std::move(M.FState->LandMarks.List[static_cast<std::size_t>(k - 1)]);
        // Keeping the bits in step lets the two scans find the next gap and the next survivor.
        marked.SetBit(i, false);
        marked.SetBit(k, true);
        while (i <= n && !marked.GetBit(i)) ++i;
        while (k >= 1 && marked.GetBit(k)) --k;
      }
      M.FState->LandMarks.Count = k;
    }
    if (removed > 0) M.LandMarksChanged();
    // An emptied list shrinks back to one block, giving its memory back.
    if (M.FState->LandMarks.Count == 0) M.SetLandMarkCapacity(TGeoMap::LandMarkBlock);
    M.Paint();
    return removed;
  }

  // Removes the landmark at Index when the handler allows, moving the last one into
  // its place; an Index outside the list removes nothing. Index when removed, else 0.
  static int32_t RemoveOne(TGeoMap& M, int32_t Index) {
    // Cleared even when Index is out of range and nothing is removed.
    M.FState->LandMarks.HighLM = 0;
    int32_t result = 0;
    const int32_t n = M.FState->LandMarks.Count;
    if (Index >= 1 && Index <= n) {
      // A copy again, so the handler sees no list element.
      const TAnswer answer =
          Ask(M, lmaRemove, TLandMark(M.FState->LandMarks.List[static_cast<std::size_t>(Index - 1)]));
      if (answer == TAnswer::ListChanged) return 0;
      if (answer == TAnswer::Allowed) {
        // Removing the last landmark needs no move; otherwise the former last landmark takes index
        // Index.
        if (Index != n)
          M.FState->LandMarks.List[static_cast<std::size_t>(Index - 1)] =
              std::move(M.FState->LandMarks.List[static_cast<std::size_t>(n - 1)]);
        M.FState->LandMarks.Count = n - 1;
        M.LandMarksChanged();
        result = Index;
      }
    }
    // Runs whether or not anything was removed, so an empty list always ends at one block.
    if (M.FState->LandMarks.Count == 0) M.SetLandMarkCapacity(TGeoMap::LandMarkBlock);
    M.Paint();
    return result;
  }
};

// ---- storage

int32_t TGeoMap::LandMarkCapacityFor(int32_t Count) {
  // Rounds up to whole blocks: counts 1..B give B, B + 1 gives 2B, and zero or negative counts
  // still give one block.
  const int32_t blocks = Count <= 0 ? 1 : (Count - 1) / LandMarkBlock + 1;
  return blocks * LandMarkBlock;
}

void TGeoMap::LandMarksChanged() { ++FState->LandMarks.Changes; }

void TGeoMap::SetLandMarkCapacity(int32_t Capacity) {
  // A negative capacity is treated as zero.
  const auto capacity = static_cast<std::size_t>(std::max(Capacity, 0));
  try {
    if (capacity < FState->LandMarks.List.size()) {
      // A smaller vector of its own, so that the memory of a long list is given back;
      // the moves cannot fail once it is allocated.
      std::vector<TLandMark> smaller(capacity);
      // Only the first min(capacity, Count) landmarks are carried into the smaller vector.
      const std::size_t kept = std::min(capacity, static_cast<std::size_t>(std::max(FState->LandMarks.Count, 0)));
      std::move(FState->LandMarks.List.begin(), FState->LandMarks.List.begin() + static_cast<std::ptrdiff_t>(kept),
                smaller.begin());
      FState->LandMarks.List.swap(smaller);
    } else {
      // Growing or equal sizes keep existing entries and default-construct the new ones.
      FState->LandMarks.List.resize(capacity);
    }
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  }
}

// ---- adding

void TGeoMap::AddLandMark(double Lat, double Long, double Alti) {
  // Starting from Template gives every field not set here its template default.
  TLandMark lm = FState->LandMarks.Template;
  lm.Latitude = Lat;
  lm.Longitude = Long;
  lm.Altitude = Alti;
  TLandMarkStore::Add(*this, std::move(lm));
}

void TGeoMap::AddLandMark(double Lat, double Long, double Alti, const TLMIdentifier& Id, TDateTime Date) {
  TLandMark lm = FState->LandMarks.Template;
  lm.Latitude = Lat;
  lm.Longitude = Long;
  lm.Altitude = Alti;
  lm.Id = Id;
  lm.Date = Date;
  TLandMarkStore::Add(*this, std::move(lm));
}

void TGeoMap::AddLandMark(double Lat, double Long, double Alti, const std::string& CapText, int32_t CapSize,
                          TColor CapColor) {
  TLandMark lm = FState->LandMarks.Template;
  lm.Latitude = Lat;
  lm.Longitude = Long;
  lm.Altitude = Alti;
  lm.Caption.Text = CapText;
  lm.Caption.Size = CapSize;
  lm.Caption.ColorFg = CapColor;
  TLandMarkStore::Add(*this, std::move(lm));
}

void TGeoMap::AddLandMark(double Lat, double Long, double Alti, const TLMIdentifier& Id, TDateTime Date,
                          const std::string& CapText, int32_t CapSize, TColor CapColor) {
  TLandMark lm = FState->LandMarks.Template;
  lm.Latitude = Lat;
  lm.Longitude = Long;
  lm.Altitude = Alti;
  lm.Id = Id;
  lm.Date = Date;
  lm.Caption.Text = CapText;
  lm.Caption.Size = CapSize;
  lm.Caption.ColorFg = CapColor;
  TLandMarkStore::Add(*this, std::move(lm));
}

void TGeoMap::AddLandMark(double Lat, double Long, double Alti, TLandMarkElement Element, uint8_t LMClass,
                          const TLMIdentifier& Id, TDateTime Date, int32_t UserTag, TColor ColorFg, TColor ColorBg,
                          int32_t Size, bool Transparent, int32_t Direction, int32_t Length) {
  // Starts from a default TLandMark rather than Template; only the caption comes from the
  // template.
  TLandMark lm;
  lm.Latitude = Lat;
  lm.Longitude = Long;
  lm.Altitude = Alti;
  lm.LMClass = LMClass;
  lm.UserTag = UserTag;
  lm.Element = Element;
  lm.Size = Size;
  lm.ColorFg = ColorFg;
  lm.ColorBg = ColorBg;
  lm.Transparent = Transparent;
  lm.Direction = Direction;
  lm.Length = Length;
  lm.Caption = FState->LandMarks.Template.Caption;
  lm.Id = Id;
  lm.Date = Date;
  TLandMarkStore::Add(*this, std::move(lm));
}

// ---- removing

int32_t TGeoMap::RemoveLandMark(double Lat, double Long, int32_t LMClass, double Radius) {
  const int32_t cls = NormalisedClass(LMClass);
  // The strict comparison keeps a landmark lying exactly at Radius; a negative Radius acts like
  // its absolute value.
  const double r2 = Radius * Radius;
  return TLandMarkStore::RemoveMatching(*this, [&](const TLandMark& L) {
    return InClass(L, cls) && SquaredDistance(L, Lat, Long) < r2;
  });
}

int32_t TGeoMap::RemoveLandMark(const TRectDouble& Rect, int32_t LMClass) {
  const int32_t cls = NormalisedClass(LMClass);
  // The corners may come in either order; the strict bounds keep landmarks lying on an edge.
  const double west = std::min(Rect.Left, Rect.Right), east = std::max(Rect.Left, Rect.Right);
  const double south = std::min(Rect.Top, Rect.Bottom), north = std::max(Rect.Top, Rect.Bottom);
  return TLandMarkStore::RemoveMatching(*this, [&](const TLandMark& L) {
    return InClass(L, cls) && L.Longitude > west && L.Longitude < east && L.Latitude > south &&
           L.Latitude < north;
  });
}

int32_t TGeoMap::RemoveLandMark(double Lat, double Long, int32_t LMClass) {
  // If no landmark of the class exists, Nearest gives 0 and RemoveOne removes nothing but still
  // clears the highlight and repaints.
  if (FState->LandMarks.Count == 0) return 0;
  return TLandMarkStore::RemoveOne(*this, TLandMarkStore::Nearest(*this, Lat, Long, LMClass));
}

int32_t TGeoMap::RemoveLandMark(int32_t Index) {
  if (FState->LandMarks.Count == 0) return 0;
  return TLandMarkStore::RemoveOne(*this, Index);
}

// With an empty list the index 0 is out of range, so the handler is not asked.
void TGeoMap::RemoveLastLandMark() { TLandMarkStore::RemoveOne(*this, FState->LandMarks.Count); }

void TGeoMap::RemoveAllLandMarks(uint8_t LMClass) {
  // Matches the exact class; unlike the int32_t overloads there is no all-classes value.
  TLandMarkStore::RemoveMatching(*this, [LMClass](const TLandMark& L) { return L.LMClass == LMClass; });
}

// Clears everything at once without asking OnLandMarkAction.
void TGeoMap::RemoveAllLandMarks() {
  FState->LandMarks.Count = 0;
  FState->LandMarks.HighLM = 0;
  LandMarksChanged();
  SetLandMarkCapacity(LandMarkBlock);
  Paint();
}

// ---- finding, reading and replacing

int32_t TGeoMap::FindLandMark(double Lat, double Long, int32_t LMClass) const {
  return TLandMarkStore::Nearest(*this, Lat, Long, LMClass);
}

TLandMark TGeoMap::GetLandMarkData(int32_t Index) const {
  // An out-of-range index yields a default-constructed landmark.
  if (Index < 1 || Index > FState->LandMarks.Count) return TLandMark{};
  return FState->LandMarks.List[static_cast<std::size_t>(Index - 1)];
}

void TGeoMap::SetLandMarkData(int32_t Index, const TLandMark& Data) {
  // Replacement does not consult OnLandMarkAction.
  if (Index < 1 || Index > FState->LandMarks.Count) return;
  FState->LandMarks.List[static_cast<std::size_t>(Index - 1)] = Data;
  LandMarksChanged();
  Paint();
}

// ---- visibility and highlight

void TGeoMap::SetClassVisibility(uint8_t LMClass, bool Visible) {
  FState->LandMarks.ClassVisible[LMClass] = Visible;
  Paint();
}

void TGeoMap::SetHighLM(int32_t Index) {
  // Valid values are 0..Count with 0 meaning no highlight; an out-of-range index clears it, and an
  // unchanged value skips the repaint.
  const int32_t value = Index < 0 || Index > FState->LandMarks.Count ? 0 : Index;
  if (value == FState->LandMarks.HighLM) return;
  FState->LandMarks.HighLM = value;
  Paint();
}

void TGeoMap::SetHighLightProperties(TColor ColorFg, TColor ColorBg, bool Transparent) {
  FState->LandMarks.HighLMColorFg = ColorFg;
  FState->LandMarks.HighLMColorBg = ColorBg;
  FState->LandMarks.HighLMTransparent = Transparent;
  Paint();
}

}  // namespace vrk
