// Loading and saving graphics by file name.
#include <string>

#include "platform/graphics.h"
#include "platform/streams.h"

namespace vrk {

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead);
  LoadFromStream(stream);
}

// The picture replaces the file only when it is complete: a failed save leaves an
// existing file as it was.
void TGraphic::SaveToFile(const std::string& FileName) const {
  TScratchFileStream stream(FileName);
  SaveToStream(stream);
  stream.Commit();
}

}  // namespace vrk
