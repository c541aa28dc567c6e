// Internal to the platform layer: the faces behind TFont, resolved once through the
// system's font configuration and kept with their rendered glyphs for the canvas's
// text functions. Hosts do not use this header.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace vrk::fontcache {

// What a TFont asks for; PixelSize is the em height in pixels.
struct FontKey {
  std::string Name;
  int32_t PixelSize = 11;
  bool Bold = false;
  bool Italic = false;
};

// Vertical metrics in whole pixels. Line offsets are measured from the baseline,
// downwards positive: an underline lies below it, a strike-out line above it.
struct FontMetrics {
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t UnderlineOffset = 1;
  int32_t UnderlineThickness = 1;
  int32_t StrikeOffset = -3;
  int32_t StrikeThickness = 1;
};

// Direction of the text line: the angle counter-clockwise in tenths of a degree
// (0..3599) with its cosine and sine.
struct Orientation {
  int32_t Tenths = 0;
  double Cos = 1.0;
  double Sin = 0.0;
};

// Receives antialiased ink as horizontal runs already clipped to the target:
// Count pixels from (X, Y) to the right, with one coverage value (0..255) each.
class CoverageSink {
 public:
  virtual void Span(int32_t Y, int32_t X, int32_t Count, const uint8_t* Coverage) = 0;

 protected:
  ~CoverageSink() = default;
};

// A face at one size and style.
class Face {
 public:
  virtual ~Face() = default;
  virtual const FontMetrics& Metrics() const = 0;
  // Horizontal advance of the character in whole pixels, as the unrotated line lays it out.
  virtual int32_t Advance(char32_t C) = 0;
  // Draws the character with its baseline origin at pixel (X, Y), turned by O,
  // clipped to the rectangle 0..ClipWidth-1 by 0..ClipHeight-1.
  virtual void DrawGlyph(char32_t C, int32_t X, int32_t Y, const Orientation& O, int32_t ClipWidth,
                         int32_t ClipHeight, CoverageSink& Sink) = 0;
  // No ink of any glyph lies farther than this many pixels from its origin.
  virtual int32_t Reach() const = 0;
};

// Guards the cache; hold it while a Face from Acquire is in use.
std::mutex& Mutex();

// The face for the key; never fails. An unknown name falls back to a sans face, and
// without any usable font file to the built-in face. The reference stays valid
// until the next call of Acquire.
Face& Acquire(const FontKey& Key);

// The rows of the built-in face's glyph for C: 9 rows of 5 pixels (bit 4 is the left
// column), rows 0..6 above the baseline, 7..8 below it. Characters the face does
// not have get a box.
const uint8_t* BuiltinGlyphRows(char32_t C);

}  // namespace vrk::fontcache
