// Faces for the canvas's text: names resolved through fontconfig, glyphs rendered by
// FreeType and kept per face, size, style and angle, and the built-in face for a
// system without fonts.
#include "platform/internal/font_cache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vrk::fontcache {
namespace {

// Glyphs up to this em size are rendered once and kept; larger ones are rasterised
// straight into the clipped target each time, so a huge font costs only what shows.
constexpr int32_t kCachedSizeLimit = 256;
// Rendered glyphs kept before the glyph caches are emptied.
constexpr std::size_t kGlyphCacheBytes = 24u << 20;
// Sized faces kept before they are all released.
constexpr std::size_t kMaxInstances = 64;
// Shear of a slanted face made from an upright one (about 11 degrees).
constexpr double kSyntheticSlant = 0.2;

// Rounds halves upwards through floor(v + 0.5): 2.5 gives 3 and -2.5 gives -2.
int32_t RoundToInt(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// Scales font units to pixels, rounding to nearest.
int32_t Scale(FT_Long units, int32_t pixelSize, FT_UShort unitsPerEm) {
  // A face that reports zero units per em scales every value to 0 instead of dividing by zero.
  if (unitsPerEm == 0) return 0;
  // For example, 1638 units at 16 pixels with 2048 units per em gives 12.8, which rounds to 13.
  return RoundToInt(static_cast<double>(units) * pixelSize / unitsPerEm);
}

// ---------------------------------------------------------------- built-in face

class BuiltinFace final : public Face {
 public:
  // One cell of the built-in glyph grid is pixelSize / 10 pixels, rounded and at least 1. Size 24
  // gives 2, and size 4 gives 0.4, which is raised to 1. Every metric is a fixed multiple of that
  // cell.
  BuiltinFace(int32_t pixelSize, bool bold, bool italic)
      : FScale(std::max(1, RoundToInt(pixelSize / 10.0))), FBold(bold), FItalic(italic) {
    FMetrics.Ascent = 8 * FScale;
    FMetrics.Descent = 2 * FScale;
    FMetrics.UnderlineOffset = FScale;
    FMetrics.UnderlineThickness = FScale;
    // A negative offset lies above the baseline. With a cell of 2 the strike line sits 6 pixels
    // up.
    FMetrics.StrikeOffset = -3 * FScale;
    FMetrics.StrikeThickness = FScale;
  }

  const FontMetrics& Metrics() const override { return FMetrics; }
  // Every character advances six cells: the five glyph columns and one blank column, which the
  // synthetic bold may ink.
  int32_t Advance(char32_t) override { return 6 * FScale; }
  // Half the side of the square around the pen position that DrawGlyph scans for every angle.
  int32_t Reach() const override { return 12 * FScale; }

  // Samples the scaled glyph at each target pixel centre, mapped back into the
  // unrotated, unslanted glyph grid.
  void DrawGlyph(char32_t C, int32_t X, int32_t Y, const Orientation& O, int32_t ClipWidth, int32_t ClipHeight,
                 CoverageSink& Sink) override {
    const uint8_t* rows = BuiltinGlyphRows(C);
    const int32_t reach = Reach();
    // The scanned square is 2 * reach + 1 pixels wide, centred on the pen and clipped to the
    // target. Nothing is drawn when none of it is visible.
    const int32_t x0 = std::max(0, X - reach), x1 = std::min(ClipWidth, X + reach + 1);
    const int32_t y0 = std::max(0, Y - reach), y1 = std::min(ClipHeight, Y + reach + 1);
    if (x0 >= x1 || y0 >= y1) return;
    const double inv = 1.0 / FScale;
    const double slant = FItalic ? kSyntheticSlant : 0.0;
    FRow.resize(static_cast<std::size_t>(x1 - x0));
    for (int32_t py = y0; py < y1; ++py) {
      bool any = false;
      // Adding 0.5 samples each pixel at its centre instead of its corner.
      const double dy = (py - Y) + 0.5;
      for (int32_t px = x0; px < x1; ++px) {
        const double dx = (px - X) + 0.5;
        // Text frame: u along the line, v downwards from the baseline.
        const double u = dx * O.Cos - dy * O.Sin;
        const double v = dx * O.Sin + dy * O.Cos;
        // The slant takes 0.2 of v into the column. Above the baseline v is negative, so those
        // rows are sampled further left and the glyph leans right. With a cell of 2, a point 10
        // pixels up shifts by 2 pixels.
        const int32_t col = static_cast<int32_t>(std::floor((u + slant * v) * inv));
        // Adding 7 makes rows 0 to 6 lie above the baseline and rows 7 and 8 below it, matching
        // the ascent of 8 and the descent of 2 cells only roughly. Any v outside the nine rows
        // inks nothing.
        const int32_t row = static_cast<int32_t>(std::floor(v * inv)) + 7;
        bool ink = false;
        if (row >= 0 && row < 9) {
          // Bold also inks each pixel one column to the right of a set bit, by testing column col
          // - 1.
          ink = Bit(rows[row], col) || (FBold && Bit(rows[row], col - 1));
        }
        FRow[static_cast<std::size_t>(px - x0)] = ink ? 255 : 0;
        any = any || ink;
      }
      // Rows without ink are not passed to the sink at all.
      if (any) Sink.Span(py, x0, x1 - x0, FRow.data());
    }
  }

 private:
  // Column 0 is the highest of the five low bits, so a row value is read left to right from bit 4
  // down to bit 0.
  static bool Bit(uint8_t bits, int32_t col) { return col >= 0 && col < 5 && ((bits >> (4 - col)) & 1) != 0; }

  int32_t FScale;
  bool FBold, FItalic;
  FontMetrics FMetrics;
  std::vector<uint8_t> FRow;
};

// ---------------------------------------------------------------- FreeType faces

struct CachedGlyph {
  // Left and Top place the bitmap's top-left corner relative to the pen, with Top counted upwards;
  // DrawGlyph places it at Y - Top.
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Coverage;  // Width x Height, rows top-down
};

struct CharInfo {
  FT_UInt Index = 0;
  int32_t Advance = 0;
  // False until Info has looked the character up, so a zero index or advance is stored and not
  // looked up again.
  bool Known = false;
};

// One sized instance of a shared FT_Face: it owns only its FT_Size and activates it before each
// use, so instances of one face at different sizes do not disturb each other.
class FreeTypeFace final : public Face {
 public:
  // Takes over Size, a size object of Face.
  FreeTypeFace(FT_Library library, FT_Face face, FT_Size size, int32_t pixelSize, bool synthBold, bool synthItalic,
               std::size_t& glyphBytes)
      : FLibrary(library),
        FFace(face),
        FSize(size),
        FPixelSize(pixelSize),
        FSynthItalic(synthItalic),
        FGlyphBytes(glyphBytes) {
    FT_Activate_Size(FSize);
    FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(pixelSize));
    const FT_UShort upem = FFace->units_per_EM;
    // The bold strength is in 26.6 units, one pixel per 24 pixels of size and at least one. Size
    // 48 gives 2 pixels, stored as 128, and size 12 gives 1 pixel, stored as 64.
    FBoldStrength = synthBold ? std::max(1, RoundToInt(pixelSize / 24.0)) * 64 : 0;

    FT_Long ascender = FFace->ascender, descender = -FFace->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
    // The OS/2 windows ascent and descent replace the face's own when the table exists, has a real
    // version and gives a non-zero height.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      ascender = os2->usWinAscent;
      descender = os2->usWinDescent;
    }
    FMetrics.Ascent = std::max(1, Scale(ascender, pixelSize, upem));
    FMetrics.Descent = std::max(0, Scale(descender, pixelSize, upem));
    FMetrics.UnderlineThickness = std::max(1, Scale(FFace->underline_thickness, pixelSize, upem));
    // The face gives the centre of the underline; the offset is to its top.
    FMetrics.UnderlineOffset =
        std::max(1, Scale(-FFace->underline_position - FFace->underline_thickness / 2, pixelSize, upem));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
      FMetrics.StrikeThickness = std::max(1, Scale(os2->yStrikeoutSize, pixelSize, upem));
      // Negated so that a strike line above the baseline gets a negative offset, as in the
      // built-in face.
      FMetrics.StrikeOffset = -Scale(os2->yStrikeoutPosition, pixelSize, upem);
    } else {
      FMetrics.StrikeThickness = FMetrics.UnderlineThickness;
      // Without a strikeout size, the line goes a third of the ascent above the baseline with the
      // underline's thickness.
      FMetrics.StrikeOffset = -std::max(1, FMetrics.Ascent / 3);
    }
    // Four em sizes, plus the bold widening in whole pixels, plus a 2-pixel margin.
    FReach = 4 * pixelSize + FBoldStrength / 64 + 2;
  }

  // Only the size is freed; the FT_Face stays with the cache, which may hand it to other
  // instances.
  ~FreeTypeFace() override { FT_Done_Size(FSize); }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  const FontMetrics& Metrics() const override { return FMetrics; }
  int32_t Reach() const override { return FReach; }

  int32_t Advance(char32_t C) override { return Info(C).Advance; }

  // The character lookups above index 255 go too, since they are charged to the same byte count;
  // the first 256 entries in FLow stay.
  void DropGlyphs() {
    FGlyphs.clear();
    FHigh.clear();
  }

  void DrawGlyph(char32_t C, int32_t X, int32_t Y, const Orientation& O, int32_t ClipWidth, int32_t ClipHeight,
                 CoverageSink& Sink) override {
    const FT_UInt index = Info(C).Index;
    // Up to kCachedSizeLimit pixels the glyph comes from the per-angle cache; above it the outline
    // is rasterised each time.
    if (FPixelSize <= kCachedSizeLimit) {
      const CachedGlyph& g = Glyph(index, O);
      const int32_t gx = X + g.Left, gy = Y - g.Top;
      const int32_t x0 = std::max(0, gx), x1 = std::min(ClipWidth, gx + g.Width);
      const int32_t y0 = std::max(0, gy), y1 = std::min(ClipHeight, gy + g.Height);
      // An empty glyph has zero width and returns here; an empty row range simply skips the loop.
      if (x0 >= x1) return;
      for (int32_t y = y0; y < y1; ++y) {
        // The source row is offset by how far clipping moved x0 past the glyph's left edge.
        const uint8_t* row = g.Coverage.data() + static_cast<std::size_t>(y - gy) * static_cast<std::size_t>(g.Width);
        Sink.Span(y, x0, x1 - x0, row + (x0 - gx));
      }
      return;
    }
    DrawDirect(index, X, Y, O, ClipWidth, ClipHeight, Sink);
  }

 private:
  // Glyph index and unrotated advance, looked up once per character.
  const CharInfo& Info(char32_t C) {
    CharInfo* info;
    if (C < FLow.size()) {
      info = &FLow[C];
    } else {
      const auto [it, added] = FHigh.try_emplace(C);
      if (added) FGlyphBytes += sizeof(CharInfo) + 32;
      info = &it->second;
    }
    if (!info->Known) {
      info->Index = FT_Get_Char_Index(FFace, C);
      // The transform is cleared so the advance is measured unrotated and unslanted.
      Select(0, false);
      FT_Fixed advance = 0;
      // A failed lookup counts as a zero advance.
      if (FT_Get_Advance(FFace, info->Index, LoadFlags(true), &advance) != 0) advance = 0;
      // 16.16 to whole pixels; the synthetic bold widens each glyph by its strength.
      info->Advance = RoundToInt((static_cast<double>(advance) / 65536.0) + FBoldStrength / 64.0);
      info->Known = true;
    }
    return *info;
  }

  // Light hinting is used only for glyphs that are not turned (see LoadOutline); embedded bitmaps
  // are never used.
  static FT_Int32 LoadFlags(bool hinted) {
    return FT_LOAD_NO_BITMAP | (hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
  }

  // Makes this instance's size current and sets the face's transform for the angle.
  void Select(int32_t tenths, bool withTransform) {
    FT_Activate_Size(FSize);
    if (!withTransform) {
      FT_Set_Transform(FFace, nullptr, nullptr);
      return;
    }
    double c = 1.0, s = 0.0;
    if (tenths != 0) {
      const double a = tenths * 3.14159265358979323846 / 1800.0;
      c = std::cos(a);
      s = std::sin(a);
    }
    const double sh = FSynthItalic ? kSyntheticSlant : 0.0;
    // Rotation after the slant, in FreeType's y-up space.
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(std::lround(c * 65536.0));
    // The columns are the rotation applied after a shear that moves x by sh times y. The result is
    // xy = c * sh - s and yy = s * sh + c, written as 16.16 fixed point.
    m.xy = static_cast<FT_Fixed>(std::lround((c * sh - s) * 65536.0));
    m.yx = static_cast<FT_Fixed>(std::lround(s * 65536.0));
    m.yy = static_cast<FT_Fixed>(std::lround((s * sh + c) * 65536.0));
    FT_Set_Transform(FFace, &m, nullptr);
  }

  // Loads the outline of a glyph turned and styled for the angle; false when the
  // face cannot give one (the glyph then draws nothing).
  bool LoadOutline(FT_UInt index, int32_t tenths) {
    Select(tenths, true);
    if (FT_Load_Glyph(FFace, index, LoadFlags(tenths == 0)) != 0) return false;
    FT_GlyphSlot slot = FFace->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    // Emboldening widens the outline on both axes by the same strength that Info added to the
    // advance.
    if (FBoldStrength > 0) FT_Outline_EmboldenXY(&slot->outline, FBoldStrength, FBoldStrength);
    return true;
  }

  const CachedGlyph& Glyph(FT_UInt index, const Orientation& O) {
    // The key holds the angle in the upper 32 bits and the glyph index in the lower.
    const uint64_t key = (static_cast<uint64_t>(O.Tenths) << 32) | index;
    auto it = FGlyphs.find(key);
    if (it != FGlyphs.end()) return it->second;
    CachedGlyph g;
    // A glyph that cannot be loaded or rendered is stored empty, so it is not tried again and
    // draws nothing.
    if (LoadOutline(index, O.Tenths) && FT_Render_Glyph(FFace->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = FFace->glyph->bitmap;
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
        g.Left = FFace->glyph->bitmap_left;
        g.Top = FFace->glyph->bitmap_top;
        g.Width = static_cast<int32_t>(bm.width);
        g.Height = static_cast<int32_t>(bm.rows);
        g.Coverage.resize(static_cast<std::size_t>(g.Width) * static_cast<std::size_t>(g.Height));
        const int pitch = bm.pitch;
        for (int32_t y = 0; y < g.Height; ++y) {
          // A negative pitch means the bitmap is stored bottom-up; rows are read in reverse so
          // Coverage stays top-down.
          const unsigned char* src = pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(y) * pitch
                                                : bm.buffer + static_cast<std::ptrdiff_t>(g.Height - 1 - y) * -pitch;
          std::copy(src, src + g.Width, g.Coverage.begin() + static_cast<std::ptrdiff_t>(y) * g.Width);
        }
      }
    }
    // Each entry is charged its coverage bytes, its struct size and 32 more, even when it is
    // empty.
    FGlyphBytes += g.Coverage.size() + sizeof(CachedGlyph) + 32;
    return FGlyphs.emplace(key, std::move(g)).first->second;
  }

  struct DirectTarget {
    CoverageSink* Sink;
    int32_t Left, Bottom;  // target pixel of the raster's (0, 0) cell: column and row below it
  };

  // FreeType counts y upwards from the raster's bottom, so the row is taken from Bottom downwards.
  // A span is passed in chunks of up to 256 bytes of its single coverage: a span of 600 goes out
  // as 256, 256 and 88.
  static void DirectSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto* t = static_cast<const DirectTarget*>(user);
    const int32_t row = t->Bottom - 1 - y;
    for (int i = 0; i < count; ++i) {
      const uint8_t cov = spans[i].coverage;
      const int32_t len = spans[i].len;
      std::array<uint8_t, 256> buf;
      buf.fill(cov);
      for (int32_t done = 0; done < len; done += 256) {
        t->Sink->Span(row, t->Left + spans[i].x + done, std::min<int32_t>(256, len - done), buf.data());
      }
    }
  }

  // Rasterises the outline straight into the visible part of the target. The raster
  // origin is moved to the clipped glyph box so its 16-bit span coordinates suffice.
  void DrawDirect(FT_UInt index, int32_t X, int32_t Y, const Orientation& O, int32_t ClipWidth, int32_t ClipHeight,
                  CoverageSink& Sink) {
    if (!LoadOutline(index, O.Tenths)) return;
    FT_Outline& outline = FFace->glyph->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    // The box is in 26.6 units. Shifting by 6 floors it and adding 63 first ceils it. y is flipped
    // because the target counts rows downwards.
    const int32_t x0 = std::max<int32_t>(0, X + static_cast<int32_t>(box.xMin >> 6));
    const int32_t x1 = std::min<int32_t>(ClipWidth, X + static_cast<int32_t>((box.xMax + 63) >> 6));
    const int32_t y0 = std::max<int32_t>(0, Y - static_cast<int32_t>((box.yMax + 63) >> 6));
    const int32_t y1 = std::min<int32_t>(ClipHeight, Y - static_cast<int32_t>(box.yMin >> 6));
    if (x0 >= x1 || y0 >= y1) return;
    // The raster origin is moved to the clipped box's lower-left pixel (x0, y1). The glyph's pen
    // point then lands at raster (X - x0, y1 - Y), which is target column X and row Y.
    FT_Outline_Translate(&outline, static_cast<FT_Pos>(X - x0) * 64, static_cast<FT_Pos>(y1 - Y) * 64);
    DirectTarget target{&Sink, x0, y1};
    FT_Raster_Params params{};
    params.source = &outline;
    // Clipping to the visible box keeps the rasteriser from producing spans outside it.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = &DirectSpans;
    params.user = &target;
    params.clip_box.xMin = 0;
    params.clip_box.yMin = 0;
    params.clip_box.xMax = x1 - x0;
    params.clip_box.yMax = y1 - y0;
    FT_Outline_Render(FLibrary, &outline, &params);
  }

  FT_Library FLibrary;
  FT_Face FFace;
  FT_Size FSize;
  int32_t FPixelSize;
  bool FSynthItalic;
  FT_Pos FBoldStrength = 0;  // 26.6
  int32_t FReach = 0;
  FontMetrics FMetrics;
  std::array<CharInfo, 256> FLow{};
  std::unordered_map<char32_t, CharInfo> FHigh;
  std::unordered_map<uint64_t, CachedGlyph> FGlyphs;
  // The cache's running byte count, shared by all instances so that one limit covers them.
  std::size_t& FGlyphBytes;
};

// ---------------------------------------------------------------- the cache

// Where a name and style lead: a face file and the styles to synthesise, or nothing.
struct Resolved {
  FT_Face Face = nullptr;  // owned by Cache::FFaces
  bool SynthBold = false;
  bool SynthItalic = false;
};

// Three layers: names and styles resolve to faces, face files are opened once per file and index,
// and sized instances are kept per name, size and style.
class Cache {
 public:
  // When FreeType cannot start, the library stays null, Match finds nothing and every face is the
  // built-in one.
  Cache() {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
  }
  ~Cache() {
    // Instances go first, since each holds an FT_Size of a face that is destroyed next.
    FInstances.clear();
    for (auto& [file, face] : FFaces) {
      if (face != nullptr) FT_Done_Face(face);
    }
    if (FLibrary != nullptr) FT_Done_FreeType(FLibrary);
    if (FConfig != nullptr) FcConfigDestroy(FConfig);
  }
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  Face& Acquire(const FontKey& key) {
    // Sizes are clamped to 1 through 8192, so a size of 0 or less gets 1 pixel.
    const int32_t size = std::clamp(key.PixelSize, 1, 8192);
    const auto instanceKey = std::make_tuple(key.Name, size, key.Bold, key.Italic);
    if (auto it = FInstances.find(instanceKey); it != FInstances.end()) {
      // The byte limit is checked only when an existing instance is found. Going over it empties
      // the glyphs of every instance, including the one returned.
      if (FGlyphBytes > kGlyphCacheBytes) DropGlyphs();
      return *it->second;
    }
    // At the limit, every sized instance is released and the byte count restarts. Resolved names
    // and open faces stay.
    if (FInstances.size() >= kMaxInstances) {
      FInstances.clear();
      FGlyphBytes = 0;
    }
    const Resolved r = Resolve(key.Name, key.Bold, key.Italic);
    std::unique_ptr<Face> face;
    FT_Size ftSize = nullptr;
    // Without a face, or when no new size can be made, the built-in face draws the requested bold
    // and italic itself.
    if (r.Face != nullptr && FT_New_Size(r.Face, &ftSize) == 0) {
      face = std::make_unique<FreeTypeFace>(FLibrary, r.Face, ftSize, size, r.SynthBold, r.SynthItalic, FGlyphBytes);
    } else {
      face = std::make_unique<BuiltinFace>(size, key.Bold, key.Italic);
    }
    return *FInstances.emplace(instanceKey, std::move(face)).first->second;
  }

 private:
  void DropGlyphs() {
    for (auto& [k, face] : FInstances) {
      if (auto* ft = dynamic_cast<FreeTypeFace*>(face.get())) ft->DropGlyphs();
    }
    FGlyphBytes = 0;
  }

  Resolved Resolve(const std::string& name, bool bold, bool italic) {
    const auto key = std::make_tuple(name, bold, italic);
    if (auto it = FResolved.find(key); it != FResolved.end()) return it->second;
    Resolved r = Match(name, bold, italic);
    // An unknown name falls back to sans-serif. The outcome, even none, is remembered so the
    // lookup is not repeated.
    if (r.Face == nullptr && name != "sans-serif") r = Match("sans-serif", bold, italic);
    FResolved.emplace(key, r);
    return r;
  }

  FcConfig* Config() {
    if (!FConfigTried) {
      // Loading is tried once only; a failure leaves the configuration null for good.
      FConfigTried = true;
      FConfig = FcInitLoadConfigAndFonts();
    }
    return FConfig;
  }

  // Asks fontconfig for the best face and opens it; a face that FreeType cannot
  // scale (a bitmap font) or open counts as none.
  Resolved Match(const std::string& name, bool bold, bool italic) {
    Resolved r;
    FcConfig* config = Config();
    if (config == nullptr || FLibrary == nullptr) return r;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return r;
    // An empty name sets no family, leaving the choice to fontconfig's defaults.
    if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return r;
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      r.Face = Open(reinterpret_cast<const char*>(file), index);
      // Bold is synthesised when the matched weight is below demibold. Italic is synthesised only
      // for an upright match, so an oblique match is used as it is.
      r.SynthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
      r.SynthItalic = italic && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return r;
  }

  FT_Face Open(const std::string& file, int index) {
    const auto key = std::make_pair(file, index);
    if (auto it = FFaces.find(key); it != FFaces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(FLibrary, file.c_str(), index, &face) != 0) {
      face = nullptr;
    } else if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 ||
               (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->charmap == nullptr)) {
      FT_Done_Face(face);
      face = nullptr;
    }
    // Failures are stored as null too, so a bad file is not opened again.
    FFaces.emplace(key, face);
    return face;
  }

  FT_Library FLibrary = nullptr;
  FcConfig* FConfig = nullptr;
  bool FConfigTried = false;
  std::map<std::pair<std::string, int>, FT_Face> FFaces;
  std::map<std::tuple<std::string, bool, bool>, Resolved> FResolved;
  std::map<std::tuple<std::string, int32_t, bool, bool>, std::unique_ptr<Face>> FInstances;
  std::size_t FGlyphBytes = 0;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

// A single process-wide mutex, created on first use.
std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

Face& Acquire(const FontKey& Key) { return TheCache().Acquire(Key); }

}  // namespace vrk::fontcache
