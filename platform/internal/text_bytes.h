// Internal to the platform layer: how text bytes become characters. Valid UTF-8 is
// read as UTF-8; any other byte sequence as Windows-1252.
#pragma once

#include <string>

namespace vrk::text_internal {

void DecodeText(const std::string& Text, std::u32string& Out);
// The text's characters as UTF-8 (unchanged when it already is valid UTF-8).
std::string TextToUtf8(const std::string& Text);

}  // namespace vrk::text_internal
