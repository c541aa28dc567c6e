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
    jpeg.DecodeStream(stream, bitmap);
  } catch (const vrk::EInvalidGraphic&) {
  }
  return 0;
}
