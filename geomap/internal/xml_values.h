// How values are written into and read from the XML-like files of the map unit
// (calibration, landmark and symbol files), and the table of their tag names.
// Internal to the map unit; not part of its public interface.
//
// Texts are byte strings; positions are 1-based. Numbers never depend on the
// process locale: the point is always ".". Letter case means ASCII A-Z only. No
// entity or character reference is produced or decoded. Texts longer than
// 2^31 - 2 bytes are looked at up to that length only, so that every position
// fits its 32-bit integer. None of the routines raises an error, except that
// ReadLineFromStream passes on the stream's own errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams.h"
#include "support/basepack.h"

namespace vrk {

// ---- tag names

// Position of each tag in GeoMapXMLTags, as the tag reader reports it.
enum TGeoMapXMLTag : int32_t {
  xtGeoMap,
  xtGeoMapEnd,
  xtCalLine,
  xtCorners,
  xtResolution,
  xtGmLandmarks,
  xtGmLandmarksEnd,
  xtLandmark,
  xtCalQuads,
  xtLmSymbols,
  xtLmSymbolsEnd,
  xtSymbol,
  xtUTMZone,
  xtUTMSouth,
  xtEllipsoid,
  xtInvalidTag,
};

// The sixteen tag names shared by the three files; "invalidtag", last, is also what
// the tag reader reports at the end of its input.
inline const std::vector<std::string> GeoMapXMLTags = {
    "geomap",    "/geomap",   "calline",    "corners", "resolution", "gmlandmarks", "/gmlandmarks", "landmark",
    "calquads",  "lmsymbols", "/lmsymbols", "symbol",  "utmzone",    "utmsouth",    "ellipsoid",    "invalidtag"};

// ---- writing

// Value in fixed-point notation with exactly Decimals digits after a "." (Decimals
// taken in 0..1100): the exact binary value rounded to the nearest such decimal,
// halves to even (0.125 with 2 decimals gives "0.12"); a "-" for negative values,
// negative zero included; no blanks, separators or exponent. Infinities and NaN
// give "inf", "-inf", "nan".
std::string FloatToFixStr(double Value, int32_t Decimals);

// "TRUE" or "FALSE".
std::string BoolToText(bool Value);

// ---- texts

// S without the blanks (code 32 only) at both ends.
std::string TrimBlanks(std::string_view S);

// Whether S contains Sub with A-Z taken as a-z.
bool ContainsNoCaseAscii(std::string_view S, std::string_view Sub);

// Position in S of the Count-th occurrence of Sub at or after position Start (below
// 1 counts as 1), counted from the start of S; occurrences do not overlap. 0 when
// there are fewer, when Count < 1 or when Sub is empty. IgnoreCase compares A-Z as
// a-z.
int32_t NthPos(std::string_view Sub, std::string_view S, int32_t Start, int32_t Count, bool IgnoreCase);

// Reads one line from the stream's position into Line (emptied first): the bytes up
// to and including a line feed, of which up to two trailing line feeds or carriage
// returns are then removed, so LF and CR LF endings give the bare text; the stream
// is left after the line feed. When the stream ends first, AtEnd is set and Line
// holds the bytes read, unchanged; otherwise AtEnd is cleared.
void ReadLineFromStream(TStream& Stream, bool& AtEnd, std::string& Line);

// ---- attributes

// Status of NextAttribute.
enum TAttributeStatus : int32_t {
  asItem = 0,            // an item was read (its Value may be empty)
  asQuoteInName = 1,     // a double quote inside a name
  asDoubleEquals = 2,    // "=" right after "="
  asEqualsInValue = 3,   // "=" inside an unquoted value
  asNothingLeft = 4,     // Pos is past the end of Attrs
};

// Reads the item name=value, name="value" or a bare name from Attrs at Pos (below 1
// counts as 1) and leaves Pos on the character after the one that ended it. Name is
// trimmed of blanks; a quoted value keeps everything up to the next quote, an
// unquoted one ends at a blank or quote. Name and Value start empty; on a syntax
// status they hold what was read before the fault.
int32_t NextAttribute(std::string_view Attrs, int32_t& Pos, std::string& Name, std::string& Value);

// Value of the first item of Attrs whose name equals Name without regard to letter
// case, among the items up to and including the first whose status is not asItem;
// empty when there is none.
std::string GetAttributeValue(std::string_view Attrs, std::string_view Name);

// The attributes of an element read in one pass: after Read, Value(i) is what
// GetAttributeValue(Attrs, Names[i]) gives. Names must be lower case and distinct,
// and outlive the reader.
class TAttributeReader {
 public:
  explicit TAttributeReader(std::vector<std::string_view> Names);
  // Reads the attribute text of one element; time linear in its length.
  void Read(std::string_view Attrs);
  const std::string& Value(std::size_t I) const { return FValues[I]; }

 private:
  // Position of Name in the names, trying Expected first; the count when absent.
  std::size_t Find(std::string_view Name, std::size_t Expected) const;

  std::vector<std::string_view> FNames;
  std::vector<std::size_t> FSorted;  // positions of the names in alphabetical order
  std::vector<std::string> FValues;
  std::vector<bool> FFound;
  std::string FName, FValue;  // the item being read
};

// ---- numbers

// A decimal integer from Pos (below 1 counts as 1): blanks are skipped while Pos is
// before the last character, then an optional "+" or "-", then digits; Pos is left on
// the first character that is not a digit. The value wraps in 32 bits (two's
// complement) instead of overflowing. No digit gives 0; an empty S gives 0 and leaves
// Pos as it was.
int32_t ScanInteger(std::string_view S, int32_t& Pos);

// A decimal number from Pos (below 1 counts as 1), read by a state table: leading
// blanks, a sign, digits, a decimal separator ("."; also "," when CommaToo), digits
// and, when AllowExponent, "E" or "e" with an optional sign and digits. Pos is left
// on the character that ended the number. A number that breaks off where it may not
// (a sign or an "E" first, a second separator, a sign or blank after "E") gives 0. A
// trailing separator reads as ".0"; a trailing "E" or "E" and sign are dropped.
// Exponent digits past a magnitude of 4200 are passed over, not read. The value is
// the nearest double (halves to even); beyond the double range it is +-uc_MaxDouble,
// below it zero.
double ScanFloat(std::string_view S, bool AllowExponent, bool CommaToo, int32_t& Pos);

}  // namespace vrk
