// The process clipboard. It holds at most one picture, as a bitmap; a window backend
// may mirror it to the system clipboard (TWindowBackend::ClipboardChanged) and bring
// the system's contents in by assigning them here.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/classes.h"
#include "platform/graphics.h"

namespace vrk {

// Clipboard format numbers.
constexpr uint16_t CF_BITMAP = 2;

class TClipboard : public TPersistent {
 public:
  TClipboard();
  ~TClipboard() override;
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;

  // From a TBitmap, or any graphic a TBitmap can be assigned from: puts a copy of the
  // picture on the clipboard, replacing its contents. On failure the contents stay.
  void Assign(const TPersistent* Source) override;
  // Into a TBitmap: copies the picture held (size, pixel format, pixels). Raises
  // EInvalidGraphic "Unsupported clipboard format" when the clipboard holds none,
  // leaving Dest unchanged.
  void AssignTo(TPersistent* Dest) const override;

  bool HasFormat(uint16_t Format) const;
  bool HasBitmap() const { return FBitmap != nullptr; }
  // The picture held; nullptr when none.
  const TBitmap* GetBitmap() const { return FBitmap.get(); }
  void Clear();

 private:
  void Changed() const;

  std::unique_ptr<TBitmap> FBitmap;
};

// The process's clipboard.
TClipboard& Clipboard();

}  // namespace vrk
