/*
 * Checks that a picture name ends in .png or .bmp and writes a bitmap in the format its extension
 * names, through SaveFileWhole's scratch file.
 */
#include "apps/picture_file.h"

#include "apps/cli.h"

namespace vrk::cli {

void CheckPictureName(const std::string& FileName) {
  const std::string ext = LowerCaseAscii(ExtractFileExt(FileName));
  if (ext != ".png" && ext != ".bmp") throw EUsage("the picture must be a .png or .bmp file: " + Quoted(FileName));
}

void WritePicture(const TBitmap& Picture, const std::string& FileName) {
  CheckPictureName(FileName);
  const bool png = LowerCaseAscii(ExtractFileExt(FileName)) == ".png";
  // The writer gets the scratch name, not FileName.
  SaveFileWhole(FileName, [&](const std::string& Scratch) {
    if (png)
      SaveBitmapToPNG(Picture, Scratch);
    else
      Picture.SaveToFile(Scratch);
  });
}

}  // namespace vrk::cli
