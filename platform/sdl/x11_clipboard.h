// Mirrors the process clipboard's picture to the X11 CLIPBOARD selection, so that other
// programs paste it: an owner of the selection on a connection and a hidden window of
// its own, speaking libX11 directly (SDL2's clipboard carries text only).
//
// Offered targets: TARGETS, TIMESTAMP, MULTIPLE, "image/png" and "image/bmp". The
// picture is encoded once per change, on the first request for each format. Data
// larger than one property write go by the incremental protocol (INCR); a requestor
// that stops taking pieces is dropped after IncrTimeoutMs. Requests for other targets,
// for a selection this process does not own and malformed MULTIPLE lists are refused
// with property None. Failed X requests (a requestor window gone, a bad atom) are
// absorbed; a lost connection leaves the mirror inert.
//
// Wayland sessions are served through XWayland, whose selections the compositor
// bridges. Without an X display (DISPLAY unset or unreachable) Open returns nullptr:
// the window backend then works without a system clipboard mirror.
//
// Single-threaded: every call on the thread that pumps the window backend's events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/graphics.h"

namespace vrk {

class TX11Clipboard {
 public:
  // An incremental transfer with no progress for this long is abandoned.
  static constexpr int32_t IncrTimeoutMs = 5000;
  // At most this many incremental transfers run at once; further requests are refused.
  static constexpr std::size_t MaxTransfers = 16;

  // Connects to the display DISPLAY names; nullptr when it is unset or unreachable.
  static std::unique_ptr<TX11Clipboard> Open();
  ~TX11Clipboard();
  TX11Clipboard(const TX11Clipboard&) = delete;
  TX11Clipboard& operator=(const TX11Clipboard&) = delete;

  // Offers a copy of Picture on CLIPBOARD, taking the selection's ownership. nullptr or
  // an empty picture gives the ownership up. When the copy cannot be made (out of
  // memory) the ownership is given up too; nothing is raised.
  void SetPicture(const TBitmap* Picture);
  // Whether this process owns CLIPBOARD (false again once another program took it).
  bool GetOwner() const;

  // The connection's file descriptor, to wait on; -1 after the connection was lost.
  int GetConnectionNumber() const;
  // Whether events wait on the connection (reads what arrived, never blocks).
  bool Pending();
  // Answers the waiting requests, continues incremental transfers and drops stalled
  // ones. Never blocks on a requestor.
  void Process();

  // Largest property written at once, in bytes; larger data go incrementally in pieces
  // of this size. Defaults to, and is capped at, what the server takes in one request;
  // at least 1.
  std::size_t GetChunkSize() const;
  void SetChunkSize(std::size_t Bytes);

 private:
  struct TImpl;
  explicit TX11Clipboard(std::unique_ptr<TImpl> Impl);
  std::unique_ptr<TImpl> F;
};

}  // namespace vrk
