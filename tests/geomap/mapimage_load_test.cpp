// The map image: loading JPEG and BMP files, the pixel limit checked before
// decoding, taking a bitmap, renaming the image file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "common/temp_dir.h"
#include "control_test_support.h"
#include "geomap/geomap.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vrk {
namespace {

using test::TempDir;
using test::TTestGeoMap;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Opens the file in truncating binary mode, so the file holds exactly these bytes afterwards.
void WriteBytes(const std::string& FileName, const std::vector<uint8_t>& Bytes) {
  std::ofstream out(FileName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// A small baseline JPEG whose frame header claims Width x Height pixels: a few
// hundred bytes that would decode to gigabytes.
void WriteJpegClaiming(const std::string& FileName, uint16_t Width, uint16_t Height) {
  // Starts from a genuine 16 x 16 encoding, so every marker and table stays valid and only the
  // declared size is false.
  test::WriteJpeg(FileName, 16, 16, 0x808080);
  std::vector<uint8_t> b = ReadBytes(FileName);
  // Looks for the first baseline start-of-frame marker FF C0. The bound i + 8 < size keeps the
  // width bytes at i + 7 and i + 8 inside the buffer.
  for (std::size_t i = 0; i + 8 < b.size(); ++i) {
    // The two length bytes sit at i + 2 and i + 3 and the precision at i + 4, so height and width
    // follow big-endian from i + 5. For example, 60000 is 0xEA60, which gives the bytes EA then
    // 60.
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {  // start of frame: length, precision, height, width
      b[i + 5] = static_cast<uint8_t>(Height >> 8);
      b[i + 6] = static_cast<uint8_t>(Height);
      b[i + 7] = static_cast<uint8_t>(Width >> 8);
      b[i + 8] = static_cast<uint8_t>(Width);
      WriteBytes(FileName, b);
      return;
    }
  }
  // Reached only if the encoder wrote no baseline frame. FAIL returns from this void helper, and
  // the test continues with an unchanged 16 x 16 file.
  FAIL() << "no frame header in the encoded JPEG";
}

// The 54 bytes of a 24-bit BMP header declaring Width x Height pixels, without any
// pixel data behind them.
void WriteBmpHeaderOnly(const std::string& FileName, uint32_t Width, uint32_t Height) {
  // The header is 2 + 4 + 4 + 4 + 4 + 4 + 4 + 2 + 2 + 6 * 4 = 54 bytes. The declared file size
  // counts 54 + W * H * 3, which for 2001 x 1500 is 9004554, but the file ends at byte 54.
  std::vector<uint8_t> b;
  auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  b = {'B', 'M'};
  put(54 + Width * Height * 3, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(Width, 4);
  put(Height, 4);
  put(1, 2);
  put(24, 2);
  // Compression, image size, both resolutions, colours used and important colours, all zero.
  for (int i = 0; i < 6; ++i) put(0, 4);
  WriteBytes(FileName, b);
}

// The default limit, 3000000, equals 2000 x 1500, which the tests below place just under and just
// over.
std::string TooLargeMessage(const std::string& Size) {
  return "Component \"Map1\": Cannot use map image, maximum of 3000000 pixels exceeded (size of map is " + Size + ")";
}

// Each test gets a fresh temporary directory and a map named Map1, so every error text starts with
// Component "Map1".
class MapImage : public ::testing::Test {
 protected:
  MapImage() { map.SetName("Map1"); }

  // Gives the map a 40 x 30 picture named by its file and moves the view.
  void LoadPrevious() {
    test::WriteBmp(dir.File("prev.bmp"), 40, 30, 0x00FF00);
    map.SetMapImgName(dir.File("prev.bmp"));
    map.SetTopLeft(Point(7, 8));
    // Zeroed here so ExpectPreviousKept can prove that a refused load painted nothing.
    map.PaintCount = 0;
  }

  // Checks every piece of state LoadPrevious set: the name, both size fields, the held image, the
  // view origin, and the paint count.
  void ExpectPreviousKept() {
    EXPECT_EQ(map.GetMapImgName(), dir.File("prev.bmp"));
    EXPECT_EQ(map.GetMapWidth(), 40);
    EXPECT_EQ(map.GetMapHeight(), 30);
    EXPECT_EQ(map.GetMapImage().GetWidth(), 40);
    EXPECT_EQ(map.GetMapImage().GetHeight(), 30);
    EXPECT_EQ(map.GetTopLeft(), Point(7, 8));
    EXPECT_EQ(map.PaintCount, 0);
  }

  // Declared before the map, so the map is destroyed first and its files are released before the
  // directory goes.
  TempDir dir;
  TTestGeoMap map{nullptr};
};

TEST_F(MapImage, LoadsJpegAndBmpChosenByTheExtensionIgnoringCase) {
  const struct { const char* Name; bool Jpeg; int32_t W, H; } cases[] = {
      {"Alps.JPG", true, 64, 48}, {"alps.jpeg", true, 33, 17}, {"Plain.Bmp", false, 21, 13}};
  for (const auto& c : cases) {
    const std::string file = dir.File(c.Name);
    if (c.Jpeg)
      test::WriteJpeg(file, c.W, c.H, 0x0000FF);
    else
      test::WriteBmp(file, c.W, c.H, 0x0000FF);
    // A new map for each case, so one case's image and view cannot leak into the next.
    TTestGeoMap m(nullptr);
    // The view is moved off the origin to show that loading resets it to (0, 0).
    m.SetTopLeft(Point(5, 5));
    int progressCalls = 0;
    m.OnDataLoading = [&](TObject*, TProgressStage, uint8_t, bool, const TRect&, const std::string&) {
      ++progressCalls;
    };
    m.PaintCount = 0;
    m.SetMapImgName(file);
    EXPECT_EQ(m.GetMapImgName(), file);
    EXPECT_EQ(m.GetMapWidth(), c.W) << c.Name;
    EXPECT_EQ(m.GetMapHeight(), c.H) << c.Name;
    EXPECT_EQ(m.GetTopLeft(), Point(0, 0));
    EXPECT_EQ(m.PaintCount, 1);
    EXPECT_GT(progressCalls, 0) << c.Name;
    // The middle row holds bytes in blue, green, red order. The thresholds leave room for lossy
    // JPEG colours.
    const uint8_t* px = m.GetMapImage().GetScanLine(c.H / 2);
    EXPECT_LT(px[0], 0x20) << c.Name;  // red: blue and green low, red high
    EXPECT_GT(px[2], 0xE0) << c.Name;
  }
}

// 2000 x 1500 is exactly 3000000 pixels, so the limit refuses only sizes above it. The 1500 x 2000
// bitmap tests the same boundary through SetMapBitMap.
TEST_F(MapImage, PictureOfExactlyTheLimitIsAccepted) {
  test::WriteBmp(dir.File("limit.bmp"), 2000, 1500, 0xFFFFFF, pf4bit);
  map.SetMapImgName(dir.File("limit.bmp"));
  EXPECT_EQ(map.GetMapWidth(), 2000);
  EXPECT_EQ(map.GetMapHeight(), 1500);

  TBitmap bmp;
  test::FillBitmap(bmp, 1500, 2000, 0xFFFFFF, pf4bit);
  map.SetMapBitMap(bmp);
  EXPECT_EQ(map.GetMapWidth(), 1500);
}

// wide.bmp has no pixel data, so only a check of the header can produce the size message; decoding
// it would fail differently. 2001 x 1500 = 3001500 exceeds the limit by 1500.
TEST_F(MapImage, OversizedFilesAreRefusedBeforeDecodingAndThePreviousMapStays) {
  LoadPrevious();
  WriteBmpHeaderOnly(dir.File("wide.bmp"), 2001, 1500);
  WriteJpegClaiming(dir.File("huge.jpg"), 60000, 60000);
  const struct { const char* File; const char* Size; } cases[] = {{"wide.bmp", "2001 x 1500"},
                                                                  {"huge.jpg", "60000 x 60000"}};
  for (const auto& c : cases) {
    try {
      map.SetMapImgName(dir.File(c.File));
      ADD_FAILURE() << c.File << " was accepted";
    } catch (const EVrkGeoMapError& e) {
      EXPECT_EQ(std::string(e.what()), TooLargeMessage(c.Size));
    }
    ExpectPreviousKept();
  }
}

TEST_F(MapImage, OversizedBitmapIsRefusedAndThePreviousMapStays) {
  LoadPrevious();
  TBitmap bmp;
  test::FillBitmap(bmp, 2001, 1500, 0xFFFFFF, pf4bit);
  try {
    map.SetMapBitMap(bmp);
    ADD_FAILURE() << "accepted";
  } catch (const EVrkGeoMapError& e) {
    EXPECT_EQ(std::string(e.what()), TooLargeMessage("2001 x 1500"));
  }
  ExpectPreviousKept();
}

// A truncated JPEG header and a five-byte BMP raise the platform's EInvalidGraphic rather than
// EVrkGeoMapError, and the earlier picture survives.
TEST_F(MapImage, DamagedFileRaisesThePlatformErrorAndThePreviousMapStays) {
  LoadPrevious();
  WriteBytes(dir.File("broken.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0});
  EXPECT_THROW(map.SetMapImgName(dir.File("broken.jpg")), EInvalidGraphic);
  WriteBytes(dir.File("broken.bmp"), {'B', 'M', 1, 2, 3});
  EXPECT_THROW(map.SetMapImgName(dir.File("broken.bmp")), EInvalidGraphic);
  ExpectPreviousKept();
}

// A missing file clears the name and both size fields but leaves the old 40-pixel image object in
// place. It repaints once and raises nothing.
TEST_F(MapImage, MissingFileEmptiesTheMapWithoutError) {
  LoadPrevious();
  map.SetMapImgName(dir.File("missing.jpg"));
  EXPECT_EQ(map.GetMapImgName(), "");
  EXPECT_EQ(map.GetMapWidth(), 0);
  EXPECT_EQ(map.GetMapHeight(), 0);
  EXPECT_EQ(map.GetMapImage().GetWidth(), 40);
  EXPECT_EQ(map.PaintCount, 1);
}

// A .png is not decoded even though it holds BMP bytes. The name is taken and the view is reset,
// while the 40 x 30 size stays.
TEST_F(MapImage, OtherExtensionsReadNothingButTakeTheName) {
  LoadPrevious();
  test::WriteBmp(dir.File("other.png"), 10, 10, 0xFFFFFF);
  map.SetMapImgName(dir.File("other.png"));
  EXPECT_EQ(map.GetMapImgName(), dir.File("other.png"));
  EXPECT_EQ(map.GetMapWidth(), 40);
  EXPECT_EQ(map.GetMapHeight(), 30);
  EXPECT_EQ(map.GetTopLeft(), Point(0, 0));
}

TEST_F(MapImage, RequestHandlerMayReplaceTheFileReadButNotTheName) {
  test::WriteJpeg(dir.File("a.jpg"), 20, 10, 0xFFFFFF);
  test::WriteJpeg(dir.File("b.jpg"), 30, 15, 0xFFFFFF);
  TObject* sender = nullptr;
  std::string asked;
  map.OnMapImageRequest = [&](TObject* s, std::string& FileName) {
    sender = s;
    asked = FileName;
    FileName = dir.File("b.jpg");
  };
  map.SetMapImgName(dir.File("a.jpg"));
  EXPECT_EQ(sender, &map);
  EXPECT_EQ(asked, dir.File("a.jpg"));
  EXPECT_EQ(map.GetMapImgName(), dir.File("a.jpg"));
  EXPECT_EQ(map.GetMapWidth(), 30);
}

// Refilling the caller's bitmap to 5 x 5 afterwards leaves the map's 50-pixel, red image
// untouched. Neither handler fires for a bitmap.
TEST_F(MapImage, BitmapIsCopiedAndNamedUnknown) {
  bool asked = false;
  map.OnMapImageRequest = [&](TObject*, std::string&) { asked = true; };
  map.OnDataLoading = [&](TObject*, TProgressStage, uint8_t, bool, const TRect&, const std::string&) { asked = true; };
  map.SetTopLeft(Point(3, 3));
  TBitmap bmp;
  test::FillBitmap(bmp, 50, 20, 0x0000FF);
  map.PaintCount = 0;
  map.SetMapBitMap(bmp);
  test::FillBitmap(bmp, 5, 5, 0x00FF00);
  EXPECT_EQ(map.GetMapImgName(), "$unknown$");
  EXPECT_EQ(map.GetTopLeft(), Point(0, 0));
  EXPECT_EQ(map.GetMapImage().GetWidth(), 50);
  EXPECT_EQ(map.GetMapImage().GetScanLine(0)[2], 0xFF);
  EXPECT_EQ(map.PaintCount, 1);
  EXPECT_FALSE(asked);
}

// Renaming fails with no name at all and with "$unknown$".
TEST_F(MapImage, RenameKeepsDirectoryAndExtension) {
  EXPECT_FALSE(map.RenameMapImg("anything"));
  TBitmap bmp;
  test::FillBitmap(bmp, 4, 4, 0);
  map.SetMapBitMap(bmp);
  EXPECT_FALSE(map.RenameMapImg("anything"));  // "$unknown$" is no file

  test::WriteJpeg(dir.File("old.jpg"), 8, 8, 0xFFFFFF);
  test::WriteJpeg(dir.File("Taken.jpg"), 9, 9, 0x000000);
  const std::vector<uint8_t> takenBytes = ReadBytes(dir.File("Taken.jpg"));
  map.SetMapImgName(dir.File("old.jpg"));
  map.PaintCount = 0;

  // Another map's file is never replaced; a name of no usable characters is refused.
  EXPECT_FALSE(map.RenameMapImg("Taken.png"));
  // Spaces and wildcard characters are stripped, and a name left empty is refused.
  EXPECT_FALSE(map.RenameMapImg(" *?"));
  EXPECT_EQ(map.GetMapImgName(), dir.File("old.jpg"));
  EXPECT_TRUE(FileExists(dir.File("old.jpg")));
  EXPECT_EQ(ReadBytes(dir.File("Taken.jpg")), takenBytes);

  // The space is dropped and the old .jpg extension replaces .txt in the same directory. Renaming
  // does not repaint.
  EXPECT_TRUE(map.RenameMapImg("New Name.txt"));
  EXPECT_EQ(map.GetMapImgName(), dir.File("NewName.jpg"));
  EXPECT_TRUE(FileExists(dir.File("NewName.jpg")));
  EXPECT_FALSE(FileExists(dir.File("old.jpg")));
  EXPECT_EQ(map.PaintCount, 0);

  DeleteFile(dir.File("NewName.jpg"));
  // Once the file is gone, renaming fails and the stored name is kept.
  EXPECT_FALSE(map.RenameMapImg("again"));
  EXPECT_EQ(map.GetMapImgName(), dir.File("NewName.jpg"));
}

// Values are clamped into 1 .. 2^32: INT64_MAX becomes 4294967296, while 0 and -5 become 1.
TEST_F(MapImage, HostsRaiseTheLimitWhichStillRefusesFromTheHeader) {
  EXPECT_EQ(map.GetMaxMapPixels(), 3000000);
  const struct { int64_t Set, Got; } values[] = {
      {int64_t{1} << 31, int64_t{1} << 31}, {INT64_MAX, int64_t{1} << 32}, {0, 1}, {-5, 1}};
  for (const auto& v : values) {
    map.SetMaxMapPixels(v.Set);
    EXPECT_EQ(map.GetMaxMapPixels(), v.Got) << v.Set;
  }
  map.SetMaxMapPixels(int64_t{1} << 31);
  test::WriteBmp(dir.File("wide.bmp"), 2001, 1500, 0x00FF00);
  map.SetMapImgName(dir.File("wide.bmp"));
  EXPECT_EQ(map.GetMapWidth(), 2001);

  // 60000 x 60000 = 3600000000 still exceeds 2^31, so even the raised limit refuses it from the
  // header.
  WriteJpegClaiming(dir.File("huge.jpg"), 60000, 60000);
  try {
    map.SetMapImgName(dir.File("huge.jpg"));
    ADD_FAILURE() << "accepted";
  } catch (const EVrkGeoMapError& e) {
    EXPECT_EQ(std::string(e.what()), "Component \"Map1\": Cannot use map image, maximum of 2147483648 pixels "
                                     "exceeded (size of map is 60000 x 60000)");
  }
  EXPECT_EQ(map.GetMapWidth(), 2001);
}

// 2001 * 3 = 6003 bytes per row, padded to 6004; times 1500 that is 9006000 bytes, above the
// 8000000 set for the shortage.
TEST_F(MapImage, MemoryShortageNamesTheSizeAndThePreviousMapStays) {
  LoadPrevious();
  map.SetMaxMapPixels(int64_t{1} << 31);
  test::WriteJpeg(dir.File("big.jpg"), 2001, 1500, 0x0000FF);
  test::WriteBmp(dir.File("big.bmp"), 2001, 1500, 0x0000FF);
  for (const char* file : {"big.jpg", "big.bmp"}) {
    // Rows of 2001 * 3 bytes rounded up to 6004, 1500 of them.
    struct Shortage {
      // The destructor resets the setting even when an exception leaves the loop body, so later
      // allocations succeed.
      Shortage() { test::FailAllocationsFrom = 8000000; }
      ~Shortage() { test::FailAllocationsFrom = 0; }
    } shortage;
    try {
      map.SetMapImgName(dir.File(file));
      ADD_FAILURE() << file << " was accepted";
    } catch (const EOutOfMemory& e) {
      EXPECT_EQ(std::string(e.what()), "Out of memory for a bitmap of 2001 x 1500 pixels (9006000 bytes)") << file;
    }
    ExpectPreviousKept();
  }
}

}  // namespace
}  // namespace vrk
