// Feeds arbitrary bytes to the BMP reader: it may refuse them, never crash or leak.
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "platform/graphics.h"
#include "platform/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vrk::TMemoryStream stream;
  stream.WriteBuffer(Data, static_cast<int64_t>(Size));
  stream.SetPosition(0);
  vrk::TBitmap bitmap;
  // Keeps each run small (a header may claim any size, and the picture is allocated
  // before its pixels are read); larger pictures take the same paths.
  bitmap.SetMaxPixelCount(int64_t{1} << 16);
  try {
    bitmap.LoadFromStream(stream);
    vrk::TMemoryStream out;
    bitmap.SaveToStream(out);
  } catch (const vrk::EInvalidGraphic&) {
  }
  return 0;
}
