// Writing bitmaps as PNG files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics.h"
#include "platform/streams.h"

namespace vrk {

// zlib's own choice of compression level (6), a balance of size and speed.
constexpr int32_t PNGDefaultCompression = -1;

// Writes Bitmap as a PNG image of 8-bit RGB (no alpha, not interlaced) at the
// stream's position. Every pixel format is written as the colours it shows: pf15bit
// channels widened by bit replication, pf4bit through its palette, the unused byte
// of pf32bit dropped. Compression is zlib's level 0 (none) .. 9 (smallest);
// PNGDefaultCompression or any value outside 0..9 means zlib's default.
// Errors: EInvalidGraphic for an empty bitmap (a PNG has at least one pixel), the
// stream's own errors (EWriteError, EInOutError) when it takes fewer bytes, and
// EOutOfMemory; the stream may then hold part of the image.
void SaveBitmapToPNG(const TBitmap& Bitmap, TStream& Stream, int32_t Compression = PNGDefaultCompression);

// The same into a file. The image is written under a scratch name beside FileName,
// which it replaces only when complete: on any error an existing file is left as it
// was. File errors raise EInOutError naming FileName, also when FileName names a
// folder, FIFO or device.
void SaveBitmapToPNG(const TBitmap& Bitmap, const std::string& FileName,
                     int32_t Compression = PNGDefaultCompression);

}  // namespace vrk
