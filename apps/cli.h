// Shared parts of the command-line tool: the option parser, strict number parsing,
// files written whole (scratch file and rename), fast line output and the progress bar.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::cli {

// Exit statuses of every subcommand.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;  // a file could not be read or written, a line failed
constexpr int ExitUsage = 2;    // bad arguments

// Bad arguments: reported with a hint to --help and exit status 2.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the work itself (exit status 1); the message names what failed.
class EFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TOptionDef {
  std::string Long;         // without the leading "--"
  char Short = 0;           // 0: none
  std::string ValueName;    // empty: a flag without value
  std::string Help;
  bool Repeatable = false;  // may be given more than once
};

// Parsed command line of one subcommand. Options are "--name value", "--name=value",
// "-x value" or "-xvalue"; "--" ends the options. A value may begin with '-' (a
// negative number). Unknown options, missing values and repeated single options
// raise EUsage.
class TArgs {
 public:
  TArgs(const std::vector<TOptionDef>& Options, const std::vector<std::string>& Argv);

  bool Has(const std::string& Long) const { return FValues.count(Long) != 0; }
  // The value of a single option; Default when absent.
  std::string Get(const std::string& Long, const std::string& Default = std::string()) const;
  // Every value of a repeatable option, in order.
  std::vector<std::string> GetAll(const std::string& Long) const;
  const std::vector<std::string>& Positional() const { return FPositional; }

 private:
  std::map<std::string, std::vector<std::string>> FValues;
  std::vector<std::string> FPositional;
};

// Help text of the options, one per line, aligned.
std::string OptionHelp(const std::vector<TOptionDef>& Options);
// Prints Text and then the help of the options to standard output; returns ExitOk,
// for a subcommand's answer to --help.
int PrintHelp(const char* Text, const std::vector<TOptionDef>& Options);

// Strict numbers: the whole text must be the number (no blanks), finite.
// Each raises EUsage naming What and the text.
double ParseDouble(std::string_view Text, const std::string& What);
int32_t ParseInt(std::string_view Text, const std::string& What, int32_t Min, int32_t Max);
// Count numbers separated by commas; empty when there are not exactly Count.
std::vector<double> ParseList(std::string_view Text, const std::string& What, std::size_t Count);
// "A,B" as two doubles.
std::pair<double, double> ParsePair(std::string_view Text, const std::string& What);
// "S,W,N,E": a box of latitudes and longitudes in degrees. S <= N, both in -90..90;
// W and E in -180..180 (W > E crosses the antimeridian).
struct TBox {
  double South, West, North, East;
  bool ContainsLong(double Long) const;
  // The box meets the closed interval of longitudes Low..High (Low <= High).
  bool MeetsLongs(double Low, double High) const;
};
TBox ParseBox(std::string_view Text, const std::string& What);

// Input echoed in a message: in double quotes, with control bytes and bytes that are
// no valid UTF-8 written as \xHH (a backslash as \\), cut after at most 40 bytes so
// written (whole characters) and "..." when longer, so that a message stays one short
// line and a terminal takes no command from it.
std::string Quoted(std::string_view Text);

// Appends Value in fixed-point notation with Decimals decimals; a value that rounds to
// zero is written without a minus sign. False, appending nothing, when the value is
// not finite or its text would not fit in 64 characters.
bool AppendFixed(std::string& Out, double Value, int Decimals);

// Writes a file whole or not at all (the library's SaveFileSafely): Write fills a
// scratch file in the target's folder, which then replaces FileName by a rename; a
// symbolic link stays and the file it names is replaced; a device, FIFO or socket is
// refused. "-" writes to standard output. Raises EFailure naming the file when
// anything fails; the scratch file is removed.
void WriteFileWhole(const std::string& FileName, const std::function<void(std::FILE*)>& Write);
// The same for writers that take a file name: Save writes the scratch file named (in
// the target's folder, with the target's extension), which then replaces FileName.
void SaveFileWhole(const std::string& FileName, const std::function<void(const std::string& Scratch)>& Save);

// Buffered output of many short lines to a file descriptor, much cheaper than stdio
// per field. Raises EFailure when the descriptor refuses the bytes.
class TOutBuffer {
 public:
  explicit TOutBuffer(int Fd) : FFd(Fd) { FBuf.reserve(Capacity); }
  ~TOutBuffer();
  TOutBuffer(const TOutBuffer&) = delete;
  TOutBuffer& operator=(const TOutBuffer&) = delete;
  void Put(std::string_view S) {
    if (FBuf.size() + S.size() > Capacity) Flush();
    FBuf.append(S);
  }
  void Put(char C) {
    if (FBuf.size() + 1 > Capacity) Flush();
    FBuf.push_back(C);
  }
  void PutInt(int64_t Value);
  void Flush();

 private:
  static constexpr std::size_t Capacity = 1 << 16;
  int FFd;
  std::string FBuf;
};

// Reads a file descriptor line by line in large blocks. Lines end in LF; a CR in
// front of it is dropped.
class TLineReader {
 public:
  explicit TLineReader(int Fd) : FFd(Fd) {}
  // False at the end of the input; Line is valid until the next call.
  bool Next(std::string_view& Line);
  int64_t LineNumber() const { return FLineNumber; }

 private:
  int FFd;
  std::string FBuf;
  std::size_t FPos = 0;
  bool FEof = false;
  int64_t FLineNumber = 0;
};

// A progress bar on standard error, shown only when standard error is a terminal.
class TProgressBar {
 public:
  explicit TProgressBar(std::string Label);
  ~TProgressBar();
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;
  void Show(int Percent);
  // Ends the bar's line.
  void Done();

 private:
  std::string FLabel;
  bool FActive;
  int FLast = -1;
};

}  // namespace vrk::cli
