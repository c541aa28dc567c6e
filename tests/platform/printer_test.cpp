/*
 * Tests TPrinter: how page pixel sizes follow from paper size, orientation and DPI, how misuse
 * raises EPrinter, and how finished pages reach a backend. The recording backend writes into a
 * TLog that the test owns, and TLog.FailOn makes a chosen call throw. The PDF backend is checked
 * by rendering its output back to pixels and by confirming that a failed or aborted document
 * leaves the old file alone. Calls go in the order SetBackend, settings, BeginDoc, drawing on
 * GetCanvas, NewPage, then EndDoc or Abort; settings are refused while a document is open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/temp_dir.h"
#include "platform/bitmap_test_support.h"
#include "platform/errors.h"
#include "platform/printers.h"
#include "platform/tool_support.h"

namespace vrk {
namespace {

using test::Pixels;

// A backend that keeps what it is given.
struct TLog {
  // Each backend call in order, as text such as "begin doc 72".
  std::vector<std::string> Calls;
  // Pixels of each page handed to AddPage, in order.
  std::vector<std::vector<TColor>> Pages;
  std::vector<TSize> Sizes;
  // Empty means nothing fails; otherwise any call whose text starts with this is recorded and then
  // throws.
  std::string FailOn;  // the call that raises
};

class TKeepingBackend : public TPrinterBackend {
 public:
  // Keeps a reference, so each test declares the log before the printer that owns this backend,
  // and the log outlives it.
  explicit TKeepingBackend(TLog& Log) : FLog(Log) {}
  void BeginDoc(const std::string& Title, int32_t Dpi) override {
    Call("begin " + Title + " " + std::to_string(Dpi));
  }
  // Each page must arrive as pf32bit; a copy is read so the page itself is left untouched.
  void AddPage(const TBitmap& Page) override {
    Call("page");
    EXPECT_EQ(Page.GetPixelFormat(), pf32bit);
    TBitmap copy;
    copy.Assign(&Page);
    FLog.Pages.push_back(Pixels(copy));
    FLog.Sizes.push_back({Page.GetWidth(), Page.GetHeight()});
  }
  void EndDoc() override { Call("end"); }
  // Skips Call, so Abort can never throw, as its noexcept requires.
  void Abort() noexcept override { FLog.Calls.push_back("abort"); }

 private:
  void Call(const std::string& What) {
    FLog.Calls.push_back(What);
    // rfind at position 0 is a prefix test, so "begin" matches "begin  72"; the empty check
    // matters because an empty prefix would match every call.
    if (What.rfind(FLog.FailOn, 0) == 0 && !FLog.FailOn.empty()) throw EInOutError("backend failed");
  }
  TLog& FLog;
};

TEST(Printer, PageSizeFollowsPaperOrientationAndDpi) {
  TPrinter p;
  EXPECT_EQ(p.GetDPI(), 300);
  EXPECT_EQ(p.GetPaperWidth(), 210.0);
  EXPECT_EQ(p.GetPaperHeight(), 297.0);
  EXPECT_EQ(p.GetPageWidth(), 2480);  // 210 / 25.4 * 300 = 2480.3
  // 297 / 25.4 * 300 = 3507.87 rounds up to 3508, so sizes are rounded, not truncated.
  EXPECT_EQ(p.GetPageHeight(), 3508);  // 3507.87
  p.SetOrientation(poLandscape);
  EXPECT_EQ(p.GetPageWidth(), 3508);
  EXPECT_EQ(p.GetPageHeight(), 2480);
  p.SetOrientation(poPortrait);
  p.SetPaperSize(100, 50);
  p.SetDPI(96);
  EXPECT_EQ(p.GetPageWidth(), 378);  // 377.95
  EXPECT_EQ(p.GetPageHeight(), 189);  // 188.98
  // DPI is clamped to the range 72 to 600.
  p.SetDPI(10);
  EXPECT_EQ(p.GetDPI(), 72);
  p.SetDPI(5000);
  EXPECT_EQ(p.GetDPI(), 600);
  // Paper size is clamped to 1 to 1200 mm per side; NaN and infinity end at the same limits.
  p.SetPaperSize(0.1, 5000);
  EXPECT_EQ(p.GetPaperWidth(), 1.0);
  EXPECT_EQ(p.GetPaperHeight(), 1200.0);
  p.SetPaperSize(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(p.GetPaperWidth(), 1.0);
  EXPECT_EQ(p.GetPaperHeight(), 1200.0);
  // Printer() hands back one shared instance.
  EXPECT_EQ(&Printer(), &Printer());
}

TEST(Printer, MisuseRaisesEPrinterAndChangesNothing) {
  TPrinter p;
  // Without a backend, each document call raises; the Abort below, with nothing started, does not.
  EXPECT_THROW(p.BeginDoc(), EPrinter);  // no backend
  EXPECT_FALSE(p.GetPrinting());
  EXPECT_THROW(p.GetCanvas(), EPrinter);
  EXPECT_THROW(p.NewPage(), EPrinter);
  EXPECT_THROW(p.EndDoc(), EPrinter);
  p.Abort();
  TLog log;
  p.SetBackend(std::make_unique<TKeepingBackend>(log));
  p.SetPaperSize(20, 10);
  p.SetDPI(72);
  p.BeginDoc();
  EXPECT_THROW(p.BeginDoc(), EPrinter);
  EXPECT_THROW(p.SetDPI(100), EPrinter);
  EXPECT_THROW(p.SetPaperSize(30, 30), EPrinter);
  EXPECT_THROW(p.SetOrientation(poLandscape), EPrinter);
  EXPECT_THROW(p.SetBackend(nullptr), EPrinter);
  EXPECT_EQ(p.GetDPI(), 72);
  EXPECT_EQ(p.GetPaperWidth(), 20.0);
  EXPECT_EQ(p.GetOrientation(), poPortrait);
  EXPECT_TRUE(p.GetPrinting());
  p.Abort();
  EXPECT_FALSE(p.GetPrinting());
  // The title is empty, hence two spaces; the rejected calls reached no backend.
  EXPECT_EQ(log.Calls, (std::vector<std::string>{"begin  72", "abort"}));
}

// Pages reach the backend in order, each as drawn; every page starts white; a new
// document starts with a fresh canvas, a new page keeps the canvas's settings.
TEST(Printer, HandsEveryFinishedPageToTheBackend) {
  TLog log;
  TPrinter p;
  p.SetBackend(std::make_unique<TKeepingBackend>(log));
  // 1.42 / 25.4 * 72 = 4.025 and 1.06 / 25.4 * 72 = 3.005, rounding to a 4 x 3 page.
  p.SetPaperSize(1.42, 1.06);  // 4 x 3 pixels at 72 dpi (4.03, 3.00)
  p.SetDPI(72);
  p.SetTitle("doc");
  p.BeginDoc();
  EXPECT_EQ(p.GetPageNumber(), 1);
  TCanvas* c = p.GetCanvas();
  EXPECT_EQ(c->GetBitmap()->GetPixelFormat(), pf32bit);
  c->GetPen()->SetColor(clRed);
  c->SetPixel(0, 0, clBlue);
  c->MoveTo(0, 1);
  c->LineTo(4, 1);
  p.NewPage();
  EXPECT_EQ(p.GetPageNumber(), 2);
  EXPECT_EQ(p.GetCanvas(), c);
  EXPECT_EQ(c->GetPen()->GetColor(), clRed);
  c->SetPixel(3, 2, clGreen);
  p.EndDoc();
  EXPECT_FALSE(p.GetPrinting());
  EXPECT_EQ(p.GetPageNumber(), 0);
  const TColor W = clWhite;
  const TColor R = clRed;
  EXPECT_EQ(log.Calls, (std::vector<std::string>{"begin doc 72", "page", "page", "end"}));
  ASSERT_EQ(log.Pages.size(), 2u);
  EXPECT_EQ(log.Sizes[0], (TSize{4, 3}));
  // Row by row over 4 x 3: the blue pixel at (0,0), then row 1 red from the line at y = 1.
  EXPECT_EQ(log.Pages[0], (std::vector<TColor>{clBlue, W, W, W, R, R, R, R, W, W, W, W}));
  EXPECT_EQ(log.Pages[1], (std::vector<TColor>{W, W, W, W, W, W, W, W, W, W, W, clGreen}));

  // A new document resets the canvas, so the pen is back to black.
  p.BeginDoc();
  EXPECT_EQ(p.GetCanvas()->GetPen()->GetColor(), clBlack);
  p.EndDoc();
  // A page with nothing drawn is still handed over, all twelve pixels white.
  EXPECT_EQ(log.Pages.back(), std::vector<TColor>(12, W));
}

// A backend failure at any step abandons the document and propagates.
TEST(Printer, BackendFailuresAbortTheDocument) {
  // Calls lists what the backend sees; a failing BeginDoc gets no abort, while a failure after the
  // document has begun is followed by one.
  const struct {
    const char* FailOn;
    std::vector<std::string> Calls;
  } cases[] = {{"begin", {"begin  72"}},
               {"page", {"begin  72", "page", "abort"}},
               {"end", {"begin  72", "page", "end", "abort"}}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.FailOn);
    TLog log;
    log.FailOn = t.FailOn;
    TPrinter p;
    p.SetBackend(std::make_unique<TKeepingBackend>(log));
    p.SetPaperSize(10, 10);
    p.SetDPI(72);
    try {
      p.BeginDoc();
      p.EndDoc();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError&) {
    }
    EXPECT_FALSE(p.GetPrinting());
    EXPECT_THROW(p.GetCanvas(), EPrinter);
    EXPECT_EQ(log.Calls, t.Calls);
  }
}

// Every channel of every pixel within one level.
void ExpectNear(const std::vector<TColor>& got, const std::vector<TColor>& want) {
  ASSERT_EQ(got.size(), want.size());
  int bad = 0;
  for (std::size_t i = 0; i < got.size() && bad < 5; ++i) {
    for (int shift : {0, 8, 16}) {
      // Compares the three low bytes one at a time and reports at most five bad pixels.
      const int a = (got[i] >> shift) & 0xFF, b = (want[i] >> shift) & 0xFF;
      if (std::abs(a - b) > 1) {
        ADD_FAILURE() << "pixel " << i << ": " << std::hex << got[i] << " instead of " << want[i];
        ++bad;
        break;
      }
    }
  }
}

// The seed changes the brush colour, the line's end and the label, so the pages differ.
void DrawSomething(TCanvas& c, int32_t seed) {
  const int32_t w = c.GetBitmap()->GetWidth(), h = c.GetBitmap()->GetHeight();
  c.GetBrush()->SetColor(RGBColor(30, static_cast<uint8_t>(100 + seed), 200));
  c.Rectangle(5, 5, w / 2, h / 2);
  c.GetPen()->SetColor(RGBColor(250, 128, 1));
  c.GetPen()->SetWidth(3);
  c.MoveTo(0, h - 1);
  c.LineTo(w - 1, seed);
  for (int32_t x = 0; x < w; x += 3) c.SetPixel(x, h - 4, RGBColor(static_cast<uint8_t>(x), 0, 255));
  c.GetBrush()->SetStyle(bsClear);
  c.TextOut(w / 2, 4, "Page " + std::to_string(seed));
}

// pdftoppm renders each page at the printer's resolution back to the page's pixels.
TEST(PdfPrinter, PagesRenderBackToTheCanvas) {
  test::TempDir dir;
  const std::string file = dir.File("out.pdf");
  for (const TPrinterOrientation o : {poPortrait, poLandscape}) {
    SCOPED_TRACE(static_cast<int>(o));
    TPrinter p;
    p.SetBackend(std::make_unique<TPdfPrinterBackend>(file));
    p.SetPaperSize(40, 30);
    p.SetOrientation(o);
    p.SetDPI(150);
    // Given as a Windows-1252 byte; the PDF's Title reads back as UTF-8.
    p.SetTitle("Karte Z\xFCrich");  // Windows-1252
    const int32_t w = p.GetPageWidth(), h = p.GetPageHeight();
    // 40 / 25.4 * 150 = 236.2 pixels along the long side.
    EXPECT_EQ(o == poPortrait ? w : h, 236);  // 236.2
    EXPECT_EQ(o == poPortrait ? h : w, 177);  // 177.17
    std::vector<std::vector<TColor>> pages;
    p.BeginDoc();
    for (int32_t i = 1; i <= 3; ++i) {
      if (i > 1) p.NewPage();
      DrawSomething(*p.GetCanvas(), i);
      pages.push_back(Pixels(*p.GetCanvas()->GetBitmap()));
    }
    p.EndDoc();
    const test::TPdfInfo info(file, 1, 3);
    ASSERT_EQ(info.Field("Pages"), "3");
    EXPECT_EQ(info.Field("Title"), "Karte Z\xC3\xBCrich");
    for (int32_t i = 1; i <= 3; ++i) {
      double pw = 0, ph = 0;
      EXPECT_EQ(std::sscanf(info.Field("Page    " + std::to_string(i) + " size").c_str(), "%lf x %lf", &pw, &ph), 2);
      // PDF sizes are in points, 72 per inch: 236 * 72 / 150 = 113.28.
      EXPECT_NEAR(pw, w * 72.0 / 150, 0.006);
      EXPECT_NEAR(ph, h * 72.0 / 150, 0.006);
    }
    for (int32_t i = 1; i <= 3; ++i) {
      SCOPED_TRACE(i);
      ExpectNear(test::RenderPdfPage(file, i, 150, w, h), pages[i - 1]);
    }
  }
}

// Abort and failures leave an existing file as it was and no scratch file behind.
TEST(PdfPrinter, AbortAndFailuresKeepTheOldFile) {
  test::TempDir dir;
  const std::string file = dir.File("keep.pdf");
  test::WriteText(file, "old");
  TPrinter p;
  p.SetBackend(std::make_unique<TPdfPrinterBackend>(file));
  p.SetPaperSize(20, 20);
  p.SetDPI(72);
  p.BeginDoc();
  p.NewPage();
  p.Abort();
  // Lists the directory so any scratch file left behind would show up.
  const auto only = [&](const std::vector<std::string>& names) {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, names);
  };
  only({"keep.pdf"});
  // Three bytes, still the "old" text.
  EXPECT_EQ(std::filesystem::file_size(file), 3u);

  std::filesystem::create_directory(dir.File("folder.pdf"));
  // A missing parent directory and a directory as target both fail in BeginDoc, with the path
  // quoted in the message.
  for (const std::string& bad : {dir.File("none/x.pdf"), dir.File("folder.pdf")}) {
    p.SetBackend(std::make_unique<TPdfPrinterBackend>(bad));
    try {
      p.BeginDoc();
      ADD_FAILURE() << bad;
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("'" + bad + "'"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(p.GetPrinting());
  }
  only({"folder.pdf", "keep.pdf"});
}

}  // namespace
}  // namespace vrk
