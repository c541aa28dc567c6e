/*
 * Tests the TApplication message queue. ProcessMessages runs only what was queued when it began,
 * so anything a handler posts waits for the next call. RemoveMessages withdraws by target, even in
 * the middle of a batch. OnIdle fires, with the application as sender, only on a call that found
 * nothing queued, and each call pumps the installed backend once.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/application.h"

using namespace vrk;

TEST(Application, DispatchesQueuedMessagesInOrderAndDefersWhatTheyPost) {
  TApplication app;
  std::string log;
  app.PostMessage([&] {
    log += "a";
    // Posted while dispatching, so the first call ends at "ab" and "c" runs only on the second.
    app.PostMessage([&] { log += "c"; });
  });
  app.PostMessage([&] { log += "b"; });
  app.ProcessMessages();
  EXPECT_EQ(log, "ab");
  app.ProcessMessages();
  EXPECT_EQ(log, "abc");
}

TEST(Application, WithdrawsMessagesOfATargetAndCallsIdleWhenNothingWasQueued) {
  TApplication app;
  int target = 0, other = 0;
  std::string log;
  app.PostMessage([&] { log += "t"; }, &target);
  app.PostMessage([&] { log += "o"; }, &other);
  // Only the message posted with &target is withdrawn; the one for &other stays, so one is
  // pending.
  app.RemoveMessages(&target);
  EXPECT_EQ(app.GetPendingMessageCount(), 1);
  int idles = 0;
  app.OnIdle = [&](TObject* sender, bool&) {
    EXPECT_EQ(sender, &app);
    ++idles;
  };
  app.ProcessMessages();
  EXPECT_EQ(log, "o");
  // A call that dispatched something skips idle; the second call finds the queue empty and fires
  // OnIdle once.
  EXPECT_EQ(idles, 0);
  app.ProcessMessages();
  EXPECT_EQ(idles, 1);
}

TEST(Application, PumpsTheInstalledBackend) {
  struct Backend : TPlatformBackend {
    int* pumps;
    explicit Backend(int* p) : pumps(p) {}
    void PumpEvents() override { ++*pumps; }
  };
  TApplication app;
  int pumps = 0;
  app.SetBackend(std::make_unique<Backend>(&pumps));
  app.ProcessMessages();
  app.ProcessMessages();
  EXPECT_EQ(pumps, 2);
  app.Terminate();
  EXPECT_TRUE(app.GetTerminated());
}

TEST(Application, AHandlerThatWithdrawsAndPostsStillSeesEveryEarlierMessageOnce) {
  TApplication app;
  int target = 0;
  std::string log;
  app.PostMessage([&] {
    log += "a";
    // Withdrawing from inside a handler also drops the target's message still waiting in the
    // current batch, so "t" never runs while "c" does.
    app.RemoveMessages(&target);
    app.PostMessage([&] { log += "late"; });
  });
  app.PostMessage([&] { log += "t"; }, &target);
  app.PostMessage([&] { log += "c"; });
  app.ProcessMessages();
  EXPECT_EQ(log, "ac");
  app.ProcessMessages();
  EXPECT_EQ(log, "aclate");
}
