// The platform layer's error classes.
#pragma once

#include <stdexcept>
#include <string>

namespace vrk {

// File and device input/output; the message carries the system's reason.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(const std::string& msg, int errorCode = 0)
      : std::runtime_error(msg), ErrorCode(errorCode) {}
  int ErrorCode;  // errno of the failing call, 0 when the failure was not a system call's
};

// Builds an EInOutError from errno: "<what> '<file>': <system reason>".
EInOutError InOutErrorFromErrno(const std::string& what, const std::string& fileName, int err);

// Unreadable, damaged or refused image data.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An image whose header declares more pixels than the reader was told to accept;
// Width and Height are the declared size.
class EGraphicTooLarge : public EInvalidGraphic {
 public:
  EGraphicTooLarge(const std::string& msg, int Width, int Height)
      : EInvalidGraphic(msg), Width(Width), Height(Height) {}
  int Width, Height;
};

class EOutOfMemory : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value or object that cannot be converted or assigned.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Stream reads and writes that could not transfer the requested bytes.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// Misuse of the printer: a document begun twice, a page or canvas outside a
// document, settings changed while printing, no backend to print to.
class EPrinter : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vrk
