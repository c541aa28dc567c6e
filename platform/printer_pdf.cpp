// The PDF printer backend, through cairo (the only file of the package that uses it).
//
// cairo writes the document through a callback into a scratch file; the stream's
// exceptions are caught there and raised once cairo has returned, since they must
// not cross cairo's frames. Each page is copied into an image surface that cairo
// owns, so nothing cairo keeps refers to the printer's page bitmap.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/internal/canvas_pixels.h"
#include "platform/internal/text_bytes.h"
#include "platform/printers.h"
#include "platform/streams.h"

namespace vrk {

using namespace canvas_internal;

struct TPdfPrinterBackend::TDocument {
  std::unique_ptr<TScratchFileStream> File;
  cairo_surface_t* Surface = nullptr;  // made with the first page
  double Width = 0, Height = 0;        // its page size in points
  std::string Title;                   // UTF-8
  int32_t Dpi = 72;
  std::exception_ptr WriteError;
  bool Discarding = false;  // an abandoned document: cairo's last words go nowhere

  ~TDocument() {
    if (Surface) {
      Discarding = true;
      cairo_surface_destroy(Surface);
    }
  }
};

namespace {

cairo_status_t WritePdfBytes(void* Closure, const unsigned char* Data, unsigned int Length) noexcept {
  auto* doc = static_cast<TPdfPrinterBackend::TDocument*>(Closure);
  if (doc->Discarding) return CAIRO_STATUS_SUCCESS;
  if (doc->WriteError) return CAIRO_STATUS_WRITE_ERROR;
  try {
    doc->File->WriteBuffer(Data, Length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    doc->WriteError = std::current_exception();
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

// Raises the error behind a cairo status: the file's own error when writing failed.
void Check(cairo_status_t Status, const TPdfPrinterBackend::TDocument& Doc, const std::string& FileName) {
  if (Status == CAIRO_STATUS_SUCCESS) return;
  if (Doc.WriteError) std::rethrow_exception(Doc.WriteError);
  if (Status == CAIRO_STATUS_NO_MEMORY) throw EOutOfMemory("Out of memory");
  throw EInOutError("Cannot write file '" + FileName + "': " + cairo_status_to_string(Status));
}

// Owns a cairo object for the length of a call.
struct TSurfaceRef {
  cairo_surface_t* P;
  ~TSurfaceRef() { cairo_surface_destroy(P); }
};
struct TContextRef {
  cairo_t* P;
  ~TContextRef() { cairo_destroy(P); }
};

// The page in cairo's RGB24 layout, which is pf32bit's: 0x00RRGGBB in native order.
void CopyPage(const TBitmap& Page, cairo_surface_t* Image) {
  cairo_surface_flush(Image);
  uint8_t* dst = cairo_image_surface_get_data(Image);
  const int stride = cairo_image_surface_get_stride(Image);
  const int32_t w = Page.GetWidth();
  DispatchFormat(Page.GetPixelFormat(), [&](auto P) {
    using Fmt = decltype(P);
    for (int32_t y = 0; y < Page.GetHeight(); ++y) {
      const uint8_t* src = Page.GetScanLine(y);
      uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * stride;
      if constexpr (Fmt::Bytes == 4) {
        std::memcpy(out, src, static_cast<std::size_t>(w) * 4);
      } else {
        for (int32_t x = 0; x < w; ++x) {
          Fmt::ToBGR(Fmt::Load(src + x * Fmt::Bytes), out + 4 * x);
          out[4 * x + 3] = 0;
        }
      }
    }
  });
  cairo_surface_mark_dirty(Image);
}

}  // namespace

TPdfPrinterBackend::TPdfPrinterBackend(const std::string& FileName) : FFileName(FileName) {}

TPdfPrinterBackend::~TPdfPrinterBackend() { Abort(); }

void TPdfPrinterBackend::BeginDoc(const std::string& Title, int32_t Dpi) {
  if (FDoc) throw EPrinter("PDF document already begun");
  auto doc = std::make_unique<TDocument>();
  doc->Dpi = Dpi > 0 ? Dpi : 72;
  doc->Title = text_internal::TextToUtf8(Title);
  doc->File = std::make_unique<TScratchFileStream>(FFileName);
  FDoc = std::move(doc);
}

void TPdfPrinterBackend::AddPage(const TBitmap& Page) {
  if (!FDoc) throw EPrinter("PDF document not begun");
  if (Page.GetEmpty()) throw EPrinter("Empty page");
  TDocument& doc = *FDoc;
  const double scale = 72.0 / doc.Dpi;
  const double widthPt = Page.GetWidth() * scale, heightPt = Page.GetHeight() * scale;
  // The surface is made at the first page's size. Resizing it makes cairo clip the
  // page to whole points, so that is done only for a page of another size.
  if (!doc.Surface) {
    doc.Surface = cairo_pdf_surface_create_for_stream(WritePdfBytes, &doc, widthPt, heightPt);
    Check(cairo_surface_status(doc.Surface), doc, FFileName);
    if (!doc.Title.empty()) cairo_pdf_surface_set_metadata(doc.Surface, CAIRO_PDF_METADATA_TITLE, doc.Title.c_str());
    cairo_pdf_surface_set_metadata(doc.Surface, CAIRO_PDF_METADATA_CREATOR, "vrkgeo");
    doc.Width = widthPt;
    doc.Height = heightPt;
  } else if (widthPt != doc.Width || heightPt != doc.Height) {
    cairo_pdf_surface_set_size(doc.Surface, widthPt, heightPt);
    doc.Width = widthPt;
    doc.Height = heightPt;
  }
  TSurfaceRef image{cairo_image_surface_create(CAIRO_FORMAT_RGB24, Page.GetWidth(), Page.GetHeight())};
  Check(cairo_surface_status(image.P), doc, FFileName);
  CopyPage(Page, image.P);
  TContextRef cr{cairo_create(doc.Surface)};
  // The image ends 1/256 pixel short of the page's right and bottom edges: renderers
  // that take an image edge lying exactly on a pixel boundary as reaching into the
  // next pixel would otherwise stretch the page by one pixel and resample it. Every
  // pixel centre still falls in its own image pixel.
  const double w = Page.GetWidth(), h = Page.GetHeight(), inset = 1.0 / 256;
  cairo_scale(cr.P, scale * (w - inset) / w, scale * (h - inset) / h);
  cairo_set_source_surface(cr.P, image.P, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr.P), CAIRO_FILTER_NEAREST);
  cairo_paint(cr.P);
  cairo_show_page(cr.P);
  Check(cairo_status(cr.P), doc, FFileName);
  Check(cairo_surface_status(doc.Surface), doc, FFileName);
}

void TPdfPrinterBackend::EndDoc() {
  if (!FDoc) throw EPrinter("PDF document not begun");
  TDocument& doc = *FDoc;
  if (!doc.Surface) throw EPrinter("PDF document without pages");
  cairo_surface_finish(doc.Surface);
  Check(cairo_surface_status(doc.Surface), doc, FFileName);
  cairo_surface_destroy(doc.Surface);
  doc.Surface = nullptr;
  doc.File->Commit();
  FDoc.reset();
}

void TPdfPrinterBackend::Abort() noexcept { FDoc.reset(); }

}  // namespace vrk
