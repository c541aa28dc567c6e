// What the landmark and symbol files share beyond single values: finding a section
// by its start-tag line, reading shape names and Booleans, and the texts their
// format cannot hold. Internal to the map unit.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "geomap/internal/xml_values.h"
#include "geomap/landmark_records.h"
#include "platform/files.h"

namespace vrk {

// Opens FileName for reading, hands it to Read, closes it and returns Read's result.
// False, without calling Read, when the file does not exist or cannot be opened; a
// name that exists but is no regular file raises EInOutError.
bool ReadXMLFile(const std::string& FileName, const std::function<bool(TTextFile&)>& Read);

// Reads the elements named by Tag from F's position up to </geomap> or the end of F
// and hands each to Element, its attributes read by Reader. Only those tags are asked
// of the tag reader, and without contents, so a file of unclosed start tags costs no
// more than its length.
void ReadXMLElements(TTextFile& F, TGeoMapXMLTag Tag, TAttributeReader& Reader,
                     const std::function<void(const TAttributeReader&)>& Element);

// Reads whole lines of F until one, lower-cased, contains StartTag (lower case, such
// as "<gmlandmarks"), the signature "tessaline", and, unless Id is empty after
// trimming, an identifier equal to Id without regard to letter case and blanks at
// either end. The identifier is the text after the line's first id=" up to the next
// double quote, trimmed (empty without either). True when such a line was read; F
// is then positioned after it. False at the end of F.
bool FindXMLSection(TTextFile& F, std::string_view StartTag, const std::string& Id);

// The shape named by Name (one of LMTypeNames, letter case ignored); lmCross for any
// other text.
TLandMarkElement LMElementFromName(std::string_view Name);

// Attribute values: an integer by ScanInteger, a real by ScanFloat (exponent, point
// or comma), a colour by ScanHex, each from the first character.
int32_t AttributeInteger(const std::string& Value);
double AttributeReal(const std::string& Value);
TColor AttributeColor(const std::string& Value);

// A Boolean of the landmark and symbol files: true when the value contains "true"
// in any letter case.
bool FileBoolean(std::string_view Value);

// Whether a text can be written between the double quotes of an attribute: it holds
// no double quote.
bool StorableAttributeText(std::string_view Text);
// Whether an identifier can be written into a section's start-tag line and found
// there again: no double quote and no line break (CR or LF).
bool StorableSectionId(std::string_view Id);


}  // namespace vrk
