// Pictures written by the tool.
#pragma once

#include <string>

#include <vrkgeo.h>

namespace vrk::cli {

// Raises EUsage unless FileName ends in a picture extension the tool writes (.png, .bmp).
void CheckPictureName(const std::string& FileName);
// Writes Picture whole (scratch file and rename) in the format its extension names.
void WritePicture(const TBitmap& Picture, const std::string& FileName);

}  // namespace vrk::cli
