// JPEG images: compressed data held in memory, decoded into a bitmap on assignment
// and encoded from one.
#pragma once

#include <cstdint>
#include <functional>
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
  // Reads the rows of a picture while it is decoded, on a thread of its own: called
  // with the count of rows decoded so far, each call with more than the one before
  // and the last with all of them, for as long as decoding goes well. Rows below the
  // count are final; the follower reads nothing else of Picture and touches nothing
  // the decoding thread uses. An exception it raises ends the decoding with it.
  using TRowFollower = std::function<void(const TBitmap& Picture, int32_t Rows)>;

  // Decodes the JPEG data of Stream, from its position, straight into Bitmap a buffer
  // at a time, without keeping the compressed data: for pictures too large to hold
  // twice. Limits (this image's and the bitmap's), progress and errors are those of
  // loading and assigning; this image's own data stays as it was. Follower, if given,
  // has returned for good when this returns.
  void DecodeStream(TStream& Stream, TBitmap& Bitmap, const TRowFollower& Follower = {});
  void SaveToStream(TStream& Stream) const override;

  // 1..100, default 90.
  int32_t GetCompressionQuality() const { return FQuality; }
  void SetCompressionQuality(int32_t Value) { FQuality = Value < 1 ? 1 : Value > 100 ? 100 : Value; }

  const std::vector<uint8_t>& GetData() const { return FData; }

 private:
  struct TDecoding;
  // Decodes the picture whose header Decoding has read into Bitmap.
  void Decode(TDecoding& Decoding, TBitmap& Bitmap, const TRowFollower& Follower) const;

  std::vector<uint8_t> FData;
  int32_t FWidth = 0, FHeight = 0;
  int32_t FQuality = 90;
};

}  // namespace vrk
