// Runs the command-line tool as a child process with a given standard input and
// collects its exit status and outputs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/temp_dir.h"

extern char** environ;

namespace vrk::test {

struct TToolResult {
  int Status = -1;  // exit status; -1 when the process did not exit normally
  std::string Out;
  std::string Err;
};

inline std::string ReadWholeFile(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteWholeFile(const std::string& Name, const std::string& Text) {
  std::ofstream f(Name, std::ios::binary);
  f << Text;
  if (!f) throw std::runtime_error("cannot write " + Name);
}

// Runs Program with Args; Input is its standard input. Standard output goes to OutTo
// when given (Out stays empty), such as /dev/full.
inline TToolResult RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                              const std::string& Input = std::string(), const std::string& OutTo = std::string()) {
  TempDir dir;
  const std::string in = dir.File("stdin"), out = dir.File("stdout"), err = dir.File("stderr");
  WriteWholeFile(in, Input);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, OutTo.empty() ? out.c_str() : OutTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all = {Program};
  all.insert(all.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, Program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + Program);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  TToolResult r;
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadWholeFile(out);
  r.Err = ReadWholeFile(err);
  return r;
}

// Runs the vrkgeo tool.
inline TToolResult RunTool(const std::vector<std::string>& Args, const std::string& Input = std::string(),
                           const std::string& OutTo = std::string()) {
  return RunProgram(VRK_TOOL, Args, Input, OutTo);
}

// Lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> out;
  std::istringstream s(Text);
  std::string l;
  while (std::getline(s, l)) out.push_back(l);
  return out;
}

}  // namespace vrk::test
