// mouse_soak [COUNT [SEED]]: feeds COUNT (default 1000000) random mouse events to a
// map control and checks it stays sound; prints the events per second. Exit status 1
// when a check failed, 2 for bad arguments.
#include "mouse_soak.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  uint64_t count = 1000000, seed = 1;
  try {
    if (argc > 1) count = std::stoull(argv[1]);
    if (argc > 2) seed = std::stoull(argv[2]);
  } catch (const std::exception&) {
    std::fprintf(stderr, "usage: mouse_soak [COUNT [SEED]]\n");
    return 2;
  }
  const vrk::soak::TSoakResult r = vrk::soak::RunMouseSoak(count, seed);
  std::printf("%llu events in %.2f s: %.0f events/s, seed %llu\n", static_cast<unsigned long long>(r.Events), r.Seconds,
              r.Seconds > 0 ? r.Events / r.Seconds : 0.0, static_cast<unsigned long long>(seed));
  std::printf("zoom/pan events %llu, selections %llu, rubber-band events %llu, zoom history pushes %llu, "
              "MouseBox calls %llu (%llu with a rectangle)\n",
              static_cast<unsigned long long>(r.ZoomPans), static_cast<unsigned long long>(r.Selections),
              static_cast<unsigned long long>(r.RubberBands), static_cast<unsigned long long>(r.Pushes),
              static_cast<unsigned long long>(r.Boxes), static_cast<unsigned long long>(r.BoxesDragged));
  if (!r.Failure.empty()) {
    std::printf("FAILED: %s\n", r.Failure.c_str());
    return 1;
  }
  return 0;
}
