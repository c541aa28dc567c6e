// Second tools for the image and printer tests: Pillow decodes written images and
// pdftoppm renders written documents, so the tests compare against decoders that
// are not the package's own. ./dev setup installs both.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/bitmap_test_support.h"
#include "platform/graphics.h"

namespace vrk::test {

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the command and returns what it printed; a failing command fails the test.
inline std::string RunTool(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int rc = ::pclose(p);
  EXPECT_EQ(rc, 0) << command << "\n" << out;
  return out;
}

// The pixels of an image file as Pillow decodes them; Header receives its
// "MODE WIDTH HEIGHT".
inline std::vector<TColor> DecodeWithPillow(const std::string& image, std::string& header, int32_t& w, int32_t& h) {
  const std::string ppm = image + ".pillow.ppm";
  header = RunTool("/usr/bin/python3 " + ShellQuote(std::string(VRK_TEST_DATA_DIR) + "/../platform/image_to_ppm.py") +
                   " " + ShellQuote(image) + " " + ShellQuote(ppm));
  while (!header.empty() && header.back() == '\n') header.pop_back();
  return ReadNetpbm(ppm, w, h);
}

// Page Page (from 1) of a PDF rendered by pdftoppm at Dpi, cropped to W x H pixels.
inline std::vector<TColor> RenderPdfPage(const std::string& pdf, int32_t page, int32_t dpi, int32_t w, int32_t h) {
  const std::string prefix = pdf + ".page" + std::to_string(page);
  RunTool("pdftoppm -r " + std::to_string(dpi) + " -W " + std::to_string(w) + " -H " + std::to_string(h) + " -f " +
          std::to_string(page) + " -l " + std::to_string(page) + " -singlefile " + ShellQuote(pdf) + " " +
          ShellQuote(prefix));
  int32_t rw = 0, rh = 0;
  auto pixels = ReadNetpbm(prefix + ".ppm", rw, rh);
  EXPECT_EQ(rw, w);
  EXPECT_EQ(rh, h);
  return pixels;
}

// What pdfinfo says of the PDF (pages First..Last listed one by one), by field: the
// text after "<Field>:" on its line, blanks trimmed; "" when there is no such line.
class TPdfInfo {
 public:
  TPdfInfo(const std::string& pdf, int32_t first, int32_t last)
      : FText(RunTool("pdfinfo -f " + std::to_string(first) + " -l " + std::to_string(last) + " " + ShellQuote(pdf))) {}
  std::string Field(const std::string& field) const {
    std::size_t at = 0;
    while (at < FText.size()) {
      const std::size_t end = std::min(FText.find('\n', at), FText.size());
      const std::string line = FText.substr(at, end - at);
      if (line.rfind(field + ":", 0) == 0) {
        const std::size_t v = line.find_first_not_of(' ', field.size() + 1);
        return v == std::string::npos ? std::string() : line.substr(v);
      }
      at = end + 1;
    }
    return {};
  }

 private:
  std::string FText;
};

}  // namespace vrk::test
