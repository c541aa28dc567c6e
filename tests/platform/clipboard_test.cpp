// The process clipboard: putting a bitmap replaces the contents, reading gives an
// exact copy, bad sources and reads of an empty clipboard fail without damage, and a
// window backend hears of every change.
#include <gtest/gtest.h>

#include "controls_support.h"
#include "platform/clipboard.h"
#include "platform/errors.h"
#include "platform/graphics.h"
#include "platform/jpeg.h"

using namespace vrk;

namespace {

// The clipboard is process-wide, so it is emptied before and after each test to keep contents from
// leaking between tests.
class ClipboardTest : public vrktest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Clipboard().Clear();
  }
  void TearDown() override {
    Clipboard().Clear();
    ControlTest::TearDown();
  }
};

// Fills the whole picture, then marks the top-left pixel red so a copy's size, format and
// orientation can all be checked.
void MakePicture(TBitmap& B, int32_t W, int32_t H, TPixelFormat Format, TColor Fill) {
  B.SetPixelFormat(Format);
  B.SetSize(W, H);
  B.GetCanvas()->GetBrush()->SetColor(Fill);
  B.GetCanvas()->FillRect(TRect{0, 0, W, H});
  B.GetCanvas()->SetPixel(0, 0, clRed);
}

TEST_F(ClipboardTest, PutReplacesTheContentsAndReadingCopiesThemExactly) {
  EXPECT_FALSE(Clipboard().HasBitmap());
  EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));
  TBitmap first, second;
  MakePicture(first, 3, 2, pf15bit, clBlue);
  MakePicture(second, 5, 4, pf24bit, clYellow);
  Clipboard().Assign(&first);
  // The second put replaces the first, so the read below gives the 5 x 4, 24-bit picture.
  Clipboard().Assign(&second);
  first.GetCanvas()->SetPixel(1, 1, clLime);
  second.GetCanvas()->SetPixel(1, 1, clLime);  // the clipboard holds its own copy
  EXPECT_TRUE(Clipboard().HasFormat(CF_BITMAP));
  // Only CF_BITMAP is reported; another format number, here 1, is not held.
  EXPECT_FALSE(Clipboard().HasFormat(1));

  TBitmap out;
  out.Assign(&Clipboard());
  EXPECT_EQ(out.GetWidth(), 5);
  EXPECT_EQ(out.GetHeight(), 4);
  EXPECT_EQ(out.GetPixelFormat(), pf24bit);
  EXPECT_EQ(out.GetCanvas()->GetPixel(0, 0), clRed);
  EXPECT_EQ(out.GetCanvas()->GetPixel(1, 1), clYellow);
  EXPECT_EQ(out.GetCanvas()->GetPixel(4, 3), clYellow);

  // A 15-bit picture comes back 15-bit, colours as the format keeps them.
  Clipboard().Assign(&first);
  out.Assign(&Clipboard());
  EXPECT_EQ(out.GetPixelFormat(), pf15bit);
  EXPECT_EQ(out.GetCanvas()->GetPixel(2, 1), clBlue);
}

TEST_F(ClipboardTest, EmptyReadsAndBadSourcesFailWithoutDamage) {
  TBitmap out;
  MakePicture(out, 2, 2, pf24bit, clGreen);
  // Reading an empty clipboard throws EInvalidGraphic and leaves the target's 2 x 2 green picture
  // untouched.
  EXPECT_THROW(out.Assign(&Clipboard()), EInvalidGraphic);
  EXPECT_EQ(out.GetWidth(), 2);
  EXPECT_EQ(out.GetCanvas()->GetPixel(1, 1), clGreen);

  Clipboard().Assign(&out);
  // A null source and a non-picture object such as a pen both throw EConvertError and keep the
  // 2-wide bitmap already held.
  EXPECT_THROW(Clipboard().Assign(nullptr), EConvertError);
  TPen pen;
  EXPECT_THROW(Clipboard().Assign(&pen), EConvertError);
  ASSERT_TRUE(Clipboard().HasBitmap());
  EXPECT_EQ(Clipboard().GetBitmap()->GetWidth(), 2);
  Clipboard().Clear();
  EXPECT_FALSE(Clipboard().HasBitmap());
}

TEST_F(ClipboardTest, AJpegGoesOnAsItsDecodedPicture) {
  TBitmap src;
  MakePicture(src, 16, 8, pf24bit, clWhite);
  TJPEGImage jpeg;
  jpeg.Assign(&src);
  // A JPEG is stored as its decoded bitmap, keeping the 16 x 8 size.
  Clipboard().Assign(&jpeg);
  ASSERT_TRUE(Clipboard().HasBitmap());
  EXPECT_EQ(Clipboard().GetBitmap()->GetWidth(), 16);
  EXPECT_EQ(Clipboard().GetBitmap()->GetHeight(), 8);
}

TEST_F(ClipboardTest, BackendHearsOfEveryChange) {
  vrktest::RecordingBackend& b = InstallBackend();
  TBitmap pic;
  MakePicture(pic, 1, 1, pf24bit, clWhite);
  Clipboard().Assign(&pic);
  Clipboard().Assign(&pic);
  Clipboard().Clear();
  Clipboard().Clear();  // already empty: no change
  // Each put counts, even of the same picture, and so does the first clear: 2 + 1 = 3.
  EXPECT_EQ(b.ClipboardChanges, 3);
}

}  // namespace
