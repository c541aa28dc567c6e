// The CSV reader of `vrkgeo db import`: any text is read to its end, record
// by record, each record starting on a later line than the one before, and
// no field holds more than the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "apps/dbfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  vrk::cli::TCsvReader reader(text);
  std::vector<std::string> fields;
  std::string why;
  int64_t line = 0;
  std::size_t records = 0;
  while (reader.Next(fields, why)) {
    if (reader.Line() <= line || ++records > Size) std::abort();
    line = reader.Line();
    if (!why.empty()) continue;
    std::size_t bytes = 0;
    for (const std::string& f : fields) bytes += f.size();
    if (bytes > Size) std::abort();
  }
  return 0;
}
