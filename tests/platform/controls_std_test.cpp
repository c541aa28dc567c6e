// Standard controls driven by the mouse: speed button radio groups and drawing, the
// drop-down list, the panel's bevel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls_support.h"
#include "platform/buttons.h"
#include "platform/stdctrls.h"

using namespace vrk;

namespace {

class StdControls : public vrktest::ControlTest {
 protected:
  // A click with the mouse, far enough in time from the last one not to double.
  void ClickAt(TControl& Window, int32_t X, int32_t Y) {
    SendMouseDown(Window, mbLeft, 0, X, Y, time);
    SendMouseUp(Window, mbLeft, 0, X, Y, time + 10);
    time += 1000;
  }
  uint32_t time = 50000;
};

// A window with a tool panel holding a pointer and a zoom button that form one group.
class SpeedButtons : public StdControls {
 protected:
  void SetUp() override {
    StdControls::SetUp();
    form.SetBounds(0, 0, 480, 320);
    panel->SetParent(&form);
    panel->SetHeight(33);
    panel->SetAlign(alTop);
    for (TSpeedButton* b : {pointer, zoom}) {
      b->SetParent(panel);
      b->SetFlat(true);
      b->SetGroupIndex(999);
    }
    pointer->SetBounds(3, 3, 26, 26);
    zoom->SetBounds(32, 3, 26, 26);
    pointer->SetDown(true);
    pointer->OnClick = [this](TObject*) { clicks.push_back("pointer:" + State()); };
    zoom->OnClick = [this](TObject*) { clicks.push_back("zoom:" + State()); };
  }
  std::string State() const {
    return std::string(pointer->GetDown() ? "P" : "-") + (zoom->GetDown() ? "Z" : "-");
  }

  vrktest::TSolid form{nullptr, clWhite};
  TPanel* panel = new TPanel(&form);
  TSpeedButton* pointer = new TSpeedButton(&form);
  TSpeedButton* zoom = new TSpeedButton(&form);
  std::vector<std::string> clicks;
};

TEST_F(SpeedButtons, ClicksMoveTheDownStateWithinTheGroupBeforeOnClick) {
  EXPECT_EQ(State(), "P-");
  ClickAt(form, 45, 16);  // zoom
  ClickAt(form, 45, 16);  // zoom again: it stays down
  ClickAt(form, 16, 16);  // pointer
  // Pressed on zoom, released off it: nothing.
  SendMouseDown(form, mbLeft, 0, 45, 16, time);
  SendMouseUp(form, mbLeft, 0, 200, 200, time + 10);
  time += 1000;
  const std::vector<std::string> expected = {"zoom:-Z", "zoom:-Z", "pointer:P-"};
  EXPECT_EQ(clicks, expected);
  EXPECT_EQ(State(), "P-");

  zoom->SetAllowAllUp(true);  // the group shares it
  EXPECT_TRUE(pointer->GetAllowAllUp());
  ClickAt(form, 16, 16);
  EXPECT_EQ(clicks.back(), "pointer:--");
  zoom->SetDown(true);
  pointer->SetDown(true);
  EXPECT_EQ(State(), "P-");

  // Group 0 never stays down, but clicks.
  zoom->SetGroupIndex(0);
  zoom->SetDown(true);
  ClickAt(form, 45, 16);
  EXPECT_EQ(clicks.back(), "zoom:P-");
  // Calling Click directly only fires the event.
  pointer->Click();
  EXPECT_EQ(clicks.back(), "pointer:P-");
}

TEST_F(StdControls, SpeedButtonDrawsItsEdgeAndTheGlyphForItsState) {
  TSpeedButton b(nullptr);  // 23 x 22
  TBitmap glyph;            // two 4 x 4 images: red (normal) and blue (disabled)
  glyph.SetSize(8, 4);
  TCanvas& g = *glyph.GetCanvas();
  g.GetBrush()->SetColor(clRed);
  g.FillRect(TRect{0, 0, 4, 4});
  g.GetBrush()->SetColor(clBlue);
  g.FillRect(TRect{4, 0, 8, 4});
  g.SetPixel(0, 3, clFuchsia);  // bottom-left: the transparent colour
  b.SetGlyph(glyph);
  b.SetNumGlyphs(2);
  b.SetGroupIndex(1);
  b.SetFlat(true);
  TCanvas& c = *b.GetCanvas();

  // Hand-worked: the glyph sits at ((23 - 4) / 2, (22 - 4) / 2) = (9, 9).
  b.Repaint();
  EXPECT_EQ(c.GetPixel(0, 0), clBtnFace);
  EXPECT_EQ(c.GetPixel(22, 21), clBtnFace);
  EXPECT_EQ(c.GetPixel(9, 9), clRed);
  EXPECT_EQ(c.GetPixel(12, 12), clRed);
  EXPECT_EQ(c.GetPixel(9, 12), clBtnFace);
  EXPECT_EQ(c.GetPixel(13, 9), clBtnFace);

  b.SetFlat(false);
  b.Repaint();
  EXPECT_EQ(c.GetPixel(0, 0), clBtnHighlight);
  EXPECT_EQ(c.GetPixel(22, 0), clBtnShadow);
  EXPECT_EQ(c.GetPixel(22, 21), clBtnShadow);

  b.SetDown(true);  // lowered, contents one pixel right and down
  b.Repaint();
  EXPECT_EQ(c.GetPixel(0, 0), clBtnShadow);
  EXPECT_EQ(c.GetPixel(22, 21), clBtnHighlight);
  EXPECT_EQ(c.GetPixel(9, 9), clBtnFace);
  EXPECT_EQ(c.GetPixel(10, 10), clRed);
  EXPECT_EQ(c.GetPixel(13, 13), clRed);

  b.SetEnabled(false);
  b.Repaint();
  EXPECT_EQ(c.GetPixel(10, 10), clBlue);
}

TEST_F(StdControls, PanelBevels) {
  TPanel p(nullptr);
  p.SetColor(clTeal);
  struct Case {
    TBevelCut Bevel;
    TColor TopLeft, TopRight, BottomLeft, BottomRight, Inside;
  };
  const Case cases[] = {{bvRaised, clWhite, clGray, clGray, clGray, clTeal},
                        {bvLowered, clGray, clWhite, clWhite, clWhite, clTeal},
                        {bvNone, clTeal, clTeal, clTeal, clTeal, clTeal}};
  for (const Case& k : cases) {
    p.SetBevelOuter(k.Bevel);
    p.Repaint();
    TCanvas& c = *p.GetCanvas();
    EXPECT_EQ(c.GetPixel(0, 0), k.TopLeft) << int(k.Bevel);
    EXPECT_EQ(c.GetPixel(183, 0), k.TopLeft) << int(k.Bevel);
    EXPECT_EQ(c.GetPixel(184, 0), k.TopRight) << int(k.Bevel);
    EXPECT_EQ(c.GetPixel(0, 40), k.BottomLeft) << int(k.Bevel);
    EXPECT_EQ(c.GetPixel(184, 40), k.BottomRight) << int(k.Bevel);
    EXPECT_EQ(c.GetPixel(1, 1), k.Inside) << int(k.Bevel);
  }
}

// A 400 x 300 window with a panel on top holding a combo box at (10, 10), 145 x 21,
// whose list opens at (10, 31) with rows of 16 pixels below a one-pixel border.
class Combo : public StdControls {
 protected:
  void SetUp() override {
    StdControls::SetUp();
    form.SetBounds(0, 0, 400, 300);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 400, 40);
    combo->SetParent(panel);
    combo->SetBounds(10, 10, 145, 21);
    combo->SetItems({"A", "B", "C"});
    combo->OnChange = [this](TObject* Sender) {
      EXPECT_EQ(Sender, combo);
      EXPECT_FALSE(combo->GetDroppedDown());
      changes.push_back(combo->GetItemIndex());
    };
    form.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++formPresses; };
    form.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++formReleases; };
  }

  vrktest::TSolid form{nullptr, clWhite};
  TPanel* panel = new TPanel(&form);
  TComboBox* combo = new TComboBox(&form);
  std::vector<int32_t> changes;
  int formPresses = 0, formReleases = 0;
};

TEST_F(Combo, AClickOpensTheListBelowAndAClickOnAnItemPicksIt) {
  ClickAt(form, 20, 20);
  ASSERT_TRUE(combo->GetDroppedDown());
  TControl* list = combo->GetListControl();
  EXPECT_EQ(list->GetParent(), &form);
  EXPECT_EQ(vrktest::RectText(list->GetBoundsRect()), "10,31,155,81");
  EXPECT_EQ(GetPopupControl(), list);

  ClickAt(form, 20, 31 + 1 + 16 + 2);  // row 1
  EXPECT_FALSE(combo->GetDroppedDown());
  EXPECT_EQ(list->GetParent(), nullptr);
  EXPECT_EQ(form.GetControlCount(), 1);
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(combo->GetText(), "B");

  // Pressing on the box and releasing over an item picks it too.
  SendMouseDown(form, mbLeft, 0, 20, 20, time);
  SendMouseMove(form, 0, 20, 60, time + 5);
  SendMouseUp(form, mbLeft, 0, 20, 31 + 1 + 32 + 5, time + 10);
  time += 1000;
  EXPECT_EQ(combo->GetItemIndex(), 2);

  // Picking the selected item again still reports it.
  ClickAt(form, 20, 20);
  ClickAt(form, 20, 31 + 1 + 32 + 5);
  const std::vector<int32_t> expected = {1, 2, 2};
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(formPresses, 0);
}

TEST_F(Combo, APressElsewhereClosesTheListAndGoesNowhere) {
  ClickAt(form, 20, 20);
  ASSERT_TRUE(combo->GetDroppedDown());
  ClickAt(form, 300, 200);
  EXPECT_FALSE(combo->GetDroppedDown());
  EXPECT_EQ(formPresses, 0);
  EXPECT_EQ(formReleases, 0);
  // Pressing the box while open closes the list too.
  ClickAt(form, 20, 20);
  ClickAt(form, 20, 20);
  EXPECT_FALSE(combo->GetDroppedDown());
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(combo->GetItemIndex(), -1);
  ClickAt(form, 300, 200);
  EXPECT_EQ(formPresses, 1);
}

TEST_F(Combo, ItemIndexSetByCodeDoesNotReportAndIsClearedOutOfRange) {
  combo->SetItemIndex(2);
  EXPECT_EQ(combo->GetText(), "C");
  combo->SetItemIndex(3);
  EXPECT_EQ(combo->GetItemIndex(), -1);
  combo->SetItemIndex(0);
  combo->AddItem("D");
  EXPECT_EQ(combo->GetItemIndex(), 0);
  combo->Clear();
  EXPECT_EQ(combo->GetItemIndex(), -1);
  EXPECT_EQ(combo->GetText(), "");
  EXPECT_TRUE(changes.empty());
  // Nothing to show: the list stays shut.
  ClickAt(form, 20, 20);
  EXPECT_FALSE(combo->GetDroppedDown());
}

TEST_F(Combo, ListOpensAboveWithoutRoomBelowAndShortensWithoutRoomAnywhere) {
  panel->SetBounds(0, 250, 400, 40);  // box at y 260..280: 19 rows free below, 260 above
  combo->SetDroppedDown(true);
  EXPECT_EQ(vrktest::RectText(combo->GetListControl()->GetBoundsRect()), "10,210,155,260");
  combo->SetDroppedDown(false);

  form.SetHeight(60);
  panel->SetBounds(0, 10, 400, 40);  // box at y 20..40: 20 rows above, 19 below: one row above
  combo->SetDroppedDown(true);
  EXPECT_EQ(vrktest::RectText(combo->GetListControl()->GetBoundsRect()), "10,2,155,20");
  combo->SetDroppedDown(false);

  // Without a parent there is nowhere to open.
  TComboBox alone(nullptr);
  alone.SetItems({"x"});
  alone.SetDroppedDown(true);
  EXPECT_FALSE(alone.GetDroppedDown());
}

TEST_F(Combo, LongListsShowAPageAndScrollByPages) {
  std::vector<std::string> items;
  for (int i = 0; i < 20; ++i) items.push_back("item " + std::to_string(i));
  combo->SetItems(items);
  ClickAt(form, 20, 20);
  TCustomControl* list = combo->GetListControl();
  ASSERT_EQ(vrktest::RectText(list->GetBoundsRect()), "10,31,155,161");  // 8 rows
  // The strip is the 16 pixels left of the right border; its thumb covers 8/20 of it
  // from the top, so a press low in the strip pages down.
  ClickAt(form, 10 + 135, 31 + 100);
  EXPECT_TRUE(combo->GetDroppedDown());
  // Hovering marks the row under the pointer.
  SendMouseMove(form, 0, 20, 31 + 5, time);
  EXPECT_EQ(list->GetCanvas()->GetPixel(1, 16), clHighlight);
  EXPECT_EQ(list->GetCanvas()->GetPixel(1, 17), clWindow);
  ClickAt(form, 20, 31 + 5);  // first row shown
  EXPECT_EQ(combo->GetItemIndex(), 8);
}

TEST_F(Combo, DestroyingTheBoxWhileOpenTakesTheListAway) {
  ClickAt(form, 20, 20);
  ASSERT_EQ(form.GetControlCount(), 2);
  delete combo;
  EXPECT_EQ(form.GetControlCount(), 1);
  EXPECT_EQ(GetPopupControl(), nullptr);
  ClickAt(form, 300, 200);
  EXPECT_EQ(formPresses, 1);
}

TEST_F(Combo, BoxDrawsBorderArrowAndSelectedText) {
  TCanvas& c = *combo->GetCanvas();
  auto darkInText = [&] {
    for (int32_t y = 2; y < 19; ++y)
      for (int32_t x = 3; x < 126; ++x) {
        const TColor p = c.GetPixel(x, y);
        if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 200) return true;
      }
    return false;
  };
  combo->Repaint();
  EXPECT_EQ(c.GetPixel(0, 0), clBtnShadow);
  EXPECT_EQ(c.GetPixel(144, 20), clBtnHighlight);
  // The arrow button is inside the border at x 127..143; hand-worked, its triangle's
  // top row spans x 132..138 at y 8 and its tip is (135, 11).
  EXPECT_EQ(c.GetPixel(132, 8), clBlack);
  EXPECT_EQ(c.GetPixel(138, 8), clBlack);
  EXPECT_EQ(c.GetPixel(131, 8), clBtnFace);
  EXPECT_EQ(c.GetPixel(135, 11), clBlack);
  EXPECT_EQ(c.GetPixel(134, 11), clBtnFace);
  EXPECT_EQ(c.GetPixel(5, 10), clWindow);
  EXPECT_FALSE(darkInText());
  combo->SetItems({"WWW"});
  combo->SetItemIndex(0);
  combo->Repaint();
  EXPECT_TRUE(darkInText());
}

}  // namespace
