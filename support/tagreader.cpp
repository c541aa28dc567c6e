// The tag reader of the XML-like files (see tagreader.h for what it reports).
//
// One scanner serves both inputs. It works on a buffer holding the input from the
// position at which the call started and asks its source for more bytes only when it
// has to look further; every byte is looked at a bounded number of times, except the
// bytes of a returned content, which the following calls read again for the tags
// inside it. Callers that want no contents are spared that cost.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "support/basepack.h"
#include "support/tagreader.h"

namespace vrk {

namespace {

constexpr std::size_t npos = std::string::npos;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
}

enum class TTagKind { Text, Skipped, Start, End, Empty, Unterminated };

struct TLexedTag {
  TTagKind Kind = TTagKind::Text;
  std::size_t NameBegin = 0, NameEnd = 0;  // name without the slash of an end tag
  std::size_t AttrBegin = 0, AttrEnd = 0;
  std::size_t End = 0;  // index after the closing '>'
  bool OtherBlanks = false;  // a tab or line end outside quoted values
};

// Source: bool More(std::string& Buf) appends at least one byte, false at the end.
template <class Source>
class TTagScanner {
 public:
  TTagScanner(Source& Src, std::string& Buf) : FSrc(Src), FBuf(Buf) {}

  // Content is computed only when asked for (not null).
  int32_t Next(std::size_t& Pos, const std::vector<std::string>& Tags, std::string& Attributes,
               std::string* Content) {
    const auto last = static_cast<int32_t>(Tags.size()) - 1;
    std::size_t i = Pos;
    for (;;) {
      const std::size_t lt = Find('<', i);
      if (lt == npos) break;
      const TLexedTag t = Lex(lt);
      if (t.Kind == TTagKind::Unterminated) break;
      if (t.Kind == TTagKind::Text) {
        i = lt + 1;
        continue;
      }
      const int32_t index = t.Kind == TTagKind::Skipped ? -1 : Match(t, Tags);
      if (index < 0) {
        i = t.End;
        continue;
      }
      NormaliseAttributes(t, Attributes);
      if (Content && t.Kind == TTagKind::Start) *Content = ContentOf(t);
      Pos = t.End;
      return index;
    }
    Pos = FBuf.size();
    return last;
  }

 private:
  bool Has(std::size_t i) { return i < FBuf.size() || Grow(i); }

  bool Grow(std::size_t i) {
    while (i >= FBuf.size())
      if (!FSrc.More(FBuf)) return false;
    return true;
  }

  std::size_t Find(char c, std::size_t i) {
    for (;;) {
      if (i < FBuf.size()) {
        const void* p = std::memchr(FBuf.data() + i, c, FBuf.size() - i);
        if (p) return static_cast<std::size_t>(static_cast<const char*>(p) - FBuf.data());
        i = FBuf.size();
      }
      if (!FSrc.More(FBuf)) return npos;
    }
  }

  bool At(std::size_t i, std::string_view s) {
    if (!Has(i + s.size() - 1)) return false;
    return FBuf.compare(i, s.size(), s) == 0;
  }

  // Index after the first occurrence of s at or after i; npos at the end of the input.
  std::size_t After(std::string_view s, std::size_t i) {
    for (;;) {
      const std::size_t p = Find(s[0], i);
      if (p == npos) return npos;
      if (At(p, s)) return p + s.size();
      if (!Has(p + s.size() - 1)) return npos;
      i = p + 1;
    }
  }

  TLexedTag Skipped(std::size_t end) {
    TLexedTag t;
    t.Kind = end == npos ? TTagKind::Unterminated : TTagKind::Skipped;
    t.End = end;
    return t;
  }

  // Takes apart the tag that starts with the '<' at lt.
  TLexedTag Lex(std::size_t lt) {
    TLexedTag t;
    if (!Has(lt + 1)) {
      t.Kind = TTagKind::Unterminated;
      return t;
    }
    const char c = FBuf[lt + 1];
    if (c == '!') {
      if (At(lt + 2, "--")) return Skipped(After("-->", lt + 4));
      if (At(lt + 2, "[CDATA[")) return Skipped(After("]]>", lt + 9));
      return Skipped(After(">", lt + 2));
    }
    if (c == '?') return Skipped(After("?>", lt + 2));
    const bool isEnd = c == '/';
    const std::size_t nameBegin = isEnd ? lt + 2 : lt + 1;
    if (!Has(nameBegin)) {
      t.Kind = TTagKind::Unterminated;
      return t;
    }
    if (!IsNameStart(FBuf[nameBegin])) return t;  // a lone '<' is text

    std::size_t k = nameBegin;
    for (;; ++k) {
      if (!Has(k)) {
        t.Kind = TTagKind::Unterminated;
        return t;
      }
      const char ch = FBuf[k];
      if (IsSpace(ch) || ch == '>' || ch == '/') break;
    }
    t.NameBegin = nameBegin;
    t.NameEnd = k;
    t.AttrBegin = k;

    // The attribute text up to the '>' outside quoted values. The loops run over the
    // bytes at hand and ask for more only at their end.
    bool quoted = false;
    char prev = '\0';
    std::size_t prevAt = k;
    for (;;) {
      if (!Has(k)) {
        t.Kind = TTagKind::Unterminated;
        return t;
      }
      const char* p = FBuf.data();
      const std::size_t n = FBuf.size();
      if (quoted) {
        const void* q = std::memchr(p + k, '"', n - k);
        if (!q) {
          k = n;
          continue;
        }
        k = static_cast<std::size_t>(static_cast<const char*>(q) - p);
        quoted = false;
        prev = '"';
        prevAt = k++;
        continue;
      }
      for (; k < n; ++k) {
        const char ch = p[k];
        if (ch == '>') break;
        if (ch == '"' && prev == '=') {
          quoted = true;
          ++k;
          break;
        }
        if (!IsSpace(ch)) {
          prev = ch;
          prevAt = k;
        } else if (ch != ' ') {
          t.OtherBlanks = true;
        }
      }
      if (!quoted && k < n) break;
    }
    t.End = k + 1;
    if (isEnd) {
      t.Kind = TTagKind::End;
      t.AttrEnd = k;
    } else if (prev == '/') {
      t.Kind = TTagKind::Empty;
      t.AttrEnd = prevAt;
    } else {
      t.Kind = TTagKind::Start;
      t.AttrEnd = k;
    }
    return t;
  }

  std::string_view Name(const TLexedTag& t) const {
    return std::string_view(FBuf).substr(t.NameBegin, t.NameEnd - t.NameBegin);
  }

  int32_t Match(const TLexedTag& t, const std::vector<std::string>& Tags) const {
    const std::string_view name = Name(t);
    const bool isEnd = t.Kind == TTagKind::End;
    for (std::size_t i = 0; i < Tags.size(); ++i) {
      std::string_view entry = Tags[i];
      if (isEnd) {
        if (entry.empty() || entry[0] != '/') continue;
        entry.remove_prefix(1);
      }
      if (EqualNoCaseAscii(entry, name)) return static_cast<int32_t>(i);
    }
    return -1;
  }

  // Into A: the attribute text with tabs and line ends outside quoted values made
  // blanks, under the same quoting rule as Lex.
  void NormaliseAttributes(const TLexedTag& t, std::string& A) const {
    A.assign(FBuf, t.AttrBegin, t.AttrEnd - t.AttrBegin);
    if (!t.OtherBlanks) return;
    bool quoted = false;
    char prev = '\0';
    for (char& ch : A) {
      if (quoted) {
        if (ch == '"') {
          quoted = false;
          prev = ch;
        }
        continue;
      }
      if (ch == '"' && prev == '=') {
        quoted = true;
      } else if (IsSpace(ch)) {
        ch = ' ';
      } else {
        prev = ch;
      }
    }
  }

  std::string ContentOf(const TLexedTag& start) {
    // A copy: the buffer may move while it grows.
    const std::string name(Name(start));
    int depth = 1;
    std::size_t k = start.End;
    for (;;) {
      const std::size_t lt = Find('<', k);
      if (lt == npos) break;
      const TLexedTag t = Lex(lt);
      if (t.Kind == TTagKind::Unterminated) break;
      if (t.Kind == TTagKind::Text) {
        k = lt + 1;
        continue;
      }
      if ((t.Kind == TTagKind::Start || t.Kind == TTagKind::End) && EqualNoCaseAscii(Name(t), name)) {
        if (t.Kind == TTagKind::Start) {
          ++depth;
        } else if (--depth == 0) {
          return FBuf.substr(start.End, lt - start.End);
        }
      }
      k = t.End;
    }
    return FBuf.substr(start.End);
  }

  Source& FSrc;
  std::string& FBuf;
};

// Reads in blocks that grow from First to Max bytes while one call needs more, so
// that a call that finds its tag early reads (and gives back) little.
template <class Input>
class TBlockSource {
 public:
  TBlockSource(Input& In, std::size_t First, std::size_t Max) : FIn(In), FBlock(First), FMax(Max) {}
  // Reads into a scratch block that is never cleared and appends what came: growing
  // the buffer by a whole block first would clear bytes the read overwrites, and at
  // the end of the input a whole block for nothing.
  bool More(std::string& Buf) {
    if (FScratchSize < FBlock) {
      FScratch = std::make_unique_for_overwrite<char[]>(FBlock);
      FScratchSize = FBlock;
    }
    const int64_t n = Read(FScratch.get(), static_cast<int64_t>(FBlock));
    if (n > 0) Buf.append(FScratch.get(), static_cast<std::size_t>(n));
    FBlock = std::min(2 * FBlock, FMax);
    return n > 0;
  }

 private:
  int64_t Read(char* To, int64_t Count) {
    if constexpr (std::is_same_v<Input, TStream>)
      return FIn.Read(To, Count);
    else
      return FIn.ReadBlock(To, Count);
  }

  Input& FIn;
  std::size_t FBlock, FMax;
  std::unique_ptr<char[]> FScratch;
  std::size_t FScratchSize = 0;
};

// Scans from the input's position and leaves it right after the reported tag.
template <class Input>
int32_t ReadNextTag(Input& In, const std::vector<std::string>& Tags, std::string& Attributes,
                    std::string* Content) {
  Attributes.clear();
  if (Content) Content->clear();
  if (Tags.empty()) return -1;
  const int64_t start = In.GetPosition();
  std::string buf;
  std::size_t pos = 0;
  TBlockSource<Input> src(In, 512, std::size_t{1} << 20);
  const int32_t index = TTagScanner<TBlockSource<Input>>(src, buf).Next(pos, Tags, Attributes, Content);
  In.SetPosition(start + static_cast<int64_t>(pos));
  return index;
}

}  // namespace

int32_t ReadNextTagInStream(TStream& Stream, const std::vector<std::string>& Tags, std::string& Attributes,
                            std::string& Content) {
  return ReadNextTag(Stream, Tags, Attributes, &Content);
}

int32_t ReadNextTagInStream(TStream& Stream, const std::vector<std::string>& Tags, std::string& Attributes) {
  return ReadNextTag(Stream, Tags, Attributes, nullptr);
}

int32_t ReadNextTagInTextFile(TTextFile& F, const std::vector<std::string>& Tags, std::string& Attributes,
                              std::string& Content) {
  return ReadNextTag(F, Tags, Attributes, &Content);
}

int32_t ReadNextTagInTextFile(TTextFile& F, const std::vector<std::string>& Tags, std::string& Attributes) {
  return ReadNextTag(F, Tags, Attributes, nullptr);
}

template <class Input>
struct TTagReader::TImpl {
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  // Blocks of one size: the buffer is kept, so reading little at first saves nothing.
  explicit TImpl(Input& In) : FIn(In), FStart(In.GetPosition()), FSource(In, kBlock, kBlock) {}

  int32_t Next(const std::vector<std::string>& Tags, std::string& Attributes) {
    Attributes.clear();
    if (Tags.empty()) return -1;
    // Lets go of the bytes before the position once they make up most of the buffer,
    // so that every byte is moved a bounded number of times.
    if (FPos >= kBlock && FPos >= FBuf.size() / 2) {
      FBuf.erase(0, FPos);
      FStart += static_cast<int64_t>(FPos);
      FPos = 0;
    }
    return TTagScanner<TBlockSource<Input>>(FSource, FBuf).Next(FPos, Tags, Attributes, nullptr);
  }
  void Finish() { FIn.SetPosition(FStart + static_cast<int64_t>(FPos)); }

  Input& FIn;
  int64_t FStart;
  std::string FBuf;  // the input from FStart on, as far as read
  std::size_t FPos = 0;
  TBlockSource<Input> FSource;
};

TTagReader::TTagReader(TTextFile& F) : FFile(std::make_unique<TImpl<TTextFile>>(F)) {}
TTagReader::TTagReader(TStream& Stream) : FStream(std::make_unique<TImpl<TStream>>(Stream)) {}
TTagReader::~TTagReader() = default;

int32_t TTagReader::Next(const std::vector<std::string>& Tags, std::string& Attributes) {
  return FFile ? FFile->Next(Tags, Attributes) : FStream->Next(Tags, Attributes);
}

void TTagReader::Finish() {
  if (FFile)
    FFile->Finish();
  else
    FStream->Finish();
}

}  // namespace vrk
