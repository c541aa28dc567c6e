// PNG writing through libpng.
//
// libpng reports errors by a long jump out of its own frames. The jump lands in
// RunLibpng, a frame that holds nothing with a destructor, and the stream's C++
// exceptions are caught in the write callback and kept until libpng has returned, so
// no jump crosses a C++ object or an exception in flight. The error is raised once
// libpng is done with the call.
#include "platform/png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <exception>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/errors.h"
#include "platform/internal/canvas_pixels.h"

namespace vrk {

using namespace canvas_internal;

namespace {

struct TPngJob {
  const TBitmap* Bitmap = nullptr;
  TStream* Stream = nullptr;
  int32_t Compression = PNGDefaultCompression;
  uint8_t* Row = nullptr;  // a row of blue, green, red for the formats converted first
  std::exception_ptr StreamError;
  char Message[160] = {};
};

void OnPngError(png_structp Png, png_const_charp Msg) {
  auto* job = static_cast<TPngJob*>(png_get_error_ptr(Png));
  std::strncpy(job->Message, Msg, sizeof job->Message - 1);
  png_longjmp(Png, 1);
}

// libpng's warnings concern nothing this writer can act on; the library prints nothing.
void OnPngWarning(png_structp, png_const_charp) {}

bool WriteToStream(TPngJob& Job, const void* Data, std::size_t Length) noexcept {
  try {
    Job.Stream->WriteBuffer(Data, static_cast<int64_t>(Length));
    return true;
  } catch (...) {
    Job.StreamError = std::current_exception();
    return false;
  }
}

void OnPngWrite(png_structp Png, png_bytep Data, std::size_t Length) {
  if (!WriteToStream(*static_cast<TPngJob*>(png_get_io_ptr(Png)), Data, Length)) png_error(Png, "write failed");
}

void OnPngFlush(png_structp) {}

// Row Y of the bitmap as blue, green, red bytes.
void ConvertRow(const TBitmap& B, int32_t Y, uint8_t* Out) {
  const uint8_t* src = B.GetScanLine(Y);
  DispatchFormat(B.GetPixelFormat(), [&](auto P) {
    using Fmt = decltype(P);
    for (int32_t x = 0; x < B.GetWidth(); ++x) Fmt::ToBGR(Fmt::Load(src + x * Fmt::Bytes), Out + 3 * x);
  });
}

// The frame libpng's error exit returns to: it holds no object with a destructor.
bool RunLibpng(png_structp Png, png_infop Info, TPngJob& Job) {
  if (setjmp(png_jmpbuf(Png))) return false;
  const TBitmap& b = *Job.Bitmap;
  png_set_write_fn(Png, &Job, OnPngWrite, OnPngFlush);
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(b.GetWidth()), static_cast<png_uint_32>(b.GetHeight()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (Job.Compression >= 0 && Job.Compression <= 9) png_set_compression_level(Png, Job.Compression);
  // Choosing between Sub and Up per row gives smaller files of scanned maps than
  // trying all five filters, in two thirds of the time.
  png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  png_write_info(Png, Info);
  // Rows are handed over in the bitmap's byte order; pf24bit and pf32bit need no copy.
  png_set_bgr(Png);
  const TPixelFormat format = b.GetPixelFormat();
  if (format == pf32bit) png_set_filler(Png, 0, PNG_FILLER_AFTER);
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    if (format == pf24bit || format == pf32bit) {
      png_write_row(Png, b.GetScanLine(y));
    } else {
      ConvertRow(b, y, Job.Row);
      png_write_row(Png, Job.Row);
    }
  }
  png_write_end(Png, nullptr);
  return true;
}

// Owns libpng's write structures.
class TPngWriter {
 public:
  explicit TPngWriter(TPngJob& Job) {
    FPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &Job, OnPngError, OnPngWarning);
    if (FPng) FInfo = png_create_info_struct(FPng);
    if (!FPng || !FInfo) {
      png_destroy_write_struct(&FPng, &FInfo);
      throw EOutOfMemory("Out of memory");
    }
  }
  ~TPngWriter() { png_destroy_write_struct(&FPng, &FInfo); }
  TPngWriter(const TPngWriter&) = delete;
  TPngWriter& operator=(const TPngWriter&) = delete;

  bool Run(TPngJob& Job) { return RunLibpng(FPng, FInfo, Job); }

 private:
  png_structp FPng = nullptr;
  png_infop FInfo = nullptr;
};

}  // namespace

void SaveBitmapToPNG(const TBitmap& Bitmap, TStream& Stream, int32_t Compression) {
  if (Bitmap.GetEmpty()) throw EInvalidGraphic("Cannot write an empty picture as PNG");
  std::vector<uint8_t> row;
  if (Bitmap.GetPixelFormat() == pf4bit || Bitmap.GetPixelFormat() == pf15bit)
    row.resize(3 * static_cast<std::size_t>(Bitmap.GetWidth()));
  TPngJob job;
  job.Bitmap = &Bitmap;
  job.Stream = &Stream;
  job.Compression = Compression;
  job.Row = row.data();
  TPngWriter writer(job);
  if (writer.Run(job)) return;
  if (job.StreamError) std::rethrow_exception(job.StreamError);
  if (strcasestr(job.Message, "out of memory")) throw EOutOfMemory("Out of memory");
  throw EInOutError(std::string("Cannot write PNG image: ") + job.Message);
}

void SaveBitmapToPNG(const TBitmap& Bitmap, const std::string& FileName, int32_t Compression) {
  if (Bitmap.GetEmpty()) throw EInvalidGraphic("Cannot write an empty picture as PNG");
  TScratchFileStream stream(FileName);
  SaveBitmapToPNG(Bitmap, stream, Compression);
  stream.Commit();
}

}  // namespace vrk
