#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/bitmap_test_support.h"
#include "platform/errors.h"
#include "platform/png.h"
#include "platform/streams.h"
#include "platform/tool_support.h"

namespace vrk {
namespace {

using test::DecodeWithPillow;
using test::Pixels;

// A picture with every standard colour and a spread of in-between values, odd-sized
// so that no row is a multiple of four bytes.
void Paint(TBitmap& b, TPixelFormat f, int32_t w = 37, int32_t h = 23) {
  b.SetPixelFormat(f);
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TColor c = (x + y) % 3 == 0 ? StandardPalette16[(x + 2 * y) % 16]
                                        : RGBColor(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                                   static_cast<uint8_t>(x * y));
      b.GetCanvas()->SetPixel(x, y, c);
    }
}

// Pillow reads every format back as 8-bit RGB showing exactly the bitmap's colours.
TEST(PngWrite, PillowReadsEveryFormat) {
  test::TempDir dir;
  for (const TPixelFormat f : {pf4bit, pf15bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(f));
    TBitmap b;
    Paint(b, f);
    const std::string file = dir.File("f" + std::to_string(f) + ".png");
    SaveBitmapToPNG(b, file);
    std::string header;
    int32_t w = 0, h = 0;
    const auto got = DecodeWithPillow(file, header, w, h);
    EXPECT_EQ(header, "RGB 37 23");
    EXPECT_EQ(got, Pixels(b));
  }
}

// Values worked by hand: 15 bits keep the top five bits of each channel and widen
// them by bit replication; pf4bit shows its palette colour.
TEST(PngWrite, FifteenBitAndPaletteColours) {
  test::TempDir dir;
  TBitmap b15;
  b15.SetPixelFormat(pf15bit);
  b15.SetSize(3, 1);
  b15.GetCanvas()->SetPixel(0, 0, RGBColor(0x12, 0x34, 0x56));
  b15.GetCanvas()->SetPixel(1, 0, RGBColor(0xFF, 0xFF, 0x07));
  b15.GetCanvas()->SetPixel(2, 0, RGBColor(0x08, 0x80, 0xF8));
  SaveBitmapToPNG(b15, dir.File("b15.png"));
  std::string header;
  int32_t w = 0, h = 0;
  EXPECT_EQ(DecodeWithPillow(dir.File("b15.png"), header, w, h),
            (std::vector<TColor>{RGBColor(0x10, 0x31, 0x52), RGBColor(0xFF, 0xFF, 0x00), RGBColor(0x08, 0x84, 0xFF)}));

  TBitmap b4;
  b4.SetPixelFormat(pf4bit);
  b4.SetSize(2, 1);
  b4.GetCanvas()->SetPixel(0, 0, clTeal);
  b4.GetCanvas()->SetPixel(1, 0, RGBColor(250, 10, 5));  // nearest: red
  SaveBitmapToPNG(b4, dir.File("b4.png"));
  EXPECT_EQ(DecodeWithPillow(dir.File("b4.png"), header, w, h),
            (std::vector<TColor>{RGBColor(0x00, 0x80, 0x80), RGBColor(0xFF, 0x00, 0x00)}));
}

TEST(PngWrite, CompressionLevelsKeepThePixels) {
  test::TempDir dir;
  TBitmap b;
  Paint(b, pf24bit, 200, 100);
  int64_t sizes[3] = {};
  const int32_t levels[3] = {0, 9, 42};  // 42: out of range, zlib's default
  for (int i = 0; i < 3; ++i) {
    const std::string file = dir.File("c" + std::to_string(i) + ".png");
    TMemoryStream m;
    SaveBitmapToPNG(b, m, levels[i]);
    sizes[i] = m.GetSize();
    m.SaveToFile(file);
    std::string header;
    int32_t w = 0, h = 0;
    EXPECT_EQ(DecodeWithPillow(file, header, w, h), Pixels(b)) << levels[i];
  }
  EXPECT_GT(sizes[0], 200 * 100 * 3);  // stored: the whole picture and more
  EXPECT_LT(sizes[1], sizes[0]);
  EXPECT_LE(sizes[1], sizes[2]);
}

// The image goes at the stream's position; what was there before stays.
TEST(PngWrite, WritesAtTheStreamPosition) {
  TBitmap b;
  Paint(b, pf24bit, 2, 2);
  TMemoryStream m;
  m.WriteBuffer("head", 4);
  SaveBitmapToPNG(b, m);
  ASSERT_GT(m.GetSize(), 12);
  EXPECT_EQ(std::memcmp(m.GetMemory(), "head\x89PNG\r\n\x1a\n", 12), 0);
}

// A stream that takes Limit bytes, then fails the way a full disk does.
class TFailingStream : public TMemoryStream {
 public:
  explicit TFailingStream(int64_t Limit) : FLimit(Limit) {}
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (GetSize() + Count > FLimit) throw EInOutError("Cannot write file 'x': No space left on device", 28);
    return TMemoryStream::Write(Buffer, Count);
  }

 private:
  int64_t FLimit;
};

// Stream errors raised inside libpng's callbacks reach the caller unchanged, at any
// point of the image; libpng's own refusals become EInOutError; nothing else leaks.
TEST(PngWrite, ErrorsBecomeExceptions) {
  TBitmap b;
  Paint(b, pf15bit, 300, 200);
  for (const int64_t limit : {0, 7, 8, 40, 1000, 20000}) {
    SCOPED_TRACE(limit);
    TFailingStream s(limit);
    try {
      SaveBitmapToPNG(b, s);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, 28);
    }
  }
  TBitmap empty;
  TMemoryStream m;
  EXPECT_THROW(SaveBitmapToPNG(empty, m), EInvalidGraphic);
  EXPECT_EQ(m.GetSize(), 0);

  // Wider than libpng accepts by default (one million pixels).
  TBitmap wide;
  wide.SetPixelFormat(pf4bit);
  wide.SetSize(1000001, 1);
  try {
    SaveBitmapToPNG(wide, m);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("PNG"), std::string::npos) << e.what();
  }
}

// Saving to a file replaces it only when the image is complete and leaves no scratch
// file; names that are no regular file are refused at once, naming the path.
TEST(PngWrite, FilesAreReplacedWholeOrNotAtAll) {
  test::TempDir dir;
  const std::string file = dir.File("out.png");
  TBitmap b;
  Paint(b, pf24bit, 5, 4);
  SaveBitmapToPNG(b, file);
  Paint(b, pf24bit, 6, 3);
  SaveBitmapToPNG(b, file);
  std::string header;
  int32_t w = 0, h = 0;
  EXPECT_EQ(DecodeWithPillow(file, header, w, h), Pixels(b));

  TBitmap empty;
  EXPECT_THROW(SaveBitmapToPNG(empty, file), EInvalidGraphic);
  EXPECT_EQ(DecodeWithPillow(file, header, w, h), Pixels(b));

  const std::string folder = dir.File("folder.png"), fifo = dir.File("fifo.png");
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {folder, fifo, dir.File("missing/out.png")}) {
    try {
      SaveBitmapToPNG(b, name);
      ADD_FAILURE() << name;
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("'" + name + "'"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"fifo.png", "folder.png", "out.png", "out.png.pillow.ppm"}));
}

}  // namespace
}  // namespace vrk
