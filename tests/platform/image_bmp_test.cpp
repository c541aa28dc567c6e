// BMP reading and writing: every stored format, round trips, files written by a
// second tool, and damaged, truncated, hostile and oversized files.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/errors.h"
#include "platform/graphics.h"
#include "platform/streams.h"
#include "platform/bitmap_test_support.h"

namespace vrk {
namespace {

using test::Fixture;
using test::Pixels;

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, std::size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// A BMP file put together field by field.
struct BmpLayout {
  int32_t Width = 0, Height = 0;  // Height < 0: top-down
  uint16_t Bits = 24;
  uint32_t Compression = 0;
  uint32_t InfoSize = 40;            // 12 for the old core header
  std::vector<uint32_t> Masks;       // written after a 40-byte header, or inside a longer one
  std::vector<TColor> Palette;
  uint32_t ColorsUsed = 0;
  Bytes Pixels;                      // stored rows exactly as given
};

Bytes MakeBmp(const BmpLayout& s) {
  const bool core = s.InfoSize == 12;
  const std::size_t entry = core ? 3 : 4;
  const std::size_t masksAfter = s.InfoSize == 40 ? s.Masks.size() * 4 : 0;
  const std::size_t offset = 14 + s.InfoSize + masksAfter + s.Palette.size() * entry;
  Bytes b(offset, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(offset + s.Pixels.size()));
  Put32(b, 10, static_cast<uint32_t>(offset));
  Put32(b, 14, s.InfoSize);
  if (core) {
    Put16(b, 18, static_cast<uint32_t>(s.Width));
    Put16(b, 20, static_cast<uint32_t>(s.Height));
    Put16(b, 22, 1);
    Put16(b, 24, s.Bits);
  } else {
    Put32(b, 18, static_cast<uint32_t>(s.Width));
    Put32(b, 22, static_cast<uint32_t>(s.Height));
    Put16(b, 26, 1);
    Put16(b, 28, s.Bits);
    Put32(b, 30, s.Compression);
    Put32(b, 34, static_cast<uint32_t>(s.Pixels.size()));
    Put32(b, 46, s.ColorsUsed);
    for (std::size_t i = 0; i < s.Masks.size(); ++i) Put32(b, 14 + 40 + 4 * i, s.Masks[i]);
  }
  std::size_t p = 14 + s.InfoSize + masksAfter;
  for (const TColor c : s.Palette) {
    b[p] = GetBValue(c), b[p + 1] = GetGValue(c), b[p + 2] = GetRValue(c);
    p += entry;
  }
  b.insert(b.end(), s.Pixels.begin(), s.Pixels.end());
  return b;
}

void Load(TBitmap& bmp, const Bytes& data) {
  TMemoryStream m;
  m.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  m.SetPosition(0);
  bmp.LoadFromStream(m);
}

Bytes Save(const TBitmap& bmp) {
  TMemoryStream m;
  bmp.SaveToStream(m);
  return Bytes(m.GetMemory(), m.GetMemory() + m.GetSize());
}

constexpr TColor A = 0x123456, B = 0xABCDEF, C = 0x0080FF, D = 0xFEDCBA;

// Each stored format with a small picture whose colours were worked out by hand.
TEST(BmpRead, EveryStoredFormat) {
  const struct Case {
    const char* Name;
    BmpLayout Layout;
    TPixelFormat Format;
    std::vector<TColor> Expected;  // rows top-down
  } cases[] = {
      {"1 bit, standard palette",
       {3, 2, 1, 0, 40, {}, {clBlack, clWhite}, 0, {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}},
       pf4bit,
       {clBlack, clWhite, clBlack, clWhite, clBlack, clWhite}},
      {"1 bit, other colours",
       {2, 1, 1, 0, 40, {}, {A, B}, 0, {0b01000000, 0, 0, 0}},
       pf24bit,
       {A, B}},
      {"4 bits, bottom-up, odd width",
       {3, 2, 4, 0, 40, {}, {A, B, C, D}, 4, {0x01, 0x20, 0, 0, 0x32, 0x10, 0, 0}},
       pf24bit,
       {D, C, B, A, B, C}},
      {"4 bits, standard colours in another order",
       {2, 1, 4, 0, 40, {}, {clRed, clLime, clBlue}, 3, {0x21, 0, 0, 0}},
       pf4bit,
       {clBlue, clLime}},
      {"8 bits, top-down",
       {2, -2, 8, 0, 40, {}, {A, B, C}, 3, {0, 1, 0, 0, 2, 0, 0, 0}},
       pf24bit,
       {A, B, C, A}},
      {"8 bits, index past the palette is black",
       {2, 1, 8, 0, 40, {}, {A}, 1, {0, 7, 0, 0}},
       pf24bit,
       {A, clBlack}},
      {"16 bits 5-5-5",
       {2, 1, 16, 0, 40, {}, {}, 0, {0x00, 0x7C, 0xFF, 0xFF}},
       pf15bit,
       {clRed, clWhite}},
      {"16 bits 5-6-5 bit fields",
       // 0xF800 red, 0x07E0 green, 0x0010 blue 16/31 -> 0x84
       {3, 1, 16, 3, 40, {0xF800, 0x07E0, 0x001F}, {}, 0, {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x00, 0, 0}},
       pf24bit,
       {clRed, clLime, 0x840000}},
      {"24 bits with row padding",
       {1, 2, 24, 0, 40, {}, {}, 0, {0x12, 0x34, 0x56, 0, 0xAB, 0xCD, 0xEF, 0}},
       pf24bit,
       {B, A}},
      {"32 bits",
       {2, 1, 32, 0, 40, {}, {}, 0, {0x12, 0x34, 0x56, 0xFF, 0xFE, 0xDC, 0xBA, 0x00}},
       pf32bit,
       {A, D}},
      {"32 bits, bit fields in a version 5 header",
       // red in the low byte, as 0x00BBGGRR is stored
       {2, 1, 32, 3, 124, {0x000000FF, 0x0000FF00, 0x00FF0000}, {}, 0, {0x56, 0x34, 0x12, 0, 0xBA, 0xDC, 0xFE, 0}},
       pf32bit,
       {A, D}},
      {"core header, 8 bits",
       {2, 1, 8, 0, 12, {}, {A, B}, 0, {1, 0, 0, 0}},
       pf24bit,
       {B, A}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Name);
    TBitmap bmp;
    Load(bmp, MakeBmp(t.Layout));
    EXPECT_EQ(bmp.GetPixelFormat(), t.Format);
    ASSERT_EQ(bmp.GetWidth(), t.Layout.Width);
    ASSERT_EQ(bmp.GetHeight(), std::abs(t.Layout.Height));
    EXPECT_EQ(Pixels(bmp), t.Expected);
  }
}

// RLE: encoded runs, absolute runs with their padding, end of line, delta and end of
// bitmap. Skipped pixels keep palette entry 0. Rows are stored bottom-up.
TEST(BmpRead, RunLengthEncoded) {
  BmpLayout rle8{5, 3, 8, 1, 40, {}, {A, B, C}, 3, {}};
  rle8.Pixels = {
      3, 1, 0, 3, 2, 0, 1, 0,  // bottom row: B B B, then absolute C A B (padded)
      0, 0,                    // end of line (the row had 6 pixels: the sixth is dropped)
      0, 2, 1, 1,              // delta: right 1, up 1 -> top row, x 1
      2, 2,                    // C C
      0, 1,                    // end of bitmap
  };
  // Bottom row: B B B C A (the B after A falls off the edge); middle row untouched.
  const std::vector<TColor> rle8Expected = {A, C, C, A, A, A, A, A, A, A, B, B, B, C, A};

  BmpLayout rle4{5, 2, 4, 2, 40, {}, {A, B, C, D}, 4, {}};
  rle4.Pixels = {
      5, 0x12,           // B C B C B
      0, 0,              // end of line
      0, 3, 0x32, 0x10,  // absolute D C B: three nibbles in two bytes, no padding needed
      0, 1,              // end of bitmap
  };
  const std::vector<TColor> rle4Expected = {D, C, B, A, A, B, C, B, C, B};

  for (const auto& [layout, expected] : {std::pair{rle8, rle8Expected}, std::pair{rle4, rle4Expected}}) {
    SCOPED_TRACE(layout.Bits);
    TBitmap bmp;
    Load(bmp, MakeBmp(layout));
    EXPECT_EQ(Pixels(bmp), expected);
  }
}

// Files written by djpeg (libjpeg-turbo's tool) and the PPM it wrote for the same
// picture: see tests/data/platform/make_fixtures.sh.
TEST(BmpRead, FilesOfASecondTool) {
  const struct {
    const char *Bmp, *Ppm;
  } cases[] = {{"sample24.bmp", "sample.ppm"},
               {"sample24_os2.bmp", "sample.ppm"},
               {"sample8.bmp", "sample8.ppm"},
               {"sample8_os2.bmp", "sample8.ppm"}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Bmp);
    TBitmap bmp;
    bmp.LoadFromFile(Fixture(t.Bmp));
    test::ExpectFixturePicture(bmp, t.Ppm);
  }
}

// A picture of every format survives writing and reading. The header fields of the
// written files are checked by hand: bit count, no compression, palette size.
TEST(BmpWrite, RoundTripsAndHeaders) {
  const struct {
    TPixelFormat Format, ReadBack;
    uint16_t Bits;
    uint32_t Offset;
  } cases[] = {{pf4bit, pf4bit, 4, 14 + 40 + 64},
               {pf15bit, pf15bit, 16, 54},
               {pf24bit, pf24bit, 24, 54},
               {pf32bit, pf24bit, 24, 54}};
  for (const auto& t : cases) {
    SCOPED_TRACE(static_cast<int>(t.Format));
    TBitmap src;
    src.SetPixelFormat(t.Format);
    src.SetSize(7, 5);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x)
        src.GetCanvas()->SetPixel(x, y, StandardPalette16[(x * 5 + y * 3) % 16] ^ (t.Format == pf4bit ? 0 : 0x081018));
    const Bytes file = Save(src);
    const uint32_t rowBytes = (7 * t.Bits + 31) / 32 * 4;
    ASSERT_EQ(file.size(), t.Offset + rowBytes * 5);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(file[10] | file[11] << 8, static_cast<int>(t.Offset));
    EXPECT_EQ(file[28], t.Bits);
    EXPECT_EQ(file[30], 0);  // uncompressed
    EXPECT_EQ(file[22], 5);  // positive height: bottom-up

    TBitmap back;
    Load(back, file);
    EXPECT_EQ(back.GetPixelFormat(), t.ReadBack);
    EXPECT_EQ(Pixels(back), Pixels(src));
  }
  TBitmap empty;
  TBitmap back;
  back.SetSize(3, 3);
  Load(back, Save(empty));
  EXPECT_TRUE(back.GetEmpty());
}

// A bitmap with some content, to see that failed loads leave it alone.
struct Target {
  TBitmap Bmp;
  std::vector<TColor> Before;
  Target() {
    Bmp.SetPixelFormat(pf15bit);
    Bmp.SetSize(3, 2);
    Bmp.GetCanvas()->SetPixel(1, 1, clRed);
    Before = Pixels(Bmp);
  }
  void ExpectUnchanged() {
    EXPECT_EQ(Bmp.GetPixelFormat(), pf15bit);
    EXPECT_EQ(Bmp.GetWidth(), 3);
    EXPECT_EQ(Bmp.GetHeight(), 2);
    EXPECT_EQ(Pixels(Bmp), Before);
  }
};

TEST(BmpRead, DamagedFilesAreRefusedAndChangeNothing) {
  const Bytes good = MakeBmp({2, 2, 24, 0, 40, {}, {}, 0, Bytes(16, 0x40)});
  std::vector<std::pair<std::string, Bytes>> cases;
  for (const std::size_t n : {0, 1, 13, 14, 17, 30, 53, 54, 60, 69}) {
    cases.emplace_back("truncated to " + std::to_string(n), Bytes(good.begin(), good.begin() + n));
  }
  const auto patched = [&](const std::string& name, std::size_t at, std::vector<uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    cases.emplace_back(name, b);
  };
  patched("signature", 0, {'P', 'K'});
  patched("header size 7", 14, {7, 0, 0, 0});
  patched("header size huge", 14, {0xFF, 0xFF, 0xFF, 0x7F});
  patched("negative width", 18, {0xFE, 0xFF, 0xFF, 0xFF});
  patched("2 bits per pixel", 28, {2, 0});
  patched("RLE8 with 24 bits", 30, {1, 0, 0, 0});
  patched("JPEG compression", 30, {4, 0, 0, 0});
  patched("unknown compression", 30, {99, 0, 0, 0});
  patched("data offset past the end", 10, {0xF0, 0xFF, 0xFF, 0xFF});
  patched("data offset inside the header", 10, {20, 0, 0, 0});
  patched("height declares more rows than stored", 22, {0x00, 0x10, 0, 0});
  patched("width times height overflows", 18, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F});
  // RLE: an absolute run longer than the data, a delta cut short, data ending
  // before the last row.
  for (const Bytes& rle : {Bytes{0, 9, 1, 2}, Bytes{0, 2, 1}, Bytes{2, 1, 0, 0}}) {
    cases.emplace_back("RLE8 " + std::to_string(rle.size()), MakeBmp({2, 2, 8, 1, 40, {}, {A, B}, 2, rle}));
  }
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    Target t;
    EXPECT_THROW(Load(t.Bmp, data), EInvalidGraphic);
    t.ExpectUnchanged();
  }
}

// The largest pixel count is checked from the header, before pixel memory is taken
// and before the pixel data is even looked at.
TEST(BmpRead, PixelLimit) {
  const auto header = [](int32_t w, int32_t h) { return MakeBmp({w, h, 8, 1, 40, {}, {A}, 1, {0, 1}}); };
  Target t;
  t.Bmp.SetMaxPixelCount(3000000);
  try {
    Load(t.Bmp, header(3001, 1000));
    FAIL() << "no error";
  } catch (const EGraphicTooLarge& e) {
    EXPECT_EQ(e.Width, 3001);
    EXPECT_EQ(e.Height, 1000);
    EXPECT_NE(std::string(e.what()).find("3001 x 1000"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("3000000"), std::string::npos) << e.what();
  }
  t.ExpectUnchanged();
  // Exactly the limit is accepted (an RLE picture that is all palette entry 0).
  Load(t.Bmp, header(2000, -1500));
  EXPECT_EQ(t.Bmp.GetWidth(), 2000);
  EXPECT_EQ(t.Bmp.GetCanvas()->GetPixel(1999, 1499), A);
  // Without a limit a few bytes still cannot ask for gigabytes, nor a picture without
  // width for two billion rows.
  TBitmap unlimited;
  EXPECT_THROW(Load(unlimited, header(65535, 65535)), EGraphicTooLarge);
  Load(unlimited, MakeBmp({0, -INT32_MAX, 24, 0, 40, {}, {}, 0, {}}));
  EXPECT_EQ(unlimited.GetWidth(), 0);
  EXPECT_EQ(unlimited.GetHeight(), 0);
}

// The format's 32-bit sizes cannot describe more than 4 GB: a picture whose rows
// reach beyond that, or a file that is longer, is refused rather than misread.
TEST(BmpRead, BeyondFourGigabytesIsRefused) {
  const auto expectRefused = [](const std::function<void()>& load) {
    try {
      load();
      ADD_FAILURE() << "no error";
    } catch (const EGraphicTooLarge& e) {
      ADD_FAILURE() << e.what();
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), "Bitmap image is not valid: larger than 4 GB, which the BMP format cannot describe");
    }
  };
  Target t;
  t.Bmp.SetMaxPixelCount(MaxBitmapPixels);
  // 40000 rows of 120000 bytes: 4.8 GB.
  expectRefused([&] { Load(t.Bmp, MakeBmp({40000, 40000, 24, 0, 40, {}, {}, 0, {}})); });
  t.ExpectUnchanged();

  test::TempDir dir;
  const std::string file = dir.File("long.bmp");
  {
    TBitmap small;
    small.SetSize(2, 2);
    small.SaveToFile(file);
  }
  // Sparse: the file takes no room on the disk.
  std::filesystem::resize_file(file, (uint64_t{1} << 32) + 16);
  expectRefused([&] { t.Bmp.LoadFromFile(file); });
  t.ExpectUnchanged();
}

TEST(BmpRead, ReportsProgress) {
  BmpLayout layout{4, 50, 24, 0, 40, {}, {}, 0, Bytes(12 * 50, 0x20)};
  TBitmap bmp;
  std::vector<std::pair<TProgressStage, int>> seen;
  bmp.OnProgress = [&](TObject* sender, TProgressStage stage, uint8_t percent, bool, const TRect&,
                       const std::string&) {
    EXPECT_EQ(sender, &bmp);
    seen.emplace_back(stage, percent);
  };
  Load(bmp, MakeBmp(layout));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), std::make_pair(psStarting, 0));
  EXPECT_EQ(seen.back(), std::make_pair(psEnding, 100));
  for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, psRunning);
    EXPECT_GT(seen[i].second, seen[i - 1].second);
    EXPECT_LT(seen[i].second, 100);
  }
}

}  // namespace
}  // namespace vrk
