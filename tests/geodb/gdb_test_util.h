// Shared helpers of the database tests: a scratch folder per test and raw file access.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geodb/geodb.h"

namespace gdbtest {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened leaves the stream failed, so the iterator range is empty and the
// result is an empty vector; the extra parentheses keep the line from parsing as a function
// declaration.
inline Bytes ReadBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Truncates first, so an empty b leaves an empty file; the index tests use that to blank index
// files.
inline void WriteBytes(const std::string& name, const Bytes& b) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Reports -1 rather than throwing when the size cannot be read, as for a missing file, so tests
// compare sizes directly.
inline int64_t SizeOf(const std::string& name) {
  std::error_code ec;
  const auto s = std::filesystem::file_size(name, ec);
  return ec ? -1 : static_cast<int64_t>(s);
}

// Writes v in host byte order; b must already hold offset + sizeof(T) bytes, since nothing here
// grows it.
template <typename T>
void Put(Bytes& b, std::size_t offset, T v) {
  std::memcpy(b.data() + offset, &v, sizeof v);
}

template <typename T>
T Get(const Bytes& b, std::size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// A scratch folder removed after the test; Base() is the database base path.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vrkgdb-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so tmpl becomes the path of the created folder.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    Dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  std::string Path(const std::string& name) const { return Dir + "/" + name; }
  std::string Base() const { return Path("db"); }
  // With ext ".vrkgdd" this yields Dir + "/db.vrkgdd".
  std::string File(const std::string& ext) const { return Base() + ext; }

  std::string Dir;
};

inline vrk::TgdbPolygon Poly(std::initializer_list<std::pair<float, float>> pts) {
  vrk::TgdbPolygon p;
  for (const auto& [lat, lon] : pts) p.push_back(vrk::TSCoords{lat, lon});
  return p;
}

// Adds a town with the given location and otherwise fixed attributes.
inline int32_t Town(vrk::TGeoDB& db, const std::string& name, float lat, float lon) {
  return db.AddTown(name, 45000.5, 7, vrk::TSCoords{lat, lon}, 1.5f, 3, 9);
}

inline int32_t River(vrk::TGeoDB& db, const std::string& name, const vrk::TgdbPolygon& p) {
  return db.AddRiver(name, p, 45000.5, 7, 0, 0, 0, 0, 2.5f, 4, 11);
}

}  // namespace gdbtest
