// The atlas's button glyphs and cursors, drawn here as character rows.
#include "geoatlas/internal/atlas_resources.h"

#include <array>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace vrk {

namespace {

// Width and height of each glyph half, and the number of rows every TGlyphRows holds;
// LoadAtlasGlyph makes the bitmap twice this wide so that the disabled glyph sits to the right of
// the normal one.
constexpr int32_t GlyphSize = 20;
// The transparent colour: the speed button takes it from the bottom-left pixel.
constexpr TColor GlyphTransparent = 0x008000;
// DisabledColor gives this colour to every 'K' and 'B' character, so only those parts of the
// picture remain in the disabled half.
constexpr TColor GlyphGrey = 0x808080;

using TGlyphRows = std::array<const char*, GlyphSize>;

// '.' transparent, 'K' black, 'W' white, 'B' blue.
constexpr TGlyphRows PointerRows = {
      "....................",
      "....................",
      "......K.............",
      "......KK............",
      "......KWK...........",
      "......KWWK..........",
      "......KWWWK.........",
      "......KWWWWK........",
      "......KWWWWWK.......",
      "......KWWWWWWK......",
      "......KWWWWWWWK.....",
      "......KWWWWWKKKK....",
      "......KWWKWWK.......",
      "......KWK.KWWK......",
      "......KK..KWWK......",
      "......K....KWWK.....",
      "...........KWWK.....",
      "............KK......",
      "....................",
      "....................",
};

// Like PointerRows, each row needs at least GlyphSize characters, because LoadAtlasGlyph reads
// row[x] for x from 0 to 19 without checking the length.
constexpr TGlyphRows ZoomRows = {
      "....................",
      "....................",
      ".......KKK..........",
      ".....KKKKKKK........",
      "....KKWWWWWKK.......",
      "...KKWWWWWWWKK......",
      "...KWWWWBWWWWK......",
      "..KKWWWWBWWWWKK.....",
      "..KKWWBBBBBWWKK.....",
      "..KKWWWWBWWWWKK.....",
      "...KWWWWBWWWWK......",
      "...KKWWWWWWWKK......",
      "....KKWWWWWKKK......",
      ".....KKKKKKK.KK.....",
      ".......KKK....KK....",
      "...............KK...",
      "................KK..",
      ".................KK.",
      "....................",
      "....................",
};

// Maps a row character to its colour in the normal glyph. Any character other than 'K', 'W' or
// 'B', not just '.', falls to the transparent colour, so a stray character leaves a see-through
// pixel.
TColor NormalColor(char C) {
  switch (C) {
    case 'K': return 0x000000;
    case 'W': return 0xFFFFFF;
    case 'B': return 0xFF0000;
    default: return GlyphTransparent;
  }
}

// The disabled glyph: the outline in grey, the rest left out.
TColor DisabledColor(char C) {
  // 'W' goes to the default case along with '.', so areas that are white in the normal glyph
  // vanish from the disabled half.
  switch (C) {
    case 'K':
    case 'B': return GlyphGrey;
    default: return GlyphTransparent;
  }
}

}  // namespace

// The name is matched exactly and case-sensitively before Glyph is touched, so an unknown name
// throws and leaves the bitmap unchanged.
void LoadAtlasGlyph(std::string_view Name, TBitmap& Glyph) {
  const TGlyphRows* rows = nullptr;
  if (Name == "POINTR") {
    rows = &PointerRows;
  } else if (Name == "ZOOMIN") {
    rows = &ZoomRows;
  } else {
    throw EInvalidGraphic("no glyph named " + std::string(Name));
  }
  // Format and size are set before any pixel is drawn. With 2 * 20 = 40 by 20 pixels, row
  // character x paints both pixel x and pixel 20 + x.
  Glyph.SetPixelFormat(pf24bit);
  Glyph.SetSize(2 * GlyphSize, GlyphSize);
  TCanvas* canvas = Glyph.GetCanvas();
  for (int32_t y = 0; y < GlyphSize; ++y) {
    const char* row = (*rows)[static_cast<std::size_t>(y)];
    for (int32_t x = 0; x < GlyphSize; ++x) {
      canvas->SetPixel(x, y, NormalColor(row[x]));
      // Pixel (0, 19) comes from character 0 of the last row, which is '.' in both tables; it must
      // stay '.' for the bottom-left pixel to hold the transparent colour the speed button reads.
      canvas->SetPixel(GlyphSize + x, y, DisabledColor(row[x]));
    }
  }
}

// '.' transparent, 'X' black, 'O' white.
TCursorImage AtlasZoomCursor() {
  // FromRows gets 32 rows of 32 characters. The hot spot (6, 6) is the column and row the cursor's
  // position refers to, and it lies inside the drawn picture.
  return TCursorImage::FromRows({
      "...OOOOOOO......................",
      "..OXXXXXXXO.....................",
      ".OXXOOOOOXXO....................",
      "OXXOOOOOOOXXO...................",
      "OXOOOOXOOOOXO...................",
      "OXOOOOXOOOOXO...................",
      "OXOOXXXXXOOXO...................",
      "OXOOOOXOOOOXO...................",
      "OXOOOOXOOOOXO...................",
      "OXXOOOOOOOXXO...................",
      ".OXXOOOOOXXXO...................",
      "..OXXXXXXXXXXO..................",
      "...OOOOOOOOXXXO.................",
      "...........OXXXO................",
      "............OXXXO...............",
      ".............OXXX...............",
      "..............OXXX..............",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
  }, TPoint{6, 6});
}

TCursorImage AtlasHandCursor() {
  // The hot spot (0, 0) is the top-left pixel, which is 'X' in the first row.
  return TCursorImage::FromRows({
      "X...............................",
      "XX..............................",
      "XOX.............................",
      "XOOX............................",
      "XOOOX...........................",
      "XOOOOX..........................",
      "XOOOOOX.........................",
      "XOOOOOOX........................",
      "XOOOOOOOX.......................",
      "XOOOOOOOOX......................",
      "XOOOOOXXXX......................",
      "XOOXOOX.........................",
      "XOX.XOOX........................",
      "XX..XOOX........................",
      "X....XOOX.......................",
      ".....XOOX.......................",
      "......XX........................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
      "................................",
  }, TPoint{0, 0});
}

}  // namespace vrk
