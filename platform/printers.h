// Printing: the process's printer draws each page on a bitmap canvas and hands the
// finished pages to a backend, which makes a document of them (TPdfPrinterBackend
// writes a PDF file).
//
// A document: BeginDoc; draw on GetCanvas(); NewPage for every further page;
// EndDoc. Abort abandons it at any point. An error of the backend on the way aborts
// the document (the backend discards what it had) and propagates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/classes.h"
#include "platform/graphics.h"

namespace vrk {

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

// Receives one document page by page. TPrinter calls BeginDoc, then AddPage for
// every page in order, then EndDoc, or Abort at any point after BeginDoc (also after
// one of the others raised).
class TPrinterBackend {
 public:
  virtual ~TPrinterBackend() = default;
  // A document starts; its pages will have Dpi pixels per inch.
  virtual void BeginDoc(const std::string& Title, int32_t Dpi) = 0;
  // One finished page: a pf32bit bitmap, valid only during the call.
  virtual void AddPage(const TBitmap& Page) = 0;
  // The document is complete.
  virtual void EndDoc() = 0;
  // The document is abandoned: nothing of it is kept. Never raises.
  virtual void Abort() noexcept = 0;
};

// Writes each document as a PDF file: one page per page, of the page's pixels x 72 /
// dpi points, holding the page as a lossless image at that scale, without smoothing
// (the image stops 1/256 pixel short of the right and bottom edges, so that renderers
// which round an image's far edge up draw it pixel for pixel too). The file is written under a scratch name beside FileName and replaces
// FileName at EndDoc; Abort removes it, leaving an existing file as it was. File and
// PDF library errors raise EInOutError naming FileName.
class TPdfPrinterBackend : public TPrinterBackend {
 public:
  explicit TPdfPrinterBackend(const std::string& FileName);
  ~TPdfPrinterBackend() override;
  TPdfPrinterBackend(const TPdfPrinterBackend&) = delete;
  TPdfPrinterBackend& operator=(const TPdfPrinterBackend&) = delete;

  const std::string& GetFileName() const { return FFileName; }

  void BeginDoc(const std::string& Title, int32_t Dpi) override;
  void AddPage(const TBitmap& Page) override;
  void EndDoc() override;
  void Abort() noexcept override;

  struct TDocument;  // the document being written

 private:
  std::string FFileName;
  std::unique_ptr<TDocument> FDoc;
};

// A printer. Paper is given in millimetres as it lies in portrait orientation;
// landscape swaps width and height. The page has rnd(mm / 25.4 x dpi) pixels each
// way (halves to even). Settings cannot change while printing (EPrinter).
class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Name of the document, handed to the backend at BeginDoc (the PDF's title).
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  // Paper size in millimetres, A4 (210 x 297) at first; each side is clamped to
  // 1..1200 (a page side of at most 28346 pixels at 600 dpi); a value that is not a
  // finite number is ignored.
  double GetPaperWidth() const { return FPaperWidth; }
  double GetPaperHeight() const { return FPaperHeight; }
  void SetPaperSize(double WidthMM, double HeightMM);
  TPrinterOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation Value);
  // Dots per inch, 300 at first, clamped to 72..600.
  int32_t GetDPI() const { return FDpi; }
  void SetDPI(int32_t Value);
  // The page in pixels, orientation applied.
  int32_t GetPageWidth() const;
  int32_t GetPageHeight() const;

  // Where pages go; the printer owns it. Raises EPrinter while printing.
  void SetBackend(std::unique_ptr<TPrinterBackend> Backend);
  TPrinterBackend* GetBackend() const { return FBackend.get(); }

  // Starts a document with a white first page. EPrinter while printing or without a
  // backend; the backend's errors propagate with nothing begun.
  void BeginDoc();
  // Hands the page drawn so far to the backend and starts a white one.
  void NewPage();
  // Hands the last page to the backend and ends the document.
  void EndDoc();
  // Abandons the document; nothing when not printing. Never raises.
  void Abort() noexcept;
  bool GetPrinting() const { return FPrinting; }
  // Number of the page being drawn, from 1; 0 when not printing.
  int32_t GetPageNumber() const { return FPrinting ? FPageNumber : 0; }
  // The page being drawn: a pf32bit bitmap of the page's size, white at the start of
  // each page. A new document starts with a fresh canvas (default pen, brush and
  // font); NewPage keeps the canvas's settings. EPrinter outside a document.
  TCanvas* GetCanvas();

 private:
  void RequireIdle() const;
  void RequirePrinting(const char* What) const;
  void PassPage();

  std::string FTitle;
  double FPaperWidth = 210.0, FPaperHeight = 297.0;
  TPrinterOrientation FOrientation = poPortrait;
  int32_t FDpi = 300;
  std::unique_ptr<TPrinterBackend> FBackend;
  std::unique_ptr<TBitmap> FPage;
  bool FPrinting = false;
  int32_t FPageNumber = 0;
};

// The process's printer.
TPrinter& Printer();

}  // namespace vrk
