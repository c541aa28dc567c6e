/*
 * Implements the tool's shared command-line helpers. TArgs walks the argument list once, matching
 * long and short options against a TOptionDef table and keying every value by the long name, while
 * all other elements become positional. The strict parsers build on std::from_chars and raise
 * EUsage, echoing the rejected text through Quoted. WriteFileWhole and SaveFileWhole route writing
 * through the library's SaveFileSafely and turn its errors into EFailure. TOutBuffer and
 * TLineReader call write and read on a raw descriptor in 64 KiB blocks, retrying on EINTR, and
 * TProgressBar draws on standard error only when it is a terminal.
 */
#include "apps/cli.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <vrkgeo.h>

namespace vrk::cli {

namespace {

// Linear search by long name, returning the first match, so a name listed twice in a table makes
// the later entry unreachable.
const TOptionDef* FindLong(const std::vector<TOptionDef>& Options, std::string_view Name) {
  for (const auto& s : Options)
    if (s.Long == Name) return &s;
  return nullptr;
}

// Entries with Short == 0 have no short form and are skipped, so a NUL byte as C matches nothing.
const TOptionDef* FindShort(const std::vector<TOptionDef>& Options, char C) {
  for (const auto& s : Options)
    if (s.Short != 0 && s.Short == C) return &s;
  return nullptr;
}

// Reads errno at the moment of the call, so it must run before anything else can change errno.
std::string SystemReason() { return std::strerror(errno); }

}  // namespace

// An option's value is either attached (--name=v, -xv) or taken from the next element, which is
// consumed even when it starts with '-'.
TArgs::TArgs(const std::vector<TOptionDef>& Options, const std::vector<std::string>& Argv) {
  // Values are keyed by the long name, so -x and --name of one option count as the same option. A
  // flag stores an empty string, which is enough to make Has true. A second value for a
  // non-repeatable option is refused rather than overwriting the first.
  const auto store = [&](const TOptionDef& option, std::string Value) {
    auto& values = FValues[option.Long];
    if (!values.empty() && !option.Repeatable) throw EUsage("option --" + option.Long + " given twice");
    values.push_back(std::move(Value));
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < Argv.size(); ++i) {
    const std::string& a = Argv[i];
    // An element is positional after "--", when it is shorter than two characters (so a lone "-"
    // is positional), when it does not start with '-', or when it looks like a negative number.
    // For example "-5" and "-.5" are positional, while "--5" is still parsed as an option.
    if (optionsEnded || a.size() < 2 || a[0] != '-' ||
        (a[1] != '-' && (std::isdigit(static_cast<unsigned char>(a[1])) || a[1] == '.'))) {
      FPositional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    const TOptionDef* option = nullptr;
    std::optional<std::string> inlineValue;
    std::string shown;
    // The name ends at the first '=' and the rest is the value. For example "--bbox=1,2,3,4" gives
    // the name "bbox" and the value "1,2,3,4".
    if (a[1] == '-') {
      const auto eq = a.find('=');
      const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      if (eq != std::string::npos) inlineValue = a.substr(eq + 1);
      option = FindLong(Options, name);
      shown = "--" + name;
    } else {
      option = FindShort(Options, a[1]);
      if (a.size() > 2) inlineValue = a.substr(2);
      shown = a.substr(0, 2);
    }
    // shown holds only the option's name, so a value given with it never appears in the message.
    if (!option) throw EUsage("unknown option " + Quoted(shown));
    if (option->ValueName.empty()) {
      if (inlineValue) throw EUsage("option " + shown + " takes no value");
      store(*option, std::string());
      continue;
    }
    // The next element becomes the value even if it begins with '-'. For example "-p -1,2" takes
    // "-1,2".
    if (!inlineValue) {
      if (i + 1 >= Argv.size()) throw EUsage("option " + shown + " needs a value (" + option->ValueName + ")");
      inlineValue = Argv[++i];
    }
    store(*option, *inlineValue);
  }
}

// For a repeated option the last value wins. Callers need Has to tell an absent option from one
// given with an empty value.
std::string TArgs::Get(const std::string& Long, const std::string& Default) const {
  const auto it = FValues.find(Long);
  return it == FValues.end() ? Default : it->second.back();
}

// Returns a copy of the stored values, or an empty vector for an option never given.
std::vector<std::string> TArgs::GetAll(const std::string& Long) const {
  const auto it = FValues.find(Long);
  return it == FValues.end() ? std::vector<std::string>() : it->second;
}

// Works in two passes. The first builds each head ("-m, --model NAME", or four blanks in place of
// the short part) and finds the widest. The second pads each head to that width plus two blanks so
// the help texts line up. For example, heads of 8 and 12 characters both put their help at column
// 2+12+2 = 16.
std::string OptionHelp(const std::vector<TOptionDef>& Options) {
  std::vector<std::string> heads;
  std::size_t width = 0;
  for (const auto& s : Options) {
    std::string h = s.Short ? std::string("-") + s.Short + ", " : std::string("    ");
    h += "--" + s.Long;
    if (!s.ValueName.empty()) h += " " + s.ValueName;
    width = std::max(width, h.size());
    heads.push_back(std::move(h));
  }
  std::string out;
  for (std::size_t i = 0; i < Options.size(); ++i) {
    out += "  " + heads[i] + std::string(width - heads[i].size() + 2, ' ') + Options[i].Help + "\n";
  }
  return out;
}

int PrintHelp(const char* Text, const std::vector<TOptionDef>& Options) {
  std::fputs(Text, stdout);
  std::fputs(OptionHelp(Options).c_str(), stdout);
  return ExitOk;
}

// from_chars accepts neither a leading '+' nor blanks, so one '+' is skipped by hand. The whole
// text must be consumed and the result finite: "1e999" fails through ec, and "inf" or "nan" fail
// through isfinite.
double ParseDouble(std::string_view Text, const std::string& What) {
  double v = 0;
  const char* first = Text.data();
  const char* last = Text.data() + Text.size();
  if (!Text.empty() && *first == '+') ++first;
  const auto r = std::from_chars(first, last, v);
  if (Text.empty() || r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
    throw EUsage(What + ": not a number: " + Quoted(Text));
  return v;
}

// Parses into 64 bits so a value beyond int32 but within int64 gets the range message. For example
// "3000000000" with Max INT32_MAX is reported as outside the range. A value beyond int64 makes
// from_chars fail and is reported as not a whole number.
int32_t ParseInt(std::string_view Text, const std::string& What, int32_t Min, int32_t Max) {
  int64_t v = 0;
  const char* first = Text.data();
  const char* last = Text.data() + Text.size();
  if (!Text.empty() && *first == '+') ++first;
  const auto r = std::from_chars(first, last, v);
  if (Text.empty() || r.ec != std::errc() || r.ptr != last)
    throw EUsage(What + ": not a whole number: " + Quoted(Text));
  if (v < Min || v > Max)
    throw EUsage(What + ": " + Quoted(Text) + " is outside " + std::to_string(Min) + ".." + std::to_string(Max));
  return static_cast<int32_t>(v);
}

// Exactly one comma is required, and each half then goes through ParseDouble, so "1," fails on its
// empty second half.
std::pair<double, double> ParsePair(std::string_view Text, const std::string& What) {
  const auto comma = Text.find(',');
  if (comma == std::string_view::npos || Text.find(',', comma + 1) != std::string_view::npos)
    throw EUsage(What + ": expected two numbers separated by a comma: " + Quoted(Text));
  return {ParseDouble(Text.substr(0, comma), What), ParseDouble(Text.substr(comma + 1), What)};
}

// When West > East the box crosses the antimeridian and covers West..180 plus -180..East. For
// example West 170, East -170 contains 175 and -175 but not 0.
bool TBox::ContainsLong(double Long) const {
  return West <= East ? (Long >= West && Long <= East) : (Long >= West || Long <= East);
}

// Closed-interval overlap test. A crossing box is tested as its two pieces: with West 170, East
// -170 the interval 160..175 meets it through High >= West, while 0..10 meets neither piece.
bool TBox::MeetsLongs(double Low, double High) const {
  if (West <= East) return High >= West && Low <= East;
  return High >= West || Low <= East;
}

// Splits at every comma and parses each piece strictly, so an empty piece such as in "1,,2" raises
// EUsage. Only a wrong count yields the empty vector, which callers must check.
std::vector<double> ParseList(std::string_view Text, const std::string& What, std::size_t Count) {
  std::vector<double> v;
  std::size_t start = 0;
  for (;;) {
    const auto comma = Text.find(',', start);
    v.push_back(ParseDouble(Text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start), What));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (v.size() != Count) v.clear();
  return v;
}

// South may not exceed North, but West may exceed East for a box across the antimeridian. For
// example "40,170,50,-170" is accepted and "50,0,40,10" is refused.
TBox ParseBox(std::string_view Text, const std::string& What) {
  const std::vector<double> v = ParseList(Text, What, 4);
  if (v.size() != 4) throw EUsage(What + ": expected SOUTH,WEST,NORTH,EAST: " + Quoted(Text));
  const TBox b{v[0], v[1], v[2], v[3]};
  if (b.South < -90 || b.North > 90 || b.South > b.North)
    throw EUsage(What + ": latitudes must satisfy -90 <= SOUTH <= NORTH <= 90");
  if (b.West < -180 || b.West > 180 || b.East < -180 || b.East > 180)
    throw EUsage(What + ": longitudes must lie in -180..180");
  return b;
}

// Walks Text one unit at a time: a whole well-formed UTF-8 sequence, a printable ASCII byte, or a
// single byte to escape. It stops with "..." before the written text would pass 40 bytes.
std::string Quoted(std::string_view Text) {
  constexpr std::size_t Shown = 40;
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out = "\"";
  std::size_t i = 0;
  while (i < Text.size()) {
    const auto c = static_cast<unsigned char>(Text[i]);
    // A whole UTF-8 sequence of a printable character (not a C1 control) passes.
    std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len > 1) {
      // A sequence cut off by the end of Text, or holding a byte that is not 10xxxxxx, drops to
      // len 0. Only its lead byte is then escaped, and the following bytes are judged on their
      // own.
      if (i + len > Text.size()) len = 0;
      for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(Text[i + k]) & 0xC0) != 0x80) len = 0;
      if (len > 1) {
        // Second-byte limits reject what the lead byte alone allows: C2 followed by 80..9F encodes
        // the C1 controls, E0 below A0 and F0 below 90 are overlong, ED with A0 and up encodes
        // surrogates, and F4 with 90 and up lies beyond U+10FFFF.
        const auto c1 = static_cast<unsigned char>(Text[i + 1]);
        if ((c == 0xC2 && c1 < 0xA0) || (c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) ||
            (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
          len = 0;
      }
    }
    // Plain ASCII excludes the controls below 0x20 and DEL. The backslash is excluded too, so an
    // escaped byte can never be confused with literal text.
    const bool plain = len > 1 || (len == 1 && c >= 0x20 && c != 0x7F && c != '\\');
    const std::size_t take = plain ? len : 1;
    // width is what this unit adds to the output: the sequence itself, 2 for an escaped backslash,
    // or 4 for \xHH.
    const std::size_t width = plain ? len : c == '\\' ? 2 : 4;
    // Escapes count with their written length (out begins with the quote).
    if (out.size() - 1 + width > Shown) {
      // No part of a unit is written once it would pass 40 bytes, so a character or escape is
      // never split. For example, with 38 bytes written a 4-byte \xHH would make 42, so the text
      // ends here.
      out += "...";
      break;
    }
    if (plain) {
      out.append(Text.substr(i, take));
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 15];
    }
    // An escaped byte advances by one, so the next byte gets its own chance to start a valid
    // sequence.
    i += take;
  }
  out += '"';
  return out;
}

// to_chars fills a 64-byte stack buffer and fails when the digits do not fit, as with 1e70 in
// fixed notation; nothing is appended then.
bool AppendFixed(std::string& Out, double Value, int Decimals) {
  char tmp[64];
  if (!std::isfinite(Value)) return false;
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, Value, std::chars_format::fixed, Decimals);
  if (r.ec != std::errc()) return false;
  std::string_view s(tmp, static_cast<std::size_t>(r.ptr - tmp));
  // A result made only of '-', '0' and '.' is a negative value that rounded to zero. For example
  // -0.0004 with 3 decimals gives "-0.000", written as "0.000".
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string_view::npos) s.remove_prefix(1);
  Out += s;
  return true;
}

void WriteFileWhole(const std::string& FileName, const std::function<void(std::FILE*)>& Write) {
  // "-" writes straight to standard output without a scratch file. A failed write only shows after
  // the flush, through ferror.
  if (FileName == "-") {
    Write(stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw EFailure("cannot write standard output: " + SystemReason());
    return;
  }
  SaveFileWhole(FileName, [&](const std::string& Scratch) {
    std::FILE* f = std::fopen(Scratch.c_str(), "wbe");
    if (!f) throw EFailure("cannot write " + FileName + ": " + SystemReason());
    // If Write throws, the file is closed first, and the exception then goes on unchanged to
    // SaveFileSafely.
    try {
      Write(f);
    } catch (...) {
      std::fclose(f);
      throw;
    }
    // errno is captured before fclose can change it. The message gives the flush's reason when
    // writing or flushing failed, and fclose's own reason otherwise.
    const bool failed = std::fflush(f) != 0 || std::ferror(f);
    const std::string reason = SystemReason();
    if (std::fclose(f) != 0 || failed) throw EFailure("cannot write " + FileName + ": " + (failed ? reason : SystemReason()));
  });
}

// Only the library's EInOutError is turned into EFailure. Every other exception from Save,
// including EFailure thrown by WriteFileWhole's callback, passes through as it is.
void SaveFileWhole(const std::string& FileName, const std::function<void(const std::string& Scratch)>& Save) {
  try {
    SaveFileSafely(FileName, Save);
  } catch (const EInOutError& e) {
    throw EFailure(e.what());
  }
}

// Makes a best-effort write of what is left. It retries on EINTR and stops silently at the first
// error or zero-length write.
TOutBuffer::~TOutBuffer() {
  // Errors surface through an explicit Flush; a destructor during unwinding must not throw.
  if (!FBuf.empty()) {
    const std::size_t n = FBuf.size();
    std::size_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(FFd, FBuf.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
  }
}

// 24 bytes hold any int64 in decimal, which is at most 20 characters with the sign.
void TOutBuffer::PutInt(int64_t Value) {
  char tmp[24];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, Value);
  Put(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)));
}

// Loops because write may accept only part of the buffer. On failure the buffer is cleared before
// throwing, so the destructor does not try the same bytes again.
void TOutBuffer::Flush() {
  std::size_t done = 0;
  while (done < FBuf.size()) {
    const ssize_t w = ::write(FFd, FBuf.data() + done, FBuf.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      FBuf.clear();
      throw EFailure("cannot write the output: " + SystemReason());
    }
    done += static_cast<std::size_t>(w);
  }
  FBuf.clear();
}

// Returns lines straight out of FBuf and reads only when no complete line is buffered. At the end
// of input, a last line without LF is still returned, while input ending in LF yields no extra
// empty line.
bool TLineReader::Next(std::string_view& Line) {
  for (;;) {
    const auto nl = FBuf.find('\n', FPos);
    // With FEof set, the bytes left after FPos form a final line that has no LF.
    if (nl != std::string::npos || (FEof && FPos < FBuf.size())) {
      const std::size_t end = nl == std::string::npos ? FBuf.size() : nl;
      Line = std::string_view(FBuf).substr(FPos, end - FPos);
      // Only one CR directly before the line end is dropped, so "a\r\r\n" keeps one CR.
      if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
      FPos = nl == std::string::npos ? FBuf.size() : nl + 1;
      ++FLineNumber;
      return true;
    }
    if (FEof) return false;
    // Dropping the consumed bytes moves the buffer's content, which is why a returned Line is only
    // valid until the next call. A line longer than a block keeps growing the buffer, block by
    // block, until its LF arrives.
    FBuf.erase(0, FPos);
    FPos = 0;
    const std::size_t old = FBuf.size();
    constexpr std::size_t Block = 1 << 16;
    // The buffer grows by a block, is read into, and is then cut back to what arrived. On a read
    // error it is restored to its old length before throwing.
    FBuf.resize(old + Block);
    ssize_t n;
    do n = ::read(FFd, FBuf.data() + old, Block);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      FBuf.resize(old);
      throw EFailure("cannot read the input: " + SystemReason());
    }
    FBuf.resize(old + static_cast<std::size_t>(n));
    // A read of zero bytes marks the end. The next pass of the loop returns any remainder as the
    // last line, or returns false.
    if (n == 0) FEof = true;
  }
}

// Standard error is checked once, so a redirected standard error gets no bar at all.
TProgressBar::TProgressBar(std::string Label) : FLabel(std::move(Label)), FActive(::isatty(2) != 0) {}

TProgressBar::~TProgressBar() { Done(); }

// Redraws only when the clamped percentage changes, so callers may call it once per item. "\r"
// returns to the start of the line. For example 37% fills 37*40/100 = 14 of the 40 cells.
void TProgressBar::Show(int Percent) {
  if (!FActive) return;
  Percent = std::clamp(Percent, 0, 100);
  if (Percent == FLast) return;
  FLast = Percent;
  constexpr int Width = 40;
  const int filled = Percent * Width / 100;
  std::fprintf(stderr, "\r%s [%s%s] %3d%%", FLabel.c_str(), std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(Width - filled), ' ').c_str(), Percent);
  std::fflush(stderr);
}

// Prints the newline only after a bar was drawn, and resets FLast. Done followed by the destructor
// therefore ends the line once, and a later Show starts a fresh bar.
void TProgressBar::Done() {
  if (!FActive || FLast < 0) return;
  std::fputc('\n', stderr);
  FLast = -1;
}

}  // namespace vrk::cli
