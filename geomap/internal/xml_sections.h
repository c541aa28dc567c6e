// What the landmark and symbol files share beyond single values: reading and writing
// a section of elements, finding it by its start-tag line, shape names, Booleans and
// the texts their format cannot hold. Internal to the map unit.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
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

// A kind of section of elements: the landmark section or the symbol section.
struct TXMLSectionFormat {
  // The section's tag, such as "gmlandmarks", and its elements' tag.
  std::string_view Tag;
  TGeoMapXMLTag ElementTag;
  // The comment line written above the section.
  std::string_view Comment;
  // What an element is called in error messages ("landmark").
  std::string_view ItemName;
  // An element's attribute names, lower case and distinct, in the order written.
  std::span<const std::string_view> Attributes;
};

// Reads lines of F up to the start-tag line of section Id (see FindXMLSection), then
// calls Found and hands each element of the section's kind up to </geomap> or the
// end of F to Element, its attributes read in the order of Format.Attributes. False,
// calling neither, when there is no such section.
bool ReadXMLSection(TTextFile& F, const TXMLSectionFormat& Format, const std::string& Id,
                    const std::function<void()>& Found, const std::function<void(const TAttributeReader&)>& Element);

// Builds the line of one element: "<tag", then name="value" for each attribute given,
// then " />". The line's storage is kept from element to element.
class TXMLElementLine {
 public:
  explicit TXMLElementLine(const TXMLSectionFormat& Format);
  // Starts the next element.
  TXMLElementLine& Start();
  // Attribute Attr (a position in Format.Attributes) with a text as it is, or a
  // decimal integer.
  TXMLElementLine& Text(std::size_t Attr, std::string_view Value);
  TXMLElementLine& Integer(std::size_t Attr, int64_t Value);
  // The finished line.
  const std::string& End();

 private:
  const TXMLSectionFormat& FFormat;
  std::string FLine;
};

// Why Count elements cannot be written as section Id: empty when they can. The
// identifier must pass StorableSectionId; Unstorable(I), for I = 0 .. Count - 1,
// names an attribute of element I that holds a double quote (nullptr: none).
std::string UnstorableXMLSection(const TXMLSectionFormat& Format, const std::string& Id, int32_t Count,
                                 const std::function<const char*(int32_t I)>& Unstorable);

// Writes section Id at F's position, lines ending in CR LF: the XML declaration when
// XMLHeader is set, an empty line, the comment, the start tag, the line Element(I,
// Line) gives for each I = 0 .. Count - 1, and the end tag.
void WriteXMLSection(TTextFile& F, const TXMLSectionFormat& Format, bool XMLHeader, const std::string& Id,
                     int32_t Count, const std::function<const std::string&(int32_t I, TXMLElementLine& Line)>& Element);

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
// The name a file holds for Element; a value outside the shapes is written as the
// cross, which any unknown name reads back as.
std::string_view LMElementName(TLandMarkElement Element);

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
