// Section search, shape names, Booleans and storable texts of the landmark and
// symbol files.
#include "geomap/internal/xml_sections.h"

#include "platform/errors.h"
#include "support/basepack.h"
#include "support/tagreader.h"
#include "support/mathpack.h"

namespace vrk {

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
  const std::vector<std::string> tags = {GeoMapXMLTags[xtGeoMapEnd], GeoMapXMLTags[Tag], GeoMapXMLTags[xtInvalidTag]};
  std::string attrs;
  TTagReader in(F);
  while (in.Next(tags, attrs) == 1) {
    Reader.Read(attrs);
    Element(Reader);
  }
  in.Finish();
}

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
  for (std::size_t i = 0; i < LMTypeNames.size(); ++i)
    if (EqualNoCaseAscii(LMTypeNames[i], Name)) return static_cast<TLandMarkElement>(i);
  return lmCross;
}

int32_t AttributeInteger(const std::string& Value) {
  int32_t pos = 1;
  return ScanInteger(Value, pos);
}

double AttributeReal(const std::string& Value) {
  int32_t pos = 1;
  return ScanFloat(Value, true, true, pos);
}

TColor AttributeColor(const std::string& Value) {
  int32_t pos = 1;
  return ScanHex(Value, pos);
}

bool FileBoolean(std::string_view Value) { return ContainsNoCaseAscii(Value, "true"); }

bool StorableAttributeText(std::string_view Text) { return Text.find('"') == std::string_view::npos; }

bool StorableSectionId(std::string_view Id) { return Id.find_first_of("\"\r\n") == std::string_view::npos; }

}  // namespace vrk
