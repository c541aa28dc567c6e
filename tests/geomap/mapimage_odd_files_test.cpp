// Map image names that are no regular file: refused at once, before anything changes
// and without opening them (a FIFO would block the reader).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "common/temp_dir.h"
#include "control_test_support.h"
#include "geomap/geomap.h"
#include "platform/errors.h"

namespace vrk {
namespace {

using test::TempDir;
using test::TTestGeoMap;

TEST(MapImageNames, FoldersAndFifosRaiseAndChangeNothing) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.File("folder.jpg");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string good = dir.File("good.bmp");
  test::WriteBmp(good, 60, 40, 0x00FF00);

  TTestGeoMap map(nullptr);
  map.SetMapImgName(good);
  map.SetMagnification(0.5);
  map.SetTopLeft(TPoint{4, 2});
  const double cacheMag = map.GetCacheMag();
  const int paints = map.PaintCount;
  for (const std::string& name : {fifo, folder}) {
    try {
      map.SetMapImgName(name);
      ADD_FAILURE() << "no error for " << name;
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    EXPECT_EQ(map.GetMapImgName(), good);
    EXPECT_EQ(map.GetMapWidth(), 60);
    EXPECT_EQ(map.GetTopLeft(), (TPoint{4, 2}));
    EXPECT_EQ(map.GetCacheMag(), cacheMag);
    EXPECT_EQ(map.PaintCount, paints);
  }
  // A handler's replacement name is checked the same way.
  map.OnMapImageRequest = [&](TObject*, std::string& FileName) { FileName = fifo; };
  EXPECT_THROW(map.SetMapImgName(good), EInOutError);
  EXPECT_EQ(map.GetMapWidth(), 60);
}

}  // namespace
}  // namespace vrk
