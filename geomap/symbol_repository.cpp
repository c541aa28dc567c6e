// The symbol repository and its symbol file.
#include "geomap/symbol_repository.h"

#include <charconv>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "geomap/geomaperror.h"
#include "geomap/internal/xml_sections.h"
#include "geomap/internal/xml_values.h"
#include "support/basepack.h"
#include "support/mathpack.h"

namespace vrk {

namespace {

enum TSymAttr : std::size_t { saElement, saName, saCategory, saColorFg, saColorBg, saSize, saTransp, saDir, saLeng, saCount };

constexpr std::string_view kAttrNames[saCount] = {"element", "name",   "category", "colorfg", "colorbg",
                                                  "size",    "transp", "dir",      "leng"};

// Every member from its attribute; a missing attribute reads as an empty value.
TSymbol SymbolFromAttributes(const TAttributeReader& A) {
  TSymbol s = DefaultSymbolRecord();
  s.Category = AttributeInteger(A.Value(saCategory));
  s.Name = A.Value(saName);
  s.ColorFg = AttributeColor(A.Value(saColorFg));
  s.ColorBg = AttributeColor(A.Value(saColorBg));
  s.Size = AttributeInteger(A.Value(saSize));
  s.Transparent = FileBoolean(A.Value(saTransp));
  s.Direction = AttributeInteger(A.Value(saDir));
  s.Length = AttributeInteger(A.Value(saLeng));
  s.Element = LMElementFromName(A.Value(saElement));
  return s;
}

void AppendAttribute(std::string& Line, std::string_view Name, std::string_view Value) {
  Line += ' ';
  Line += Name;
  Line += "=\"";
  Line += Value;
  Line += '"';
}

void AppendAttribute(std::string& Line, std::string_view Name, int32_t Value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  AppendAttribute(Line, Name, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

const std::string& SymbolLine(const TSymbol& S, std::string& Line) {
  Line.assign("<symbol");
  // A value outside the shapes reads back as the cross that any unknown name gives.
  AppendAttribute(Line, kAttrNames[saElement], LMTypeNames[S.Element < LMTypeNames.size() ? S.Element : lmCross]);
  AppendAttribute(Line, kAttrNames[saName], S.Name.view());
  AppendAttribute(Line, kAttrNames[saCategory], S.Category);
  AppendAttribute(Line, kAttrNames[saColorFg], Hex(S.ColorFg, 8));
  AppendAttribute(Line, kAttrNames[saColorBg], Hex(S.ColorBg, 8));
  AppendAttribute(Line, kAttrNames[saSize], S.Size);
  AppendAttribute(Line, kAttrNames[saTransp], BoolToText(S.Transparent));
  AppendAttribute(Line, kAttrNames[saDir], S.Direction);
  AppendAttribute(Line, kAttrNames[saLeng], S.Length);
  Line += " />";
  return Line;
}

}  // namespace

TSymbol DefaultSymbolRecord() {
  TSymbol s;
  s.Element = lmCross;
  s.Size = 8;
  s.ColorFg = 0x000000;
  s.ColorBg = 0x0000FF;
  s.Transparent = false;
  s.Direction = 90;
  s.Length = 40;
  s.Category = 0;
  return s;
}

TSymbolRepository::TSymbolRepository(TComponent* AOwner) : TComponent(AOwner) {
  try {
    FEntries.resize(EntryBlock);
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  }
}

void TSymbolRepository::RaiseError(const std::string& Text) const {
  throw EVrkGeoMapError(ComponentMessage(GetName(), Text));
}

void TSymbolRepository::SetNEntries(int32_t N) {
  if (N < 0) return;
  try {
    std::vector<TSymbol> entries(FEntries.begin(), FEntries.begin() + std::min<std::size_t>(FEntries.size(), N));
    entries.resize(static_cast<std::size_t>(N));
    FEntries.swap(entries);
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  } catch (const std::length_error&) {
    RaiseError("insufficient memory");
  }
  FNumEntries = N;
}

TSymbol TSymbolRepository::GetValues(int32_t Index) const {
  if (Index < 1 || Index > FNumEntries) return DefaultSymbolRecord();
  return FEntries[static_cast<std::size_t>(Index) - 1];
}

void TSymbolRepository::SetValues(int32_t Index, const TSymbol& Data) {
  if (Index < 1 || Index > FNumEntries) return;
  FEntries[static_cast<std::size_t>(Index) - 1] = Data;
}

void TSymbolRepository::Clear() {
  std::fill_n(FEntries.begin(), FNumEntries, DefaultSymbolRecord());
}

void TSymbolRepository::Backup() {
  try {
    std::vector<TSymbol> snapshot(FEntries.begin(), FEntries.begin() + FNumEntries);
    FSnapshot.swap(snapshot);
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  }
  FSnapshotCount = FNumEntries;
}

void TSymbolRepository::Restore() {
  try {
    std::vector<TSymbol> entries(FSnapshot.begin(), FSnapshot.begin() + FSnapshotCount);
    FEntries.swap(entries);
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  }
  FNumEntries = FSnapshotCount;
}

void TSymbolRepository::StoreOnFile(const std::string& FileName, const std::string& Id) const {
  if (!StorableSectionId(Id))
    RaiseError("the symbol section identifier holds a double quote or a line break, which the file cannot store");
  for (int32_t i = 0; i < FNumEntries; ++i)
    if (!StorableAttributeText(FEntries[static_cast<std::size_t>(i)].Name.view()))
      RaiseError("symbol " + std::to_string(i + 1) +
                 ": the attribute name holds a double quote, which the file cannot store");
  // Raises for a name that exists but is no regular file.
  static_cast<void>(RegularFileExists(FileName));
  RewriteTextFileSafely(FileName, [&](TTextFile& F) {
    F.WriteLn("<?xml version=\"1.0\"?>");
    F.WriteLn("");
    F.WriteLn("<!-- TGeoMap Landmark Repository / Vrk Component Suite -->");
    F.WriteLn("<lmsymbols sig=\"Tessaline\" vers=\"1.0\" id=\"" + Id + "\">");
    std::string line;
    for (int32_t i = 0; i < FNumEntries; ++i) F.WriteLn(SymbolLine(FEntries[static_cast<std::size_t>(i)], line));
    F.WriteLn("</lmsymbols>");
  });
}

bool TSymbolRepository::LoadFromFile(const std::string& FileName, const std::string& Id) {
  return ReadXMLFile(FileName, [&](TTextFile& F) { return ReadFromOpenXMLFile(F, Id); });
}

bool TSymbolRepository::ReadFromOpenXMLFile(TTextFile& F, const std::string& Id) {
  if (!FindXMLSection(F, "<lmsymbols", Id)) return false;
  // The new entries are built aside and replace the old ones only once complete.
  std::vector<TSymbol> entries;
  int32_t count = 0;
  TAttributeReader reader(std::vector<std::string_view>(std::begin(kAttrNames), std::end(kAttrNames)));
  try {
    entries.resize(EntryBlock);
    ReadXMLElements(F, xtSymbol, reader, [&](const TAttributeReader& A) {
      if (count == std::numeric_limits<int32_t>::max() - EntryBlock) throw std::bad_alloc();
      const int32_t n = count + 1;
      if (n > EntryBlock && n % EntryBlock == 1) entries.resize(static_cast<std::size_t>(n) + EntryBlock);
      entries[static_cast<std::size_t>(count)] = SymbolFromAttributes(A);
      count = n;
    });
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  } catch (const std::length_error&) {
    RaiseError("insufficient memory");
  }
  FEntries.swap(entries);
  FNumEntries = count;
  return true;
}

void TSymbolRepository::Assign(const TPersistent* Source) {
  const auto* src = dynamic_cast<const TSymbolRepository*>(Source);
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  try {
    std::vector<TSymbol> entries = src->FEntries;
    std::vector<TSymbol> snapshot = src->FSnapshot;
    FEntries.swap(entries);
    FSnapshot.swap(snapshot);
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  }
  FNumEntries = src->FNumEntries;
  FSnapshotCount = src->FSnapshotCount;
}

void TSymbolRepository::AssignTo(TPersistent* Dest) const {
  if (auto* dst = dynamic_cast<TSymbolRepository*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

}  // namespace vrk
