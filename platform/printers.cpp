// The printer: page canvas, document state and the hand-over to the backend.
#include "platform/printers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/errors.h"

namespace vrk {

namespace {

// Rounds to nearest with halves to even under the default rounding mode: A4 at 300 dpi gives 210 /
// 25.4 x 300 = 2480.3 → 2480 and 297 / 25.4 x 300 = 3507.9 → 3508 pixels.
int32_t PagePixels(double Millimetres, int32_t Dpi) {
  return static_cast<int32_t>(std::nearbyint(Millimetres / 25.4 * Dpi));
}

// Writes four bytes per pixel, so it relies on the page being pf32bit, as BeginDoc makes it.
void FillWhite(TBitmap& Page) {
  const uint32_t white = 0x00FFFFFF;
  for (int32_t y = 0; y < Page.GetHeight(); ++y) {
    uint8_t* row = Page.GetScanLine(y);
    for (int32_t x = 0; x < Page.GetWidth(); ++x) std::memcpy(row + 4 * x, &white, 4);
  }
}

}  // namespace

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() { Abort(); }

void TPrinter::RequireIdle() const {
  if (FPrinting) throw EPrinter("Printing in progress");
}

void TPrinter::RequirePrinting(const char* What) const {
  if (!FPrinting) throw EPrinter(std::string("Printer is not printing: ") + What);
}

void TPrinter::SetPaperSize(double WidthMM, double HeightMM) {
  RequireIdle();
  if (std::isfinite(WidthMM)) FPaperWidth = std::clamp(WidthMM, 1.0, 1200.0);
  if (std::isfinite(HeightMM)) FPaperHeight = std::clamp(HeightMM, 1.0, 1200.0);
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  RequireIdle();
  if (Value == poPortrait || Value == poLandscape) FOrientation = Value;
}

void TPrinter::SetDPI(int32_t Value) {
  RequireIdle();
  FDpi = std::clamp(Value, 72, 600);
}

int32_t TPrinter::GetPageWidth() const {
  return PagePixels(FOrientation == poLandscape ? FPaperHeight : FPaperWidth, FDpi);
}

int32_t TPrinter::GetPageHeight() const {
  return PagePixels(FOrientation == poLandscape ? FPaperWidth : FPaperHeight, FDpi);
}

void TPrinter::SetBackend(std::unique_ptr<TPrinterBackend> Backend) {
  RequireIdle();
  FBackend = std::move(Backend);
}

// The page is built and the backend begun before any member changes, so a raise from either leaves
// the printer idle with nothing begun.
void TPrinter::BeginDoc() {
  RequireIdle();
  if (!FBackend) throw EPrinter("No printer backend");
  auto page = std::make_unique<TBitmap>();
  page->SetPixelFormat(pf32bit);
  page->SetSize(GetPageWidth(), GetPageHeight());
  FBackend->BeginDoc(FTitle, FDpi);
  FPage = std::move(page);
  FPageNumber = 1;
  FPrinting = true;
}

// The backend's failure leaves a document it cannot go on with: it is abandoned.
void TPrinter::PassPage() {
  try {
    FBackend->AddPage(*FPage);
  } catch (...) {
    // Abort clears FPrinting before the rethrow, so the caller finds the printer idle and the
    // backend has discarded its document.
    Abort();
    throw;
  }
}

void TPrinter::NewPage() {
  RequirePrinting("NewPage");
  PassPage();
  // Whitening comes only after the backend has taken the page; the bitmap is reused, so the canvas
  // keeps its settings.
  FillWhite(*FPage);
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  RequirePrinting("EndDoc");
  PassPage();
  try {
    FBackend->EndDoc();
  } catch (...) {
    Abort();
    throw;
  }
  // Printing ends only once the backend's EndDoc has returned.
  FPrinting = false;
  FPage.reset();
}

void TPrinter::Abort() noexcept {
  // FBackend is non-null whenever FPrinting is set, since BeginDoc requires it and SetBackend
  // refuses while printing.
  if (!FPrinting) return;
  FPrinting = false;
  FBackend->Abort();
  FPage.reset();
}

TCanvas* TPrinter::GetCanvas() {
  RequirePrinting("GetCanvas");
  return FPage->GetCanvas();
}

TPrinter& Printer() {
  static TPrinter printer;
  return printer;
}

}  // namespace vrk
