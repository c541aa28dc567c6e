// An MBTiles 1.3 file: SQLite with a metadata table and the tiles in TMS rows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "publish/tiles.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vrk {

class TMBTilesWriter {
 public:
  // Creates the tables in the new file FileName (which must not exist).
  explicit TMBTilesWriter(const std::string& FileName);
  ~TMBTilesWriter();
  TMBTilesWriter(const TMBTilesWriter&) = delete;
  TMBTilesWriter& operator=(const TMBTilesWriter&) = delete;

  // Adds the tiles in one transaction.
  void AddBatch(const std::vector<std::pair<TTile, std::vector<uint8_t>>>& Tiles);
  // Writes the metadata (name, format, bounds, center, zooms) and closes the file.
  void Finish(const TTileSummary& Summary, TTileFormat Format, const std::string& Name);

 private:
  void Exec(const char* Sql);
  [[noreturn]] void Fail(const std::string& What);

  std::string FFileName;
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FInsert = nullptr;
};

}  // namespace vrk
