// The SDL backend's clipboard mirror on a virtual X server started for these tests:
// a second connection plays the program that pastes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <vrkgeo.h>

#include "common/xvfb.h"
#include "platform/sdl/window_sdl.h"

// After every header of the package: Xlib defines None, Bool, Status, True, False.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vrk::test {
namespace {

using std::chrono::steady_clock;

// Started with the first test that needs it, stopped as the program ends.
TXvfb& SharedServer() {
  static TXvfb server;
  return server;
}

// Sets an environment variable for its lifetime.
class TScopedEnv {
 public:
  TScopedEnv(const char* Name, const char* Value) : FName(Name) {
    const char* old = std::getenv(Name);
    FHad = old != nullptr;
    if (old) FOld = old;
    setenv(Name, Value, 1);
  }
  ~TScopedEnv() {
    if (FHad) setenv(FName, FOld.c_str(), 1);
    else unsetenv(FName);
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* FName;
  bool FHad = false;
  std::string FOld;
};

// A picture of noise, which PNG cannot squeeze.
void MakeNoise(TBitmap& B, int32_t W, int32_t H) {
  B.SetPixelFormat(pf24bit);
  B.SetSize(W, H);
  uint32_t state = 12345;
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = B.GetScanLine(y);
    for (int32_t i = 0; i < W * 3; ++i) {
      state = state * 1664525u + 1013904223u;
      row[i] = static_cast<uint8_t>(state >> 24);
    }
  }
}

std::vector<uint8_t> Encode(const TBitmap& B, bool Png) {
  TMemoryStream s;
  if (Png) SaveBitmapToPNG(B, s);
  else B.SaveToStream(s);
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

// The backend on SDL's dummy driver with its mirror on the virtual server, and a
// requestor: a second connection with a window of its own.
class X11ClipboardTest : public ::testing::Test {
 protected:
  // Whether the test runs on a server of its own rather than the shared one.
  virtual bool OwnServer() const { return false; }

  void SetUp() override {
    if (FindInPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (OwnServer()) Own = std::make_unique<TXvfb>();
    const TXvfb& server = Own ? *Own : SharedServer();
    ASSERT_TRUE(server.Error.empty()) << server.Error;
    DisplayName = server.Display;
    StartBackend();
    ASSERT_NE(Mirror, nullptr);
    R = XOpenDisplay(DisplayName.c_str());
    ASSERT_NE(R, nullptr);
    RW = XCreateSimpleWindow(R, DefaultRootWindow(R), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(R, RW, PropertyChangeMask);
    Clip = Intern("CLIPBOARD");
    Prop = Intern("VRK_TEST_DATA");
  }
  void TearDown() override {
    Clipboard().Clear();
    Application().SetBackend(nullptr);
    if (R) XCloseDisplay(R);
    Own.reset();
  }

  // Installs a backend on the dummy driver whose mirror uses the test's server.
  void StartBackend() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const TScopedEnv on("DISPLAY", DisplayName.c_str());
    // Without a session bus libdbus would try to start one through the display.
    const TScopedEnv off("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    auto b = std::make_unique<TSdlBackend>();
    Mirror = b->GetClipboardMirror();
    Application().SetBackend(std::move(b));
  }

  Atom Intern(const char* Name) { return XInternAtom(R, Name, False); }

  // Runs the backend's loop and reads the requestor's events until Match takes one.
  bool Await(int Type, const std::function<bool(const XEvent&)>& Match) {
    XFlush(R);
    const auto end = steady_clock::now() + std::chrono::seconds(5);
    while (steady_clock::now() < end) {
      Application().ProcessMessages();
      XEvent e;
      while (XCheckTypedWindowEvent(R, RW, Type, &e))
        if (Match(e)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Asks for Target into Property (0: Prop); the property named by the answer
  // (None: refused).
  Atom Convert(Atom Target, Atom Property = 0) {
    XConvertSelection(R, Clip, Target, Property ? Property : Prop, RW, CurrentTime);
    Atom answer = 1;
    EXPECT_TRUE(Await(SelectionNotify, [&](const XEvent& e) {
      answer = e.xselection.property;
      return e.xselection.target == Target;
    })) << "no answer";
    return answer;
  }

  // Reads and deletes Prop, following an incremental transfer.
  std::vector<uint8_t> Take(Atom& Type, bool& Incremental) {
    const auto read = [&](Atom& type) {
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(R, RW, Prop, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &n, &after, &data);
      std::vector<uint8_t> bytes;
      // Format 32 items arrive as longs.
      const std::size_t size = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
      if (data) bytes.assign(data, data + n * size);
      if (data) XFree(data);
      return bytes;
    };
    std::vector<uint8_t> all = read(Type);
    Incremental = Type == Intern("INCR");
    if (!Incremental) return all;
    all.clear();
    // Only notices of pieces written from now on count; the owner runs in this thread,
    // so it has not written one yet.
    XSync(R, False);
    for (XEvent e; XCheckTypedWindowEvent(R, RW, PropertyNotify, &e);) {
    }
    for (;;) {
      if (!Await(PropertyNotify, [&](const XEvent& e) {
            return e.xproperty.atom == Prop && e.xproperty.state == PropertyNewValue;
          })) {
        ADD_FAILURE() << "the transfer stalled after " << all.size() << " bytes";
        return all;
      }
      const std::vector<uint8_t> piece = read(Type);
      if (piece.empty()) return all;
      all.insert(all.end(), piece.begin(), piece.end());
    }
  }

  std::unique_ptr<TXvfb> Own;
  std::string DisplayName;
  TX11Clipboard* Mirror = nullptr;
  Display* R = nullptr;
  Window RW = 0;
  Atom Clip = 0, Prop = 0;
};

TEST_F(X11ClipboardTest, ServesThePictureAsPngAndBmpWholeAndInPieces) {
  TBitmap picture;
  MakeNoise(picture, 200, 150);
  Clipboard().Assign(&picture);
  EXPECT_TRUE(Mirror->GetOwner());
  EXPECT_EQ(Convert(Intern("TARGETS")), Prop);
  Atom type;
  bool incremental;
  const std::vector<uint8_t> list = Take(type, incremental);
  EXPECT_EQ(type, XA_ATOM);
  const auto* atoms = reinterpret_cast<const long*>(list.data());
  const std::vector<long> targets(atoms, atoms + list.size() / sizeof(long));
  for (const char* t : {"TARGETS", "MULTIPLE", "image/png", "image/bmp"})
    EXPECT_NE(std::find(targets.begin(), targets.end(), static_cast<long>(Intern(t))), targets.end()) << t;

  const std::size_t whole = Mirror->GetChunkSize();
  // The noise takes 90 000 bytes in either format: 4096-byte pieces force the
  // incremental protocol.
  for (const std::size_t chunk : {whole, std::size_t{4096}})
    for (const bool png : {true, false}) {
      SCOPED_TRACE(std::string(png ? "png" : "bmp") + " in pieces of " + std::to_string(chunk));
      Mirror->SetChunkSize(chunk);
      const Atom target = Intern(png ? "image/png" : "image/bmp");
      ASSERT_EQ(Convert(target), Prop);
      const std::vector<uint8_t> data = Take(type, incremental);
      EXPECT_EQ(incremental, chunk != whole);
      EXPECT_EQ(type, target);
      EXPECT_TRUE(data == Encode(picture, png)) << data.size() << " bytes";
    }
}

TEST_F(X11ClipboardTest, RefusesWhatItDoesNotOffer) {
  TBitmap picture;
  MakeNoise(picture, 8, 8);
  Clipboard().Assign(&picture);
  EXPECT_EQ(Convert(Intern("UTF8_STRING")), static_cast<Atom>(None));

  // MULTIPLE: a pair that cannot be converted gets property None, the others data.
  const Atom png = Intern("image/png"), text = Intern("text/plain"), p1 = Intern("VRK_P1"), p2 = Intern("VRK_P2");
  const long pairs[] = {static_cast<long>(png), static_cast<long>(p1), static_cast<long>(text), static_cast<long>(p2)};
  XChangeProperty(R, RW, Prop, Intern("ATOM_PAIR"), 32, PropModeReplace, reinterpret_cast<const unsigned char*>(pairs), 4);
  ASSERT_EQ(Convert(Intern("MULTIPLE")), Prop);
  Atom type;
  bool incremental;
  std::vector<uint8_t> list = Take(type, incremental);
  ASSERT_EQ(list.size(), 4 * sizeof(long));
  EXPECT_EQ(reinterpret_cast<const long*>(list.data())[1], static_cast<long>(p1));
  EXPECT_EQ(reinterpret_cast<const long*>(list.data())[3], static_cast<long>(None));
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(R, RW, p1, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after, &data);
  EXPECT_TRUE(std::vector<uint8_t>(data, data + n) == Encode(picture, true));
  XFree(data);

  // A MULTIPLE list of the wrong type is refused as a whole.
  XChangeProperty(R, RW, Prop, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>("png"), 3);
  EXPECT_EQ(Convert(Intern("MULTIPLE")), static_cast<Atom>(None));
}

TEST_F(X11ClipboardTest, FollowsTheOwnershipOfTheSelection) {
  TBitmap picture;
  MakeNoise(picture, 8, 8);
  Clipboard().Assign(&picture);
  ASSERT_TRUE(Mirror->GetOwner());
  EXPECT_NE(XGetSelectionOwner(R, Clip), static_cast<Window>(None));

  // Another program takes the clipboard: the mirror lets go and answers no more.
  XSetSelectionOwner(R, Clip, RW, CurrentTime);
  XFlush(R);
  for (int i = 0; i < 500 && Mirror->GetOwner(); ++i) {
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(Mirror->GetOwner());
  EXPECT_EQ(XGetSelectionOwner(R, Clip), RW);

  // A new picture takes it back; clearing the process clipboard gives it up.
  Clipboard().Assign(&picture);
  EXPECT_TRUE(Mirror->GetOwner());
  const Window owner = XGetSelectionOwner(R, Clip);
  EXPECT_NE(owner, RW);
  EXPECT_NE(owner, static_cast<Window>(None));
  Clipboard().Clear();
  EXPECT_FALSE(Mirror->GetOwner());
  EXPECT_EQ(XGetSelectionOwner(R, Clip), static_cast<Window>(None));

  // A picture held when the backend starts is offered at once.
  Application().SetBackend(nullptr);
  Clipboard().Assign(&picture);
  StartBackend();
  EXPECT_TRUE(Mirror->GetOwner());
}

class X11ServerLossTest : public X11ClipboardTest {
 protected:
  bool OwnServer() const override { return true; }
};

// A requestor that stops in the middle of a transfer holds nobody up, and a server
// that goes away leaves the viewer running with the clipboard of its own.
TEST_F(X11ServerLossTest, SurvivesALostServer) {
  TBitmap picture;
  MakeNoise(picture, 100, 100);
  Clipboard().Assign(&picture);
  Mirror->SetChunkSize(4096);
  ASSERT_EQ(Convert(Intern("image/png")), Prop);
  const Atom other = Intern("VRK_OTHER");
  EXPECT_EQ(Convert(Intern("TARGETS"), other), other);

  XCloseDisplay(R);
  R = nullptr;
  Own->Stop();
  for (int i = 0; i < 3; ++i) {
    Application().ProcessMessages();
    static_cast<TSdlBackend*>(GetWindowBackend())->WaitForEvents(5);
  }
  Clipboard().Assign(&picture);
  EXPECT_FALSE(Mirror->GetOwner());
  EXPECT_EQ(Mirror->GetConnectionNumber(), -1);
  EXPECT_TRUE(Clipboard().HasBitmap());
}

}  // namespace
}  // namespace vrk::test
