// The application object: a queue of messages for the user-interface thread, the
// loop step that dispatches them, an idle hook, and the seam through which a window
// system backend feeds its own events.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/classes.h"

namespace vrk {

// A window-system backend. The default application has none (headless).
class TPlatformBackend {
 public:
  virtual ~TPlatformBackend() = default;
  // Delivers the window system's pending events (input, paint requests) without
  // blocking; called by ProcessMessages after the queued messages.
  virtual void PumpEvents() = 0;
  // A message was posted to an empty queue: a backend whose own loop drives the
  // application arranges a DispatchMessages call, so that nothing polls the queue.
  virtual void MessagePosted() {}
};

class TApplication : public TComponent {
 public:
  using TMessageProc = std::function<void()>;
  using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

  TApplication();
  ~TApplication() override;

  // Queues Proc; Target (may be null) identifies the object the message is for, so
  // that messages for an object being destroyed can be withdrawn.
  void PostMessage(TMessageProc Proc, const void* Target = nullptr);
  // Withdraws the queued messages for Target.
  void RemoveMessages(const void* Target);
  int32_t GetPendingMessageCount() const { return static_cast<int32_t>(FQueue.size()); }

  // Dispatches the messages queued at the time of the call (messages they post wait
  // for the next call), lets the backend pump its events, and calls OnIdle when
  // nothing was dispatched.
  void ProcessMessages();
  // Only the first step of ProcessMessages: dispatches the messages queued at the time
  // of the call; true when there were any.
  bool DispatchMessages();

  // Asks loops that wait in the message loop to give up.
  void Terminate() { FTerminated = true; }
  bool GetTerminated() const { return FTerminated; }
  void ResetTerminated() { FTerminated = false; }

  // Installs a backend (nullptr: headless). The application owns it.
  void SetBackend(std::unique_ptr<TPlatformBackend> Backend);
  TPlatformBackend* GetBackend() const { return FBackend.get(); }

  TIdleEvent OnIdle;

 private:
  struct Message {
    TMessageProc Proc;
    const void* Target;
    uint64_t Serial;  // order of posting; a call dispatches only what was posted before it
  };
  std::deque<Message> FQueue;
  uint64_t FNextSerial = 0;
  std::unique_ptr<TPlatformBackend> FBackend;
  bool FTerminated = false;
};

// The process's application object.
TApplication& Application();

}  // namespace vrk
