// The command-line tool from start to exit, as a shell runs it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the tool with stdin from InFile and stdout to /dev/null; returns its exit status
// and adds the processor time it used (user and system, seconds) to CpuSeconds.
int RunTool(const std::vector<std::string>& Args, const std::string& InFile, double& CpuSeconds) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, InFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> all = {VRK_TOOL};
  all.insert(all.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, VRK_TOOL, &fa, nullptr, argv.data(), environ) != 0) throw std::runtime_error("cannot start the tool");
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  CpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scratch input file, removed at exit.
struct TScratchFile {
  std::string Name;
  ~TScratchFile() { std::remove(Name.c_str()); }
};

// A million positions spread over the UTM area, written once, with 6 decimals.
const std::string& GeoInput() {
  static TScratchFile file{(std::filesystem::temp_directory_path() / ("vrkgeo-bench-geo-" + std::to_string(getpid()))).string()};
  static const bool written = [] {
    std::FILE* f = std::fopen(file.Name.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + file.Name);
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> lat(-80.0, 84.0), lon(-180.0, 179.999999);
    for (int i = 0; i < 1000000; ++i) std::fprintf(f, "%.6f %.6f\n", lat(rng), lon(rng));
    return std::fclose(f) == 0;
  }();
  if (!written) throw std::runtime_error("cannot write " + file.Name);
  return file.Name;
}

void BM_ConvertGeoToUtm(benchmark::State& State) {
  const std::string& in = GeoInput();
  double cpu = 0;
  for (auto _ : State)
    if (RunTool({"convert", "--out", "utm"}, in, cpu) != 0) State.SkipWithError("convert failed");
  State.SetItemsProcessed(State.iterations() * 1000000);
  // On a shared machine the wall clock also counts other processes' turns; the
  // tool's own processor time shows its rate alone.
  State.counters["lines_per_cpu_second"] = static_cast<double>(State.iterations()) * 1e6 / cpu;
  State.SetLabel("1,000,000 lines per run");
}
BENCHMARK(BM_ConvertGeoToUtm)->Unit(benchmark::kMillisecond)->UseRealTime();

// The default map with the automatic graticule drawn at 2000 x 1000 and written out.
void BM_RenderDefaultMap(benchmark::State& State) {
  const std::string out =
      (std::filesystem::temp_directory_path() / ("vrkgeo-bench-world-" + std::to_string(getpid()) + ".bmp")).string();
  double cpu = 0;
  for (auto _ : State)
    if (RunTool({"render", "--size", "2000x1000", "--grid", "auto", "-o", out}, "/dev/null", cpu) != 0)
      State.SkipWithError("render failed");
  std::remove(out.c_str());
  State.counters["cpu_seconds_per_run"] = cpu / static_cast<double>(State.iterations());
}
BENCHMARK(BM_RenderDefaultMap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
