// The symbol repository: a numbered list of named landmark symbol definitions that a
// host offers as a palette, stored in a symbol file of the XML-like family.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geomap/landmark_records.h"
#include "platform/classes.h"
#include "platform/files.h"
#include "platform/types.h"

namespace vrk {

// One symbol definition, a plain value; a default-constructed one is all zero
// (lmPlus, size 0, black, no name, category 0).
struct TSymbol {
  TLandMarkElement Element = lmPlus;
  int32_t Size = 0;  // half size, pixels
  TColor ColorFg = 0;
  TColor ColorBg = 0;        // fill and halo
  bool Transparent = false;  // no fill and no halo
  int32_t Direction = 0;     // degrees clockwise from screen up
  int32_t Length = 0;        // arrow length, pixels
  ShortString<40> Name;      // display name; longer texts keep their first 40 bytes
  int32_t Category = 0;      // free grouping number

  friend bool operator==(const TSymbol&, const TSymbol&) = default;
};

// A cross of half size 8, black on red, not transparent, direction 90, length 40,
// without name, category 0.
TSymbol DefaultSymbolRecord();

// Keeps the entries 1..NumEntries and a snapshot of them (Backup, Restore). Lack of
// memory raises EVrkGeoMapError "insufficient memory" in the component form; the
// entries, the snapshot and the counts then stay as they were.
//
// Symbol file: the XML declaration, an empty line, a comment line, the line
// <lmsymbols sig="Tessaline" vers="1.0" id="...">, one line
// <symbol element="..." name="..." category="..." colorfg="..." colorbg="..." size="..."
// transp="..." dir="..." leng="..." /> per entry (colours as 8 hexadecimal digits,
// TRUE or FALSE), and </lmsymbols>; lines end in CR LF.
class TSymbolRepository : public TComponent {
 public:
  // Room for EntryBlock entries at construction, none in use, an empty snapshot.
  static constexpr int32_t EntryBlock = 1000;

  explicit TSymbolRepository(TComponent* AOwner);

  // Published NumEntries. SetNEntries ignores N < 0; otherwise the entries become
  // exactly N: those added are all-zero records, those beyond N are dropped.
  int32_t GetNumEntries() const { return FNumEntries; }
  void SetNEntries(int32_t N);
  // Room for entries (the storage's size): EntryBlock at construction, N after
  // SetNEntries(N), grown by reading in steps of EntryBlock.
  int32_t GetEntryCapacity() const { return static_cast<int32_t>(FEntries.size()); }

  // The entry at Index (1..NumEntries); DefaultSymbolRecord() for any other Index.
  TSymbol GetValues(int32_t Index) const;
  // Replaces the entry at Index; any other Index is ignored.
  void SetValues(int32_t Index, const TSymbol& Data);
  // Sets every entry to DefaultSymbolRecord(); NumEntries stays.
  void Clear();
  // Snapshot := copy of the entries and their count.
  void Backup();
  // Entries and NumEntries := copy of the snapshot.
  void Restore();

  // Writes the symbol file with section identifier Id (as it is) through a scratch
  // file that replaces FileName only when complete. Raises EVrkGeoMapError, writing
  // nothing, when Id holds a double quote or a line break, or an entry's name holds
  // a double quote; EInOutError on write errors or for a name that is no regular
  // file.
  void StoreOnFile(const std::string& FileName, const std::string& Id) const;
  // Reads section Id of the file (see ReadFromOpenXMLFile) and closes it. False,
  // with nothing changed, when the file does not exist or cannot be opened. A name
  // that exists but is no regular file raises EInOutError.
  bool LoadFromFile(const std::string& FileName, const std::string& Id);
  // Reads lines of F from its position up to the start-tag line of section Id
  // (letter case and blanks at either end ignored; empty Id: the first section) and
  // replaces the entries with the symbol elements that follow, up to </geomap> or
  // the end of F: symbol elements of later sections are read too. The snapshot
  // stays. False, with nothing changed, when there is no such section. Read errors
  // (EInOutError) and lack of memory leave the entries as they were.
  bool ReadFromOpenXMLFile(TTextFile& F, const std::string& Id);

  // From another repository: entries, snapshot and both counts, as an independent
  // copy. Any other source raises EConvertError.
  void Assign(const TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) const override;

 private:
  [[noreturn]] void RaiseError(const std::string& Text) const;

  std::vector<TSymbol> FEntries;  // its size is the room for entries
  int32_t FNumEntries = 0;
  std::vector<TSymbol> FSnapshot;
  int32_t FSnapshotCount = 0;
};

}  // namespace vrk
