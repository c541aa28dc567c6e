// BMP files: reading 1, 4, 8, 16, 24 and 32 bits per pixel (bit fields, RLE4 and
// RLE8, bottom-up and top-down) and writing 4, 16 (5-5-5) and 24 bits. Every size
// and offset of a file is checked before it is used; a picture is decoded into a
// scratch bitmap and taken over only when it is complete.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/graphics.h"
#include "platform/streams.h"

namespace vrk {
namespace {

// The largest file the format's 32-bit sizes and offsets can describe.
constexpr int64_t kMaxBmpFileSize = UINT32_MAX;

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

[[noreturn]] void Invalid(const std::string& why) { throw EInvalidGraphic("Bitmap image is not valid: " + why); }

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Reads exactly Count bytes; a short read means the file is truncated.
void ReadExact(TStream& stream, void* buffer, int64_t count) {
  if (count > 0 && stream.Read(buffer, count) != count) Invalid("the file is truncated");
}

// One colour channel of a bit-field pixel, widened to 8 bits by bit replication.
class Channel {
 public:
  explicit Channel(uint32_t mask) : FMask(mask) {
    if (mask == 0) return;
    FShift = std::countr_zero(mask);
    FBits = 32 - std::countl_zero(mask >> FShift);
    if (FBits <= 8) {
      for (uint32_t v = 0; v < (1u << FBits); ++v) {
        uint32_t wide = 0;
        int filled = 0;
        while (filled < 8) {
          wide = (wide << FBits) | v;
          filled += FBits;
        }
        FTable[v] = static_cast<uint8_t>(wide >> (filled - 8));
      }
    }
  }
  uint8_t operator()(uint32_t pixel) const {
    const uint32_t v = (pixel & FMask) >> FShift;
    return FBits <= 8 ? FTable[v] : static_cast<uint8_t>(v >> (FBits - 8));
  }
  uint32_t Mask() const { return FMask; }

 private:
  uint32_t FMask;
  int FShift = 0, FBits = 0;
  std::array<uint8_t, 256> FTable{};
};

// What the headers say.
struct Header {
  int32_t Width = 0, Height = 0;
  bool TopDown = false;
  int Bits = 0;
  uint32_t Compression = kBiRgb;
  uint32_t Masks[3] = {0, 0, 0};    // red, green, blue
  std::vector<TColor> Palette;      // 1 << Bits entries for Bits <= 8; missing ones black
  int64_t DataOffset = 0;           // from the start of the file
  int64_t DataSize = 0;             // declared size of compressed data, 0 when not given
};

// Reads the file header, the information header, the bit fields and the palette,
// leaving the stream anywhere before the pixel data.
Header ReadHeader(TStream& stream) {
  Header h;
  uint8_t file[14];
  ReadExact(stream, file, 14);
  if (file[0] != 'B' || file[1] != 'M') Invalid("no BMP signature");
  h.DataOffset = U32(file + 10);

  uint8_t info[124] = {};
  ReadExact(stream, info, 4);
  const uint32_t infoSize = U32(info);
  const bool core = infoSize == 12;
  if (!core && (infoSize < 16 || infoSize > 4096)) Invalid("unknown header size " + std::to_string(infoSize));
  const uint32_t kept = std::min<uint32_t>(infoSize, sizeof info);
  ReadExact(stream, info + 4, kept - 4);
  if (infoSize > kept) {
    std::vector<uint8_t> rest(infoSize - kept);
    ReadExact(stream, rest.data(), static_cast<int64_t>(rest.size()));
  }
  int64_t consumed = 14 + static_cast<int64_t>(infoSize);

  int64_t width, height;
  if (core) {
    width = U16(info + 4);
    height = U16(info + 6);
    h.Bits = U16(info + 10);
  } else {
    width = static_cast<int32_t>(U32(info + 4));
    height = static_cast<int32_t>(U32(info + 8));
    h.Bits = U16(info + 14);
    h.Compression = U32(info + 16);
    h.DataSize = U32(info + 20);
  }
  if (width < 0) Invalid("negative width");
  if (height < 0) {
    h.TopDown = true;
    height = -height;
    if (height > INT32_MAX) Invalid("height out of range");
  }
  // Headers shorter than 40 bytes and 64-byte ones come from an older system whose
  // compression codes 3 and 4 mean other things.
  const bool oldSystem = !core && (infoSize < 40 || infoSize == 64);
  if (oldSystem && h.Compression > kBiRle4) Invalid("unsupported compression");

  switch (h.Compression) {
    case kBiRgb:
      if (h.Bits != 1 && h.Bits != 4 && h.Bits != 8 && h.Bits != 16 && h.Bits != 24 && h.Bits != 32)
        Invalid("unsupported bit count " + std::to_string(h.Bits));
      break;
    case kBiRle8:
      if (h.Bits != 8) Invalid("RLE8 needs 8 bits per pixel");
      break;
    case kBiRle4:
      if (h.Bits != 4) Invalid("RLE4 needs 4 bits per pixel");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (h.Bits != 16 && h.Bits != 32) Invalid("bit fields need 16 or 32 bits per pixel");
      break;
    default:
      Invalid("unsupported compression " + std::to_string(h.Compression));
  }
  h.Width = static_cast<int32_t>(width);
  h.Height = static_cast<int32_t>(height);

  if (h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields) {
    if (infoSize < 52) {
      // The masks follow a short header.
      uint8_t masks[16];
      const int64_t n = h.Compression == kBiAlphaBitfields ? 16 : 12;
      ReadExact(stream, masks, n);
      consumed += n;
      for (int i = 0; i < 3; ++i) h.Masks[i] = U32(masks + 4 * i);
    } else {
      for (int i = 0; i < 3; ++i) h.Masks[i] = U32(info + 40 + 4 * i);
    }
  } else if (h.Bits == 16) {
    h.Masks[0] = 0x7C00, h.Masks[1] = 0x03E0, h.Masks[2] = 0x001F;
  } else if (h.Bits == 32) {
    h.Masks[0] = 0xFF0000, h.Masks[1] = 0x00FF00, h.Masks[2] = 0x0000FF;
  }

  if (h.Bits <= 8) {
    const int64_t entries = int64_t{1} << h.Bits;
    const int64_t entrySize = core ? 3 : 4;
    const uint32_t used = core ? 0 : U32(info + 32);
    int64_t count = used == 0 ? entries : std::min<int64_t>(used, entries);
    // Some writers declare more colours than they store before the pixel data.
    if (h.DataOffset != 0) {
      if (h.DataOffset < consumed) Invalid("pixel data overlaps the headers");
      count = std::min(count, (h.DataOffset - consumed) / entrySize);
    }
    std::vector<uint8_t> raw(static_cast<std::size_t>(count * entrySize));
    ReadExact(stream, raw.data(), static_cast<int64_t>(raw.size()));
    consumed += static_cast<int64_t>(raw.size());
    h.Palette.assign(static_cast<std::size_t>(entries), clBlack);
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* e = raw.data() + i * entrySize;
      h.Palette[static_cast<std::size_t>(i)] = RGBColor(e[2], e[1], e[0]);
    }
  }
  if (h.DataOffset == 0) h.DataOffset = consumed;
  if (h.DataOffset < consumed) Invalid("pixel data overlaps the headers");
  return h;
}

// Index of each palette entry among the 16 standard colours, or empty when an entry
// is not a standard colour.
std::vector<uint8_t> StandardIndexes(const std::vector<TColor>& palette) {
  std::vector<uint8_t> map(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const auto* hit = std::find(std::begin(StandardPalette16), std::end(StandardPalette16), palette[i]);
    if (hit == std::end(StandardPalette16)) return {};
    map[i] = static_cast<uint8_t>(hit - std::begin(StandardPalette16));
  }
  return map;
}

// Writes a row of palette indexes into a pf4bit or pf24bit row.
void PutIndexedRow(uint8_t* dst, TPixelFormat format, const uint8_t* indexes, int32_t width,
                   const std::vector<TColor>& palette, const std::vector<uint8_t>& standard) {
  if (format == pf4bit) {
    for (int32_t x = 0; x < width; ++x) dst[x] = standard[indexes[x]];
    return;
  }
  for (int32_t x = 0; x < width; ++x, dst += 3) {
    const TColor c = palette[indexes[x]];
    dst[0] = GetBValue(c);
    dst[1] = GetGValue(c);
    dst[2] = GetRValue(c);
  }
}

// Expands one stored row of Bits per pixel into palette indexes.
void UnpackIndexes(const uint8_t* src, int bits, int32_t width, uint8_t* out) {
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  for (int32_t x = 0; x < width; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    out[x] = static_cast<uint8_t>((src[x / perByte] >> shift) & mask);
  }
}

// Decodes RLE8 or RLE4 data into palette indexes, rows in file order. Pixels the
// data skips keep index 0; runs past the right edge are dropped.
std::vector<uint8_t> DecodeRle(const std::vector<uint8_t>& data, int32_t width, int32_t height, bool rle4) {
  std::vector<uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  int64_t x = 0, y = 0;
  std::size_t p = 0;
  const auto put = [&](uint8_t index) {
    if (x < width && y < height) out[static_cast<std::size_t>(y * width + x)] = index;
    ++x;
  };
  // Once every row is passed nothing more can be drawn, whatever data follows.
  while (y < height) {
    if (p + 2 > data.size()) Invalid("RLE data ends early");
    const uint8_t count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(rle4 ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 15) : value);
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (p + 2 > data.size()) Invalid("RLE data ends early");
      x += data[p];
      y += data[p + 1];
      p += 2;
    } else {  // absolute run of Value pixels, padded to a 16-bit boundary
      const std::size_t bytes = rle4 ? (value + 1u) / 2u : value;
      if (p + bytes > data.size()) Invalid("RLE data ends early");
      for (int i = 0; i < value; ++i) {
        put(rle4 ? static_cast<uint8_t>(i % 2 == 0 ? data[p + i / 2] >> 4 : data[p + i / 2] & 15) : data[p + i]);
      }
      p += (bytes + 1) & ~std::size_t{1};
    }
  }
  return out;
}

// Converts one stored row of a picture that is not RLE-compressed.
void ConvertRow(const Header& h, TPixelFormat format, const uint8_t* src, uint8_t* dst, std::vector<uint8_t>& indexes,
                const std::vector<uint8_t>& standard, const Channel& red, const Channel& green, const Channel& blue) {
  if (h.Bits <= 8) {
    if (h.Bits == 8) {
      std::copy(src, src + h.Width, indexes.begin());
    } else {
      UnpackIndexes(src, h.Bits, h.Width, indexes.data());
    }
    PutIndexedRow(dst, format, indexes.data(), h.Width, h.Palette, standard);
  } else if (format == pf15bit) {
    for (int32_t x = 0; x < h.Width; ++x) Put16(dst + 2 * x, U16(src + 2 * x) & 0x7FFFu);
  } else if (h.Bits == 24) {
    std::memcpy(dst, src, static_cast<std::size_t>(h.Width) * 3);
  } else if (h.Bits == 32 && h.Compression == kBiRgb) {
    for (int32_t x = 0; x < h.Width; ++x, dst += 4, src += 4) {
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = 0;
    }
  } else {
    const int step = format == pf32bit ? 4 : 3;
    for (int32_t x = 0; x < h.Width; ++x, dst += step) {
      const uint32_t px = h.Bits == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
      dst[0] = blue(px), dst[1] = green(px), dst[2] = red(px);
      if (step == 4) dst[3] = 0;
    }
  }
}

}  // namespace

void TBitmap::LoadFromStream(TStream& Stream) {
  const int64_t start = Stream.GetPosition();
  Header h;
  try {
    h = ReadHeader(Stream);
  } catch (const EStreamError&) {
    Invalid("the file is truncated");
  }
  CheckPixelLimit("Bitmap image", h.Width, h.Height, GetMaxPixelCount());

  const bool indexed = h.Bits <= 8;
  std::vector<uint8_t> standard;
  if (indexed) standard = StandardIndexes(h.Palette);
  const Channel red(h.Masks[0]), green(h.Masks[1]), blue(h.Masks[2]);
  const bool is555 = h.Bits == 16 && h.Masks[0] == 0x7C00 && h.Masks[1] == 0x03E0 && h.Masks[2] == 0x001F;
  TPixelFormat format = pf24bit;
  if (indexed && !standard.empty()) {
    format = pf4bit;
  } else if (is555) {
    format = pf15bit;
  } else if (h.Bits == 32) {
    format = pf32bit;
  }

  const bool rle = h.Compression == kBiRle8 || h.Compression == kBiRle4;
  const bool empty = h.Width == 0 || h.Height == 0;
  const int64_t rowBytes = (static_cast<int64_t>(h.Width) * h.Bits + 31) / 32 * 4;
  const int64_t dataStart = start + h.DataOffset;
  const int64_t available = Stream.GetSize() - dataStart;
  // The format's sizes and offsets have 32 bits: a file beyond 4 GB cannot describe
  // its pixels, and reading it anyway would take the wrong bytes for them.
  if (Stream.GetSize() - start > kMaxBmpFileSize || h.DataOffset + (rle ? 0 : rowBytes * h.Height) > kMaxBmpFileSize)
    Invalid("larger than 4 GB, which the BMP format cannot describe");
  // Checked before any pixel memory is taken.
  if (!rle && !empty && available < rowBytes * h.Height) Invalid("the file is truncated");

  Progress(psStarting, 0);
  TBitmap image;
  try {
    image.SetPixelFormat(format);
    // A picture without pixels in one direction has none at all.
    if (!empty) image.SetSize(h.Width, h.Height);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory for a bitmap of " + std::to_string(h.Width) + " x " +
                       std::to_string(h.Height) + " pixels");
  }
  try {
    Stream.SetPosition(dataStart);
    if (!empty && rle) {
      const int64_t size = std::max<int64_t>(0, h.DataSize > 0 ? std::min(h.DataSize, available) : available);
      std::vector<uint8_t> compressed(static_cast<std::size_t>(size));
      ReadExact(Stream, compressed.data(), size);
      const std::vector<uint8_t> indexes = DecodeRle(compressed, h.Width, h.Height, h.Compression == kBiRle4);
      for (int32_t row = 0; row < h.Height; ++row) {
        const int32_t y = h.TopDown ? row : h.Height - 1 - row;
        PutIndexedRow(image.GetScanLine(y), format,
                      indexes.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(h.Width), h.Width,
                      h.Palette, standard);
      }
    } else if (!empty) {
      std::vector<uint8_t> raw(static_cast<std::size_t>(rowBytes));
      std::vector<uint8_t> indexes(indexed ? static_cast<std::size_t>(h.Width) : 0);
      uint8_t lastPercent = 0;
      for (int32_t row = 0; row < h.Height; ++row) {
        ReadExact(Stream, raw.data(), rowBytes);
        ConvertRow(h, format, raw.data(), image.GetScanLine(h.TopDown ? row : h.Height - 1 - row), indexes, standard,
                   red, green, blue);
        const auto percent = static_cast<uint8_t>((static_cast<int64_t>(row) + 1) * 100 / h.Height);
        if (percent != lastPercent && percent < 100) {
          lastPercent = percent;
          Progress(psRunning, percent);
        }
      }
    }
  } catch (const EStreamError&) {
    Invalid("the file is truncated");
  }

  TakePicture(image);
  Progress(psEnding, 100);
}

void TBitmap::SaveToStream(TStream& Stream) const {
  const int bits = FPixelFormat == pf4bit ? 4 : FPixelFormat == pf15bit ? 16 : 24;
  const int64_t rowBytes = (static_cast<int64_t>(FWidth) * bits + 31) / 32 * 4;
  const int64_t paletteBytes = FPixelFormat == pf4bit ? 64 : 0;
  const int64_t offset = 14 + 40 + paletteBytes;
  const int64_t imageBytes = rowBytes * FHeight;
  if (offset + imageBytes > kMaxBmpFileSize) throw EInvalidGraphic("Bitmap image is too large for the BMP format");

  std::vector<uint8_t> head(static_cast<std::size_t>(offset), 0);
  uint8_t* p = head.data();
  p[0] = 'B', p[1] = 'M';
  Put32(p + 2, static_cast<uint32_t>(offset + imageBytes));
  Put32(p + 10, static_cast<uint32_t>(offset));
  p += 14;
  Put32(p, 40);
  Put32(p + 4, static_cast<uint32_t>(FWidth));
  Put32(p + 8, static_cast<uint32_t>(FHeight));  // positive: rows bottom-up
  Put16(p + 12, 1);
  Put16(p + 14, static_cast<uint32_t>(bits));
  Put32(p + 16, kBiRgb);
  Put32(p + 20, static_cast<uint32_t>(imageBytes));
  Put32(p + 24, 3780);  // 96 pixels per inch
  Put32(p + 28, 3780);
  Put32(p + 32, FPixelFormat == pf4bit ? 16 : 0);
  p += 40;
  if (FPixelFormat == pf4bit) {
    for (int i = 0; i < 16; ++i, p += 4) {
      p[0] = GetBValue(StandardPalette16[i]), p[1] = GetGValue(StandardPalette16[i]),
      p[2] = GetRValue(StandardPalette16[i]), p[3] = 0;
    }
  }
  Stream.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));

  std::vector<uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
  for (int32_t y = FHeight - 1; y >= 0; --y) {
    const uint8_t* src = GetScanLine(y);
    switch (FPixelFormat) {
      case pf4bit:
        std::fill(row.begin(), row.end(), 0);
        for (int32_t x = 0; x < FWidth; ++x) {
          row[static_cast<std::size_t>(x / 2)] |= static_cast<uint8_t>((src[x] & 15) << (x % 2 == 0 ? 4 : 0));
        }
        break;
      case pf15bit:
        for (int32_t x = 0; x < FWidth; ++x) Put16(row.data() + 2 * x, U16(src + 2 * x) & 0x7FFFu);
        break;
      case pf24bit:
        std::memcpy(row.data(), src, static_cast<std::size_t>(FWidth) * 3);
        break;
      case pf32bit:
        for (int32_t x = 0; x < FWidth; ++x) {
          row[static_cast<std::size_t>(3 * x)] = src[4 * x];
          row[static_cast<std::size_t>(3 * x + 1)] = src[4 * x + 1];
          row[static_cast<std::size_t>(3 * x + 2)] = src[4 * x + 2];
        }
        break;
    }
    Stream.WriteBuffer(row.data(), rowBytes);
  }
}

}  // namespace vrk
