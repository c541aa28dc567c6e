// MBTiles through SQLite: tile rows counted from the south (TMS), as the format says.
#include <sqlite3.h>

#include <cstdio>

#include "publish/internal/mbtiles.h"

namespace vrk {

TMBTilesWriter::TMBTilesWriter(const std::string& FileName) : FFileName(FileName) {
  // If SQLite returns a handle despite the failure, Fail includes its message.
  if (sqlite3_open_v2(FileName.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    Fail("cannot create");
  // The file is a scratch file renamed into place when complete: a crash loses it whole.
  Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
       "CREATE TABLE metadata (name TEXT, value TEXT);"
       "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
       "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);");
  // One insert statement is prepared here; AddBatch reuses it for every tile until Finish
  // finalises it.
  if (sqlite3_prepare_v2(FDb, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &FInsert, nullptr) != SQLITE_OK)
    Fail("cannot write");
}

// Both calls accept null, which Finish leaves behind after a successful close.
TMBTilesWriter::~TMBTilesWriter() {
  sqlite3_finalize(FInsert);
  sqlite3_close(FDb);
}

void TMBTilesWriter::Exec(const char* Sql) {
  if (sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("cannot write");
}

void TMBTilesWriter::Fail(const std::string& What) {
  // A null handle means SQLite could not even allocate one.
  throw EVrkPublishError(FFileName + ": " + What + ": " + (FDb ? sqlite3_errmsg(FDb) : "out of memory"));
}

void TMBTilesWriter::AddBatch(const std::vector<std::pair<TTile, std::vector<uint8_t>>>& Tiles) {
  // Each batch is committed once rather than once per row.
  Exec("BEGIN");
  for (const auto& [t, data] : Tiles) {
    // Reset keeps earlier bindings, so all four values are bound again for each tile.
    sqlite3_reset(FInsert);
    sqlite3_bind_int(FInsert, 1, t.Z);
    sqlite3_bind_int(FInsert, 2, t.X);
    // Rows are flipped to count from the south: at zoom 2, the top row Y 0 is stored as 3.
    sqlite3_bind_int(FInsert, 3, (1 << t.Z) - 1 - t.Y);
    // SQLITE_STATIC means the blob is not copied. This holds because step runs while data is still
    // alive.
    sqlite3_bind_blob(FInsert, 4, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    if (sqlite3_step(FInsert) != SQLITE_DONE) Fail("cannot write");
  }
  Exec("COMMIT");
}

void TMBTilesWriter::Finish(const TTileSummary& S, TTileFormat Format, const std::string& Name) {
  char bounds[128], center[128];
  std::snprintf(bounds, sizeof bounds, "%.8f,%.8f,%.8f,%.8f", S.West, S.South, S.East, S.North);
  // The center zoom is the midpoint rounded up: zooms 3 to 8 give (3 + 8 + 1) / 2 = 6.
  std::snprintf(center, sizeof center, "%.8f,%.8f,%d", (S.West + S.East) / 2, (S.South + S.North) / 2,
                (S.MinZoom + S.MaxZoom + 1) / 2);
  const std::pair<const char*, std::string> meta[] = {
      {"name", Name},
      {"format", TileFormatName(Format)},
      {"bounds", bounds},
      {"center", center},
      {"minzoom", std::to_string(S.MinZoom)},
      {"maxzoom", std::to_string(S.MaxZoom)},
      {"type", "baselayer"},
      {"version", "1.0"},
      {"description", Name},
  };
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(FDb, "INSERT INTO metadata VALUES (?, ?)", -1, &st, nullptr) != SQLITE_OK) Fail("cannot write");
  Exec("BEGIN");
  for (const auto& [k, v] : meta) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, k, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, v.c_str(), static_cast<int>(v.size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) {
      sqlite3_finalize(st);
      Fail("cannot write");
    }
  }
  sqlite3_finalize(st);
  Exec("COMMIT");
  // The insert is finalised before closing, since close refuses while statements remain. Setting
  // the pointers to null keeps the destructor from releasing them again.
  sqlite3_finalize(FInsert);
  FInsert = nullptr;
  if (sqlite3_close(FDb) != SQLITE_OK) Fail("cannot close");
  FDb = nullptr;
}

}  // namespace vrk
