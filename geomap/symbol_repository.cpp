// The symbol repository and its symbol file.
#include "geomap/symbol_repository.h"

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

// The positions of the attributes, used by kAttrNames and by the readers and writers below;
// saCount comes last and sizes the name table, so a new attribute goes before it, with its name at
// the same place in kAttrNames.
enum TSymAttr : std::size_t { saElement, saName, saCategory, saColorFg, saColorBg, saSize, saTransp, saDir, saLeng, saCount };

constexpr std::string_view kAttrNames[saCount] = {"element", "name",   "category", "colorfg", "colorbg",
                                                  "size",    "transp", "dir",      "leng"};

constexpr TXMLSectionFormat kSection{"lmsymbols", xtSymbol, "TGeoMap Landmark Repository / Vrk Component Suite", "symbol",
                                    kAttrNames};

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

// Writes the attributes in TSymAttr order, with both colours as eight hexadecimal digits, and
// returns the text that Line has built.
const std::string& SymbolLine(const TSymbol& S, TXMLElementLine& Line) {
  return Line.Start()
      .Text(saElement, LMElementName(S.Element))
      .Text(saName, S.Name.view())
      .Integer(saCategory, S.Category)
      .Text(saColorFg, Hex(S.ColorFg, 8))
      .Text(saColorBg, Hex(S.ColorBg, 8))
      .Integer(saSize, S.Size)
      .Text(saTransp, BoolToText(S.Transparent))
      .Integer(saDir, S.Direction)
      .Integer(saLeng, S.Length)
      .End();
}

}  // namespace

// Sets every member except Name, which stays empty.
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

// Only the storage is sized here; FNumEntries stays 0, so GetValues returns the default until
// entries are set or read.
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
    // The new list is built aside and swapped in, so a failed allocation leaves FEntries alone,
    // and RaiseError throws before FNumEntries changes. For example, with 1000 stored and N =
    // 1200, 1000 are copied and 200 added; with N = 5, the storage shrinks to 5.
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
  // Index is 1-based here, while FEntries is 0-based.
  if (Index < 1 || Index > FNumEntries) return DefaultSymbolRecord();
  return FEntries[static_cast<std::size_t>(Index) - 1];
}

void TSymbolRepository::SetValues(int32_t Index, const TSymbol& Data) {
  if (Index < 1 || Index > FNumEntries) return;
  FEntries[static_cast<std::size_t>(Index) - 1] = Data;
}

void TSymbolRepository::Clear() {
  // Only the entries in use are reset; the storage beyond FNumEntries is left as it is.
  std::fill_n(FEntries.begin(), FNumEntries, DefaultSymbolRecord());
}

void TSymbolRepository::Backup() {
  try {
    // Only the entries in use are copied, so the snapshot's size equals its count.
    std::vector<TSymbol> snapshot(FEntries.begin(), FEntries.begin() + FNumEntries);
    FSnapshot.swap(snapshot);
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  }
  FSnapshotCount = FNumEntries;
}

void TSymbolRepository::Restore() {
  try {
    // The storage becomes exactly FSnapshotCount long, so the room for entries drops to the count.
    // Before any Backup, the snapshot is empty and the count is 0, so this empties the repository.
    std::vector<TSymbol> entries(FSnapshot.begin(), FSnapshot.begin() + FSnapshotCount);
    FEntries.swap(entries);
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  }
  FNumEntries = FSnapshotCount;
}

void TSymbolRepository::StoreOnFile(const std::string& FileName, const std::string& Id) const {
  // Every entry's name and Id are checked before the file is touched; the callback gets a 0-based
  // index and returns the name of the faulty attribute, or nullptr.
  const std::string fault = UnstorableXMLSection(kSection, Id, FNumEntries, [&](int32_t I) -> const char* {
    return StorableAttributeText(FEntries[static_cast<std::size_t>(I)].Name.view()) ? nullptr : "name";
  });
  if (!fault.empty()) RaiseError(fault);
  // Raises for a name that exists but is no regular file.
  static_cast<void>(RegularFileExists(FileName));
  RewriteTextFileSafely(FileName, [&](TTextFile& F) {
    WriteXMLSection(F, kSection, true, Id, FNumEntries, [&](int32_t I, TXMLElementLine& Line) -> const std::string& {
      return SymbolLine(FEntries[static_cast<std::size_t>(I)], Line);
    });
  });
}

bool TSymbolRepository::LoadFromFile(const std::string& FileName, const std::string& Id) {
  return ReadXMLFile(FileName, [&](TTextFile& F) { return ReadFromOpenXMLFile(F, Id); });
}

bool TSymbolRepository::ReadFromOpenXMLFile(TTextFile& F, const std::string& Id) {
  // The new entries are built aside and replace the old ones only once complete.
  std::vector<TSymbol> entries;
  int32_t count = 0;
  try {
    const bool found = ReadXMLSection(
        F, kSection, Id, [&] { entries.resize(EntryBlock); },
        [&](const TAttributeReader& A) {
          // Keeps n + EntryBlock within int32_t; reaching the limit is reported as lack of memory.
          if (count == std::numeric_limits<int32_t>::max() - EntryBlock) throw std::bad_alloc();
          const int32_t n = count + 1;
          // Growth happens when entry 1001, 2001 and so on arrives. For example, n = 1001 resizes
          // to 2001, so indices 1000 to 2000 fit until n = 2001 grows it again.
          if (n > EntryBlock && n % EntryBlock == 1) entries.resize(static_cast<std::size_t>(n) + EntryBlock);
          entries[static_cast<std::size_t>(count)] = SymbolFromAttributes(A);
          count = n;
        });
    // Returns before the swap, so the entries stay unchanged.
    if (!found) return false;
  } catch (const std::bad_alloc&) {
    RaiseError("insufficient memory");
  } catch (const std::length_error&) {
    RaiseError("insufficient memory");
  }
  // The section was read in full, so it replaces the entries, which keep the storage grown above.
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
    // Both copies are made before either swap, so a failure on the second copy leaves this
    // repository as it was. The storage size is copied as well.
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
  // Another repository copies through its own Assign, so both directions share one copy path.
  if (auto* dst = dynamic_cast<TSymbolRepository*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

}  // namespace vrk
