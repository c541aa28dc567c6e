// Section search, shape names, Booleans and storable texts of the landmark and
// symbol files.
#include "geomap/internal/xml_sections.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/streams.h"
#include "support/basepack.h"
#include "support/mathpack.h"

namespace vrk {

namespace {

// The tag reader reads ahead and then moves its input back to the end of the tag it
// reports. On a text file each such move costs a system call; this stream reads the
// file ahead in large blocks and serves those moves from its buffer. It only goes
// forward: a move to an absolute position lets go of everything before it, and a
// move back behind that raises EStreamError. Finish leaves the file at the position
// reached.
class TTextFileReadAhead : public TStream {
 public:
  explicit TTextFileReadAhead(TTextFile& F) : FFile(F), FStart(F.GetPosition()), FPos(FStart) {}

  int64_t Read(void* Buffer, int64_t Count) override {
    auto* to = static_cast<char*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
      const auto at = static_cast<std::size_t>(FPos - FStart);
      if (at >= FBuf.size()) {
        if (!Fill()) break;
        continue;
      }
      const auto n = std::min(static_cast<std::size_t>(Count - done), FBuf.size() - at);
      std::memcpy(to + done, FBuf.data() + at, n);
      done += static_cast<int64_t>(n);
      FPos += static_cast<int64_t>(n);
    }
    return done;
  }

  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Origin == soCurrent && Offset == 0) return FPos;
    const int64_t target = Origin == soBeginning ? Offset : Origin == soCurrent ? FPos + Offset : -1;
    if (target < FStart) throw EStreamError("Read-ahead stream cannot move back");
    FPos = target;
    if (Origin == soBeginning) Release();
    return FPos;
  }

  int64_t Write(const void*, int64_t) override { return 0; }
  void SetSize(int64_t) override { throw EStreamError("Read-ahead stream cannot be resized"); }

  void Finish() { FFile.SetPosition(FPos); }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  bool Fill() {
    const std::size_t old = FBuf.size();
    FBuf.resize(old + kBlock);
    const int64_t n = FFile.ReadBlock(FBuf.data() + old, static_cast<int64_t>(kBlock));
    FBuf.resize(old + static_cast<std::size_t>(n));
    return n > 0;
  }

  // Lets go of the bytes before the position once they make up most of the buffer.
  void Release() {
    const int64_t drop = std::min<int64_t>(FPos - FStart, static_cast<int64_t>(FBuf.size()));
    if (drop < static_cast<int64_t>(kBlock) || drop < static_cast<int64_t>(FBuf.size()) / 2) return;
    FBuf.erase(0, static_cast<std::size_t>(drop));
    FStart += drop;
  }

  TTextFile& FFile;
  std::string FBuf;  // the file's bytes from FStart on
  int64_t FStart;
  int64_t FPos;
};

}  // namespace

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
  TTextFileReadAhead in(F);
  while (ReadNextTagInStream(in, tags, attrs) == 1) {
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
