#include "platform/application.h"

#include <utility>

namespace vrk {

TApplication::TApplication() : TComponent(nullptr) { SetName("Application"); }

TApplication::~TApplication() = default;

void TApplication::PostMessage(TMessageProc Proc, const void* Target) {
  if (Proc) FQueue.push_back(Message{std::move(Proc), Target});
}

void TApplication::RemoveMessages(const void* Target) {
  if (Target == nullptr) return;
  std::erase_if(FQueue, [Target](const Message& m) { return m.Target == Target; });
}

void TApplication::ProcessMessages() {
  std::size_t pending = FQueue.size();
  const bool dispatched = pending > 0;
  // A handler may withdraw messages (RemoveMessages), so the count is rechecked.
  while (pending > 0 && !FQueue.empty()) {
    Message m = std::move(FQueue.front());
    FQueue.pop_front();
    --pending;
    m.Proc();
  }
  if (FBackend) FBackend->PumpEvents();
  if (!dispatched && OnIdle) {
    bool done = true;
    OnIdle(this, done);
  }
}

void TApplication::SetBackend(std::unique_ptr<TPlatformBackend> Backend) { FBackend = std::move(Backend); }

TApplication& Application() {
  static TApplication app;
  return app;
}

}  // namespace vrk
