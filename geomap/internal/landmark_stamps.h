// Landmark symbols put on a canvas by copying pixels: for the landmark pass, which
// draws thousands of symbols of a few styles.
#pragma once

#include <cstdint>
#include <vector>

#include "geomap/landmark_records.h"
#include "platform/graphics.h"

namespace vrk {

// Draws like DrawLandMarkSymbolOnCanvas, with the same pixels and the same pen and
// brush left behind. The pixels a style of symbol sets, and what it leaves the pen
// and brush, are recorded on small scratch bitmaps the second time the style comes
// (a style: the symbol's arguments but its place, and the canvas's pixel format, pen
// and brush); from then on a symbol of that style that lies wholly on the canvas is
// copied row by row. Only shapes built from whole-pixel offsets (plus, cross, square,
// cross box, diamond and the fallback plus) are recorded, under a pen that replaces
// pixels (mode copy); a recording is used only if drawing the style a pixel further
// on, from another pen position, gives the same picture moved by that pixel.
// Everything else is drawn.
class TLandMarkStamps {
 public:
  void Draw(TCanvas& Canvas, int32_t X, int32_t Y, TLandMarkElement Element, TColor ColorFg, TColor ColorBg,
            int32_t Size, int32_t Direction, int32_t Length, bool Transparent);
  // Symbols put on by copying so far.
  int64_t GetCopies() const { return FCopies; }

 private:
  struct TStyle {
    TLandMarkElement Element;
    TColor ColorFg, ColorBg;
    int32_t Size, Direction, Length;
    bool Transparent;
    TPixelFormat Format;
    TColor PenColor;
    int32_t PenWidth;
    TPenStyle PenStyle;
    TPenMode PenMode;
    TColor BrushColor;
    TBrushStyle BrushStyle;
    friend bool operator==(const TStyle&, const TStyle&) = default;
  };
  // Pixels Dx .. Dx + Count - 1 of row Dy (from the landmark); their stored bytes
  // follow those of the runs before in TStamp::Bytes.
  struct TRun {
    int32_t Dy, Dx, Count;
  };
  struct TStamp {
    TStyle Style{};
    bool Usable = false;
    int32_t MinDx = 0, MaxDx = 0, MinDy = 0, MaxDy = 0;
    std::vector<TRun> Runs;
    std::vector<uint8_t> Bytes;
    // What drawing leaves on the canvas.
    TColor PenColor = 0, BrushColor = 0;
    TBrushStyle BrushStyle = bsSolid;
    bool MovesPen = false;
    TPoint PenOffset;  // the pen position after drawing, from the landmark
    int64_t PenPatternPos = 0;
  };

  static TStyle StyleOf(TCanvas& Canvas, TLandMarkElement Element, TColor ColorFg, TColor ColorBg, int32_t Size,
                        int32_t Direction, int32_t Length, bool Transparent);
  static bool Recordable(const TStyle& Style);
  const TStamp* Find(const TStyle& Style) const;
  void Record(const TStyle& Style);
  static bool Put(TCanvas& Canvas, const TStamp& Stamp, int32_t X, int32_t Y);

  static constexpr std::size_t kMaxStamps = 8;
  std::vector<TStamp> FStamps;
  std::size_t FNextSlot = 0;  // the stamp a new recording replaces once all are taken
  // The style drawn last without a recording: it is recorded when it comes again.
  TStyle FCandidate{};
  bool FHasCandidate = false;
  int64_t FCopies = 0;
};

}  // namespace vrk
