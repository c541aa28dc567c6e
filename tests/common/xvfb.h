// A virtual X server for the tests that need a display: Xvfb on a display number it
// chooses itself, ended with the test program.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

namespace vrk::test {

inline std::string FindInPath(const std::string& Program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + Program).c_str(), X_OK) == 0) return dir + "/" + Program;
  return std::string();
}

// An Xvfb server on a display number it chooses itself (-displayfd).
class TXvfb {
 public:
  // Empty Error: running on Display. Binary empty: Xvfb is not installed.
  std::string Binary, Display, Error;

  TXvfb() {
    Binary = FindInPath("Xvfb");
    if (Binary.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) {
      Error = "cannot make a pipe";
      return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {Binary.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", "64x64x24", nullptr};
    const pid_t parent = getpid();
    FPid = fork();
    if (FPid == 0) {
      // The server ends with the test program, also when that crashes.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execv(argv[0], const_cast<char**>(argv));
      _exit(127);
    }
    close(fds[1]);
    if (FPid < 0) {
      FPid = 0;
      close(fds[0]);
      Error = "cannot start " + Binary;
      return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      pollfd p{fds[0], POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
        Error = Binary + " did not report a display within 15 s";
        break;
      }
      char c;
      if (read(fds[0], &c, 1) != 1) {
        Error = Binary + " ended before it reported a display";
        break;
      }
      if (c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (Error.empty() && number.empty()) Error = Binary + " reported no display number";
    if (Error.empty()) Display = ":" + number;
  }
  ~TXvfb() { Stop(); }
  void Stop() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
    FPid = 0;
  }
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;

 private:
  pid_t FPid = 0;
};

}  // namespace vrk::test
