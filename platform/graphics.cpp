// Graphics objects, pens, brushes, fonts and bitmap storage.
#include "platform/graphics.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>

#include "platform/errors.h"
#include "platform/internal/canvas_pixels.h"

namespace vrk {

using namespace canvas_internal;

// Index order here is the value a pf4bit pixel stores: NearestStandardColor returns a position in
// this array, not a colour.
const TColor StandardPalette16[16] = {clBlack, clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clGray,
                                      clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};

namespace canvas_internal {

// Picks the palette entry with the smallest squared RGB distance. The strict comparison keeps the
// first entry on a tie, so 0x404040 (64, 64, 64), which is 12288 from both black and grey, maps to
// black (index 0). The largest possible distance, 3 * 255 * 255 = 195075, fits easily in int32_t.
uint8_t NearestStandardColor(TColor C) {
  const int32_t r = GetRValue(C), g = GetGValue(C), b = GetBValue(C);
  uint8_t best = 0;
  int32_t bestDist = std::numeric_limits<int32_t>::max();
  for (uint8_t i = 0; i < 16; ++i) {
    const TColor p = StandardPalette16[i];
    const int32_t dr = r - GetRValue(p), dg = g - GetGValue(p), db = b - GetBValue(p);
    const int32_t d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

}  // namespace canvas_internal

// ---------------------------------------------------------------------------
// TGraphic

void CheckPixelLimit(const char* Kind, int64_t Width, int64_t Height, int64_t Limit) {
  // A pixel count equal to the limit passes. With no limit of the caller's own (Limit <= 0), 16384
  // x 16384 = 2^28 is accepted and 16385 x 16384 is refused.
  const int64_t pixels = Width * Height;
  const std::string size = std::to_string(Width) + " x " + std::to_string(Height);
  if (Limit > 0 && pixels > Limit) {
    throw EGraphicTooLarge(std::string(Kind) + " of " + size + " pixels exceeds the maximum of " +
                               std::to_string(Limit) + " pixels",
                           static_cast<int>(Width), static_cast<int>(Height));
  }
  // Only reached when the caller set no limit, so the message names the readers' own cap.
  if (Limit <= 0 && pixels > DefaultMaxPixelCount) {
    throw EGraphicTooLarge(std::string(Kind) + " of " + size + " pixels exceeds the supported maximum of " +
                               std::to_string(DefaultMaxPixelCount) + " pixels",
                           static_cast<int>(Width), static_cast<int>(Height));
  }
}

void TGraphic::Progress(TProgressStage Stage, uint8_t PercentDone) {
  // Reports to the handler with RedrawNow false, an empty rectangle and no message. Without a
  // handler, progress is dropped.
  if (OnProgress) OnProgress(this, Stage, PercentDone, false, TRect{}, std::string());
}

// ---------------------------------------------------------------------------
// Pen, brush, font

void TPen::Assign(const TPersistent* Source) {
  // Copies only from a TPen or a class derived from it. Any other source goes to the base class's
  // Assign.
  if (const auto* s = dynamic_cast<const TPen*>(Source)) {
    FColor = s->FColor;
    FWidth = s->FWidth;
    FStyle = s->FStyle;
    FMode = s->FMode;
    return;
  }
  TPersistent::Assign(Source);
}

void TBrush::Assign(const TPersistent* Source) {
  // Same pattern as TPen::Assign: colour and style from a TBrush, anything else to the base class.
  if (const auto* s = dynamic_cast<const TBrush*>(Source)) {
    FColor = s->FColor;
    FStyle = s->FStyle;
    return;
  }
  TPersistent::Assign(Source);
}

void TFont::Assign(const TPersistent* Source) {
  // Copies every font field from a TFont; other sources go to the base class.
  if (const auto* s = dynamic_cast<const TFont*>(Source)) {
    FName = s->FName;
    FSize = s->FSize;
    FStyle = s->FStyle;
    FColor = s->FColor;
    FEscapement = s->FEscapement;
    return;
  }
  TPersistent::Assign(Source);
}

int32_t TFont::GetHeight() const {
  // Size * 4 / 3 never ends in a half, so rounding to nearest is one truncating division.
  const int64_t s = FSize;
  // Worked in int64_t so 4 * s cannot overflow before the clamp. Size 8 gives (32 + 1) / 3 = 11
  // (10.67 rounded), and size 9 gives 37 / 3 = 12. Size -8 gives -33 / 3 = -11, because division
  // truncates toward zero.
  const int64_t h = (4 * s + (s >= 0 ? 1 : -1)) / 3;
  return static_cast<int32_t>(std::clamp<int64_t>(h, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------------------
// TBitmap storage

namespace {

// Row stride in bytes, rounded up to four so every row starts aligned.
int32_t StrideFor(int32_t Width, TPixelFormat Format) {
  // Width 5 at pf24bit is 15 bytes, and (15 + 3) & ~3 gives 16. Width 0 gives a stride of 0.
  const int64_t bytes = (static_cast<int64_t>(Width) * BytesPerPixel(Format) + 3) & ~int64_t{3};
  if (bytes > std::numeric_limits<int32_t>::max()) throw EOutOfMemory("Bitmap row too large");
  return static_cast<int32_t>(bytes);
}

// Clears the bytes between a row's pixels and the next row.
void ClearPadding(TPixelStore& Pixels, int32_t Width, TPixelFormat Format, int32_t Stride, int32_t Height) {
  const std::size_t used = static_cast<std::size_t>(Width) * static_cast<std::size_t>(BytesPerPixel(Format));
  // Padding is at most 3 bytes, since the stride is the pixel bytes rounded up to four. Width 5 at
  // pf24bit has 15 used bytes and 1 pad byte per row.
  const std::size_t pad = static_cast<std::size_t>(Stride) - used;
  if (pad == 0 || Width == 0) return;
  for (int32_t y = 0; y < Height; ++y)
    std::memset(Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride) + used, 0, pad);
}

TPixelStore AllocatePixels(int32_t Width, int32_t Stride, int32_t Height) {
  // The byte count is computed in 64 bits so that stride times height cannot wrap in int32_t.
  const uint64_t total = static_cast<uint64_t>(Stride) * static_cast<uint64_t>(Height);
  const auto failure = [&] {
    return EOutOfMemory("Out of memory for a bitmap of " + std::to_string(Width) + " x " + std::to_string(Height) +
                        " pixels (" + std::to_string(total) + " bytes)");
  };
  // The store's bytes are left unset: the allocator's one-argument construct default-initialises
  // each uint8_t. Both a failed allocation and a size beyond the vector's maximum become
  // EOutOfMemory, with the size in the message.
  try {
    return TPixelStore(static_cast<std::size_t>(total));
  } catch (const std::bad_alloc&) {
    throw failure();
  } catch (const std::length_error&) {
    throw failure();
  }
}

template <class P>
void FillWhiteT(uint8_t* Row, int32_t From, int32_t To) {
  // Encodes white once per run and stores it into pixels From..To-1 of the row.
  const typename P::Stored white = P::Encode(clWhite);
  for (int32_t x = From; x < To; ++x) P::Store(Row + static_cast<std::ptrdiff_t>(x) * P::Bytes, white);
}

void FillWhite(TPixelFormat Format, uint8_t* Row, int32_t From, int32_t To) {
  if (From >= To) return;
  // DispatchFormat calls the lambda with an object whose type carries the format's static Load,
  // Store, Encode and Decode. Each format therefore gets its own instantiation.
  DispatchFormat(Format, [&](auto P) { FillWhiteT<decltype(P)>(Row, From, To); });
}

template <class S, class D>
void ConvertRowT(const uint8_t* Src, uint8_t* Dst, int32_t Count) {
  // Equal formats copy bytes unchanged.
  if constexpr (std::is_same_v<S, D>) {
    std::memcpy(Dst, Src, static_cast<std::size_t>(Count) * S::Bytes);
  } else {
    // Neighbouring pixels often share a colour; that saves the palette search of pf4bit.
    typename S::Stored lastIn = S::Load(Src);
    // The first pixel is read before the loop, so Count must be at least 1. SetPixelFormat only
    // calls this when FWidth > 0.
    typename D::Stored lastOut = D::Encode(S::Decode(lastIn));
    for (int32_t x = 0; x < Count; ++x) {
      const typename S::Stored v = S::Load(Src + static_cast<std::ptrdiff_t>(x) * S::Bytes);
      if (v != lastIn) {
        lastIn = v;
        lastOut = D::Encode(S::Decode(v));
      }
      D::Store(Dst + static_cast<std::ptrdiff_t>(x) * D::Bytes, lastOut);
    }
  }
}

// Blocks from this size on are advised into huge pages.
constexpr std::uintptr_t kHugePageBlock = std::uintptr_t{32} << 20;
// Huge page size and alignment, 2 MiB. Only whole aligned pages inside a block are advised.
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Advises the whole huge pages inside a block into huge pages or out of them. Advice
// only: where the system has none the block works as it is.
void AdvisePages([[maybe_unused]] void* Block, [[maybe_unused]] std::size_t Bytes, [[maybe_unused]] bool Huge) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  if (Bytes < kHugePageBlock) return;
  const auto at = reinterpret_cast<std::uintptr_t>(Block);
  // Rounds the start up and the end down to the 2 MiB alignment. A 32 MiB block at 0x100000
  // advises 0x200000 to 0x2000000, which is 30 MiB. The result of madvise is ignored.
  const std::uintptr_t first = (at + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (at + Bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, Huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#endif
}

}  // namespace

template <class T>
T* TPixelAllocator<T>::allocate(std::size_t Count) {
  // Refuses a count whose byte size would overflow, with bad_alloc, which AllocatePixels turns
  // into EOutOfMemory.
  if (Count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
  const std::size_t bytes = Count * sizeof(T);
  void* p = ::operator new(bytes);
  AdvisePages(p, bytes, true);
  return static_cast<T*>(p);
}

template <class T>
void TPixelAllocator<T>::deallocate(T* Pointer, std::size_t) noexcept {
  ::operator delete(Pointer);
}

// Explicit instantiation, so the allocate and deallocate defined in this file exist for
// TPixelStore.
template struct TPixelAllocator<uint8_t>;

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t Width, int32_t Height) {
  // The new store is filled completely before the swap. If allocation fails, the bitmap keeps its
  // old size and pixels.
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  if (Width == FWidth && Height == FHeight) return;
  const int32_t stride = StrideFor(Width, FPixelFormat);
  TPixelStore pixels = AllocatePixels(Width, stride, Height);
  // Resizing 4 x 3 to 6 x 2 keeps 4 pixels of rows 0 and 1, whitens their pixels 4 and 5, and
  // drops row 2.
  const int32_t keepW = std::min(Width, FWidth), keepH = std::min(Height, FHeight);
  const std::size_t keepBytes = static_cast<std::size_t>(keepW) * static_cast<std::size_t>(BytesPerPixel(FPixelFormat));
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    if (y < keepH) {
      // When nothing overlaps, the copy is skipped, so an empty FPixels is never read.
      if (keepBytes) std::memcpy(row, FPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(FStride), keepBytes);
      FillWhite(FPixelFormat, row, keepW, Width);
    } else {
      FillWhite(FPixelFormat, row, 0, Width);
    }
  }
  ClearPadding(pixels, Width, FPixelFormat, stride, Height);
  FPixels.swap(pixels);
  FWidth = Width;
  FHeight = Height;
  FStride = stride;
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  // Formats past pf32bit are refused before anything changes. Equal formats return without
  // reallocating.
  if (Value > pf32bit) throw EInvalidGraphic("Invalid pixel format");
  if (Value == FPixelFormat) return;
  const int32_t stride = StrideFor(FWidth, Value);
  TPixelStore pixels = AllocatePixels(FWidth, stride, FHeight);
  // Padding is cleared up front because the row conversion writes only pixel bytes.
  ClearPadding(pixels, FWidth, Value, stride, FHeight);
  if (FWidth > 0) {
    // The nested dispatch chooses one ConvertRowT for each pair of source and destination formats.
    // Rows are read with the old stride and written with the new one.
    DispatchFormat(FPixelFormat, [&](auto S) {
      DispatchFormat(Value, [&](auto D) {
        for (int32_t y = 0; y < FHeight; ++y)
          ConvertRowT<decltype(S), decltype(D)>(FPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(FStride),
                                                pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                                                FWidth);
      });
    });
  }
  FPixels.swap(pixels);
  FStride = stride;
  FPixelFormat = Value;
}

uint8_t* TBitmap::GetScanLine(int32_t Row) {
  // Rows are FStride bytes apart, and the padding follows each row's pixels. An index outside
  // 0..FHeight-1 throws instead of returning a pointer.
  if (Row < 0 || Row >= FHeight) throw EInvalidGraphic("Scan line index out of range");
  return FPixels.data() + static_cast<std::size_t>(Row) * static_cast<std::size_t>(FStride);
}

const uint8_t* TBitmap::GetScanLine(int32_t Row) const {
  if (Row < 0 || Row >= FHeight) throw EInvalidGraphic("Scan line index out of range");
  return FPixels.data() + static_cast<std::size_t>(Row) * static_cast<std::size_t>(FStride);
}

void TBitmap::SetSizeUnset(int32_t Width, int32_t Height, bool Sparse) {
  // Unlike SetSize, this always reallocates, even at the same size. It copies nothing and keeps
  // the pixel format.
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  const int32_t stride = StrideFor(Width, FPixelFormat);
  TPixelStore pixels = AllocatePixels(Width, stride, Height);
  // Undoes the huge-page advice the allocator gave to a large block.
  if (Sparse) AdvisePages(pixels.data(), pixels.size(), false);
  FPixels.swap(pixels);
  FWidth = Width;
  FHeight = Height;
  FStride = stride;
}

void TBitmap::TakePicture(TBitmap& Decoded) {
  // Everything is swapped, so Decoded ends up holding this bitmap's former picture.
  std::swap(FWidth, Decoded.FWidth);
  std::swap(FHeight, Decoded.FHeight);
  std::swap(FStride, Decoded.FStride);
  std::swap(FPixelFormat, Decoded.FPixelFormat);
  FPixels.swap(Decoded.FPixels);
}

TCanvas* TBitmap::GetCanvas() {
  // Created on first use and owned by the bitmap. Later calls return the same canvas.
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(this);
  return FCanvas.get();
}

void TBitmap::Assign(const TPersistent* Source) {
  if (Source == nullptr) {
    // Assigning nothing empties the image, keeping its pixel format.
    FPixels.clear();
    // Releasing the capacity is only a request to the vector.
    FPixels.shrink_to_fit();
    FWidth = FHeight = 0;
    FStride = 0;
    return;
  }
  if (const auto* s = dynamic_cast<const TBitmap*>(Source)) {
    if (s == this) return;
    // The copy is made into a temporary before anything changes. A failed copy leaves this bitmap
    // as it was and is reported as EOutOfMemory. The stride is copied too, so rows keep the
    // source's layout.
    TPixelStore pixels;
    try {
      pixels = s->FPixels;
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory("Out of memory copying a bitmap");
    }
    FPixels.swap(pixels);
    FWidth = s->FWidth;
    FHeight = s->FHeight;
    FStride = s->FStride;
    FPixelFormat = s->FPixelFormat;
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::AssignTo(TPersistent* Dest) const {
  // Copying to another TBitmap reuses TBitmap::Assign. Other destinations go to the base class.
  if (auto* d = dynamic_cast<TBitmap*>(Dest)) {
    d->Assign(this);
    return;
  }
  TGraphic::AssignTo(Dest);
}

// ---------------------------------------------------------------------------
// TCanvas: construction and single pixels

TCanvas::TCanvas(TBitmap* Target) : FBitmap(Target) {}
TCanvas::~TCanvas() = default;

TColor TCanvas::GetPixel(int32_t X, int32_t Y) const {
  // The bounds are checked here, so GetScanLine never throws from this call. clInvalid differs
  // from clWhite only in the top byte. For pf4bit, the result is the palette colour, not the
  // colour that was drawn.
  if (FBitmap == nullptr || X < 0 || Y < 0 || X >= FBitmap->GetWidth() || Y >= FBitmap->GetHeight()) return clInvalid;
  const uint8_t* p = FBitmap->GetScanLine(Y) + static_cast<std::ptrdiff_t>(X) * BytesPerPixel(FBitmap->GetPixelFormat());
  return DispatchFormat(FBitmap->GetPixelFormat(), [p](auto P) -> TColor {
    using Fmt = decltype(P);
    return Fmt::Decode(Fmt::Load(p));
  });
}

void TCanvas::SetPixel(int32_t X, int32_t Y, TColor Color) {
  // Writes the encoded colour directly, without the pen mode. Outside the bitmap or without one,
  // the call does nothing.
  if (FBitmap == nullptr || X < 0 || Y < 0 || X >= FBitmap->GetWidth() || Y >= FBitmap->GetHeight()) return;
  uint8_t* p = FBitmap->GetScanLine(Y) + static_cast<std::ptrdiff_t>(X) * BytesPerPixel(FBitmap->GetPixelFormat());
  DispatchFormat(FBitmap->GetPixelFormat(), [p, Color](auto P) {
    using Fmt = decltype(P);
    Fmt::Store(p, Fmt::Encode(Color));
  });
}

}  // namespace vrk
