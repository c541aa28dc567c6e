// Tile files: PNG through libpng (with transparency, which the platform's PNG writer
// leaves out), JPEG through the platform's encoder, WebP through libwebp.
#include <png.h>
#include <webp/encode.h>

#include <csetjmp>

#include "platform/jpeg.h"
#include "publish/internal/tile_encode.h"

namespace vrk {

namespace {

constexpr int32_t TilePixels = TileSize * TileSize;

// libpng hands over encoded bytes here, and they are appended to the vector given as the io
// pointer.
void OnPngWrite(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
  out->insert(out->end(), Data, Data + Length);
}

// Output goes to memory, so there is nothing to flush.
void OnPngFlush(png_structp) {}

// libpng requires that an error handler not return, so this jumps back to the setjmp in RunLibpng.
[[noreturn]] void OnPngError(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }

// Warnings are ignored.
void OnPngWarning(png_structp, png_const_charp) {}

// The frame libpng's error exit returns to: it holds no object with a destructor.
bool RunLibpng(png_structp Png, png_infop Info, const uint8_t* RGBA, bool Opaque, std::vector<uint8_t>* Out,
               png_bytep Row) {
  // setjmp returns nonzero when OnPngError jumps back, and this frame then reports failure. Row is
  // owned by the caller so that nothing here needs cleanup after the jump.
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_write_fn(Png, Out, OnPngWrite, OnPngFlush);
  // Channels are 8 bits each; the image is RGB without alpha when every pixel is opaque.
  png_set_IHDR(Png, Info, TileSize, TileSize, 8, Opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Tiles are many and small: zlib's level 3 and the Up filter alone took 40 % fewer
  // instructions than level 6 choosing between Sub and Up, for files 7 % larger.
  png_set_compression_level(Png, 3);
  png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(Png, Info);
  for (int32_t y = 0; y < TileSize; ++y) {
    const uint8_t* src = RGBA + y * TileSize * 4;
    // With alpha, the tile's rows are written as they are. Otherwise the alpha bytes are dropped
    // while copying into Row.
    if (!Opaque) {
      png_write_row(Png, src);
      continue;
    }
    for (int32_t x = 0; x < TileSize; ++x)
      for (int32_t c = 0; c < 3; ++c) Row[x * 3 + c] = src[x * 4 + c];
    png_write_row(Png, Row);
  }
  png_write_end(Png, nullptr);
  return true;
}

std::vector<uint8_t> EncodePNG(const uint8_t* RGBA) {
  bool opaque = true;
  // The scan stops at the first pixel whose alpha is below 255.
  for (int32_t i = 0; i < TilePixels && opaque; ++i) opaque = RGBA[i * 4 + 3] == 255;
  std::vector<uint8_t> out;
  std::vector<uint8_t> row(TileSize * 3);
  // png or info is null when allocation fails. The destroy call runs in every case and accepts
  // nulls.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = png && info && RunLibpng(png, info, RGBA, opaque, &out, row.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) throw EVrkPublishError("cannot encode a PNG tile");
  return out;
}

std::vector<uint8_t> EncodeJPEG(const uint8_t* RGBA, int32_t Quality, TColor Background) {
  // TColor keeps red in the low byte, so bg lists red, green and blue in the same order as the
  // RGBA channels.
  const int32_t bg[3] = {int32_t(Background & 0xFF), int32_t((Background >> 8) & 0xFF),
                         int32_t((Background >> 16) & 0xFF)};
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(TileSize, TileSize);
  for (int32_t y = 0; y < TileSize; ++y) {
    uint8_t* row = b.GetScanLine(y);
    const uint8_t* src = RGBA + y * TileSize * 4;
    for (int32_t x = 0; x < TileSize; ++x) {
      // Each channel is mixed over Background by alpha, with rounding. Alpha 0 gives the
      // background and alpha 255 the pixel; alpha 128 with a channel of 255 over 0 gives 128.
      const int32_t a = src[x * 4 + 3];
      // The bitmap's rows hold blue, green, red.
      for (int32_t c = 0; c < 3; ++c)
        row[x * 3 + 2 - c] = static_cast<uint8_t>((src[x * 4 + c] * a + bg[c] * (255 - a) + 127) / 255);
    }
  }
  TJPEGImage jpeg;
  jpeg.SetCompressionQuality(Quality);
  jpeg.Assign(&b);
  return jpeg.GetData();
}

std::vector<uint8_t> EncodeWebP(const uint8_t* RGBA, int32_t Quality) {
  uint8_t* data = nullptr;
  // The encoding is lossy with a row stride of TileSize * 4. A size of 0 means failure, and the
  // buffer is still freed before throwing.
  const size_t size = WebPEncodeRGBA(RGBA, TileSize, TileSize, TileSize * 4, static_cast<float>(Quality), &data);
  if (size == 0) {
    WebPFree(data);
    throw EVrkPublishError("cannot encode a WebP tile");
  }
  // libwebp's buffer is copied into the vector and then released with WebPFree.
  std::vector<uint8_t> out(data, data + size);
  WebPFree(data);
  return out;
}

}  // namespace

// Any format other than JPEG and WebP is written as PNG. Quality is used by JPEG and WebP, and
// Background by JPEG only.
std::vector<uint8_t> EncodeTile(const uint8_t* RGBA, TTileFormat Format, int32_t Quality, TColor Background) {
  switch (Format) {
    case tfJPEG:
      return EncodeJPEG(RGBA, Quality, Background);
    case tfWebP:
      return EncodeWebP(RGBA, Quality);
    default:
      return EncodePNG(RGBA);
  }
}

}  // namespace vrk
