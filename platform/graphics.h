// Pixels: graphics objects, bitmaps and the canvas that draws on them, with pens,
// brushes and fonts.
//
// Geometry follows the classic window-system rules: a line from P to Q sets the
// pixels from P up to but not including Q; Rectangle, Ellipse and FillRect with
// (x1, y1, x2, y2) cover x1..x2-1 by y1..y2-1; everything is clipped to the bitmap,
// and coordinates far outside it cost nothing.
//
// Pens. A one-pixel pen draws thin lines: pixel i of a line from P steps i along the
// longer axis and round(i * d_short / d_long) along the other, halves rounded away
// from P. psDot draws 3 pixels and skips 3, psDash draws 18 and skips 6; skipped
// pixels are left alone. A pen wider than one pixel draws solid (its style other
// than psClear is ignored) with round ends and joins: the pixels whose centre lies
// within Width / 2 of the path, the lower and right boundary excluded so that a line
// of width w is exactly w pixels thick; unlike thin lines it covers its end point.
// The pen mode applies to the pen and also to the brush of Rectangle, Ellipse and
// Polygon; FillRect and FrameRect always copy. pmXor XORs the stored pixel value
// with the stored value of the colour (for pf4bit the palette index), so drawing
// the same thing twice restores the picture; pmNot inverts the stored value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes.h"
#include "platform/types.h"

namespace vrk {

class TStream;
class TCanvas;

struct TSize {
  int32_t cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Standard colours (0x00BBGGRR).
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
// GetPixel's answer outside the bitmap.
constexpr TColor clInvalid = 0xFFFFFFFF;

inline TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
inline uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c); }
inline uint8_t GetGValue(TColor c) { return static_cast<uint8_t>(c >> 8); }
inline uint8_t GetBValue(TColor c) { return static_cast<uint8_t>(c >> 16); }

// Pixel formats and their memory layout (rows top-down, GetScanLine(y) points at row y):
//   pf4bit  one byte per pixel holding an index 0..15 into StandardPalette16;
//           drawing a colour stores the nearest palette entry
//   pf15bit one uint16_t per pixel, 0RRRRRGGGGGBBBBB (blue in the low bits)
//   pf24bit three bytes per pixel: blue, green, red
//   pf32bit four bytes per pixel: blue, green, red, unused (written as 0)
enum TPixelFormat : uint8_t { pf4bit, pf15bit, pf24bit, pf32bit };

// Bytes one pixel of the format takes in a row.
inline int32_t BytesPerPixel(TPixelFormat F) {
  switch (F) {
    case pf4bit: return 1;
    case pf15bit: return 2;
    case pf24bit: return 3;
    case pf32bit: return 4;
  }
  return 3;
}

// The 16 standard colours in palette order: black, maroon, green, olive, navy,
// purple, teal, grey, silver, red, lime, yellow, blue, fuchsia, aqua, white.
extern const TColor StandardPalette16[16];

// Progress of reading or writing an image.
enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };
using TProgressEvent = std::function<void(TObject* Sender, TProgressStage Stage, uint8_t PercentDone,
                                          bool RedrawNow, const TRect& R, const std::string& Msg)>;

// Pixel counts the image readers accept: without a limit of its own a reader stops at
// DefaultMaxPixelCount, since a header of a few bytes can declare any size; a caller
// that means more sets a limit of up to MaxBitmapPixels.
constexpr int64_t DefaultMaxPixelCount = int64_t{1} << 28;
constexpr int64_t MaxBitmapPixels = int64_t{1} << 32;

// Refuses a picture of Width x Height pixels beyond Limit (a MaxPixelCount, 0 for
// DefaultMaxPixelCount) with EGraphicTooLarge; Kind names it in the message ("JPEG image").
void CheckPixelLimit(const char* Kind, int64_t Width, int64_t Height, int64_t Limit);

// An image that can be loaded, saved and drawn.
class TGraphic : public TPersistent {
 public:
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  bool GetEmpty() const { return GetWidth() == 0 || GetHeight() == 0; }

  // Loading raises EInvalidGraphic for damaged, truncated or unsupported data and
  // leaves the image unchanged; file errors raise EInOutError.
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) const = 0;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

  // Largest pixel count (width x height) that loading accepts, at most
  // MaxBitmapPixels; 0 leaves the readers' own cap, DefaultMaxPixelCount. An image
  // whose header declares more is refused with EGraphicTooLarge before any pixel
  // buffer is allocated.
  int64_t GetMaxPixelCount() const { return FMaxPixelCount; }
  void SetMaxPixelCount(int64_t Value) { FMaxPixelCount = Value < 0 ? 0 : Value > MaxBitmapPixels ? MaxBitmapPixels : Value; }

  TProgressEvent OnProgress;

 protected:
  void Progress(TProgressStage Stage, uint8_t PercentDone);

 private:
  int64_t FMaxPixelCount = 0;
};

// Pixel memory of bitmaps. It is left unset on allocation (every writer sets each
// row), and large blocks are asked of the system in huge pages: the first touch of a
// large map then costs a few hundred page faults instead of a hundred thousand.
template <class T>
struct TPixelAllocator {
  using value_type = T;
  TPixelAllocator() = default;
  template <class U>
  TPixelAllocator(const TPixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t Count);
  void deallocate(T* Pointer, std::size_t Count) noexcept;
  template <class U>
  void construct(U* Pointer) noexcept {
    ::new (static_cast<void*>(Pointer)) U;
  }
  template <class U, class... Args>
  void construct(U* Pointer, Args&&... Values) {
    ::new (static_cast<void*>(Pointer)) U(std::forward<Args>(Values)...);
  }
  template <class U>
  bool operator==(const TPixelAllocator<U>&) const noexcept {
    return true;
  }
};

using TPixelStore = std::vector<uint8_t, TPixelAllocator<uint8_t>>;

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // From another TBitmap: copies size, format and pixels. From a TJPEGImage: decodes.
  void Assign(const TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) const override;

  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  void SetWidth(int32_t Value) { SetSize(Value, FHeight); }
  void SetHeight(int32_t Value) { SetSize(FWidth, Value); }
  // Keeps the overlapping top-left pixels; new pixels are white. Negative sizes count as 0.
  void SetSize(int32_t Width, int32_t Height);
  // Sizes the bitmap leaving every byte unset, the padding at the rows' ends
  // included, so that memory is spent only on rows as they are written: for a writer
  // that sets every byte of a row (GetRowStride) before anything reads it. Sparse
  // tells that only parts will be written, which keeps the memory in small pages.
  void SetSizeUnset(int32_t Width, int32_t Height, bool Sparse = false);

  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  // Converts the pixels to the new format.
  void SetPixelFormat(TPixelFormat Value);

  TCanvas* GetCanvas();
  uint8_t* GetScanLine(int32_t Row);
  const uint8_t* GetScanLine(int32_t Row) const;
  // Bytes from one row to the next.
  int32_t GetRowStride() const { return FStride; }

  // BMP data: 1, 4, 8, 16 (5-5-5 and 5-6-5), 24 and 32 bits, bottom-up and top-down,
  // RLE4 and RLE8 are read; the bitmap's format after loading is the nearest of its
  // own formats. Writing produces 4 bits (pf4bit), 16 bits 5-5-5 (pf15bit) or
  // 24 bits (pf24bit and pf32bit).
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;

 private:
  friend class TJPEGImage;
  // Takes over the size, format and pixels of a decoded picture; the canvas stays
  // attached to this bitmap.
  void TakePicture(TBitmap& Decoded);

  int32_t FWidth = 0, FHeight = 0, FStride = 0;
  TPixelFormat FPixelFormat = pf24bit;
  TPixelStore FPixels;
  std::unique_ptr<TCanvas> FCanvas;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psClear };  // see the top of this file
enum TPenMode : uint8_t { pmCopy, pmXor, pmNot, pmBlack, pmWhite };
enum TBrushStyle : uint8_t { bsSolid, bsClear };
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

class TPen : public TPersistent {
 public:
  void Assign(const TPersistent* Source) override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value) { FWidth = Value < 1 ? 1 : Value; }
  TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TPenStyle Value) { FStyle = Value; }
  TPenMode GetMode() const { return FMode; }
  void SetMode(TPenMode Value) { FMode = Value; }

 private:
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

class TBrush : public TPersistent {
 public:
  void Assign(const TPersistent* Source) override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TBrushStyle Value) { FStyle = Value; }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

class TFont : public TPersistent {
 public:
  void Assign(const TPersistent* Source) override;
  // Family name, resolved through the system's font configuration; a name that is
  // not installed falls back to a sans face.
  const std::string& GetName() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  // Points at 96 pixels per inch.
  int32_t GetSize() const { return FSize; }
  void SetSize(int32_t Value) { FSize = Value; }
  // Pixel height of the font's em box (Size * 96 / 72, rounded).
  int32_t GetHeight() const;
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles Value) { FStyle = Value; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  // Rotation of the text line in tenths of a degree, counter-clockwise.
  int32_t GetEscapement() const { return FEscapement; }
  void SetEscapement(int32_t Value) { FEscapement = Value; }

 private:
  std::string FName = "MS Sans Serif";
  int32_t FSize = 8;
  TFontStyles FStyle = 0;
  TColor FColor = clBlack;
  int32_t FEscapement = 0;
};

// Stretch modes of StretchBlt.
constexpr int32_t COLORONCOLOR = 3;  // nearest source pixel
constexpr int32_t HALFTONE = 4;      // area-weighted mean of the covered source pixels

// Draws on a bitmap.
class TCanvas : public TPersistent {
 public:
  explicit TCanvas(TBitmap* Target);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBitmap* GetBitmap() const { return FBitmap; }
  TPen* GetPen() { return &FPen; }
  TBrush* GetBrush() { return &FBrush; }
  TFont* GetFont() { return &FFont; }
  void SetPen(const TPen& Value) { FPen.Assign(&Value); }
  void SetBrush(const TBrush& Value) { FBrush.Assign(&Value); }
  void SetFont(const TFont& Value) { FFont.Assign(&Value); }

  TPoint GetPenPos() const { return FPenPos; }
  // Moving the pen also restarts the dot and dash pattern.
  void SetPenPos(const TPoint& Value) {
    FPenPos = Value;
    FStylePhase = 0;
  }
  void MoveTo(int32_t X, int32_t Y) { SetPenPos(TPoint{X, Y}); }
  // Where in the dot and dash pattern the next LineTo starts: 0 after a move, then on
  // by each line's length. Setting a value read here lets code that puts a recorded
  // drawing on the canvas leave it as drawing it would have.
  int64_t GetPenPatternPos() const { return FStylePhase; }
  void SetPenPatternPos(int64_t Value) { FStylePhase = (Value % kPatternCycle + kPatternCycle) % kPatternCycle; }
  // Draws from the pen position up to but not including (X, Y), then moves there.
  // Successive LineTo calls continue the pen's dot or dash pattern.
  void LineTo(int32_t X, int32_t Y);
  // Draws the lines through the points, each without its end point; the pen position
  // is neither used nor changed.
  void Polyline(const TPoint* Points, int32_t Count);
  void Polyline(const std::vector<TPoint>& Points) { Polyline(Points.data(), static_cast<int32_t>(Points.size())); }
  // Fills with the brush (even-odd rule) and outlines with the pen, closing the figure.
  // A pixel is filled when its centre (the vertices' own integer coordinates) is
  // inside, with left and top edges counting as inside and right and bottom edges as
  // outside; the outline is then drawn over it, so a square of corners (0, 0) and
  // (4, 4) covers 0..4 in both directions.
  void Polygon(const TPoint* Points, int32_t Count);
  void Polygon(const std::vector<TPoint>& Points) { Polygon(Points.data(), static_cast<int32_t>(Points.size())); }
  // Outline with the pen, interior with the brush; covers X1..X2-1 by Y1..Y2-1 (the
  // corners may come in either order). A wide pen is drawn inside that area.
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  // The pixels whose centre lies in the ellipse inscribed in the box X1..X2 by Y1..Y2
  // (pixel (x, y) spanning x..x+1 by y..y+1): inside the box and symmetric in both
  // axes. A one-pixel pen outlines the pixels with a 4-neighbour outside the ellipse;
  // a wide pen is drawn inside; the brush fills the rest.
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // Fills R with the brush colour, without outline (nothing for a clear brush or a
  // rectangle whose right or bottom is not beyond its left or top).
  void FillRect(const TRect& R);
  // One-pixel outline of R in the brush colour.
  void FrameRect(const TRect& R);

  // Draws the text with its top-left corner at (X, Y), rotated about that corner by
  // the font's escapement, on a box of the brush colour unless the brush is clear.
  // Valid UTF-8 is drawn as UTF-8; any other byte sequence as Windows-1252.
  void TextOut(int32_t X, int32_t Y, const std::string& Text);
  int32_t TextWidth(const std::string& Text);
  int32_t TextHeight(const std::string& Text);
  TSize TextExtent(const std::string& Text);

  // Outside the bitmap: GetPixel returns clInvalid, SetPixel does nothing.
  TColor GetPixel(int32_t X, int32_t Y) const;
  void SetPixel(int32_t X, int32_t Y, TColor Color);

  // Copies Source of Canvas to Dest of this canvas, stretching with the stretch mode
  // (as StretchBlt; Canvas may be this canvas, overlapping areas copy correctly).
  void CopyRect(const TRect& Dest, TCanvas& Canvas, const TRect& Source);
  // Draws a graphic with its top-left corner at (X, Y), unscaled.
  void Draw(int32_t X, int32_t Y, const TGraphic& Graphic);
  void StretchDraw(const TRect& Dest, const TGraphic& Graphic);

  int32_t GetStretchBltMode() const { return FStretchMode; }

 private:
  friend int32_t SetStretchBltMode(TCanvas& Canvas, int32_t Mode);

  TBitmap* FBitmap;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TPoint FPenPos;
  // A multiple of every pattern's period: the position is kept modulo this.
  static constexpr int64_t kPatternCycle = 24;
  int64_t FStylePhase = 0;  // position in the pen's dot/dash pattern for the next LineTo
  int32_t FStretchMode = COLORONCOLOR;
};

// Sets the canvas's stretch mode (COLORONCOLOR or HALFTONE) and returns the previous
// one; any other mode is refused with the result 0.
int32_t SetStretchBltMode(TCanvas& Canvas, int32_t Mode);
// Copies the source rectangle (Sx, Sy, Sw, Sh) of Src to the destination rectangle
// (X, Y, W, H) of Dst, stretching with Dst's stretch mode. Both rectangles are clipped
// to their bitmaps. Returns false when nothing could be copied.
//
// Destination pixel i of the W-pixel run covers the source interval
// [Sx + i * Sw / W, Sx + (i + 1) * Sw / W). It is written only when the centre of that
// interval lies inside the source bitmap; other destination pixels keep what they
// had. COLORONCOLOR takes the source pixel under the centre; HALFTONE takes the mean
// of the covered source pixels weighted by the area each one covers (clipped to the
// source bitmap), rounded to nearest, then stored in the destination format (15 bits
// keep the top five bits, pf4bit the nearest standard colour). A negative extent
// counts from the other edge: W = -4 at X = 10 is the run 6..9. When the signs of W
// and Sw (or H and Sh) differ, the picture is mirrored along that axis. Src and Dst
// may share a bitmap.
bool StretchBlt(TCanvas& Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TCanvas& Src, int32_t Sx, int32_t Sy,
                int32_t Sw, int32_t Sh);

}  // namespace vrk
