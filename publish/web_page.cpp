// The offline page beside the tiles. Its data sits in the page itself, since a
// browser does not let a page opened from the file system fetch files beside it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "publish/tiles.h"

namespace vrk {

namespace {

// Escapes the four characters that could end or break the page's title text.
std::string HtmlText(const std::string& S) {
  std::string out;
  for (char c : S) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// JSON inside a script element: "</" would end the element.
std::string ScriptSafe(const std::string& Json) {
  std::string out;
  for (size_t i = 0; i < Json.size(); ++i) {
    out += Json[i];
    // "</" becomes "<\/", which JSON reads as the same string, since "\/" is an escape for "/".
    if (Json[i] == '<' && i + 1 < Json.size() && Json[i + 1] == '/') out += '\\';
  }
  return out;
}

// Seven decimals, for example 51.5 becomes "51.5000000"; a latitude or longitude fits easily in 32
// characters.
std::string Number(double V) {
  char b[32];
  std::snprintf(b, sizeof b, "%.7f", V);
  return b;
}

void WriteText(const std::string& FileName, const std::string& Text) {
  try {
    // The text is written to a scratch file that SaveFileSafely puts under FileName.
    SaveFileSafely(FileName, [&](const std::string& Scratch) {
      std::ofstream f(Scratch, std::ios::binary);
      f << Text;
      f.close();
      // Checking after close also catches a failure while flushing.
      if (!f) throw EVrkPublishError(FileName + ": cannot write");
    });
  } catch (const std::exception& e) {
    // Any exception, including one from SaveFileSafely, reaches the caller as EVrkPublishError
    // with its message kept.
    throw EVrkPublishError(e.what());
  }
}

void CopyLeaflet(const std::string& From, const std::string& To) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* name : {"leaflet.js", "leaflet.css"}) {
    // Both files are checked before any folder is made or anything copied.
    if (!RegularFileExists(From + "/" + name))
      throw EVrkPublishError(From + "/" + name + ": not found (the page needs Leaflet, Debian package libjs-leaflet)");
  }
  // An error here is not raised; it shows as the copy failing.
  fs::create_directories(To + "/images", ec);
  for (const char* name : {"leaflet.js", "leaflet.css"})
    if (!fs::copy_file(From + "/" + name, To + "/" + name, fs::copy_options::overwrite_existing, ec))
      throw EVrkPublishError(To + "/" + name + ": cannot write: " + ec.message());
  // The stylesheet's own pictures (the layer control's) go along where there are any.
  if (fs::is_directory(From + "/images", ec))
    for (const auto& entry : fs::directory_iterator(From + "/images", ec))
      if (entry.is_regular_file(ec) &&
          !fs::copy_file(entry.path(), To + "/images/" + entry.path().filename().string(),
                         fs::copy_options::overwrite_existing, ec))
        throw EVrkPublishError(To + "/images: cannot write: " + ec.message());
}

}  // namespace

void WriteTilePage(const std::string& Directory, const TTileSummary& T, TTileFormat Format,
                   const std::string& LandmarksGeoJson, const std::string& Title, const std::string& LeafletDir) {
  std::error_code ec;
  // An error is not raised here; a folder that cannot be made makes the copy or the writes below
  // fail with a file's name.
  std::filesystem::create_directories(Directory, ec);
  CopyLeaflet(LeafletDir, Directory + "/leaflet");
  const std::string landmarks =
      LandmarksGeoJson.empty() ? std::string("{\"type\":\"FeatureCollection\",\"features\":[]}") : LandmarksGeoJson;
  WriteText(Directory + "/landmarks.geojson", landmarks + "\n");

  std::ostringstream outline;
  for (size_t i = 0; i < T.Outline.size(); ++i)
    outline << (i ? "," : "") << "[" << Number(T.Outline[i].first) << "," << Number(T.Outline[i].second) << "]";
  // Leaflet's bounds: the south-west corner, then the north-east.
  const std::string bounds = "[[" + Number(T.South) + "," + Number(T.West) + "],[" + Number(T.North) + "," +
                             Number(T.East) + "]]";
  const std::string minz = std::to_string(T.MinZoom), maxz = std::to_string(T.MaxZoom);
  std::ostringstream page;
  // Tile URLs are relative to the page. The bounds on the tile layer keep Leaflet from asking for
  // tiles outside the map's box. The caption is set as textContent, so it is shown as text, not
  // markup.
  page << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" << HtmlText(Title)
       << "</title>\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
          "<link rel=\"stylesheet\" href=\"leaflet/leaflet.css\">\n<script src=\"leaflet/leaflet.js\"></script>\n"
          "<style>html, body, #map { height: 100%; margin: 0; }</style>\n</head>\n<body>\n<div id=\"map\"></div>\n"
          "<script>\n"
       << "var landmarks = " << ScriptSafe(landmarks) << ";\n"
       << "var outline = [" << outline.str() << "];\n"
       << "var bounds = " << bounds << ";\n"
       << "var map = L.map('map', {minZoom: " << minz << ", maxZoom: " << maxz << "});\n"
       << "L.tileLayer('{z}/{x}/{y}." << TileFormatName(Format) << "', {minZoom: " << minz << ", maxZoom: " << maxz
       << ", bounds: bounds}).addTo(map);\n"
          "L.polygon(outline, {color: '#d02020', weight: 2, fill: false}).addTo(map);\n"
          "L.geoJSON(landmarks, {\n"
          "  pointToLayer: function (f, at) {\n"
          "    return L.circleMarker(at, {radius: 7, color: '#ffffff', weight: 2, fillColor: '#00c000', fillOpacity: 1});\n"
          "  },\n"
          "  onEachFeature: function (f, layer) {\n"
          "    if (!f.properties || f.properties.caption == null) return;\n"
          "    var text = document.createElement('div');\n"
          "    text.textContent = String(f.properties.caption);\n"
          "    layer.bindPopup(text);\n"
          "  }\n"
          "}).addTo(map);\n"
          "L.control.scale().addTo(map);\n"
          "map.fitBounds(bounds);\n"
          "</script>\n</body>\n</html>\n";
  // Written through WriteText, so index.html appears only once it is whole.
  WriteText(Directory + "/index.html", page.str());
}

}  // namespace vrk
