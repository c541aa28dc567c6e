/*
 * Loads or saves landmarks as either a GIS vector file or the package's landmark file, choosing
 * the format per file. Every error becomes EFailure naming the file, except EUsage, which passes
 * through so bad arguments stay distinguishable.
 */
#include "apps/landmark_files.h"

#include <cstdio>
#include <exception>

#include "apps/cli.h"
#include "gis/gis.h"

namespace vrk::cli {

void LoadAnyLandmarks(TGeoMap& Map, const std::string& File, const std::string& Id, const std::string& Who) {
  if (!RegularFileExists(File)) throw EFailure("cannot read " + File + ": no such file");
  try {
    if (HasVectorExtension(File) || IsVectorFile(File)) {
      // A section id only selects within a landmark file, so giving one with a vector file is a
      // usage error.
      if (!Id.empty()) throw EUsage("a section id is for landmark files, not for " + File);
      if (ImportVectors(Map, File).AssumedWgs84)
        std::fprintf(stderr, "%s: %s: a layer has no coordinate reference system; taken as WGS 84\n", Who.c_str(),
                     File.c_str());
    } else if (!Map.LoadLandMarks(File, Id)) {
      throw EFailure(File + ": no landmark section" + (Id.empty() ? std::string() : " " + Quoted(Id)));
    }
  } catch (const EFailure&) {
    // Handlers are tried in order, so these two are rethrown unchanged rather than rewrapped with
    // the file name below.
    throw;
  } catch (const EUsage&) {
    throw;
  } catch (const EVrkGisError& e) {
    throw EFailure(e.what());  // names the file already
  } catch (const std::exception& e) {
    throw EFailure(File + ": " + e.what());
  }
}

void SaveAnyLandmarks(TGeoMap& Map, const std::string& File, const std::string& Id) {
  try {
    // Unlike loading, the format is chosen by extension alone: the target need not exist yet.
    if (HasVectorExtension(File))
      ExportLandMarks(Map, File);
    else
      Map.SaveLandmarks(File, Id);
  } catch (const EVrkGisError& e) {
    throw EFailure(e.what());
  } catch (const std::exception& e) {
    throw EFailure(File + ": " + e.what());
  }
}

}  // namespace vrk::cli
