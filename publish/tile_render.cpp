// Tile pixels from the map: the inverse projection runs on a coarse grid of tile
// pixels and is interpolated between, where that stays within a tenth of a pixel.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "publish/internal/tile_render.h"

namespace vrk {

namespace {

constexpr double Pi = std::numbers::pi;
// Tile pixels between the nodes of the grid the calibration converts exactly.
constexpr int32_t Cell = 16;
constexpr int32_t Nodes = TileSize / Cell + 1;

// A map position of a tile pixel's centre, in map-image pixels ((0, 0) the top-left
// corner of the image); Valid false where the calibration gives none.
struct TMapPos {
  double U = 0, V = 0;
  bool Valid = false;
};

// Colour sums of the map pixels a tile pixel takes, weighted, and the weight of those
// inside the map beside the total.
struct TAccum {
  double B = 0, G = 0, R = 0, Inside = 0;
  void Add(const uint8_t* P, double W) {
    B += P[0] * W;
    G += P[1] * W;
    R += P[2] * W;
    Inside += W;
  }
};

const uint8_t* PixelAt(const TTileSource& S, int32_t X, int32_t Y) {
  return S.Pixels + Y * S.Stride + static_cast<int64_t>(X) * S.BytesPerPixel;
}

bool InImage(const TTileSource& S, int32_t X, int32_t Y) { return X >= 0 && Y >= 0 && X < S.Width && Y < S.Height; }

// Stores the mean colour and the inside share of Total as alpha; false for none.
bool Store(const TAccum& A, double Total, uint8_t* Out) {
  // Every value here is at least 0, so adding a half and truncating rounds it.
  const int32_t alpha = static_cast<int32_t>(255.0 * A.Inside / Total + 0.5);
  if (alpha <= 0) {
    Out[0] = Out[1] = Out[2] = Out[3] = 0;
    return false;
  }
  Out[0] = static_cast<uint8_t>(A.R / A.Inside + 0.5);
  Out[1] = static_cast<uint8_t>(A.G / A.Inside + 0.5);
  Out[2] = static_cast<uint8_t>(A.B / A.Inside + 0.5);
  Out[3] = static_cast<uint8_t>(std::min(alpha, 255));
  return true;
}

bool Bilinear(const TTileSource& S, double U, double V, uint8_t* Out) {
  // Pixel centres lie at half-integers.
  const double x = U - 0.5, y = V - 0.5;
  const double fx = std::floor(x), fy = std::floor(y);
  if (fx < -1 || fy < -1 || fx > S.Width || fy > S.Height) return Store({}, 1, Out);
  const int32_t x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
  const double ax = x - fx, ay = y - fy;
  if (x0 >= 0 && y0 >= 0 && x0 + 1 < S.Width && y0 + 1 < S.Height) {
    // Inside the image, as nearly every pixel is: weights in 256ths, integer sums.
    const int32_t wx = static_cast<int32_t>(ax * 256 + 0.5), wy = static_cast<int32_t>(ay * 256 + 0.5);
    const uint8_t* p = PixelAt(S, x0, y0);
    const uint8_t* q = p + S.Stride;
    const int32_t n = S.BytesPerPixel;
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t top = p[c] * (256 - wx) + p[n + c] * wx;
      const int32_t bottom = q[c] * (256 - wx) + q[n + c] * wx;
      Out[2 - c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
    }
    Out[3] = 255;
    return true;
  }
  TAccum a;
  const double w[2][2] = {{(1 - ax) * (1 - ay), ax * (1 - ay)}, {(1 - ax) * ay, ax * ay}};
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t i = 0; i < 2; ++i)
      if (w[j][i] > 0 && InImage(S, x0 + i, y0 + j)) a.Add(PixelAt(S, x0 + i, y0 + j), w[j][i]);
  return Store(a, 1, Out);
}

// The mean over the box of half-sizes HU, HV about (U, V), each map pixel weighted by
// the part of it the box covers; the parts outside the image count as transparent.
bool BoxMean(const TTileSource& S, double U, double V, double HU, double HV, uint8_t* Out) {
  const double a = U - HU, b = U + HU, c = V - HV, d = V + HV;
  const double total = (b - a) * (d - c);
  const int32_t x0 = static_cast<int32_t>(std::clamp(std::floor(a), 0.0, double(S.Width)));
  const int32_t x1 = static_cast<int32_t>(std::clamp(std::ceil(b), 0.0, double(S.Width)));
  const int32_t y0 = static_cast<int32_t>(std::clamp(std::floor(c), 0.0, double(S.Height)));
  const int32_t y1 = static_cast<int32_t>(std::clamp(std::ceil(d), 0.0, double(S.Height)));
  TAccum acc;
  if (x0 >= x1) return Store(acc, total, Out);
  for (int32_t y = y0; y < y1; ++y) {
    const double wy = std::min(d, y + 1.0) - std::max(c, double(y));
    // Only the first and the last column are covered in part; those between are summed whole.
    const uint8_t* p = PixelAt(S, x0, y);
    const double w0 = std::min(b, x0 + 1.0) - std::max(a, double(x0));
    double sb = p[0] * w0, sg = p[1] * w0, sr = p[2] * w0, sw = w0;
    if (x1 - 1 > x0) {
      uint32_t ib = 0, ig = 0, ir = 0;
      for (int32_t x = x0 + 1; x < x1 - 1; ++x) {
        p += S.BytesPerPixel;
        ib += p[0];
        ig += p[1];
        ir += p[2];
      }
      p += S.BytesPerPixel;
      const double w1 = std::min(b, double(x1)) - std::max(a, x1 - 1.0);
      sb += ib + p[0] * w1;
      sg += ig + p[1] * w1;
      sr += ir + p[2] * w1;
      sw += (x1 - x0 - 2) + w1;
    }
    acc.B += sb * wy;
    acc.G += sg * wy;
    acc.R += sr * wy;
    acc.Inside += sw * wy;
  }
  return Store(acc, total, Out);
}

// A tile pixel from its map position and the map pixels it spans along the image's
// axes (FU, FV).
bool Sample(const TTileSource& S, const TMapPos& P, double FU, double FV, uint8_t* Out) {
  if (!P.Valid) return Store({}, 1, Out);
  if (FU <= 1 && FV <= 1) return Bilinear(S, P.U, P.V, Out);
  return BoxMean(S, P.U, P.V, std::max(FU, 1.0) / 2, std::max(FV, 1.0) / 2, Out);
}

TMapPos Convert(const TMapCalibration& C, double Lat, double Long) {
  TMapPos p;
  p.Valid = C.CalcPixelPos(Lat, Long, p.U, p.V);
  return p;
}

}  // namespace

double WorldPixelToLong(double X, int32_t Z) { return X / std::ldexp(double(TileSize), Z) * 360.0 - 180.0; }

double WorldPixelToLat(double Y, int32_t Z) {
  const double n = Pi * (1.0 - 2.0 * Y / std::ldexp(double(TileSize), Z));
  return std::atan(std::sinh(n)) * 180.0 / Pi;
}

double LongToWorldFraction(double Long) { return (Long + 180.0) / 360.0; }

double LatToWorldFraction(double Lat) {
  const double s = std::sin(Lat * Pi / 180.0);
  return 0.5 - std::log((1 + s) / (1 - s)) / (4 * Pi);
}

bool RenderTile(const TTileSource& S, const TTile& T, uint8_t* RGBA) {
  const TMapCalibration& cal = *S.Calibration;
  // Positions repeat along rows (latitude) and columns (longitude) of the tile.
  std::array<double, TileSize + 1> lat{}, lon{};
  for (int32_t i = 0; i <= TileSize; ++i) {
    lon[i] = WorldPixelToLong(double(T.X) * TileSize + i + 0.5, T.Z);
    lat[i] = WorldPixelToLat(double(T.Y) * TileSize + i + 0.5, T.Z);
  }
  std::array<TMapPos, Nodes * Nodes> node;
  for (int32_t b = 0; b < Nodes; ++b)
    for (int32_t a = 0; a < Nodes; ++a) node[b * Nodes + a] = Convert(cal, lat[b * Cell], lon[a * Cell]);

  bool any = false;
  for (int32_t b = 0; b + 1 < Nodes; ++b) {
    for (int32_t a = 0; a + 1 < Nodes; ++a) {
      const TMapPos& p00 = node[b * Nodes + a];
      const TMapPos& p10 = node[b * Nodes + a + 1];
      const TMapPos& p01 = node[(b + 1) * Nodes + a];
      const TMapPos& p11 = node[(b + 1) * Nodes + a + 1];
      const bool corners = p00.Valid && p10.Valid && p01.Valid && p11.Valid;
      // Map pixels a tile pixel spans along the image's axes, from the cell's edges.
      double fu = 1, fv = 1;
      if (corners) {
        fu = (std::fabs(p10.U - p00.U) + std::fabs(p01.U - p00.U)) / Cell;
        fv = (std::fabs(p10.V - p00.V) + std::fabs(p01.V - p00.V)) / Cell;
      }
      // A cell wholly beyond the image (with a margin of its own size) shows nothing.
      if (corners) {
        const double mu = std::max(fu, 1.0) * Cell, mv = std::max(fv, 1.0) * Cell;
        const double u0 = std::min({p00.U, p10.U, p01.U, p11.U}), u1 = std::max({p00.U, p10.U, p01.U, p11.U});
        const double v0 = std::min({p00.V, p10.V, p01.V, p11.V}), v1 = std::max({p00.V, p10.V, p01.V, p11.V});
        if (u1 < -mu || v1 < -mv || u0 > S.Width + mu || v0 > S.Height + mv) {
          for (int32_t j = 0; j < Cell; ++j)
            std::fill_n(RGBA + ((b * Cell + j) * TileSize + a * Cell) * 4, Cell * 4, uint8_t{0});
          continue;
        }
      }
      bool interpolate = corners;
      if (corners) {
        const TMapPos mid = Convert(cal, lat[b * Cell + Cell / 2], lon[a * Cell + Cell / 2]);
        const double iu = (p00.U + p10.U + p01.U + p11.U) / 4, iv = (p00.V + p10.V + p01.V + p11.V) / 4;
        const double tol = 0.1 * std::max({1.0, fu, fv});
        interpolate = mid.Valid && std::fabs(mid.U - iu) <= tol && std::fabs(mid.V - iv) <= tol;
      }
      for (int32_t j = 0; j < Cell; ++j) {
        const int32_t py = b * Cell + j;
        const double ty = double(j) / Cell;
        for (int32_t i = 0; i < Cell; ++i) {
          const int32_t px = a * Cell + i;
          TMapPos p;
          if (interpolate) {
            const double tx = double(i) / Cell;
            const double w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
            p.U = w00 * p00.U + w10 * p10.U + w01 * p01.U + w11 * p11.U;
            p.V = w00 * p00.V + w10 * p10.V + w01 * p01.V + w11 * p11.V;
            p.Valid = true;
          } else {
            p = Convert(cal, lat[py], lon[px]);
          }
          any |= Sample(S, p, fu, fv, RGBA + (py * TileSize + px) * 4);
        }
      }
    }
  }
  return any;
}

}  // namespace vrk
