// TGeoMap: the map image, loaded from a file or taken from a bitmap, renaming its
// file and saving it with its calibration.
#include <algorithm>
#include <string>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_halving.h"
#include "geomap/internal/map_files.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/jpeg.h"
#include "platform/streams.h"
#include "support/basepack.h"

namespace vrk {

void TGeoMap::RaiseMapTooLarge(int64_t Width, int64_t Height) const {
  RaiseError("Cannot use map image, maximum of " + std::to_string(GetMaxMapPixels()) +
             " pixels exceeded (size of map is " + std::to_string(Width) + " x " + std::to_string(Height) + ")");
}

int64_t TGeoMap::GetMaxMapPixels() const { return FState->Image.Bitmap.GetMaxPixelCount(); }

void TGeoMap::SetMaxMapPixels(int64_t Value) {
  FState->Image.Bitmap.SetMaxPixelCount(std::clamp<int64_t>(Value, 1, MaxBitmapPixels));
}

void TGeoMap::MapImageChanged() {
  FState->Calibration.SetMapSize(FState->Image.Bitmap.GetWidth(), FState->Image.Bitmap.GetHeight());
}

void TGeoMap::TakeOnMapImage() {
  FState->Image.Width = FState->Image.Bitmap.GetWidth();
  FState->Image.Height = FState->Image.Bitmap.GetHeight();
  // Beyond the default limit the picture keeps the control's size: one of the map's
  // size would cost two more bytes for each map pixel.
  if (static_cast<int64_t>(FState->Image.Width) * FState->Image.Height <= DefaultMaxMapPixels)
    FState->Painting.Picture.SetSize(FState->Image.Width, FState->Image.Height);
  FState->View.TopLeft = TPoint{0, 0};
}

void TGeoMap::LoadMapBitmapFile(const std::string& FileName) {
  // The handler is lent to the map image only while it reads.
  FState->Image.Bitmap.OnProgress = OnDataLoading;
  try {
    FState->Image.Bitmap.LoadFromFile(FileName);
  } catch (...) {
    FState->Image.Bitmap.OnProgress = nullptr;
    throw;
  }
  FState->Image.Bitmap.OnProgress = nullptr;
}

void TGeoMap::SetMapImgName(const std::string& Value) {
  const std::string requestedName = Value;
  std::string fileName = Value;
  if (OnMapImageRequest) OnMapImageRequest(this, fileName);
  // Calibration files written elsewhere may name the image in another letter case.
  fileName = MatchFileNameCase(fileName);
  // A folder, FIFO or device is refused before anything changes; opening a FIFO
  // would block.
  const bool exists = RegularFileExists(fileName);
  DropScaledMaps();

  if (!exists) {
    FState->Image.Name.clear();
    FState->Image.Width = 0;
    FState->Image.Height = 0;
    Paint();
    return;
  }

  // Both readers refuse an oversized image from its header, before any pixel buffer
  // is allocated, and leave the previous picture in place.
  const std::string ext = LowerCaseAscii(ExtractFileExt(fileName));
  try {
    if (ext == ".jpg" || ext == ".jpeg") {
      TJPEGImage jpeg;
      jpeg.SetMaxPixelCount(GetMaxMapPixels());
      jpeg.OnProgress = OnDataLoading;
      // Straight from the file: a large scan's compressed bytes are never held whole.
      TFileStream stream(fileName, fmOpenRead);
      // A large map's coarser halvings are made on the decoder's second thread, from
      // its rows as they come, rather than in a pass over the map after it: the first
      // fitted view needs one.
      TDecodeHalvings halvings(TiledHalvingLevels + 1, DefaultMaxMapPixels);
      TJPEGImage::TRowFollower follower;
      if (GetMaxMapPixels() > DefaultMaxMapPixels)
        follower = [&halvings](const TBitmap& Picture, int32_t Rows) { halvings.Follow(Picture, Rows); };
      jpeg.DecodeStream(stream, FState->Image.Bitmap, follower);
      halvings.MoveTo(FState->Cache.Halvings, FState->Cache.HalvingTiles);
    } else if (ext == ".bmp") {
      LoadMapBitmapFile(fileName);
    }
  } catch (const EGraphicTooLarge& e) {
    RaiseMapTooLarge(e.Width, e.Height);
  }
  MapImageChanged();

  FState->Image.Name = requestedName;
  TakeOnMapImage();
  Paint();
}

void TGeoMap::SetMapBitMap(const TBitmap& Bitmap) {
  DropScaledMaps();
  const int64_t width = Bitmap.GetWidth();
  const int64_t height = Bitmap.GetHeight();
  if (width * height > GetMaxMapPixels()) RaiseMapTooLarge(width, height);
  if (&Bitmap != &FState->Image.Bitmap) FState->Image.Bitmap.Assign(&Bitmap);
  MapImageChanged();
  FState->Image.Name = "$unknown$";
  TakeOnMapImage();
  Paint();
}

bool TGeoMap::RenameMapImg(const std::string& NewName) {
  const std::string baseName = StripExtension(StripPath(ReduceStringToFN83CompliantChars(NewName)));
  if (FState->Image.Name.empty() || baseName.empty() || !FileExists(FState->Image.Name)) return false;
  const std::string newFullName = ExtractFilePath(FState->Image.Name) + baseName + ExtractFileExt(FState->Image.Name);
  if (newFullName == FState->Image.Name) return true;
  // Renaming replaces an existing target; another map's file must not be lost that way.
  if (FileExists(newFullName)) return false;
  if (!RenameFile(FState->Image.Name, newFullName)) return false;
  FState->Image.Name = newFullName;
  return true;
}

void TGeoMap::SaveMap(const std::string& FileName, const std::string& ID) {
  const std::string oldImgName = FState->Image.Name;
  const std::string oldMapName = FState->Calibration.GetMapName();
  const std::string imgName = StripExtension(StripPath(FileName)) + ".jpg";
  try {
    // The calibration names the new image; it is renamed into place only once the
    // image is written, so a failure leaves neither file half made.
    FState->Image.Name = imgName;
    TScratchTextFile xml(StripExtension(FileName) + ".xml");
    WriteCalDataToOpenXMLFile(xml.Open(), true, ID);
    TJPEGImage jpeg;
    jpeg.OnProgress = OnDataLoading;
    jpeg.Assign(&FState->Image.Bitmap);
    jpeg.SaveToFile(ExtractFilePath(FileName) + imgName);
    xml.Commit();
  } catch (...) {
    FState->Image.Name = oldImgName;
    FState->Calibration.SetMapName(oldMapName);
    throw;
  }
}

}  // namespace vrk
