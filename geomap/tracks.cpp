// Tracks and the track layer: the store of polylines the control owns, and their
// drawing through a view, from pixels cached per change and per magnification.
#include "geomap/tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geomap/calibration.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "geomap/internal/track_cache.h"
#include "support/mathpack.h"
#include "support/pixelround.h"

namespace vrk {

int32_t TMapTracks::Add(TMapTrack Track) {
  FTracks.push_back(std::move(Track));
  Changed();
  return Count();
}

bool TMapTracks::Remove(int32_t Index) {
  if (Index < 1 || Index > Count()) return false;
  FTracks.erase(FTracks.begin() + (Index - 1));
  Changed();
  return true;
}

void TMapTracks::Clear() {
  FTracks.clear();
  Changed();
}

void TMapTracks::Assign(const TMapTracks& Source) {
  if (&Source == this) return;
  FTracks = Source.FTracks;
  ++FChanges;
}

const TMapTrack& TMapTracks::Get(int32_t Index) const {
  static const TMapTrack none;
  return Index < 1 || Index > Count() ? none : FTracks[static_cast<std::size_t>(Index - 1)];
}

bool TMapTracks::Bounds(TRectDouble& Box) const {
  bool any = false;
  TRectDouble b;
  for (const TMapTrack& t : FTracks)
    for (const TLatLong& p : t.Points) {
      if (!any) b = {p.Long, p.Lat, p.Long, p.Lat};
      any = true;
      b.Left = std::min(b.Left, p.Long);
      b.Right = std::max(b.Right, p.Long);
      b.Top = std::max(b.Top, p.Lat);
      b.Bottom = std::min(b.Bottom, p.Lat);
    }
  if (any) Box = b;
  return any;
}

void TMapTracks::Changed() {
  ++FChanges;
  if (FOnChange) FOnChange();
}

namespace {

using TPixels = TTrackCache::TPixels;

void Extend(TRect& Box, const TPoint& P) {
  Box.Left = std::min(Box.Left, P.X);
  Box.Top = std::min(Box.Top, P.Y);
  Box.Right = std::max(Box.Right, P.X);
  Box.Bottom = std::max(Box.Bottom, P.Y);
}

// Converts every track through the calibration when tracks or calibration changed
// since the last time.
void UpdateConverted(TTrackCache& Cache, const TMapTracks& Tracks, const TMapCalibration& Cal) {
  if (Cache.Valid && Cache.Changes == Tracks.Changes() && Cache.Model == Cal.GetCalibModel() &&
      Cache.MapWidth == Cal.GetMapWidth() && Cache.MapHeight == Cal.GetMapHeight() && Cache.Calib == Cal.GetCalibData())
    return;
  Cache.Converted.assign(static_cast<std::size_t>(Tracks.Count()), TPixels{});
  for (int32_t t = 1; t <= Tracks.Count(); ++t) {
    const std::vector<TLatLong>& from = Tracks.Get(t).Points;
    std::vector<TPoint>& to = Cache.Converted[static_cast<std::size_t>(t - 1)].Points;
    to.resize(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
      TPoint p;
      to[i] = Cal.CalcPixelCoords(from[i].Lat, from[i].Long, p.X, p.Y) ? p : TPoint{TTrackCache::BreakX, 0};
    }
  }
  Cache.Valid = true;
  Cache.Changes = Tracks.Changes();
  Cache.Calib = Cal.GetCalibData();
  Cache.Model = Cal.GetCalibModel();
  Cache.MapWidth = Cal.GetMapWidth();
  Cache.MapHeight = Cal.GetMapHeight();
  Cache.Mag = 0.0;
}

// A cell of the thinning grid.
struct TCell {
  int64_t X, Y;
  bool operator==(const TCell&) const = default;
};
struct TCellHash {
  std::size_t operator()(const TCell& C) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(C.X) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(C.Y));
  }
};

// The cell index of coordinate V, held in range at any scale.
int64_t CellOf(int32_t V, double CellsPerPixel) {
  return static_cast<int64_t>(std::clamp(std::floor(V * CellsPerPixel), -0x1p62, 0x1p62));
}

// A wide pen draws the union of round-capped pieces, so for it the order of the
// pieces and any repeat of one do not show. Every point becomes the centre of its
// cell (it moves by less than the pen's width), each join of two cells is kept once,
// and the joins are laid out anew as chains through joined cells that go straight on
// where they can, a straight stretch as one piece. A track that goes over its own
// ground again (a random walk, a route driven daily) then costs what its ground costs.
void MergeCells(const TPixels& From, double CellsPerPixel, std::vector<TPoint>& To) {
  std::unordered_map<TCell, uint32_t, TCellHash> numbers;
  std::vector<TCell> cells;
  std::unordered_set<uint64_t> seen;
  std::vector<std::pair<uint32_t, uint32_t>> joins;
  std::vector<uint32_t> dots;
  uint32_t prev = 0;
  int64_t pieceLength = 0;
  const auto endPiece = [&] {
    if (pieceLength == 1) dots.push_back(prev);
    pieceLength = 0;
  };
  for (const TPoint& p : From.Points) {
    if (p.X == TTrackCache::BreakX) {
      endPiece();
      continue;
    }
    const TCell c{CellOf(p.X, CellsPerPixel), CellOf(p.Y, CellsPerPixel)};
    const auto [it, added] = numbers.try_emplace(c, static_cast<uint32_t>(cells.size()));
    if (added) cells.push_back(c);
    const uint32_t n = it->second;
    if (pieceLength > 0 && n == prev) continue;
    if (pieceLength > 0 && seen.insert((uint64_t{std::min(n, prev)} << 32) | std::max(n, prev)).second)
      joins.emplace_back(prev, n);
    ++pieceLength;
    prev = n;
  }
  endPiece();

  // Each cell's joins.
  std::vector<uint32_t> start(cells.size() + 1, 0);
  for (const auto& [a, b] : joins) {
    ++start[a + 1];
    ++start[b + 1];
  }
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  std::vector<uint32_t> adjacent(2 * joins.size());
  for (uint32_t j = 0; j < joins.size(); ++j) {
    adjacent[next[joins[j].first]++] = j;
    adjacent[next[joins[j].second]++] = j;
  }
  std::vector<bool> laid(joins.size(), false);
  std::copy(start.begin(), start.end() - 1, next.begin());
  // Skips the joins laid already; false when none is left at Cell.
  const auto unlaid = [&](uint32_t Cell) {
    while (next[Cell] < start[Cell + 1] && laid[adjacent[next[Cell]]]) ++next[Cell];
    return next[Cell] < start[Cell + 1];
  };
  const auto other = [&](uint32_t Join, uint32_t Cell) {
    return joins[Join].first == Cell ? joins[Join].second : joins[Join].first;
  };
  const auto centre = [&](uint32_t Cell) {
    return TPoint{RoundToPixel((static_cast<double>(cells[Cell].X) + 0.5) / CellsPerPixel),
                  RoundToPixel((static_cast<double>(cells[Cell].Y) + 0.5) / CellsPerPixel)};
  };
  // From each cell in the order first met, along joins not yet laid until the chain
  // reaches a cell without one.
  for (uint32_t cell = 0; cell < cells.size(); ++cell) {
    while (unlaid(cell)) {
      uint32_t at = cell;
      int64_t dx = 0, dy = 0;
      To.push_back(centre(at));
      while (unlaid(at)) {
        uint32_t j = adjacent[next[at]];
        for (uint32_t k = next[at]; k < start[at + 1]; ++k) {
          const uint32_t o = other(adjacent[k], at);
          if (!laid[adjacent[k]] && cells[o].X - cells[at].X == dx && cells[o].Y - cells[at].Y == dy) {
            j = adjacent[k];
            break;
          }
        }
        laid[j] = true;
        const uint32_t to = other(j, at);
        const bool straight = cells[to].X - cells[at].X == dx && cells[to].Y - cells[at].Y == dy;
        dx = cells[to].X - cells[at].X;
        dy = cells[to].Y - cells[at].Y;
        at = to;
        if (straight) To.back() = centre(at);
        else To.push_back(centre(at));
      }
      To.push_back({TTrackCache::BreakX, 0});
    }
  }
  std::sort(dots.begin(), dots.end());
  dots.erase(std::unique(dots.begin(), dots.end()), dots.end());
  for (const uint32_t d : dots) {
    To.push_back(centre(d));
    To.push_back({TTrackCache::BreakX, 0});
  }
}

// Of consecutive points in one cell of Width / Mag map pixels, the first; breaks stay.
// A drawn line then moves by less than its pen's width (at least a drawn pixel).
void Thin(const TPixels& From, double Mag, int32_t Width, TPixels& To) {
  Mag /= std::max(Width, 1);
  To = TPixels{};
  if (Width > 1) {
    MergeCells(From, Mag, To.Points);
  } else {
    To.Points.reserve(std::min<std::size_t>(From.Points.size(), 1 << 16));
    bool open = false;
    double cellX = 0.0, cellY = 0.0;
    for (const TPoint& p : From.Points) {
      if (p.X == TTrackCache::BreakX) {
        if (open) To.Points.push_back(p);
        open = false;
        continue;
      }
      const double cx = std::floor(p.X * Mag), cy = std::floor(p.Y * Mag);
      if (open && cx == cellX && cy == cellY) continue;
      open = true;
      cellX = cx;
      cellY = cy;
      To.Points.push_back(p);
    }
  }
  for (const TPoint& p : To.Points) {
    if (p.X == TTrackCache::BreakX) continue;
    if (To.Empty) To.Box = {p.X, p.Y, p.X, p.Y};
    To.Empty = false;
    Extend(To.Box, p);
  }
  const std::size_t n = To.Points.size();
  for (std::size_t start = 0; start < n; start += TTrackCache::ChunkSize) {
    TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (std::size_t i = start > 0 ? start - 1 : 0; i < std::min(n, start + TTrackCache::ChunkSize); ++i)
      if (To.Points[i].X != TTrackCache::BreakX) Extend(box, To.Points[i]);
    To.ChunkBoxes.push_back(box);
  }
}

// The view's area in map-image pixels, widened by Margin drawn pixels.
struct TMapBox {
  double Left, Top, Right, Bottom;
  bool Meets(const TRect& R) const { return R.Right >= Left && R.Left <= Right && R.Bottom >= Top && R.Top <= Bottom; }
};

// Draws one track's pixels, every segment clipped to the view's area widened by
// Margin, consecutive drawn segments as one polyline. A piece of a single point is
// drawn as a dot of the pen's width.
class TTrackPainter {
 public:
  TTrackPainter(const TMapView& View, int32_t Margin) : FView(View), FCanvas(*View.Canvas) {
    FLeft = -Margin;
    FTop = -Margin;
    FRight = static_cast<double>(View.Width) + Margin;
    FBottom = static_cast<double>(View.Height) + Margin;
    const double m = Margin / View.Magnification;
    FBox = {View.TopLeft.X - m, View.TopLeft.Y - m, View.TopLeft.X + View.Width / View.Magnification + m,
            View.TopLeft.Y + View.Height / View.Magnification + m};
  }

  const TMapBox& Box() const { return FBox; }

  void Draw(const TPixels& Track) {
    const std::size_t n = Track.Points.size();
    for (std::size_t chunk = 0; chunk < Track.ChunkBoxes.size(); ++chunk) {
      const std::size_t start = chunk * TTrackCache::ChunkSize, end = std::min(n, start + TTrackCache::ChunkSize);
      if (!FBox.Meets(Track.ChunkBoxes[chunk])) {
        // The segment into the next run starts at this run's last point.
        Flush();
        FPrev = Track.Points[end - 1];
        FPieceLength = FPrev.X == TTrackCache::BreakX ? 0 : 2;
        continue;
      }
      for (std::size_t i = start; i < end; ++i) Add(Track.Points[i]);
    }
    EndPiece();
    Flush();
  }

 private:
  void Add(const TPoint& P) {
    if (P.X == TTrackCache::BreakX) {
      EndPiece();
      FPrev = P;
      return;
    }
    if (FPrev.X != TTrackCache::BreakX) {
      const double ax = Area(FPrev.X, FView.TopLeft.X), ay = Area(FPrev.Y, FView.TopLeft.Y);
      FLine.LineFrom2Points(ax, ay, Area(P.X, FView.TopLeft.X), Area(P.Y, FView.TopLeft.Y));
      double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
      if (FLine.ClipBox(FLeft, FTop, FRight, FBottom, x1, y1, x2, y2)) {
        const TPoint a = ToCanvas(x1, y1), b = ToCanvas(x2, y2);
        if (FRun.empty() || FRun.back().X != a.X || FRun.back().Y != a.Y) {
          Flush();
          FRun.push_back(a);
        }
        FRun.push_back(b);
      } else {
        Flush();
      }
    }
    ++FPieceLength;
    FPrev = P;
  }

  void EndPiece() {
    if (FPieceLength == 1 && FPrev.X != TTrackCache::BreakX) {
      const double x = Area(FPrev.X, FView.TopLeft.X), y = Area(FPrev.Y, FView.TopLeft.Y);
      if (x >= FLeft && x <= FRight && y >= FTop && y <= FBottom) {
        const TPoint a = ToCanvas(x, y);
        const TPoint dot[2] = {a, {a.X + 1, a.Y}};
        FCanvas.Polyline(dot, 2);
      }
    }
    Flush();
    FPieceLength = 0;
  }

  void Flush() {
    if (FRun.size() >= 2) FCanvas.Polyline(FRun.data(), static_cast<int32_t>(FRun.size()));
    FRun.clear();
  }

  double Area(int32_t P, int32_t TopLeft) const {
    return (static_cast<double>(P) - TopLeft) * FView.Magnification;
  }
  TPoint ToCanvas(double X, double Y) const {
    return {RoundToPixel(static_cast<double>(RoundToPixel(X)) - FView.Offset.X),
            RoundToPixel(static_cast<double>(RoundToPixel(Y)) - FView.Offset.Y)};
  }

  const TMapView& FView;
  TCanvas& FCanvas;
  double FLeft, FTop, FRight, FBottom;
  TMapBox FBox{};
  TSLine FLine;
  std::vector<TPoint> FRun;
  TPoint FPrev{TTrackCache::BreakX, 0};
  int64_t FPieceLength = 0;
};

}  // namespace

TMapTracks& TGeoMap::GetTracks() { return FState->Tracks; }
const TMapTracks& TGeoMap::GetTracks() const { return FState->Tracks; }

void TGeoMap::DrawTrackLayer(const TMapView& View) {
  const TMapTracks& tracks = FState->Tracks;
  if (tracks.Count() == 0 || View.Canvas == nullptr || !(View.Magnification > 0.0) ||
      !std::isfinite(View.Magnification))
    return;
  TTrackCache& cache = FState->TrackCache;
  UpdateConverted(cache, tracks, FState->Calibration);
  // An output at another scale thins for itself and leaves the painting's level alone.
  std::vector<TPixels> own;
  std::vector<TPixels>* thinned = &cache.Thinned;
  if (cache.Mag != View.Magnification) {
    thinned = View.Output ? &own : &cache.Thinned;
    thinned->resize(cache.Converted.size());
    for (std::size_t t = 0; t < cache.Converted.size(); ++t)
      Thin(cache.Converted[t], View.Magnification, tracks.Get(static_cast<int32_t>(t) + 1).Width, (*thinned)[t]);
    if (!View.Output) cache.Mag = View.Magnification;
  }

  TPen& pen = *View.Canvas->GetPen();
  const TPenStyle style = pen.GetStyle();
  const int32_t width = pen.GetWidth();
  for (int32_t t = 1; t <= tracks.Count(); ++t) {
    const TMapTrack& track = tracks.Get(t);
    const TPixels& pixels = (*thinned)[static_cast<std::size_t>(t - 1)];
    if (pixels.Empty || track.Style == psClear) continue;
    TTrackPainter painter(View, std::max(track.Width, 1) + 2);
    if (!painter.Box().Meets(pixels.Box)) continue;
    pen.SetColor(track.Color);
    pen.SetWidth(track.Width);
    pen.SetStyle(track.Style);
    painter.Draw(pixels);
  }
  pen.SetStyle(style);
  pen.SetWidth(width);
}

}  // namespace vrk
