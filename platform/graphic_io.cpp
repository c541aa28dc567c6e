// Loading and saving graphics by file name.
#include <cerrno>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/streams.h"

namespace vrk {

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead);
  LoadFromStream(stream);
}

// The picture is written to a scratch file beside the target, which replaces the
// target only when complete: a failed save leaves an existing file as it was.
void TGraphic::SaveToFile(const std::string& FileName) const {
  const std::string scratch = ScratchFileNameFor(FileName);
  std::unique_ptr<TFileStream> stream;
  try {
    stream = std::make_unique<TFileStream>(scratch, fmCreate);
  } catch (const EInOutError& e) {
    throw InOutErrorFromErrno("Cannot create file", FileName, e.ErrorCode);
  }
  try {
    SaveToStream(*stream);
    stream->Flush();
    stream.reset();
    if (!RenameFile(scratch, FileName)) throw InOutErrorFromErrno("Cannot create file", FileName, errno);
  } catch (...) {
    stream.reset();
    DeleteFile(scratch);
    throw;
  }
}

}  // namespace vrk
