// Base support library. What the components share, by concern: limits of doubles;
// the progress state of long computations; the event types of the map components;
// their settings (mouse modes, frames, angle texts, language); a rectangle of reals;
// string, file-name and stream helpers; a bit set. The tag reader of the XML-like
// files has its own header, support/tagreader.h.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes.h"
#include "platform/streams.h"
#include "platform/types.h"

namespace vrk {

// ---- limits of doubles

// Largest finite double.
inline constexpr double uc_MaxDouble = DBL_MAX;
// Smallest positive normal double.
inline constexpr double uc_MinDouble = DBL_MIN;

// ---- progress of long computations

// A procedure told the progress counter; may be left unset (nullptr).
using TMathFeedBackProc = void (*)(double);

// Process-wide state shared by the long computations (the least-squares solver) and
// the host: the solver adds to ProcStat as it goes and calls MathFeedBackProc with it
// when one is installed; it stops early once AbortMathProc is set. Nothing here resets
// them: whoever starts a computation clears them first if it wants a fresh count or
// an earlier abort forgotten. Not synchronised: the components run on one thread.
inline double ProcStat = 0.0;
inline TMathFeedBackProc MathFeedBackProc = nullptr;
inline bool AbortMathProc = false;

// ---- event types of the map components

// Progress of an operation in percent, 0..100.
using TOnPercentDoneEvent = std::function<void(TObject* Sender, int32_t Percent)>;
// The view was zoomed or panned with the mouse.
using TZoomPanEvent = std::function<void(TObject* Sender)>;
// A selection rectangle of the given kind with the bounds A, B, C, D.
using TSelectRectEvent = std::function<void(TObject* Sender, int32_t Kind, double A, double B, double C, double D)>;
// A rubber-band gesture reached the map-image position P.
using TOnRubberBandActionEvent = std::function<void(TObject* Sender, const TPoint& P)>;

// ---- settings of the map components, kept as published property values

// What a drag with the left mouse button does in a map control. The reserved values
// keep the ordinals of the stored property values; a control treats them as maNone.
enum TMouseActMode : uint8_t {
  maNone,
  maPan,
  maPanHoriz,
  maPanVert,
  maReserved4,
  maRubberLine,
  maReserved6,
  maZoomBox,
  maReserved8,
  maZoomDrag,
  maReserved10,
  maReserved11,
  maReserved12,
  maReserved13,
  maReserved14,
  maReserved15,
  maSelectRect,
  maDrawTrace,
};

// Frame drawn around a control or a rectangle.
enum TFrameStyle : uint8_t { frsNone, frsFlat, frsRaised, frsLowered, frsRaisedDouble, frsLoweredDouble };

// Text form of an angle (see DegreeToStr): degrees; degrees and minutes; degrees,
// minutes and seconds.
enum TDegreeFormat : uint8_t { dfDegrees, dfDegMin, dfDegMinSec };

// Language of texts read and written by the support routines.
enum TLanguage : uint8_t { lgEnglish };

// ---- geometry

// A rectangle of real coordinates.
struct TRectDouble {
  double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
  friend bool operator==(const TRectDouble&, const TRectDouble&) = default;
};

// ---- strings, file names and streams

// ASCII letter case, the same under every locale: only A-Z and a-z change, so the
// bytes of UTF-8 and Windows-1252 letters pass through as they are.
constexpr char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }
constexpr char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }
// S with A-Z made a-z; every other byte unchanged.
std::string LowerCaseAscii(std::string_view S);
// Whether A equals B with A-Z taken as a-z.
bool EqualNoCaseAscii(std::string_view A, std::string_view B);

// Writes S and a line end (CR LF) at the stream's position; raises EWriteError when
// the stream takes fewer bytes.
void WriteLnStream(TStream& Stream, const std::string& S);

// 1-based position of the first entry of List equal to S (letter case counts); 0
// when there is none.
int32_t StringIx(const std::string& S, const std::vector<std::string>& List);

// File names may come from files written where the separator is a backslash, so both
// '/' and '\' separate directories here.
// The name after its last separator.
std::string StripPath(const std::string& Name);
// The name without its last extension (from the last dot of the part after the last
// separator, dot included); the directory is kept. A name without a dot is returned
// as it is.
std::string StripExtension(const std::string& Name);

// S with only the characters of short file names left: ASCII letters and digits and
// . _ - ! # $ % & ' ( ) @ ^ { } ~. Everything else is dropped, so the result holds
// no path separator, drive colon, blank or control character.
std::string ReduceStringToFN83CompliantChars(const std::string& S);

// ---- bit set

// A set of N bits numbered 1..N.
class TBitFld {
 public:
  TBitFld() = default;

  // Sets the number of bits; bits 1..min(old, new) keep their values, the others are
  // false. A negative size gives 0.
  void SetSize(int32_t N);
  int32_t GetSize() const { return FSize; }
  // All bits false.
  void Clear();
  // Bits outside 1..N: SetBit ignores them, GetBit reads false.
  void SetBit(int32_t I, bool Value);
  bool GetBit(int32_t I) const;

 private:
  std::vector<uint64_t> FWords;
  int32_t FSize = 0;
};

}  // namespace vrk
