#include "support/basepack.h"

#include <algorithm>
#include <cstring>

namespace vrk {

void WriteLnStream(TStream& Stream, const std::string& S) {
  std::string line;
  line.reserve(S.size() + 2);
  line.append(S).append("\r\n");
  Stream.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
}

int32_t StringIx(const std::string& S, const std::vector<std::string>& List) {
  const auto it = std::find(List.begin(), List.end(), S);
  // Adds 1 to the offset so that 0 can mean not found: for "b" in {"a","b"} the result is 2.
  return it == List.end() ? 0 : static_cast<int32_t>(it - List.begin()) + 1;
}

std::string LowerCaseAscii(std::string_view S) {
  std::string r(S);
  for (char& c : r) c = LowerAscii(c);
  return r;
}

bool EqualNoCaseAscii(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

namespace {

// Index just after the last directory separator (0 when there is none).
std::size_t NameStart(const std::string& Name) {
  const auto sep = Name.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

std::string StripPath(const std::string& Name) { return Name.substr(NameStart(Name)); }

std::string StripExtension(const std::string& Name) {
  const auto dot = Name.rfind('.');
  // A dot in a directory name is not an extension: for "dir.v/file" the dot lies before NameStart
  // (6), so the name comes back whole.
  if (dot == std::string::npos || dot < NameStart(Name)) return Name;
  return Name.substr(0, dot);
}

std::string ReduceStringToFN83CompliantChars(const std::string& S) {
  static constexpr char kSpecial[] = "._-!#$%&'()@^{}~";
  std::string r;
  r.reserve(S.size());
  for (const char c : S) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // The '\0' test is needed because strchr also finds the terminator of kSpecial, which would
    // keep embedded NUL bytes.
    if (alnum || (c != '\0' && std::strchr(kSpecial, c) != nullptr)) r.push_back(c);
  }
  return r;
}

// ---- TBitFld

void TBitFld::SetSize(int32_t N) {
  N = std::max(N, 0);
  // Example: shrinking from 128 to 70 bits keeps word 1 and masks it down to its low 6 bits, which
  // are bits 65..70.
  if (N < FSize && N % 64 != 0) {
    // Bits cut off at the end of the last kept word must read false if the set grows again.
    FWords[static_cast<std::size_t>(N / 64)] &= (uint64_t{1} << (N % 64)) - 1;
  }
  FWords.resize(static_cast<std::size_t>((N + 63) / 64), 0);
  FSize = N;
}

void TBitFld::Clear() { std::fill(FWords.begin(), FWords.end(), 0); }

void TBitFld::SetBit(int32_t I, bool Value) {
  if (I < 1 || I > FSize) return;
  const auto bit = static_cast<uint32_t>(I - 1);
  const uint64_t mask = uint64_t{1} << (bit % 64);
  if (Value)
    FWords[bit / 64] |= mask;
  else
    FWords[bit / 64] &= ~mask;
}

bool TBitFld::GetBit(int32_t I) const {
  if (I < 1 || I > FSize) return false;
  const auto bit = static_cast<uint32_t>(I - 1);
  return (FWords[bit / 64] >> (bit % 64)) & 1u;
}

}  // namespace vrk
