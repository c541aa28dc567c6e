// JPEG images: decoding against a second tool's output, round trips from every
// pixel format, progress, damaged and oversized data; and graphics by file name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/graphics.h"
#include "platform/jpeg.h"
#include "platform/streams.h"
#include "common/file_bytes.h"
#include "platform/bitmap_test_support.h"

namespace vrk {
namespace {

using test::Fixture;
using test::Pixels;

using test::Bytes;
using test::ReadBytes;

void LoadJpeg(TJPEGImage& jpeg, const Bytes& data) {
  TMemoryStream m;
  m.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  m.SetPosition(0);
  jpeg.LoadFromStream(m);
}

// Baseline, progressive and greyscale files decode to exactly what djpeg writes for
// them (tests/data/platform/make_fixtures.sh).
TEST(JpegRead, MatchesASecondTool) {
  const struct {
    const char *Jpeg, *Expected;
  } cases[] = {{"sample.jpg", "sample.ppm"},
               {"sample_progressive.jpg", "sample_progressive.ppm"},
               {"sample_gray.jpg", "sample_gray.pgm"}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Jpeg);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Fixture(t.Jpeg));
    TBitmap bmp;
    bmp.SetPixelFormat(pf15bit);
    bmp.Assign(&jpeg);
    EXPECT_EQ(bmp.GetPixelFormat(), pf24bit);
    EXPECT_EQ(jpeg.GetWidth(), bmp.GetWidth());
    EXPECT_EQ(jpeg.GetHeight(), bmp.GetHeight());
    test::ExpectFixturePicture(bmp, t.Expected);
  }
}

// Flat blocks of cyan, magenta, yellow, black and half black ink
// (tests/data/platform/make_cmyk_jpeg.c), stored inverted behind an Adobe marker or
// plainly without one.
TEST(JpegRead, CmykInk) {
  const std::vector<TColor> blocks = {clAqua, clFuchsia, clYellow, clBlack, RGBColor(127, 127, 127)};
  for (const char* file : {"sample_cmyk_adobe.jpg", "sample_cmyk_plain.jpg"}) {
    SCOPED_TRACE(file);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Fixture(file));
    TBitmap bmp;
    bmp.Assign(&jpeg);
    ASSERT_EQ(bmp.GetWidth(), 40);
    for (int32_t x = 0; x < 40; ++x) {
      const TColor got = bmp.GetCanvas()->GetPixel(x, 4), want = blocks[static_cast<std::size_t>(x / 8)];
      EXPECT_NEAR(GetRValue(got), GetRValue(want), 2) << x;
      EXPECT_NEAR(GetGValue(got), GetGValue(want), 2) << x;
      EXPECT_NEAR(GetBValue(got), GetBValue(want), 2) << x;
    }
  }
}

// A smooth picture with a few hard edges, in the given format.
std::unique_ptr<TBitmap> TestPicture(TPixelFormat format) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      TColor c = RGBColor(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(200 - x - y));
      // Standard colours without chroma, in blocks on the 8 x 8 grid of the transform.
      if (format == pf4bit) c = std::array{clBlack, clGray, clSilver, clWhite}[(x / 16 + y / 16) % 4];
      b->GetCanvas()->SetPixel(x, y, c);
    }
  return b;
}

TEST(JpegWrite, RoundTripFromEveryFormatStaysClose) {
  for (const TPixelFormat format : {pf4bit, pf15bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    auto src = TestPicture(format);
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(95);
    jpeg.Assign(src.get());
    EXPECT_EQ(jpeg.GetWidth(), 64);
    EXPECT_EQ(jpeg.GetHeight(), 48);
    ASSERT_GT(jpeg.GetData().size(), 100u);
    EXPECT_EQ(jpeg.GetData()[0], 0xFF);
    EXPECT_EQ(jpeg.GetData()[1], 0xD8);

    // Through a stream and back, as a file would go.
    TMemoryStream m;
    jpeg.SaveToStream(m);
    m.SetPosition(0);
    TJPEGImage loaded;
    loaded.LoadFromStream(m);
    EXPECT_EQ(loaded.GetData(), jpeg.GetData());
    TBitmap back;
    back.Assign(&loaded);
    ASSERT_EQ(back.GetWidth(), 64);
    ASSERT_EQ(back.GetHeight(), 48);
    double sum = 0;
    int worst = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const TColor a = src->GetCanvas()->GetPixel(x, y), b = back.GetCanvas()->GetPixel(x, y);
        for (const int shift : {0, 8, 16}) {
          const int d = std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
          sum += d;
          worst = std::max(worst, d);
        }
      }
    EXPECT_LT(sum / (64 * 48 * 3), 2.0);
    EXPECT_LT(worst, 40);
  }
}

TEST(JpegWrite, QualityTradesSizeForFidelity) {
  auto src = TestPicture(pf24bit);
  TJPEGImage low, high;
  low.SetCompressionQuality(20);
  high.SetCompressionQuality(100);
  low.Assign(src.get());
  high.Assign(src.get());
  EXPECT_LT(low.GetData().size(), high.GetData().size());
  TJPEGImage empty;
  TMemoryStream m;
  EXPECT_THROW(empty.SaveToStream(m), EInvalidGraphic);
}

using Events = std::vector<std::pair<TProgressStage, int>>;

TProgressEvent Recorder(Events& seen, TObject* expectedSender) {
  return [&seen, expectedSender](TObject* sender, TProgressStage stage, uint8_t percent, bool, const TRect&,
                                 const std::string&) {
    EXPECT_EQ(sender, expectedSender);
    seen.emplace_back(stage, percent);
  };
}

void ExpectProgressSequence(const Events& seen) {
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), std::make_pair(psStarting, 0));
  EXPECT_EQ(seen.back(), std::make_pair(psEnding, 100));
  for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, psRunning);
    EXPECT_GT(seen[i].second, seen[i - 1].second);
    EXPECT_LT(seen[i].second, 100);
  }
}

TEST(JpegProgress, DecodingAndEncodingReportStagesAndPercent) {
  TJPEGImage jpeg;
  Events encoding, decoding;
  jpeg.OnProgress = Recorder(encoding, &jpeg);
  auto src = TestPicture(pf24bit);
  src->SetSize(64, 400);
  jpeg.Assign(src.get());
  ExpectProgressSequence(encoding);
  jpeg.OnProgress = Recorder(decoding, &jpeg);
  TBitmap bmp;
  bmp.Assign(&jpeg);
  ExpectProgressSequence(decoding);
}

// A handler that throws stops the work: its exception reaches the caller and the
// bitmap keeps its picture.
TEST(JpegProgress, AnExceptionFromTheHandlerStopsDecoding) {
  auto src = TestPicture(pf24bit);
  src->SetSize(64, 400);
  TJPEGImage jpeg;
  jpeg.Assign(src.get());
  jpeg.OnProgress = [](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string&) {
    if (stage == psRunning && percent >= 30) throw std::runtime_error("cancelled");
  };
  TBitmap bmp;
  bmp.SetSize(2, 2);
  EXPECT_THROW(bmp.Assign(&jpeg), std::runtime_error);
  EXPECT_EQ(bmp.GetWidth(), 2);
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(1, 1), clWhite);
}

// Rewrites the frame size in a JPEG's start-of-frame segment.
Bytes WithFrameSize(Bytes data, int32_t w, int32_t h) {
  for (std::size_t i = 2; i + 9 < data.size(); ++i) {
    if (data[i] == 0xFF && (data[i + 1] == 0xC0 || data[i + 1] == 0xC2)) {
      data[i + 5] = static_cast<uint8_t>(h >> 8), data[i + 6] = static_cast<uint8_t>(h);
      data[i + 7] = static_cast<uint8_t>(w >> 8), data[i + 8] = static_cast<uint8_t>(w);
      return data;
    }
  }
  ADD_FAILURE() << "no frame header";
  return data;
}

TEST(JpegRead, DamagedDataIsRefusedAndChangesNothing) {
  const Bytes good = ReadBytes(Fixture("sample.jpg"));
  const Bytes progressive = ReadBytes(Fixture("sample_progressive.jpg"));
  // Refused on loading: the header cannot be read.
  for (const Bytes& bad : {Bytes{}, Bytes{'h', 'e', 'l', 'l', 'o'}, Bytes(good.begin(), good.begin() + 2),
                           Bytes(good.begin(), good.begin() + 100)}) {
    SCOPED_TRACE(bad.size());
    TJPEGImage jpeg;
    LoadJpeg(jpeg, good);
    EXPECT_THROW(LoadJpeg(jpeg, bad), EInvalidGraphic);
    EXPECT_EQ(jpeg.GetData(), good);
    EXPECT_EQ(jpeg.GetWidth(), 20);
  }
  // Refused on decoding: the header is fine, the picture is cut short within the
  // last scan or just before the end marker.
  for (const Bytes& src : {good, progressive}) {
    std::size_t lastScan = 0;
    for (std::size_t i = 0; i + 1 < src.size(); ++i)
      if (src[i] == 0xFF && src[i + 1] == 0xDA) lastScan = i;
    for (const std::size_t cut : {(lastScan + src.size()) / 2, src.size() - 2}) {
      SCOPED_TRACE(cut);
      TJPEGImage jpeg;
      LoadJpeg(jpeg, Bytes(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(cut)));
      TBitmap bmp;
      bmp.SetPixelFormat(pf15bit);
      bmp.SetSize(3, 3);
      EXPECT_THROW(bmp.Assign(&jpeg), EInvalidGraphic);
      EXPECT_EQ(bmp.GetPixelFormat(), pf15bit);
      EXPECT_EQ(bmp.GetWidth(), 3);
    }
  }
}

// Hands out at most a few bytes a read, so that decoding from a stream refills its
// buffer many times and skips markers across refills; it can also fail at a byte.
class TTrickleStream : public TMemoryStream {
 public:
  int64_t FailAt = -1;
  int64_t Read(void* Buffer, int64_t Count) override {
    if (FailAt >= 0 && GetPosition() + std::min<int64_t>(Count, 7) > FailAt) throw EReadError("disk gone");
    return TMemoryStream::Read(Buffer, std::min<int64_t>(Count, 7));
  }
};

void Fill(TMemoryStream& Stream, const Bytes& Prefix, const Bytes& Data) {
  Stream.WriteBuffer(Prefix.data(), static_cast<int64_t>(Prefix.size()));
  Stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  Stream.SetPosition(static_cast<int64_t>(Prefix.size()));
}

TEST(JpegStream, DecodesFromTheStreamPositionAsLoadingDoes) {
  const struct {
    const char *Jpeg, *Expected;
  } cases[] = {{"sample.jpg", "sample.ppm"}, {"sample_progressive.jpg", "sample_progressive.ppm"}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Jpeg);
    TTrickleStream stream;
    Fill(stream, Bytes{'x', 'y', 'z'}, ReadBytes(Fixture(t.Jpeg)));
    TJPEGImage jpeg;
    TBitmap bmp;
    bmp.SetPixelFormat(pf15bit);
    jpeg.DecodeStream(stream, bmp);
    EXPECT_EQ(bmp.GetPixelFormat(), pf24bit);
    EXPECT_TRUE(jpeg.GetData().empty());
    test::ExpectFixturePicture(bmp, t.Expected);
  }
}

TEST(JpegStream, DamagedOrFailingStreamsChangeNothing) {
  const Bytes good = ReadBytes(Fixture("sample.jpg"));
  std::size_t lastScan = 0;
  for (std::size_t i = 0; i + 1 < good.size(); ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xDA) lastScan = i;
  const struct {
    Bytes Data;
    int64_t FailAt;
    bool ReadError;
  } cases[] = {
      {Bytes{}, -1, false},
      {Bytes(good.begin(), good.begin() + 100), -1, false},
      {Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>((lastScan + good.size()) / 2)), -1, false},
      {Bytes(good.begin(), good.end() - 2), -1, false},
      {good, 50, true},
      {good, static_cast<int64_t>(lastScan) + 20, true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Data.size());
    SCOPED_TRACE(t.FailAt);
    TTrickleStream stream;
    Fill(stream, Bytes{}, t.Data);
    stream.FailAt = t.FailAt;
    TJPEGImage jpeg;
    TBitmap bmp;
    bmp.SetPixelFormat(pf15bit);
    bmp.SetSize(3, 3);
    if (t.ReadError)
      EXPECT_THROW(jpeg.DecodeStream(stream, bmp), EReadError);
    else
      EXPECT_THROW(jpeg.DecodeStream(stream, bmp), EInvalidGraphic);
    EXPECT_EQ(bmp.GetPixelFormat(), pf15bit);
    EXPECT_EQ(bmp.GetWidth(), 3);
  }
}

// Keeps a copy of the rows a follower is given, and the counts it was given.
struct TRowCopy {
  std::vector<int32_t> Counts;
  std::vector<std::vector<uint8_t>> Rows;
  TJPEGImage::TRowFollower Follower() {
    return [this](const TBitmap& Picture, int32_t Count) {
      Counts.push_back(Count);
      for (auto y = static_cast<int32_t>(Rows.size()); y < Count; ++y)
        Rows.emplace_back(Picture.GetScanLine(y), Picture.GetScanLine(y) + Picture.GetWidth() * 3);
    };
  }
};

// Grey bands one 16-row block high, saved at quality 100: every block is flat, so
// every decoded pixel is its band's grey, known by hand.
int GreyOfBand(int32_t Y) { return Y / 16 * 37 % 256; }

Bytes BandedJpeg(int32_t Width, int32_t Height) {
  TBitmap bands;
  bands.SetPixelFormat(pf24bit);
  bands.SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y) std::fill_n(bands.GetScanLine(y), Width * 3, static_cast<uint8_t>(GreyOfBand(y)));
  TJPEGImage jpeg;
  jpeg.SetCompressionQuality(100);
  jpeg.Assign(&bands);
  return jpeg.GetData();
}

TEST(JpegStream, AFollowerReadsEveryRowOnceItIsFinal) {
  // The banded picture is past the size from which its memory is faulted in ahead.
  const struct {
    Bytes Data;
    const char* Expected;
  } cases[] = {{ReadBytes(Fixture("sample.jpg")), "sample.ppm"},
               {ReadBytes(Fixture("sample_progressive.jpg")), "sample_progressive.ppm"},
               {BandedJpeg(4000, 2800), nullptr}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Expected != nullptr ? t.Expected : "bands");
    TTrickleStream stream;
    Fill(stream, Bytes{}, t.Data);
    TJPEGImage jpeg;
    TBitmap bmp;
    TRowCopy copy;
    jpeg.DecodeStream(stream, bmp, copy.Follower());
    ASSERT_FALSE(copy.Counts.empty());
    EXPECT_TRUE(std::is_sorted(copy.Counts.begin(), copy.Counts.end(), std::less_equal<>()));
    EXPECT_EQ(copy.Counts.back(), bmp.GetHeight());
    ASSERT_EQ(copy.Rows.size(), static_cast<std::size_t>(bmp.GetHeight()));
    for (int32_t y = 0; y < bmp.GetHeight(); ++y)
      ASSERT_TRUE(std::equal(copy.Rows[static_cast<std::size_t>(y)].begin(), copy.Rows[static_cast<std::size_t>(y)].end(),
                             bmp.GetScanLine(y)))
          << "row " << y;
    if (t.Expected != nullptr) {
      test::ExpectFixturePicture(bmp, t.Expected);
      continue;
    }
    for (int32_t y = 0; y < bmp.GetHeight(); ++y) {
      const uint8_t* row = bmp.GetScanLine(y);
      ASSERT_TRUE(std::all_of(row, row + bmp.GetWidth() * 3, [&](uint8_t v) { return v == GreyOfBand(y); })) << "row " << y;
    }
  }
}

TEST(JpegStream, AFailingFollowerOrADamagedStreamChangesNothing) {
  const Bytes good = ReadBytes(Fixture("sample.jpg"));
  const struct {
    Bytes Data;
    bool FollowerFails;
  } cases[] = {{good, true}, {Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), false}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.FollowerFails);
    TTrickleStream stream;
    Fill(stream, Bytes{}, t.Data);
    TJPEGImage jpeg;
    TBitmap bmp;
    bmp.SetPixelFormat(pf15bit);
    bmp.SetSize(3, 3);
    TRowCopy copy;
    const TJPEGImage::TRowFollower follower = [&](const TBitmap& Picture, int32_t Count) {
      if (t.FollowerFails) throw std::runtime_error("follower gave up");
      copy.Follower()(Picture, Count);
    };
    if (t.FollowerFails)
      EXPECT_THROW(jpeg.DecodeStream(stream, bmp, follower), std::runtime_error);
    else
      EXPECT_THROW(jpeg.DecodeStream(stream, bmp, follower), EInvalidGraphic);
    EXPECT_EQ(bmp.GetPixelFormat(), pf15bit);
    EXPECT_EQ(bmp.GetWidth(), 3);
    // The rows of a picture that could not be decoded (20 x 12) are never all handed on.
    EXPECT_TRUE(copy.Counts.empty() || copy.Counts.back() < 12);
  }
}

TEST(JpegRead, PixelLimitFromTheHeader) {
  const Bytes big = WithFrameSize(ReadBytes(Fixture("sample.jpg")), 3001, 1000);
  TJPEGImage jpeg;
  jpeg.SetMaxPixelCount(3000000);
  try {
    LoadJpeg(jpeg, big);
    FAIL() << "no error";
  } catch (const EGraphicTooLarge& e) {
    EXPECT_EQ(e.Width, 3001);
    EXPECT_EQ(e.Height, 1000);
    EXPECT_NE(std::string(e.what()).find("3001 x 1000"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(jpeg.GetEmpty());

  // Without a limit on the image, the bitmap's own limit holds when decoding.
  TJPEGImage unlimited;
  LoadJpeg(unlimited, big);
  EXPECT_EQ(unlimited.GetWidth(), 3001);
  TBitmap bmp;
  bmp.SetMaxPixelCount(3000000);
  EXPECT_THROW(bmp.Assign(&unlimited), EGraphicTooLarge);
  EXPECT_TRUE(bmp.GetEmpty());

  // A few bytes cannot ask for gigabytes even without any limit.
  TJPEGImage huge;
  EXPECT_THROW(LoadJpeg(huge, WithFrameSize(ReadBytes(Fixture("sample.jpg")), 65000, 65000)), EGraphicTooLarge);
}

// Graphics by file name: a failed save leaves the previous file and no scratch
// files behind; a missing file is a file error.
TEST(GraphicFile, SaveAndLoadByName) {
  const auto dir = std::filesystem::temp_directory_path() / ("vrk_graphic_file_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string name = (dir / "map.jpg").string();
  auto src = TestPicture(pf24bit);
  TJPEGImage jpeg;
  jpeg.Assign(src.get());
  jpeg.SaveToFile(name);
  EXPECT_EQ(ReadBytes(name), jpeg.GetData());

  TJPEGImage empty;
  EXPECT_THROW(empty.SaveToFile(name), EInvalidGraphic);
  EXPECT_EQ(ReadBytes(name), jpeg.GetData());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  TBitmap bmp;
  bmp.LoadFromFile(Fixture("sample24.bmp"));
  bmp.SaveToFile((dir / "copy.bmp").string());
  TBitmap copy;
  copy.LoadFromFile((dir / "copy.bmp").string());
  EXPECT_EQ(Pixels(copy), Pixels(bmp));

  EXPECT_THROW(copy.LoadFromFile((dir / "missing.bmp").string()), EInOutError);
  EXPECT_THROW(bmp.SaveToFile((dir / "no" / "such" / "dir.bmp").string()), EInOutError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vrk
