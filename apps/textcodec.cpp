/*
 * Makes package text valid UTF-8 for output. ToUtf8 returns valid UTF-8 unchanged and otherwise
 * decodes every byte as Windows-1252 and re-encodes it with PutCodePoint. JsonString quotes the
 * result of ToUtf8 and escapes quotes, backslashes and control bytes.
 */
#include "apps/textcodec.h"

#include <cstdint>
#include <cstdio>

namespace vrk::cli {

namespace {

// Lead bytes C0, C1 and F5..FF are refused outright. For example "\xC3\xA9" builds cp = (0x03 <<
// 6) | 0x29 = 0xE9.
bool ValidUtf8(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size()) {
    const auto c = static_cast<uint8_t>(S[i]);
    int n;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1Fu; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0Fu; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07u; }
    else return false;
    // The last continuation byte must lie at index i+n, which must be below the size, so a
    // sequence cut off at the end fails.
    if (i + static_cast<std::size_t>(n) >= S.size()) return false;
    for (int k = 1; k <= n; ++k) {
      const auto d = static_cast<uint8_t>(S[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes, kept as U+0080.. controls.
constexpr uint16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Only code points below 0x10000 arrive here, because the table's values and single bytes all lie
// below it, so three bytes are always enough.
void PutCodePoint(std::string& Out, uint32_t Cp) {
  if (Cp < 0x80) {
    Out.push_back(static_cast<char>(Cp));
  } else if (Cp < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
    Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  }
}

}  // namespace

std::string ToUtf8(std::string_view Text) {
  if (ValidUtf8(Text)) return std::string(Text);
  std::string out;
  out.reserve(Text.size() * 2);
  for (const char ch : Text) {
    const auto c = static_cast<uint8_t>(ch);
    // Bytes 0xA0..0xFF and the five undefined bytes map to the code point of the same value.
    if (c >= 0x80 && c < 0xA0 && Cp1252High[c - 0x80] != 0) PutCodePoint(out, Cp1252High[c - 0x80]);
    else PutCodePoint(out, c);
  }
  return out;
}

std::string JsonString(std::string_view Text) {
  const std::string s = ToUtf8(Text);
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<uint8_t>(ch);
    if (ch == '"') out += "\\\"";
    else if (ch == '\\') out += "\\\\";
    else if (c < 0x20) {
      char tmp[8];
      std::snprintf(tmp, sizeof tmp, "\\u%04x", c);
      out += tmp;
    } else out.push_back(ch);
  }
  return out + "\"";
}

}  // namespace vrk::cli
