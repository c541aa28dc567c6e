/*
 * Keeps the process clipboard's single bitmap. It copies pictures in and out through the
 * Assign/AssignTo protocol and tells the window backend after each change of contents.
 */
#include "platform/clipboard.h"

#include <utility>

#include "platform/errors.h"
#include "platform/forms.h"

namespace vrk {

TClipboard::TClipboard() = default;

TClipboard::~TClipboard() = default;

void TClipboard::Assign(const TPersistent* Source) {
  // Other sources go to the base protocol, which ends in EConvertError unless the source copies
  // itself.
  if (dynamic_cast<const TGraphic*>(Source) == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // The copy is built in a fresh bitmap and swapped in only after Assign succeeds, so a throwing
  // Assign leaves the old picture in place.
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(Source);
  FBitmap = std::move(copy);
  Changed();
}

void TClipboard::AssignTo(TPersistent* Dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(Dest);
  if (bitmap == nullptr) {
    TPersistent::AssignTo(Dest);
    return;
  }
  if (!FBitmap) throw EInvalidGraphic("Unsupported clipboard format");
  bitmap->Assign(FBitmap.get());
}

bool TClipboard::HasFormat(uint16_t Format) const { return Format == CF_BITMAP && FBitmap != nullptr; }

void TClipboard::Clear() {
  // Clearing an empty clipboard sends no notification.
  if (!FBitmap) return;
  FBitmap.reset();
  Changed();
}

void TClipboard::Changed() const {
  if (TWindowBackend* b = GetWindowBackend()) b->ClipboardChanged(*this);
}

// The clipboard is created on the first call and lives until the process exits.
TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

}  // namespace vrk
