// Scratch files of the file-format fuzz targets: the readers take open text files,
// so each input is written to a file first (in /dev/shm when there is one).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace vrk::fuzz {

inline std::string ScratchFile(const char* What) {
  static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
  return dir + "vrkgeo-fuzz-" + std::to_string(::getpid()) + "-" + What;
}

inline void WriteBytes(const std::string& Name, const uint8_t* Data, std::size_t Size) {
  std::ofstream f(Name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

inline std::string ReadBytes(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Removes the scratch files when the fuzzer exits.
struct TScratchCleanup {
  std::string A, B;
  ~TScratchCleanup() {
    std::remove(A.c_str());
    std::remove(B.c_str());
  }
};

}  // namespace vrk::fuzz
