// Feeds arbitrary bytes to the symbol file reader. It may find no section or raise
// the errors it names (lack of memory, read errors), after which the entries must be
// as they were; it must never crash or hang. What it reads must store and read back
// to the same file text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "geomap/geomaperror.h"
#include "geomap/symbol_repository.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const vrk::fuzz::TScratchCleanup files{vrk::fuzz::ScratchFile("sym-in.xml"),
                                                vrk::fuzz::ScratchFile("sym-out.xml")};
  static const char* const ids[] = {"", "set1", " A "};
  vrk::fuzz::WriteBytes(files.A, Data, Size);
  // Made once and reset: a repository starts with a large table of entries.
  static vrk::TSymbolRepository r(nullptr), again(nullptr);
  r.SetNEntries(0);
  r.SetNEntries(2);
  r.SetValues(2, vrk::DefaultSymbolRecord());
  bool found = false;
  try {
    found = r.LoadFromFile(files.A, ids[Size % 3]);
  } catch (const vrk::EVrkGeoMapError&) {
  } catch (const vrk::EInOutError&) {
  }
  if (!found) {
    if (r.GetNumEntries() != 2 || r.GetEntryCapacity() != 2 || !(r.GetValues(1) == vrk::TSymbol{}) ||
        !(r.GetValues(2) == vrk::DefaultSymbolRecord()))
      std::abort();
    return 0;
  }
  if (r.GetEntryCapacity() < r.GetNumEntries()) std::abort();

  r.StoreOnFile(files.B, "fuzz");
  const std::string first = vrk::fuzz::ReadBytes(files.B);
  if (!again.LoadFromFile(files.B, "fuzz") || again.GetNumEntries() != r.GetNumEntries()) std::abort();
  for (int32_t i = 1; i <= r.GetNumEntries(); ++i)
    if (!(again.GetValues(i) == r.GetValues(i))) std::abort();
  again.StoreOnFile(files.B, "fuzz");
  if (vrk::fuzz::ReadBytes(files.B) != first) std::abort();
  return 0;
}
