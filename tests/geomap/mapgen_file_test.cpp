// Generated maps written to files: the 4-bit BMP as an independent reader sees it
// (values below were read with Pillow by check_generated_bmp.py beside this file),
// the calibration file, loading, and what stays when something fails on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/temp_dir.h"
#include "control_test_support.h"
#include "geomap/geomaperror.h"
#include "platform/errors.h"
#include "xml_test_support.h"

namespace vrk {
namespace {

uint32_t U32(const std::string& B, std::size_t At) {
  return static_cast<uint32_t>(static_cast<uint8_t>(B[At])) | static_cast<uint32_t>(static_cast<uint8_t>(B[At + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(B[At + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(B[At + 3])) << 24;
}

// The colour of pixel (X, Y) of a 4-bit BMP file read byte by byte: bottom-up rows
// padded to four bytes, the left pixel in the high nibble, BGR0 palette entries.
TColor BmpPixel(const std::string& B, int32_t Width, int32_t Height, int32_t X, int32_t Y) {
  const std::size_t stride = ((static_cast<std::size_t>(Width) * 4 + 31) / 32) * 4;
  const uint8_t byte = static_cast<uint8_t>(B[U32(B, 10) + (Height - 1 - Y) * stride + X / 2]);
  const uint32_t index = X % 2 == 0 ? byte >> 4 : byte & 15;
  const uint32_t bgr = U32(B, 54 + 4 * index);
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

constexpr TColor Silver = 0xC0C0C0, Black = 0x000000, White = 0xFFFFFF;

int FilesIn(const test::TempDir& Dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Dir.Path())) ++n;
  return n;
}

TEST(MapGenFile, WritesA4BitBmpAndItsCalibrationAndLoadsThem) {
  test::TempDir dir;
  test::TTestGeoMap map(nullptr);
  map.CreateAndLoadEmptyMap(dir.File("gen.jpg"), 45.0, 7.5, 40.3, 12.2, 1, 2, 520, 460, nullptr);

  const std::string bmpName = dir.File("gen.bmp"), xmlName = dir.File("gen.xml");
  if (const char* keep = std::getenv("VRK_KEEP_GENERATED_BMP"))
    std::filesystem::copy_file(bmpName, keep, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(FilesIn(dir), 2) << "no scratch file stays behind";
  const std::string b = xmltest::ReadFileBytes(bmpName);
  ASSERT_GT(b.size(), 118u);
  // Pillow: mode P, 520 x 460, 4 bits, uncompressed, pixels from byte 118.
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(U32(b, 2), b.size());
  EXPECT_EQ(U32(b, 10), 118u);
  EXPECT_EQ(U32(b, 18), 520u);
  EXPECT_EQ(U32(b, 22), 460u);
  EXPECT_EQ(U32(b, 28) & 0xFFFF, 4u);
  EXPECT_EQ(U32(b, 30), 0u);
  EXPECT_EQ(b.size(), 118u + 260u * 460u);
  // Outlines: solid at 30 and 430 / 490, dotted at 26 (3 on, 3 off).
  EXPECT_EQ(BmpPixel(b, 520, 460, 200, 30), Black);
  EXPECT_EQ(BmpPixel(b, 520, 460, 200, 430), Black);
  EXPECT_EQ(BmpPixel(b, 520, 460, 490, 200), Black);
  EXPECT_EQ(BmpPixel(b, 520, 460, 26, 26), Black);
  EXPECT_EQ(BmpPixel(b, 520, 460, 29, 26), White);
  EXPECT_EQ(BmpPixel(b, 520, 460, 0, 0), White);
  // Parallels 41..44 at rows 370, 285, 200, 115 (worked by hand, found by Pillow).
  for (int32_t row : {370, 285, 200, 115}) {
    EXPECT_EQ(BmpPixel(b, 520, 460, 31, row), Silver) << row;
    EXPECT_EQ(BmpPixel(b, 520, 460, 31, row + 1), White) << row;
  }
  // Meridians 8, 10, 12 at columns 79, 275, 470 (by hand and by Pillow).
  for (int32_t col : {79, 275, 470}) {
    EXPECT_EQ(BmpPixel(b, 520, 460, col, 31), Silver) << col;
    EXPECT_EQ(BmpPixel(b, 520, 460, col + 1, 31), White) << col;
  }

  const std::string xml = xmltest::ReadFileBytes(xmlName);
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml;
  EXPECT_NE(xml.find("id=\"Vrk_geomap_caldata\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("model=\"biquadraticpn\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("map=\"" + bmpName + "\""), std::string::npos) << xml;

  EXPECT_EQ(map.GetMapImgName(), bmpName);
  EXPECT_EQ(map.GetMapWidth(), 520);
  EXPECT_EQ(map.GetMapHeight(), 460);
  EXPECT_EQ(map.GetCalibModel(), cmBiquadraticPn);
  const TCalibData& d = map.GetCalibData();
  ASSERT_EQ(d.NumCalPoints, 9);
  EXPECT_EQ(d.CalPoints[1].X, 30);
  EXPECT_EQ(d.CalPoints[1].Y, 430);
  EXPECT_EQ(d.CalPoints[5].X, 260);
  EXPECT_EQ(d.CalPoints[5].Y, 230);
  EXPECT_EQ(d.CalPoints[9].X, 490);
  EXPECT_EQ(d.CalPoints[9].Y, 30);
  EXPECT_DOUBLE_EQ(d.CalPoints[9].Lat, 45.0);
  EXPECT_DOUBLE_EQ(d.CalPoints[9].Long, 12.2);
  bool valid = false;
  EXPECT_NEAR(map.CalcLatitude(200, 230, valid), 42.65, 1e-6);
  EXPECT_TRUE(valid);
}

// A failure on the way, before both files are complete, leaves the earlier pair of
// files and the control's map as they were, and no scratch file.
TEST(MapGenFile, FailuresLeaveFilesAndControlAsTheyWere) {
  test::TempDir dir;
  test::TTestGeoMap map(nullptr);
  map.CreateAndLoadEmptyMap(dir.File("gen.bmp"), 40, 7, 45, 12, 1, 1, 300, 200, nullptr);
  const std::string bmp = xmltest::ReadFileBytes(dir.File("gen.bmp")), xml = xmltest::ReadFileBytes(dir.File("gen.xml"));

  EXPECT_THROW(map.CreateAndLoadEmptyMap(dir.File("gen.bmp"), 40, 7, 45, 12, 1, 1, 500, 300,
                                         [](TGeoMap*, TCanvas*, double, double, double, double, int32_t, int32_t) {
                                           throw std::runtime_error("host");
                                         }),
               std::runtime_error);
  EXPECT_THROW(map.CreateAndLoadEmptyMap(dir.File("gen.bmp"), 40, 7, 45, 12, 1, 1, 100000, 100000, nullptr),
               EVrkGeoMapError);
  // A folder in the calibration's place: the image is written but never renamed.
  std::filesystem::create_directory(dir.File("other.xml"));
  EXPECT_THROW(map.CreateAndLoadEmptyMap(dir.File("other.bmp"), 40, 7, 45, 12, 1, 1, 500, 300, nullptr), EInOutError);
  EXPECT_THROW(map.CreateAndLoadEmptyMap(dir.File("none/gen.bmp"), 40, 7, 45, 12, 1, 1, 500, 300, nullptr),
               EInOutError);

  EXPECT_EQ(xmltest::ReadFileBytes(dir.File("gen.bmp")), bmp);
  EXPECT_EQ(xmltest::ReadFileBytes(dir.File("gen.xml")), xml);
  EXPECT_EQ(FilesIn(dir), 3);
  EXPECT_FALSE(std::filesystem::exists(dir.File("other.bmp")));
  EXPECT_EQ(map.GetMapImgName(), dir.File("gen.bmp"));
  EXPECT_EQ(map.GetMapWidth(), 300);
  EXPECT_EQ(map.GetCalibData().NumCalPoints, 9);
}

// A name the calibration file cannot carry back (a quote ends its map attribute)
// loads no image: an error, not an empty control without a word.
TEST(MapGenFile, AMapThatDoesNotLoadIsAnError) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("a\"b"));
  test::TTestGeoMap map(nullptr);
  map.SetName("Gen");
  const std::string xmlName = dir.File("a\"b/gen.xml");
  try {
    map.CreateAndLoadEmptyMap(dir.File("a\"b/gen.bmp"), 40, 7, 45, 12, 1, 1, 300, 200, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EVrkGeoMapError& e) {
    EXPECT_EQ(std::string(e.what()), "Component \"Gen\": cannot load the generated map " + xmlName);
  }
}

}  // namespace
}  // namespace vrk
