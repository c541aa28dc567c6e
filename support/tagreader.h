// The tag reader of the XML-like files (calibration, landmark and symbol files): reads
// a file tag by tag, from a stream or a text file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/streams.h"

namespace vrk {

// Reads on from the current position to the next tag named in Tags and returns its
// index in Tags (from 0); the input is left right after that tag, so the next call
// goes on from there.
// - A tag's name runs from the '<' (or "</") up to a blank, '>' or '/'. Names
//   compare without regard to letter case. An end tag is named with its slash:
//   the entry "/geomap" matches "</geomap>", the entry "geomap" does not.
// - Tags not in the list are passed over, as are comments "<!-- -->", declarations
//   "<? ?>", "<! >" and "<![CDATA[ ]]>". A '<' not followed by a name, '/', '!' or '?'
//   is text.
// - Attributes: the text after the tag's name up to its '>' (for an empty-element tag
//   up to its "/>"), letter case kept. Tabs and line ends outside quoted values read
//   as blanks, so a tag written over several lines reads like one written on a line.
//   A double quote that follows '=' opens a value, in which '>' does not end the tag.
// - Content: for a start tag, the text after it up to its matching end tag (nested
//   tags of the same name are counted); without a matching end tag, the rest of the
//   input. Empty for end tags and empty-element tags ("<name ... />"). Reading still
//   goes on right after the start tag, so the tags inside a content are reported one
//   by one by the following calls.
// - At the end of the input, also when it ends inside a tag or comment, the result is
//   the last index of Tags with empty Attributes and Content. An empty Tags list
//   gives -1 at once and reads nothing.
// The cost is the length of the text passed plus that of the contents returned.
// The forms without Content compute no contents, so their cost is the length of the
// text passed alone, also for start tags that are never closed.
//
// Both read their input in blocks and then move its position back to the end of the
// returned tag, so that line reading can take over after an end tag such as
// "</geomap>".
int32_t ReadNextTagInTextFile(TTextFile& F, const std::vector<std::string>& Tags, std::string& Attributes,
                              std::string& Content);
int32_t ReadNextTagInStream(TStream& Stream, const std::vector<std::string>& Tags, std::string& Attributes,
                            std::string& Content);
int32_t ReadNextTagInTextFile(TTextFile& F, const std::vector<std::string>& Tags, std::string& Attributes);
int32_t ReadNextTagInStream(TStream& Stream, const std::vector<std::string>& Tags, std::string& Attributes);

// Reads tag after tag from one input like the forms without Content, keeping what
// it has read ahead from one call to the next: the cost of reading a run of tags is
// the length of the text passed. While it reads, the input's position is anywhere
// ahead; Finish leaves it right after the last reported tag (or at the end of the
// input once the end was reported). The input must outlive the reader and not be
// used by others until Finish.
class TTagReader {
 public:
  explicit TTagReader(TTextFile& F);
  explicit TTagReader(TStream& Stream);
  ~TTagReader();
  TTagReader(const TTagReader&) = delete;
  TTagReader& operator=(const TTagReader&) = delete;

  int32_t Next(const std::vector<std::string>& Tags, std::string& Attributes);
  void Finish();

 private:
  template <class Input>
  struct TImpl;
  std::unique_ptr<TImpl<TTextFile>> FFile;
  std::unique_ptr<TImpl<TStream>> FStream;
};

}  // namespace vrk
