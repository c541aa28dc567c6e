/*
 * Runs the user-interface message queue. PostMessage appends messages with rising serials, and
 * RemoveMessages drops a target's messages. DispatchMessages runs only the messages queued before
 * it began. ProcessMessages dispatches, pumps the backend, then calls OnIdle if nothing ran.
 */
#include "platform/application.h"

#include <utility>

namespace vrk {

TApplication::TApplication() : TComponent(nullptr) { SetName("Application"); }

TApplication::~TApplication() = default;

void TApplication::PostMessage(TMessageProc Proc, const void* Target) {
  if (!Proc) return;
  const bool was_empty = FQueue.empty();
  FQueue.push_back(Message{std::move(Proc), Target, FNextSerial++});
  // Only a post onto an empty queue notifies the backend; later posts join the dispatch that is
  // already pending.
  if (was_empty && FBackend) FBackend->MessagePosted();
}

void TApplication::RemoveMessages(const void* Target) {
  if (Target == nullptr) return;
  std::erase_if(FQueue, [Target](const Message& m) { return m.Target == Target; });
}

bool TApplication::DispatchMessages() {
  // Messages that handlers post get serials of end or more, so they wait for the next call.
  const uint64_t end = FNextSerial;
  bool dispatched = false;
  // Handlers may post (those wait for the next call) or withdraw messages.
  while (!FQueue.empty() && FQueue.front().Serial < end) {
    Message m = std::move(FQueue.front());
    FQueue.pop_front();
    dispatched = true;
    m.Proc();
  }
  return dispatched;
}

void TApplication::ProcessMessages() {
  const bool dispatched = DispatchMessages();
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
