// Feeds arbitrary bytes to the JPEG reader and decodes what it accepts, from memory and
// straight from the stream: it may refuse them, never crash, leak or end the process.
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "platform/graphics.h"
#include "platform/jpeg.h"
#include "platform/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vrk::TMemoryStream stream;
  stream.WriteBuffer(Data, static_cast<int64_t>(Size));
  stream.SetPosition(0);
  vrk::TJPEGImage jpeg;
  // Keeps each run small (a header may claim any size, and the picture is allocated
  // before its pixels are read); larger pictures take the same paths.
  jpeg.SetMaxPixelCount(int64_t{1} << 16);
  try {
    jpeg.LoadFromStream(stream);
    vrk::TBitmap bitmap;
    bitmap.Assign(&jpeg);
  } catch (const vrk::EInvalidGraphic&) {
  }
  stream.SetPosition(0);
  try {
    vrk::TBitmap bitmap;
    // A follower reads every row it is handed, on the decoder's second thread.
    int32_t seen = 0;
    volatile uint8_t sink = 0;
    jpeg.DecodeStream(stream, bitmap, [&](const vrk::TBitmap& Picture, int32_t Rows) {
      for (; seen < Rows; ++seen) {
        const uint8_t* row = Picture.GetScanLine(seen);
        for (int32_t i = 0; i < Picture.GetWidth() * 3; ++i) sink = sink ^ row[i];
      }
    });
    // A picture decoded whole was handed on whole.
    if (seen != bitmap.GetHeight()) __builtin_trap();
  } catch (const vrk::EInvalidGraphic&) {
  }
  return 0;
}
