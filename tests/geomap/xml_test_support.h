// Shared helpers of the tests of the XML-like files: the value cases worked out by
// make_xml_value_cases.py, whole-file reading and writing, and the well-formedness
// check by xmllint when it is installed.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace vrk::xmltest {

// Fields of the lines of xml_value_cases.txt that start with Kind ("F", "I", "X", "D").
inline std::vector<std::vector<std::string>> ValueCases(const std::string& Kind) {
  std::ifstream f(std::string(VRK_TEST_DATA_DIR) + "/geomap/xml_value_cases.txt", std::ios::binary);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(f, line)) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (fields[0] == Kind) rows.emplace_back(fields.begin() + 1, fields.end());
  }
  return rows;
}

// A double written by Python's repr() (nan and inf included).
inline double ParseDouble(const std::string& S) {
  if (S == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (S == "inf") return std::numeric_limits<double>::infinity();
  if (S == "-inf") return -std::numeric_limits<double>::infinity();
  double v = 0.0;
  std::from_chars(S.data(), S.data() + S.size(), v);
  return v;
}

inline std::string ReadFileBytes(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& Name, const std::string& Bytes) {
  std::ofstream f(Name, std::ios::binary);
  f << Bytes;
}

inline bool HaveXmlLint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// Whether xmllint finds the file well-formed; true when xmllint is not installed
// (the check is then reported as skipped by the caller through HaveXmlLint).
inline bool WellFormed(const std::string& FileName) {
  if (!HaveXmlLint()) return true;
  return std::system(("xmllint --noout '" + FileName + "' 2>/dev/null").c_str()) == 0;
}

}  // namespace vrk::xmltest
