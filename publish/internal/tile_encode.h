// A rendered tile as the bytes of its file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"
#include "publish/tiles.h"

namespace vrk {

// RGBA is TileSize x TileSize x 4 bytes, alpha not premultiplied. PNG keeps the
// alpha channel (left out when every pixel is opaque), WebP too (lossy at Quality);
// JPEG shows the pixels over Background at Quality.
std::vector<uint8_t> EncodeTile(const uint8_t* RGBA, TTileFormat Format, int32_t Quality, TColor Background);

}  // namespace vrk
