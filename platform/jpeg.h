// JPEG images: compressed data held in memory, decoded into a bitmap on assignment
// and encoded from one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics.h"

namespace vrk {

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  TJPEGImage(const TJPEGImage&) = delete;
  TJPEGImage& operator=(const TJPEGImage&) = delete;

  // From a TBitmap: encodes it with CompressionQuality, reporting progress.
  // From another TJPEGImage: copies the compressed data.
  void Assign(const TPersistent* Source) override;
  // Into a TBitmap: decodes into it (pf24bit), reporting progress. A damaged stream
  // raises EInvalidGraphic and leaves the bitmap unchanged.
  void AssignTo(TPersistent* Dest) const override;

  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }

  // Reads the whole stream and checks its header (size, limit); pixels are decoded
  // only on assignment to a bitmap.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;

  // 1..100, default 90.
  int32_t GetCompressionQuality() const { return FQuality; }
  void SetCompressionQuality(int32_t Value) { FQuality = Value < 1 ? 1 : Value > 100 ? 100 : Value; }

  const std::vector<uint8_t>& GetData() const { return FData; }

 private:
  std::vector<uint8_t> FData;
  int32_t FWidth = 0, FHeight = 0;
  int32_t FQuality = 90;
};

}  // namespace vrk
