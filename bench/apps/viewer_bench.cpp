// A viewer frame: from a pointer event to the picture presented on the window, under
// SDL's dummy video driver.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include <vrkgeo.h>

#include "apps/viewer.h"

namespace {

using namespace vrk;

void Push(SDL_Event E) { SDL_PushEvent(&E); }

// A 1200 x 800 window showing the default map zoomed out (magnification 0.65, below the
// cache limit of 2/3, so the scaled-map cache serves the frames) and wider than the
// window, so that it can pan sideways. Each frame pans by 10 pixels, alternating
// direction.
void BM_ViewerPanFrame(benchmark::State& State) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto owned = std::make_unique<TSdlBackend>();
  TSdlBackend& backend = *owned;
  Application().SetBackend(std::move(owned));
  {
    cli::TViewer viewer(backend, 1200, 800 + cli::TViewer::StatusHeight);
    viewer.OpenDefaultMap();
    TGeoMap& map = viewer.Map();
    map.SetMagnification(0.65);
    map.SetTopLeft(TPoint{50, 0});
    for (int i = 0; i < 3; ++i) Application().ProcessMessages();
    const uint32_t id = backend.GetWindowID(viewer.Window());
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 600;
    e.button.y = 400;
    Push(e);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = id;
    move.motion.x = 600;
    move.motion.y = 400;
    Push(move);
    for (int i = 0; i < 3; ++i) Application().ProcessMessages();
    if (map.GetCacheMag() == 0) State.SkipWithError("the scaled-map cache is not in use");
    int x = 600;
    bool moved = false;
    for (auto _ : State) {
      x = x == 600 ? 610 : 600;
      move.motion.x = x;
      Push(move);
      // The event pans and paints; drawing done outside a repaint is presented in the
      // loop's next pass, which the viewer's loop runs at once.
      Application().ProcessMessages();
      Application().ProcessMessages();
      moved = moved || map.GetTopLeft().X != 50;
    }
    if (!moved) State.SkipWithError("the view did not pan");
  }
  Application().SetBackend(nullptr);
}
BENCHMARK(BM_ViewerPanFrame)->Unit(benchmark::kMillisecond);

}  // namespace
