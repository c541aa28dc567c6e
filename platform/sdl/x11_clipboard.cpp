#include "platform/sdl/x11_clipboard.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/png.h"
#include "platform/streams.h"

// Xlib's macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vrk {

namespace {

using TClock = std::chrono::steady_clock;
using TBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Xlib reports failed requests through one process-wide handler. Around the mirror's
// own requests a trap collects the errors of its connection and passes those of any
// other connection (SDL's) to the handler that was installed before.
Display* TrapDisplay = nullptr;
XErrorHandler TrapPrevious = nullptr;

int TrapHandler(Display* D, XErrorEvent* E) {
  if (D == TrapDisplay) return 0;
  return TrapPrevious ? TrapPrevious(D, E) : 0;
}

class TErrorTrap {
 public:
  explicit TErrorTrap(Display* D) : FDisplay(D) {
    TrapDisplay = D;
    TrapPrevious = XSetErrorHandler(TrapHandler);
  }
  // Waits for the server to answer what was sent, so that every error of these
  // requests arrives while the trap is set.
  ~TErrorTrap() {
    XSync(FDisplay, False);
    XSetErrorHandler(TrapPrevious);
    TrapDisplay = nullptr;
    TrapPrevious = nullptr;
  }
  TErrorTrap(const TErrorTrap&) = delete;
  TErrorTrap& operator=(const TErrorTrap&) = delete;

 private:
  Display* FDisplay;
};

// A broken connection is reported to one process-wide handler too, whose default ends
// the process. For the mirrors' connections it returns, and each connection's own exit
// handler marks its mirror inert; other connections keep the handler installed before.
std::vector<Display*> IoDisplays;
XIOErrorHandler IoPrevious = nullptr;

int IoHandler(Display* D) {
  if (std::find(IoDisplays.begin(), IoDisplays.end(), D) != IoDisplays.end()) return 0;
  return IoPrevious ? IoPrevious(D) : 0;
}

void WatchConnection(Display* D) {
  if (IoDisplays.empty()) IoPrevious = XSetIOErrorHandler(IoHandler);
  IoDisplays.push_back(D);
}

void UnwatchConnection(Display* D) {
  std::erase(IoDisplays, D);
  if (!IoDisplays.empty()) return;
  // Only a handler that is still ours goes back to the one before it.
  const XIOErrorHandler current = XSetIOErrorHandler(IoPrevious);
  if (current != IoHandler) XSetIOErrorHandler(current);
  IoPrevious = nullptr;
}

// Whether server time A comes before B (the clock wraps after 2^32 ms).
bool Before(Time A, Time B) { return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B)) < 0; }

enum TAtomIndex : std::size_t { aClipboard, aTargets, aTimestamp, aMultiple, aAtomPair, aIncr, aPng, aBmp, aCount };
const char* const AtomNames[aCount] = {"CLIPBOARD", "TARGETS",   "TIMESTAMP", "MULTIPLE",
                                       "ATOM_PAIR", "INCR",      "image/png", "image/bmp"};

// Longest MULTIPLE list read, in target/property pairs.
constexpr long MaxMultiplePairs = 256;

}  // namespace

struct TX11Clipboard::TImpl {
  // A property being filled piece by piece: each time the requestor deletes it the
  // next piece goes in; an empty piece ends the transfer.
  struct TTransfer {
    Window Requestor = 0;
    Atom Property = 0;
    Atom Type = 0;
    TBytes Data;
    std::size_t Offset = 0;
    TClock::time_point LastActivity;
  };

  Display* D = nullptr;
  Window W = 0;
  Atom Atoms[aCount] = {};
  bool Lost = false;  // the connection failed
  bool Owner = false;
  Time OwnTime = CurrentTime;
  std::size_t ServerChunk = 0, Chunk = 0;
  std::unique_ptr<TBitmap> Picture;
  TBytes Png, Bmp;
  std::vector<TTransfer> Transfers;

  ~TImpl() {
    if (!D) return;
    if (!Lost) {
      TErrorTrap trap(D);
      XDestroyWindow(D, W);
    }
    XCloseDisplay(D);
    UnwatchConnection(D);
  }

  static void ConnectionLost(Display*, void* Self) { static_cast<TImpl*>(Self)->Lost = true; }

  bool Usable() const { return D && !Lost; }

  // The server's time now: the time stamp of a change to the own window.
  Time ServerTime() {
    XChangeProperty(D, W, Atoms[aTimestamp], XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XSync(D, False);
    XEvent e;
    Time t = CurrentTime;
    while (XCheckTypedWindowEvent(D, W, PropertyNotify, &e)) t = e.xproperty.time;
    return t;
  }

  void Release() {
    if (Owner) {
      XSetSelectionOwner(D, Atoms[aClipboard], 0, ServerTime());
      Owner = false;
    }
    Picture.reset();
    Png.reset();
    Bmp.reset();
  }

  // The picture in the format of Target, encoded on first use; empty when it cannot be.
  TBytes Encoded(Atom Target) {
    TBytes& cache = Target == Atoms[aPng] ? Png : Bmp;
    if (!cache && Picture) {
      try {
        TMemoryStream s;
        if (Target == Atoms[aPng]) SaveBitmapToPNG(*Picture, s);
        else Picture->SaveToStream(s);
        cache = std::make_shared<const std::vector<uint8_t>>(s.GetMemory(), s.GetMemory() + s.GetSize());
      } catch (const std::exception&) {
        return nullptr;
      }
    }
    return cache;
  }

  void Watch(Window Requestor, bool On) {
    if (!On && std::any_of(Transfers.begin(), Transfers.end(), [&](const TTransfer& t) { return t.Requestor == Requestor; }))
      return;
    XSelectInput(D, Requestor, On ? PropertyChangeMask : NoEventMask);
  }

  // Writes Target's data to Property of Requestor: at once, or by starting an
  // incremental transfer. False when the target is not offered.
  bool Convert(Window Requestor, Atom Target, Atom Property) {
    if (Target == Atoms[aTargets]) {
      const long targets[] = {static_cast<long>(Atoms[aTargets]), static_cast<long>(Atoms[aTimestamp]),
                              static_cast<long>(Atoms[aMultiple]), static_cast<long>(Atoms[aPng]),
                              static_cast<long>(Atoms[aBmp])};
      XChangeProperty(D, Requestor, Property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 5);
      return true;
    }
    if (Target == Atoms[aTimestamp]) {
      const long t = static_cast<long>(OwnTime);
      XChangeProperty(D, Requestor, Property, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&t), 1);
      return true;
    }
    if (Target != Atoms[aPng] && Target != Atoms[aBmp]) return false;
    const TBytes data = Encoded(Target);
    if (!data) return false;
    if (data->size() <= Chunk) {
      XChangeProperty(D, Requestor, Property, Target, 8, PropModeReplace, data->data(), static_cast<int>(data->size()));
      return true;
    }
    if (Transfers.size() >= MaxTransfers) return false;
    // A second request into the same property replaces the transfer under way.
    std::erase_if(Transfers, [&](const TTransfer& t) { return t.Requestor == Requestor && t.Property == Property; });
    Transfers.push_back(TTransfer{Requestor, Property, Target, data, 0, TClock::now()});
    // The requestor's deletions are watched before the transfer is announced.
    Watch(Requestor, true);
    const long size = static_cast<long>(std::min<std::size_t>(data->size(), UINT32_MAX));
    XChangeProperty(D, Requestor, Property, Atoms[aIncr], 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
    return true;
  }

  // Converts each pair of the MULTIPLE list in Property; the property of a pair that
  // fails becomes None. False for a list that cannot be read.
  bool ConvertMultiple(Window Requestor, Atom Property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(D, Requestor, Property, 0, 2 * MaxMultiplePairs, False, AnyPropertyType, &type, &format, &count,
                           &after, &raw) != Success)
      return false;
    std::vector<long> pairs;
    // Format 32 data come as longs.
    if (raw && format == 32) pairs.assign(reinterpret_cast<long*>(raw), reinterpret_cast<long*>(raw) + count);
    if (raw) XFree(raw);
    if ((type != Atoms[aAtomPair] && type != XA_ATOM) || format != 32 || after != 0 || pairs.empty() || pairs.size() % 2)
      return false;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
      const Atom target = static_cast<Atom>(pairs[i]), property = static_cast<Atom>(pairs[i + 1]);
      if (target == Atoms[aMultiple] || property == 0 || !Convert(Requestor, target, property)) pairs[i + 1] = 0;
    }
    XChangeProperty(D, Requestor, Property, type, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(pairs.data()),
                    static_cast<int>(pairs.size()));
    return true;
  }

  void Request(const XSelectionRequestEvent& R) {
    // A requestor older than the convention names no property: the target is used.
    const Atom property = R.property != 0 ? R.property : R.target;
    bool done = false;
    if (R.selection == Atoms[aClipboard] && Owner && Picture && (R.time == CurrentTime || !Before(R.time, OwnTime))) {
      if (R.target == Atoms[aMultiple]) done = R.property != 0 && ConvertMultiple(R.requestor, R.property);
      else done = Convert(R.requestor, R.target, property);
    }
    XEvent e{};
    e.xselection.type = SelectionNotify;
    e.xselection.display = D;
    e.xselection.requestor = R.requestor;
    e.xselection.selection = R.selection;
    e.xselection.target = R.target;
    e.xselection.property = done ? property : 0;
    e.xselection.time = R.time;
    XSendEvent(D, R.requestor, False, NoEventMask, &e);
  }

  void PropertyDeleted(const XPropertyEvent& P) {
    const auto it = std::find_if(Transfers.begin(), Transfers.end(),
                                 [&](const TTransfer& t) { return t.Requestor == P.window && t.Property == P.atom; });
    if (it == Transfers.end()) return;
    const std::size_t n = std::min(Chunk, it->Data->size() - it->Offset);
    XChangeProperty(D, it->Requestor, it->Property, it->Type, 8, PropModeReplace, it->Data->data() + it->Offset,
                    static_cast<int>(n));
    it->Offset += n;
    it->LastActivity = TClock::now();
    // The empty piece that ends the transfer has been written.
    if (n == 0) {
      const Window requestor = it->Requestor;
      Transfers.erase(it);
      Watch(requestor, false);
    }
  }

  void DropStalled() {
    const auto limit = TClock::now() - std::chrono::milliseconds(IncrTimeoutMs);
    for (std::size_t i = Transfers.size(); i-- > 0;)
      if (Transfers[i].LastActivity < limit) {
        const Window requestor = Transfers[i].Requestor;
        Transfers.erase(Transfers.begin() + static_cast<std::ptrdiff_t>(i));
        Watch(requestor, false);
      }
  }
};

TX11Clipboard::TX11Clipboard(std::unique_ptr<TImpl> Impl) : F(std::move(Impl)) {}

TX11Clipboard::~TX11Clipboard() = default;

std::unique_ptr<TX11Clipboard> TX11Clipboard::Open() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  auto impl = std::make_unique<TImpl>();
  impl->D = XOpenDisplay(name);
  if (!impl->D) return nullptr;
  // Without these Xlib ends the process when the connection breaks.
  WatchConnection(impl->D);
  XSetIOErrorExitHandler(impl->D, &TImpl::ConnectionLost, impl.get());
  {
    TErrorTrap trap(impl->D);
    XInternAtoms(impl->D, const_cast<char**>(AtomNames), aCount, False, impl->Atoms);
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    impl->W = XCreateWindow(impl->D, DefaultRootWindow(impl->D), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &a);
  }
  long units = XExtendedMaxRequestSize(impl->D);
  if (units == 0) units = XMaxRequestSize(impl->D);
  // A ChangeProperty request's own fields take 24 bytes (28 as a big request).
  impl->ServerChunk = static_cast<std::size_t>(std::max(units * 4 - 32, 1L));
  impl->Chunk = impl->ServerChunk;
  if (impl->Lost || !impl->W) return nullptr;
  return std::unique_ptr<TX11Clipboard>(new TX11Clipboard(std::move(impl)));
}

void TX11Clipboard::SetPicture(const TBitmap* Picture) {
  if (!F->Usable()) return;
  TErrorTrap trap(F->D);
  if (!Picture || Picture->GetEmpty()) {
    F->Release();
    return;
  }
  try {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(Picture);
    F->Picture = std::move(copy);
  } catch (const std::exception&) {
    F->Release();
    return;
  }
  F->Png.reset();
  F->Bmp.reset();
  F->OwnTime = F->ServerTime();
  XSetSelectionOwner(F->D, F->Atoms[aClipboard], F->W, F->OwnTime);
  F->Owner = XGetSelectionOwner(F->D, F->Atoms[aClipboard]) == F->W;
}

bool TX11Clipboard::GetOwner() const { return F->Usable() && F->Owner; }

int TX11Clipboard::GetConnectionNumber() const { return F->Usable() ? ConnectionNumber(F->D) : -1; }

bool TX11Clipboard::Pending() { return F->Usable() && XPending(F->D) > 0; }

void TX11Clipboard::Process() {
  if (!F->Usable()) return;
  TErrorTrap trap(F->D);
  while (F->Usable() && XPending(F->D) > 0) {
    XEvent e;
    XNextEvent(F->D, &e);
    switch (e.type) {
      case SelectionRequest:
        if (e.xselectionrequest.owner == F->W) F->Request(e.xselectionrequest);
        break;
      case SelectionClear:
        // Another program owns the clipboard now; the picture is no longer offered.
        if (e.xselectionclear.window == F->W && e.xselectionclear.selection == F->Atoms[aClipboard]) {
          F->Owner = false;
          F->Release();
        }
        break;
      case PropertyNotify:
        if (e.xproperty.window != F->W && e.xproperty.state == PropertyDelete) F->PropertyDeleted(e.xproperty);
        break;
      default:
        break;
    }
  }
  if (F->Usable()) F->DropStalled();
}

std::size_t TX11Clipboard::GetChunkSize() const { return F->Chunk; }

void TX11Clipboard::SetChunkSize(std::size_t Bytes) { F->Chunk = std::clamp<std::size_t>(Bytes, 1, F->ServerChunk); }

}  // namespace vrk
