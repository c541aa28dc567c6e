// Values of the XML-like files: fixed-point numbers, Booleans, trimming, substring
// search, stream lines, attribute items and the integer and real scanners.
#include "geomap/internal/xml_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "support/basepack.h"

namespace vrk {

namespace {

// Longest text looked at, so that Pos + 1 still fits 32 bits.
constexpr std::size_t kMaxText = static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 1;
constexpr int32_t kMaxDecimals = 1100;

std::size_t LengthOf(std::string_view S) { return std::min(S.size(), kMaxText); }

// ---- the real scanner's state table

enum TCharClass : uint8_t { ccSeparator, ccDigit, ccSign, ccBlank, ccExponent, ccOther, ccClasses };

// States 1..8 as numbered, and the two ends; kExpOrDone is "6 if AllowExponent, else done".
constexpr uint8_t kFail = 0, kDone = 9, kExpOrDone = 10;

constexpr uint8_t kNext[9][ccClasses] = {
    {},                                           // unused
    {4, 3, 2, 1, kFail, kFail},                   // 1 start
    {4, 3, kFail, kFail, kFail, kFail},           // 2 after the sign
    {4, 3, kDone, kDone, kExpOrDone, kDone},      // 3 integer digits
    {kFail, 5, kDone, kDone, kExpOrDone, kDone},  // 4 after the separator
    {kFail, 5, kDone, kDone, kExpOrDone, kDone},  // 5 fraction digits
    {kFail, 8, 7, kFail, kFail, kDone},           // 6 after the exponent marker
    {kFail, 8, kFail, kFail, kFail, kDone},       // 7 after the exponent sign
    {kDone, 8, kDone, kDone, kDone, kDone},       // 8 exponent digits
};

TCharClass ClassOf(char c, bool CommaToo, bool AtEnd) {
  if (AtEnd) return ccOther;
  if (c == '.' || (CommaToo && c == ',')) return ccSeparator;
  if (c >= '0' && c <= '9') return ccDigit;
  if (c == '+' || c == '-') return ccSign;
  if (c == ' ') return ccBlank;
  if (c == 'E') return ccExponent;
  return ccOther;
}

// Whether a number that std::from_chars finds out of range lies beyond the largest
// double (rather than below the smallest): its leading digit's decimal exponent is
// then at least 0. Text: [sign] digits [. digits] [E [sign] digits], no blanks.
bool AboveRange(std::string_view Text) {
  std::size_t i = 0;
  if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) ++i;
  int64_t lead = 0;  // decimal exponent of the leading nonzero digit, before the exponent part
  bool found = false;
  int64_t intDigits = 0;
  for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i) {
    if (found) {
      ++intDigits;
    } else if (Text[i] != '0') {
      found = true;
      intDigits = 0;
    }
  }
  lead = intDigits;
  if (i < Text.size() && Text[i] == '.') {
    ++i;
    for (int64_t place = -1; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i, --place)
      if (!found && Text[i] != '0') {
        found = true;
        lead = place;
      }
  }
  int64_t exponent = 0;
  if (i < Text.size() && Text[i] == 'E') {
    ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
    // The scanner copies no exponent beyond a few digits over 4200.
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9' && exponent < 1000000; ++i)
      exponent = exponent * 10 + (Text[i] - '0');
    if (negative) exponent = -exponent;
  }
  return lead + exponent >= 0;
}

// The first of two characters at or after From; npos when neither comes. A plain loop:
// the attribute names it runs over are short.
std::size_t FindEither(std::string_view S, std::size_t From, char A, char B) {
  for (std::size_t i = From; i < S.size(); ++i)
    if (S[i] == A || S[i] == B) return i;
  return std::string_view::npos;
}

// S without its leading and trailing blanks.
std::string_view TrimmedBlanks(std::string_view S) {
  const std::size_t first = S.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return S.substr(first, S.find_last_not_of(' ') - first + 1);
}

// The standard decimal conversion of what the scanner copied.
double ConvertNumber(std::string& Buffer) {
  std::size_t first = Buffer.find_first_not_of(' ');
  if (first == std::string::npos) return 0.0;
  if (Buffer[first] == '+') ++first;
  // A buffer ending in the exponent marker, with or without its sign, is the number
  // before it.
  if (!Buffer.empty() && (Buffer.back() == '+' || Buffer.back() == '-') && Buffer.size() >= 2 &&
      Buffer[Buffer.size() - 2] == 'E')
    Buffer.resize(Buffer.size() - 2);
  else if (!Buffer.empty() && Buffer.back() == 'E')
    Buffer.pop_back();
  if (!Buffer.empty() && Buffer.back() == '.') Buffer.push_back('0');
  if (first >= Buffer.size()) return 0.0;

  const char* begin = Buffer.data() + first;
  const char* end = Buffer.data() + Buffer.size();
  double value = 0.0;
  const std::from_chars_result r = std::from_chars(begin, end, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    const bool negative = *begin == '-';
    if (AboveRange(std::string_view(begin, static_cast<std::size_t>(end - begin))))
      return negative ? -uc_MaxDouble : uc_MaxDouble;
    return negative ? -0.0 : 0.0;
  }
  if (r.ec != std::errc()) return 0.0;
  return std::clamp(value, -uc_MaxDouble, uc_MaxDouble);
}

}  // namespace

std::string FloatToFixStr(double Value, int32_t Decimals) {
  Decimals = std::clamp(Decimals, 0, kMaxDecimals);
  // Integer part of the largest double: 309 digits; sign, point and decimals besides.
  std::string text(static_cast<std::size_t>(Decimals) + 320, '\0');
  const std::to_chars_result r =
      std::to_chars(text.data(), text.data() + text.size(), Value, std::chars_format::fixed, Decimals);
  text.resize(static_cast<std::size_t>(r.ptr - text.data()));
  return text;
}

std::string BoolToText(bool Value) { return Value ? "TRUE" : "FALSE"; }

std::string TrimBlanks(std::string_view S) { return std::string(TrimmedBlanks(S)); }

int32_t NthPos(std::string_view Sub, std::string_view S, int32_t Start, int32_t Count, bool IgnoreCase) {
  if (Sub.empty() || Count < 1) return 0;
  S = S.substr(0, LengthOf(S));
  std::string lowSub, lowS;
  if (IgnoreCase) {
    lowSub = LowerCaseAscii(Sub);
    lowS = LowerCaseAscii(S);
    Sub = lowSub;
    S = lowS;
  }
  std::size_t from = static_cast<std::size_t>(std::max(Start, 1)) - 1;
  for (;;) {
    const std::size_t at = from <= S.size() ? S.find(Sub, from) : std::string_view::npos;
    if (at == std::string_view::npos) return 0;
    if (--Count == 0) return static_cast<int32_t>(at + 1);
    from = at + Sub.size();
  }
}

void ReadLineFromStream(TStream& Stream, bool& AtEnd, std::string& Line) {
  AtEnd = false;
  Line.clear();
  // Reads ahead in blocks and moves the stream back to just after the line feed,
  // which leaves it where a byte-by-byte reader would.
  char block[256];
  for (;;) {
    const int64_t n = Stream.Read(block, sizeof block);
    if (n <= 0) {
      AtEnd = true;
      return;
    }
    const auto got = static_cast<std::size_t>(n);
    const void* lf = std::memchr(block, '\n', got);
    if (lf == nullptr) {
      Line.append(block, got);
      continue;
    }
    const auto used = static_cast<std::size_t>(static_cast<const char*>(lf) - block) + 1;
    Line.append(block, used);
    if (used < got) Stream.Seek(-static_cast<int64_t>(got - used), soCurrent);
    for (int i = 0; i < 2 && !Line.empty() && (Line.back() == '\n' || Line.back() == '\r'); ++i) Line.pop_back();
    return;
  }
}

int32_t NextAttribute(std::string_view Attrs, int32_t& Pos, std::string& Name, std::string& Value) {
  Name.clear();
  Value.clear();
  if (Pos < 1) Pos = 1;
  const std::string_view text = Attrs.substr(0, LengthOf(Attrs));
  const std::size_t len = text.size();
  if (static_cast<std::size_t>(Pos) > len) return asNothingLeft;
  constexpr std::size_t npos = std::string_view::npos;

  // The states of the table, each taken in one step over the run of bytes it keeps.
  int32_t status = asItem;
  std::size_t i = static_cast<std::size_t>(Pos) - 1;
  // A, the name: up to "=" (on to B) or a quote (status 1).
  const std::size_t k = FindEither(text, i, '=', '"');
  const std::string_view name = text.substr(i, (k == npos ? len : k) - i);
  if (k == npos) {
    i = len;
  } else if (text[k] == '"') {
    status = asQuoteInName;
    i = k + 1;
  } else {
    // B: blanks are skipped; a quote opens C, "=" is status 2, anything else opens D.
    i = k + 1;
    while (i < len && text[i] == ' ') ++i;
    if (i < len) {
      const char c = text[i++];
      if (c == '"') {
        const std::size_t q = text.find('"', i);
        Value.assign(text.substr(i, (q == npos ? len : q) - i));
        i = q == npos ? len : q + 1;
      } else if (c == '=') {
        status = asDoubleEquals;
      } else {
        // D: up to a blank or quote, or "=" (status 3).
        const std::size_t e = text.find_first_of(" \"=", i);
        Value.assign(text.substr(i - 1, (e == npos ? len : e) - (i - 1)));
        if (e == npos) {
          i = len;
        } else {
          if (text[e] == '=') status = asEqualsInValue;
          i = e + 1;
        }
      }
    }
  }
  Pos = static_cast<int32_t>(i) + 1;
  Name.assign(TrimmedBlanks(name));
  return status;
}

std::string GetAttributeValue(std::string_view Attrs, std::string_view Name) {
  int32_t pos = 1;
  std::string name, value;
  for (;;) {
    const int32_t status = NextAttribute(Attrs, pos, name, value);
    if (EqualNoCaseAscii(name, Name)) return value;
    if (status != asItem) return std::string();
  }
}

TAttributeReader::TAttributeReader(std::vector<std::string_view> Names)
    : FNames(std::move(Names)), FSorted(FNames.size()), FValues(FNames.size()), FFound(FNames.size()) {
  for (std::size_t i = 0; i < FSorted.size(); ++i) FSorted[i] = i;
  std::sort(FSorted.begin(), FSorted.end(), [&](std::size_t a, std::size_t b) { return FNames[a] < FNames[b]; });
}

std::size_t TAttributeReader::Find(std::string_view Name, std::size_t Expected) const {
  // Elements usually list their attributes in the order given: try the one after
  // the last found first.
  if (Expected < FNames.size() && FNames[Expected] == Name) return Expected;
  const auto it = std::lower_bound(FSorted.begin(), FSorted.end(), Name,
                                   [&](std::size_t i, std::string_view n) { return FNames[i] < n; });
  return it != FSorted.end() && FNames[*it] == Name ? *it : FNames.size();
}

void TAttributeReader::Read(std::string_view Attrs) {
  for (std::string& v : FValues) v.clear();
  std::fill(FFound.begin(), FFound.end(), false);
  std::size_t left = FNames.size();
  std::size_t expected = 0;
  int32_t pos = 1;
  while (left > 0) {
    const int32_t status = NextAttribute(Attrs, pos, FName, FValue);
    for (char& c : FName) c = LowerAscii(c);
    const std::size_t i = Find(FName, expected);
    if (i < FNames.size() && !FFound[i]) {
      FFound[i] = true;
      FValues[i].swap(FValue);
      --left;
      expected = i + 1;
    }
    if (status != asItem) break;
  }
}

bool ContainsNoCaseAscii(std::string_view S, std::string_view Sub) {
  if (Sub.size() > S.size()) return false;
  for (std::size_t i = 0; i + Sub.size() <= S.size(); ++i)
    if (EqualNoCaseAscii(S.substr(i, Sub.size()), Sub)) return true;
  return false;
}

int32_t ScanInteger(std::string_view S, int32_t& Pos) {
  if (S.empty()) return 0;
  if (Pos < 1) Pos = 1;
  const std::size_t len = LengthOf(S);
  auto at = [&](int32_t p) { return S[static_cast<std::size_t>(p) - 1]; };
  while (static_cast<std::size_t>(Pos) < len && at(Pos) == ' ') ++Pos;
  bool negative = false;
  if (static_cast<std::size_t>(Pos) <= len && (at(Pos) == '-' || at(Pos) == '+')) negative = at(Pos++) == '-';
  uint32_t value = 0;
  while (static_cast<std::size_t>(Pos) <= len && at(Pos) >= '0' && at(Pos) <= '9')
    value = value * 10u + static_cast<uint32_t>(at(Pos++) - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

double ScanFloat(std::string_view S, bool AllowExponent, bool CommaToo, int32_t& Pos) {
  if (Pos < 1) Pos = 1;
  const std::size_t len = LengthOf(S);
  std::string buffer;
  uint8_t state = 1;
  int32_t exponent = 0;  // magnitude of the exponent digits copied so far
  for (;;) {
    const std::size_t i = static_cast<std::size_t>(Pos) - 1;
    const bool atEnd = i >= len;
    const char c = atEnd ? '\0' : UpperAscii(S[i]);
    const TCharClass cls = ClassOf(c, CommaToo, atEnd);
    uint8_t next = kNext[state][cls];
    if (next == kExpOrDone) next = AllowExponent ? 6 : kDone;
    if (next == kFail) return 0.0;
    if (next == kDone) return ConvertNumber(buffer);
    if (next == 8) {
      if (exponent <= 4200) {
        buffer.push_back(c);
        exponent = exponent * 10 + (c - '0');
      }
    } else {
      buffer.push_back(cls == ccSeparator ? '.' : c);
    }
    state = next;
    ++Pos;
  }
}

}  // namespace vrk
