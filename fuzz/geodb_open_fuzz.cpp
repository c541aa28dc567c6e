// Opens damaged databases and turns what they hold into output. A small sound
// database is made once through the public interface and kept in memory; for
// every input its seven files are laid down afresh (on a memory file system)
// and then changed as the input's commands say (overwrite bytes, cut, append,
// swap two files, remove one). The damaged database is opened as the tool
// opens it and used: the damage report, the GeoJSON features of the export,
// the debug listing, index walks and lookups, outlines and objects read back,
// for some inputs one add and one delete; for some of the databases that the
// tool refuses, what an opening for salvage keeps is exported. The library's own errors
// and the tool's refusals are fine; anything else (a crash, a hang, a
// sanitizer report, an error of another kind) is a finding.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "apps/cli.h"
#include "apps/dbfiles.h"
#include "fuzz/fuzz_files.h"
#include "geodb/geodb.h"
#include "platform/errors.h"

using namespace vrk;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kFiles = 7;
const char* const kExt[kFiles] = {".vrkgds", ".vrkgdd", ".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3", ".vrkgi4"};

void WriteFile(const std::string& Name, const Bytes& B) {
  const int fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (!B.empty() && ::write(fd, B.data(), B.size()) != static_cast<ssize_t>(B.size())) std::abort();
  ::close(fd);
}

struct Setup {
  std::string Dir, Base;
  Bytes Sound[kFiles];

  Setup() {
    std::string tmpl = fuzz::ScratchFile("geodb-XXXXXX");
    if (!mkdtemp(tmpl.data())) std::abort();
    Dir = tmpl;
    Base = Dir + "/db";
    {
      TGeoDB db(nullptr);
      db.SetGDBName(Base);
      db.SetDescription("fuzz");
      for (int i = 0; i < 6; ++i)
        db.AddTown("town" + std::to_string(i), 45000, i, TSCoords{float(i * 10 - 20), float(i * 7)}, 0, 0, 0);
      db.AddRiver("river", TgdbPolygon{{1, 2}, {3, 4}, {5, 1}}, 45000, 0, 0, 0, 0, 0, 0, 0, 0);
      const uint8_t obj[40] = {1, 2, 3, 4, 5};
      TMetaInfo meta;
      meta.Caption = "object";
      db.AddBLOB("blob", 45000, 0, 1, 2, 3, 4, 0, 0, 0, meta, obj, sizeof obj);
      db.AddLake("lake", TgdbPolygon{{7, 7}, {8, 9}, {9, 7}}, 45000, 0, 0, 0, 0, 0, 0, 0, 0);
      db.DeleteData(2);
    }
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = Base + kExt[i];
      Bytes& b = Sound[i];
      const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      uint8_t buf[4096];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) b.insert(b.end(), buf, buf + n);
      if (fd >= 0) ::close(fd);
    }
  }
  ~Setup() { std::filesystem::remove_all(Dir); }
};

const Setup& TheSetup() {
  static const Setup s;
  return s;
}

// Reads the input as commands; each takes what it needs and stops at the end.
class Commands {
 public:
  Commands(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  bool More() const { return FPos < FSize; }
  uint32_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  uint32_t Word() { return Byte() | (Byte() << 8); }
  Bytes Take(size_t n) {
    n = std::min(n, FSize - FPos);
    Bytes b(FData + FPos, FData + FPos + n);
    FPos += n;
    return b;
  }

 private:
  const uint8_t* FData;
  size_t FSize, FPos = 0;
};

void Damage(Bytes (&Files)[kFiles], bool (&Present)[kFiles], Commands& In) {
  while (In.More()) {
    const uint32_t op = In.Byte() % 5, f = In.Byte() % kFiles;
    Bytes& b = Files[f];
    switch (op) {
      case 0: {  // overwrite bytes at an offset
        const size_t at = In.Word();
        const Bytes with = In.Take(In.Byte() % 16 + 1);
        if (b.size() < at + with.size()) b.resize(at + with.size());
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      }
      case 1:  // cut
        b.resize(std::min<size_t>(b.size(), In.Word()));
        break;
      case 2: {  // append
        const Bytes more = In.Take(In.Byte() % 64 + 1);
        b.insert(b.end(), more.begin(), more.end());
        break;
      }
      case 3:  // swap with another file
        std::swap(b, Files[In.Byte() % kFiles]);
        break;
      default:
        Present[f] = false;
    }
  }
}

void Exercise(TGeoDB& Db) {
  const int32_t n = Db.GetNumEntries();
  for (int32_t p = 0; p <= n + 1; ++p) {
    Db.GetIxItemID(p);
    Db.GetIxLatLow(p);
    Db.GetIxLongHigh(p);
    const TgdbData d = Db.GetSumdata(p);
    if (Db.SearchForItemID(d.ItemID) < 0) std::abort();
  }
  for (double v : {-1e9, 0.0, 45.1, 1e9}) {
    for (int32_t r : {Db.GetClosestLatLowIx(v), Db.GetClosestLongHighIx(v)})
      if (r < 1 || r > n + 1) std::abort();
  }
  for (int32_t e = 0; e <= n + 1; ++e) {
    TgdbPolygon outline;
    Db.RetrievePolygon(e, outline);
    TMetaInfo meta;
    TMemoryStream stream;
    Db.RetrieveBLOB(e, meta, stream);
    uint8_t buf[256];
    try {
      Db.RetrieveBLOB(e, meta, buf, sizeof buf);
    } catch (const EVrkGeoDBError&) {  // larger than the buffer
    }
  }
}

}  // namespace

// Each input opens a database, which allocates and frees some hundred
// kilobytes: without filling fresh blocks and with a smaller quarantine of
// freed ones, that costs page faults no more. Options given in ASAN_OPTIONS win.
extern "C" const char* __asan_default_options() { return "max_malloc_fill_size=0:quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const Setup& s = TheSetup();
  Bytes files[kFiles];
  bool present[kFiles];
  for (int i = 0; i < kFiles; ++i) {
    files[i] = s.Sound[i];
    present[i] = true;
  }
  Commands in(Data, Size);
  Damage(files, present, in);
  // The files are reset rather than rebuilt: only those that differ from what
  // the last input left are written.
  static Bytes onDisk[kFiles];
  static bool onDiskKnown[kFiles], onDiskPresent[kFiles];
  for (int i = 0; i < kFiles; ++i) {
    if (onDiskKnown[i] && onDiskPresent[i] == present[i] && (!present[i] || onDisk[i] == files[i])) continue;
    const std::string name = s.Base + kExt[i];
    if (present[i])
      WriteFile(name, files[i]);
    else
      ::unlink(name.c_str());
    onDisk[i] = files[i];
    onDiskKnown[i] = true;
    onDiskPresent[i] = present[i];
  }
  try {
    TGeoDB db(nullptr);
    // The opening of the tool's export: the first fault it finds refuses the
    // database. Reading, it leaves the files as they are.
    try {
      cli::OpenExistingDb(db, s.Base, gdaReadOnly);
      for (int32_t e = 1; e <= db.GetNumEntries(); ++e) cli::GeoJsonFeature(db, e);
    } catch (const cli::EFailure&) {
    }
    if (!db.GetGDBName().empty()) {
      db.FindDamage(true, true, 0);
      db.ExportDataDebug(s.Dir + "/listing");
      Exercise(db);
      // Writing on top of damage, now and then: it costs a dozen writes, and
      // the files must be laid down anew after it.
      if (Size % 8 == 0) {
        db.SetGDBName("");
        std::fill(std::begin(onDiskKnown), std::end(onDiskKnown), false);
        db.SetAccess(gdaReadWrite);
        db.SetGDBName(s.Base);
        const int32_t n = db.GetNumEntries();
        if (db.AddTown("new", 45000, 0, TSCoords{1, 1}, 0, 0, 0) != n + 1) std::abort();
        db.DeleteData(1);
      }
      db.SetGDBName("");
    } else if (Size % 4 == 1) {
      // What the tool's salvage copies: the entries that the checks let pass
      // (for some inputs: it costs a second opening).
      db.SetAccess(gdaSalvage);
      db.SetGDBName(s.Base);
      for (int32_t e = 1; e <= db.GetNumEntries(); ++e) cli::GeoJsonFeature(db, e);
    }
  } catch (const EVrkError&) {
  } catch (const EInOutError&) {
  } catch (const cli::EFailure&) {
  }
  return 0;
}
