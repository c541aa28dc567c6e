// Helpers shared by the control tests: a window backend that records what it is told,
// a control that counts its paints, and queue draining.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/forms.h"

namespace vrktest {

class RecordingBackend : public vrk::TWindowBackend {
 public:
  void PumpEvents() override { ++Pumps; }
  void Present(vrk::TControl& Window, const vrk::TRect& Dirty) override { Presents.emplace_back(&Window, Dirty); }
  void WindowChanged(vrk::TControl& Window) override { Changed.push_back(&Window); }
  void ReleaseWindow(vrk::TControl& Window) override { Released.push_back(&Window); }
  void CursorChanged(vrk::TControl& Window, vrk::TCursor Cursor) override { Cursors.emplace_back(&Window, Cursor); }
  void ClipboardChanged(const vrk::TClipboard&) override { ++ClipboardChanges; }

  int Pumps = 0;
  int ClipboardChanges = 0;
  std::vector<std::pair<vrk::TControl*, vrk::TRect>> Presents;
  std::vector<vrk::TControl*> Changed;
  std::vector<vrk::TControl*> Released;
  std::vector<std::pair<vrk::TControl*, vrk::TCursor>> Cursors;
};

inline void DrainMessages() {
  for (int i = 0; i < 100 && vrk::Application().GetPendingMessageCount() > 0; ++i) vrk::Application().ProcessMessages();
}

// Starts every test with an empty queue and no backend, and leaves it so.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vrk::Application().SetBackend(nullptr);
    DrainMessages();
  }
  void TearDown() override {
    DrainMessages();
    vrk::Application().SetBackend(nullptr);
  }
  RecordingBackend& InstallBackend() {
    auto b = std::make_unique<RecordingBackend>();
    RecordingBackend& ref = *b;
    vrk::Application().SetBackend(std::move(b));
    return ref;
  }
};

// Paints itself in one colour and counts the paints.
class TSolid : public vrk::TCustomControl {
 public:
  TSolid(vrk::TComponent* Owner, vrk::TColor Fill) : vrk::TCustomControl(Owner), FFill(Fill) {}
  void Paint() override {
    ++Paints;
    GetCanvas()->GetBrush()->SetColor(FFill);
    GetCanvas()->FillRect(GetClientRect());
  }
  int Paints = 0;

 private:
  vrk::TColor FFill;
};

inline std::string RectText(const vrk::TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

}  // namespace vrktest
