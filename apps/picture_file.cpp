#include "apps/picture_file.h"

#include "apps/cli.h"

namespace vrk::cli {

void CheckPictureName(const std::string& FileName) {
  if (Lower(ExtractFileExt(FileName)) != ".bmp") throw EUsage("the picture must be a .bmp file: \"" + FileName + "\"");
}

void WritePicture(const TBitmap& Picture, const std::string& FileName) {
  CheckPictureName(FileName);
  SaveFileWhole(FileName, [&](const std::string& Scratch) { Picture.SaveToFile(Scratch); });
}

}  // namespace vrk::cli
