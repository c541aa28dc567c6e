// Feeds arbitrary bytes to the tag reader of the XML-like files, through a stream
// and through a text file, with the package's table of tag names. Beyond crashes and
// leaks it checks what every caller relies on:
// - the index is within the table;
// - every call that reports a tag moves the position forward, and a content is the
//   input right after its tag, so the input is used up in at most one call per byte;
// - the end of the input is then reported, with the last index and nothing else;
// - both inputs, and a reader kept over the whole input, report the same tags.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/streams.h"
#include "support/tagreader.h"

namespace {

const std::vector<std::string> kTags = {"geomap",   "/geomap",    "calline",     "corners",  "resolution", "gmlandmarks",
                                        "/gmlandmarks", "landmark", "calquads", "lmsymbols", "/lmsymbols", "symbol",
                                        "utmzone",  "utmsouth",   "ellipsoid",   "invalidtag"};
const int32_t kLast = static_cast<int32_t>(kTags.size()) - 1;

struct THit {
  int32_t Index;
  std::string Attributes, Content;
  int64_t Position;
  bool operator==(const THit&) const = default;
};

void Require(bool Ok) {
  if (!Ok) std::abort();
}

// Calls Next until it reports the end; checks each answer against the input.
template <class Next>
std::vector<THit> ReadAll(const uint8_t* Data, size_t Size, Next&& NextTag) {
  std::vector<THit> hits;
  int64_t previous = 0;
  for (size_t call = 0;; ++call) {
    Require(call <= Size + 1);
    THit h;
    h.Index = NextTag(h.Attributes, h.Content, h.Position);
    Require(h.Index >= 0 && h.Index <= kLast);
    Require(h.Position >= previous && h.Position <= static_cast<int64_t>(Size));
    const bool atEnd = h.Position == static_cast<int64_t>(Size) && h.Position == previous;
    if (atEnd) {
      Require(h.Index == kLast && h.Attributes.empty() && h.Content.empty());
      hits.push_back(h);
      return hits;
    }
    Require(h.Position > previous);
    Require(h.Content.size() <= Size - static_cast<size_t>(h.Position));
    Require(std::memcmp(h.Content.data(), Data + h.Position, h.Content.size()) == 0);
    previous = h.Position;
    hits.push_back(std::move(h));
  }
}

// An in-memory file that TTextFile can open by name.
int MemoryFile() {
  static const int fd = memfd_create("tagreader-fuzz", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vrk::TMemoryStream stream;
  stream.WriteBuffer(Data, static_cast<int64_t>(Size));
  stream.SetPosition(0);
  const auto fromStream = ReadAll(Data, Size, [&](std::string& A, std::string& C, int64_t& Pos) {
    const int32_t i = vrk::ReadNextTagInStream(stream, kTags, A, C);
    Pos = stream.GetPosition();
    return i;
  });

  const int fd = MemoryFile();
  Require(fd >= 0 && ::ftruncate(fd, 0) == 0 &&
          ::pwrite(fd, Data, Size, 0) == static_cast<ssize_t>(Size));
  vrk::TTextFile file;
  file.Reset("/proc/self/fd/" + std::to_string(fd));
  const auto fromFile = ReadAll(Data, Size, [&](std::string& A, std::string& C, int64_t& Pos) {
    const int32_t i = vrk::ReadNextTagInTextFile(file, kTags, A, C);
    Pos = file.GetPosition();
    return i;
  });
  Require(fromStream == fromFile);

  // A reader kept over the whole input reports the same tags and attributes, and
  // hands the stream back at the end.
  stream.SetPosition(0);
  vrk::TTagReader kept(stream);
  std::string attrs;
  for (const THit& h : fromStream) {
    Require(kept.Next(kTags, attrs) == h.Index && attrs == h.Attributes);
  }
  kept.Finish();
  Require(stream.GetPosition() == static_cast<int64_t>(Size));
  return 0;
}
