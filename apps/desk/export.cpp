/*
 * Writes the map in four ways, each on the map it is given. ExportView repaints and saves the
 * control's surface; ExportWholeMap renders the full map into its own 24-bit bitmap.
 * PrintViewToPdf points the process's printer at a PDF backend for one print and then detaches it.
 * ExportGis picks the GIS writer by the file's extension and puts the file's name into any
 * failure.
 */
#include "apps/desk/export.h"

#include <memory>

#include "apps/cli.h"
#include "apps/landmark_files.h"
#include "apps/picture_file.h"
#include "gis/gis.h"

namespace vrk::desk {

void ExportView(TGeoMap& Map, const std::string& FileName) {
  // The name is checked first, so an unsupported extension fails before any painting.
  cli::CheckPictureName(FileName);
  // Repaints so that the surface holds the current view before it is written.
  Map.Paint();
  cli::WritePicture(Map.GetSurface(), FileName);
}

void ExportWholeMap(TGeoMap& Map, const std::string& FileName) {
  cli::CheckPictureName(FileName);
  if (Map.GetMapWidth() == 0) throw cli::EFailure("no map to export");
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(Map.GetMapWidth(), Map.GetMapHeight());
  // Copies from the map's origin at magnification 1.0 over its full width and height, so one map
  // pixel becomes one picture pixel.
  Map.CopyToBMP(picture, TPoint{0, 0}, 1.0, 0, 0, Map.GetMapWidth(), Map.GetMapHeight());
  cli::WritePicture(picture, FileName);
}

void PrintViewToPdf(TGeoMap& Map, const std::string& FileName) {
  TPrinter& printer = Printer();
  // The printer is the process's: it goes back to printing nowhere, so that no later
  // print writes over this file.
  struct TDetach {
    TPrinter& Printer;
    ~TDetach() {
      // The backend is dropped only when no print is still running.
      if (!Printer.GetPrinting()) Printer.SetBackend(nullptr);
    }
  };
  printer.SetBackend(std::make_unique<TPdfPrinterBackend>(FileName));
  // Made after the backend is set, so the destructor runs on return and also when PrintIt throws.
  const TDetach detach{printer};
  printer.SetOrientation(Map.GetWidth() > Map.GetHeight() ? poLandscape : poPortrait);
  printer.SetTitle("vrkgeo-desk");
  Map.PrintIt(1.0);
}

void ExportGis(TGeoMap& Map, const std::string& FileName, bool Tracks) {
  const std::string ext = LowerCaseAscii(ExtractFileExt(FileName));
  try {
    // Raster extensions are checked first; the Tracks flag decides only among the other
    // extensions.
    if (ext == ".tif" || ext == ".tiff" || ext == ".jgw" || ext == ".pgw" || ext == ".points" || ext == ".vrt") {
      ExportGeoRaster(Map, FileName);
    } else if (Tracks) {
      if (ext != ".gpx") throw cli::EFailure(FileName + ": tracks are written as GPX (.gpx)");
      ExportTracksGpx(Map, FileName, true);
    } else if (ext == ".xml" || HasVectorExtension(FileName)) {
      cli::SaveAnyLandmarks(Map, FileName, "landmarks");
    } else {
      throw cli::EFailure(FileName + ": no format to write for the extension " + cli::Quoted(ext));
    }
  } catch (const cli::EFailure&) {
    // An EFailure already carries its message and passes unchanged; any other exception is
    // rethrown as an EFailure naming the file.
    throw;
  } catch (const std::exception& e) {
    throw cli::EFailure(FileName + ": " + e.what());
  }
}

}  // namespace vrk::desk
