// An A4 page at 300 dpi holding a scanned map, printed to a PDF file: the
// platform's part of printing a map (the page canvas, the hand-over and the PDF).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "map_picture.h"
#include "platform/printers.h"

namespace {

using namespace vrk;

void BM_PdfA4Page(benchmark::State& state) {
  const auto map = bench::MapPicture(2480, 3508, 3);
  const std::string file = "/tmp/vrkgeo-bench-" + std::to_string(::getpid()) + ".pdf";
  TPrinter printer;
  printer.SetBackend(std::make_unique<TPdfPrinterBackend>(file));
  for (auto _ : state) {
    printer.BeginDoc();
    printer.GetCanvas()->Draw(0, 0, *map);
    printer.EndDoc();
  }
  std::remove(file.c_str());
}
BENCHMARK(BM_PdfA4Page)->Unit(benchmark::kMillisecond);

}  // namespace
