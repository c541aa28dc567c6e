// Texts of the package (bytes: UTF-8 where valid, else Windows-1252) made fit for
// formats that require UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vrk::cli {

// Text unchanged when it is valid UTF-8, else each byte read as Windows-1252.
std::string ToUtf8(std::string_view Text);
// A JSON string literal (quotes included) of ToUtf8(Text).
std::string JsonString(std::string_view Text);

}  // namespace vrk::cli
