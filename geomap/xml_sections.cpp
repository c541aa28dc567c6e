// Sections, shape names, Booleans and storable texts of the landmark and symbol
// files.
#include "geomap/internal/xml_sections.h"

#include <charconv>

#include "platform/errors.h"
#include "support/basepack.h"
#include "support/tagreader.h"
#include "support/mathpack.h"

namespace vrk {

// A missing or non-regular file gives false, and so does an open that raises EInOutError. The
// reader's own result is passed back once the file is closed.
bool ReadXMLFile(const std::string& FileName, const std::function<bool(TTextFile&)>& Read) {
  if (!RegularFileExists(FileName)) return false;
  TTextFile f;
  try {
    f.Reset(FileName);
  } catch (const EInOutError&) {
    return false;
  }
  const bool result = Read(f);
  f.Close();
  return result;
}

void ReadXMLElements(TTextFile& F, TGeoMapXMLTag Tag, TAttributeReader& Reader,
                     const std::function<void(const TAttributeReader&)>& Element) {
  // The list order matters: the loop runs only while Next reports the entry at index 1, the
  // element tag. The section's end tag or an invalid tag stops it.
  const std::vector<std::string> tags = {GeoMapXMLTags[xtGeoMapEnd], GeoMapXMLTags[Tag], GeoMapXMLTags[xtInvalidTag]};
  std::string attrs;
  TTagReader in(F);
  while (in.Next(tags, attrs) == 1) {
    // One reader serves every element. Each Read clears the values of the element before it, so an
    // attribute missing here reads as empty.
    Reader.Read(attrs);
    Element(Reader);
  }
  in.Finish();
}

bool ReadXMLSection(TTextFile& F, const TXMLSectionFormat& Format, const std::string& Id,
                    const std::function<void()>& Found, const std::function<void(const TAttributeReader&)>& Element) {
  // When no start line matches, neither callback runs. Found runs before the first element, so the
  // caller can reset whatever the elements will fill.
  if (!FindXMLSection(F, "<" + std::string(Format.Tag), Id)) return false;
  TAttributeReader reader(std::vector<std::string_view>(Format.Attributes.begin(), Format.Attributes.end()));
  Found();
  ReadXMLElements(F, Format.ElementTag, reader, Element);
  return true;
}

// A single line object is reused for every element of a section, so the reserve spares most
// reallocations.
TXMLElementLine::TXMLElementLine(const TXMLSectionFormat& Format) : FFormat(Format) { FLine.reserve(512); }

TXMLElementLine& TXMLElementLine::Start() {
  // Assign rather than append, so the previous element's text is dropped.
  FLine.assign("<");
  FLine += GeoMapXMLTags[FFormat.ElementTag];
  return *this;
}

// The value is written between double quotes with no escaping, which is why UnstorableXMLSection
// refuses quotes.
TXMLElementLine& TXMLElementLine::Text(std::size_t Attr, std::string_view Value) {
  FLine += ' ';
  FLine += FFormat.Attributes[Attr];
  FLine += "=\"";
  FLine += Value;
  FLine += '"';
  return *this;
}

TXMLElementLine& TXMLElementLine::Integer(std::size_t Attr, int64_t Value) {
  // 24 bytes hold any int64_t, whose longest form is 20 characters with its sign.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return Text(Attr, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// The returned reference points into FLine and stays valid only until the next Start on this line.
const std::string& TXMLElementLine::End() {
  FLine += " />";
  return FLine;
}

// Only the first problem is reported, with items counted from 1. An empty string means everything
// can be stored.
std::string UnstorableXMLSection(const TXMLSectionFormat& Format, const std::string& Id, int32_t Count,
                                 const std::function<const char*(int32_t I)>& Unstorable) {
  const std::string item(Format.ItemName);
  if (!StorableSectionId(Id))
    return "the " + item + " section identifier holds a double quote or a line break, which the file cannot store";
  for (int32_t i = 0; i < Count; ++i)
    if (const char* attr = Unstorable(i))
      return item + " " + std::to_string(i + 1) + ": the attribute " + attr +
             " holds a double quote, which the file cannot store";
  return std::string();
}

void WriteXMLSection(TTextFile& F, const TXMLSectionFormat& Format, bool XMLHeader, const std::string& Id,
                     int32_t Count, const std::function<const std::string&(int32_t I, TXMLElementLine& Line)>& Element) {
  const std::string tag(Format.Tag);
  if (XMLHeader) F.WriteLn("<?xml version=\"1.0\"?>");
  F.WriteLn("");
  F.WriteLn("<!-- " + std::string(Format.Comment) + " -->");
  // Id goes out verbatim, so it must pass StorableSectionId first.
  F.WriteLn("<" + tag + " sig=\"Tessaline\" vers=\"1.0\" id=\"" + Id + "\">");
  TXMLElementLine line(Format);
  for (int32_t i = 0; i < Count; ++i) F.WriteLn(Element(i, line));
  F.WriteLn("</" + tag + ">");
}

// Both the line and Id are compared in lower case. A matching line holds StartTag and the
// signature word. An empty Id accepts the first such line.
bool FindXMLSection(TTextFile& F, std::string_view StartTag, const std::string& Id) {
  const std::string id = LowerCaseAscii(TrimBlanks(Id));
  std::string line;
  while (!F.Eof()) {
    F.ReadLn(line);
    const std::string low = LowerCaseAscii(line);
    if (low.find(StartTag) == std::string::npos || low.find("tessaline") == std::string::npos) continue;
    if (id.empty()) return true;
    // The value runs from the quote after id= to the next quote; without that
    // quote it is empty.
    std::string found;
    // at points at "i", so open = at + 3 is the opening quote. For ` id=" Alps "` the text between
    // the quotes, trimmed, is "alps", which matches an Id of "Alps".
    const std::size_t at = low.find("id=\"");
    if (at != std::string::npos) {
      const std::size_t open = at + 3;
      const std::size_t close = low.find('"', open + 1);
      if (close != std::string::npos) found = TrimBlanks(std::string_view(low).substr(open + 1, close - open - 1));
    }
    if (found == id) return true;
  }
  return false;
}

TLandMarkElement LMElementFromName(std::string_view Name) {
  // The index becomes the enum value, so LMTypeNames must follow the enum's order. An unknown name
  // falls back to lmCross.
  for (std::size_t i = 0; i < LMTypeNames.size(); ++i)
    if (EqualNoCaseAscii(LMTypeNames[i], Name)) return static_cast<TLandMarkElement>(i);
  return lmCross;
}

std::string_view LMElementName(TLandMarkElement Element) {
  // An out-of-range value is named as lmCross.
  return LMTypeNames[Element < LMTypeNames.size() ? Element : lmCross];
}

int32_t AttributeInteger(const std::string& Value) {
  // The scanners count from 1. Leading blanks and one sign are skipped, and text without digits
  // yields 0.
  int32_t pos = 1;
  return ScanInteger(Value, pos);
}

double AttributeReal(const std::string& Value) {
  // An exponent is allowed, and a comma counts as the decimal separator. Text the scanner rejects
  // yields 0.0.
  int32_t pos = 1;
  return ScanFloat(Value, true, true, pos);
}

TColor AttributeColor(const std::string& Value) {
  int32_t pos = 1;
  return ScanHex(Value, pos);
}

// Matches "true" anywhere, in any case, so "TRUE" from BoolToText reads back as true. Anything
// else, empty included, is false.
bool FileBoolean(std::string_view Value) { return ContainsNoCaseAscii(Value, "true"); }

bool StorableAttributeText(std::string_view Text) { return Text.find('"') == std::string_view::npos; }

// A line break is also refused, because FindXMLSection reads the start tag as a single line.
bool StorableSectionId(std::string_view Id) { return Id.find_first_of("\"\r\n") == std::string_view::npos; }

}  // namespace vrk
