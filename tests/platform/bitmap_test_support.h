// Helpers shared by the bitmap, text and image file tests: fixture names, pixel
// dumps and the reference pictures that a second tool wrote as Netpbm files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace vrk::test {

inline std::string Fixture(const std::string& name) {
  return std::string(VRK_TEST_DATA_DIR) + "/platform/" + name;
}

// All pixels of the bitmap, row by row.
inline std::vector<TColor> Pixels(TBitmap& b) {
  std::vector<TColor> out;
  for (int32_t y = 0; y < b.GetHeight(); ++y)
    for (int32_t x = 0; x < b.GetWidth(); ++x) out.push_back(b.GetCanvas()->GetPixel(x, y));
  return out;
}

// The colours of a binary PPM (P6) or PGM (P5) file, maxval 255.
inline std::vector<TColor> ReadNetpbm(const std::string& file, int32_t& w, int32_t& h) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  std::vector<TColor> out;
  for (int32_t i = 0; i < w * h; ++i) {
    uint8_t v[3];
    if (magic == "P5") {
      in.read(reinterpret_cast<char*>(v), 1);
      v[1] = v[2] = v[0];
    } else {
      in.read(reinterpret_cast<char*>(v), 3);
    }
    out.push_back(RGBColor(v[0], v[1], v[2]));
  }
  EXPECT_TRUE(in) << file;
  return out;
}

// Expects the bitmap to hold exactly the picture of the Netpbm fixture.
inline void ExpectFixturePicture(TBitmap& b, const std::string& netpbm) {
  int32_t w = 0, h = 0;
  const auto expected = ReadNetpbm(Fixture(netpbm), w, h);
  ASSERT_EQ(b.GetWidth(), w);
  ASSERT_EQ(b.GetHeight(), h);
  EXPECT_EQ(Pixels(b), expected);
}

}  // namespace vrk::test
