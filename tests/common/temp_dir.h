// A scratch directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace vrk::test {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      FPath = base / ("vrkgeo-test-" + std::to_string(rd()) + std::to_string(rd()));
      if (std::filesystem::create_directory(FPath)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Full name of a file in the directory.
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  std::string Path() const { return FPath.string() + "/"; }

 private:
  std::filesystem::path FPath;
};

}  // namespace vrk::test
