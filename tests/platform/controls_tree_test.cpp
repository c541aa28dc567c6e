// Control tree: parents and children, alignment, painting through the message queue,
// composing a window's picture and what the window backend is told.
#include <gtest/gtest.h>

#include "controls_support.h"
#include "platform/controls.h"
#include "platform/graphics.h"

using namespace vrk;
using vrktest::RectText;
using vrktest::TSolid;

namespace {

class ControlTree : public vrktest::ControlTest {};

TEST_F(ControlTree, AlignPlacesChildrenFromTheOutsideInAndFollowsResizeAndVisibility) {
  TControl parent(nullptr);
  parent.SetBounds(0, 0, 100, 80);
  struct Case {
    TAlign Align;
    int32_t W, H;
    const char* Expected;  // left, top, right, bottom
  };
  // Worked by hand: top 10 high, bottom 20 high, then left 5 and right 7 wide on the
  // 50 rows between, and the client the 88 x 50 that remain.
  const Case cases[] = {{alClient, 1, 1, "5,10,93,60"},
                        {alTop, 1, 10, "0,0,100,10"},
                        {alBottom, 1, 20, "0,60,100,80"},
                        {alLeft, 5, 1, "0,10,5,60"},
                        {alRight, 7, 1, "93,10,100,60"}};
  std::vector<std::unique_ptr<TControl>> kids;
  for (const Case& c : cases) {
    kids.push_back(std::make_unique<TControl>(nullptr));
    kids.back()->SetBounds(0, 0, c.W, c.H);
    kids.back()->SetAlign(c.Align);
    kids.back()->SetParent(&parent);
  }
  for (std::size_t i = 0; i < kids.size(); ++i)
    EXPECT_EQ(RectText(kids[i]->GetBoundsRect()), cases[i].Expected) << "case " << i;

  parent.SetBounds(0, 0, 120, 100);
  EXPECT_EQ(RectText(kids[0]->GetBoundsRect()), "5,10,113,80");
  EXPECT_EQ(RectText(kids[2]->GetBoundsRect()), "0,80,120,100");

  kids[1]->SetVisible(false);
  EXPECT_EQ(RectText(kids[0]->GetBoundsRect()), "5,0,113,80");
  // A top-aligned child keeps the height it is given.
  kids[1]->SetVisible(true);
  kids[1]->SetHeight(33);
  EXPECT_EQ(RectText(kids[1]->GetBoundsRect()), "0,0,120,33");
  EXPECT_EQ(RectText(kids[0]->GetBoundsRect()), "5,33,113,80");
}

TEST_F(ControlTree, DestroyingLeavesTheParentAndOrphansChildrenAndLoopsAreRefused) {
  TControl child(nullptr);
  {
    TControl parent(nullptr);
    auto* owned = new TControl(&parent);  // owned and parented: the owner frees it
    owned->SetParent(&parent);
    {
      TControl temp(nullptr);
      temp.SetParent(&parent);
      EXPECT_EQ(parent.GetControlCount(), 2);
    }
    EXPECT_EQ(parent.GetControlCount(), 1);
    EXPECT_EQ(parent.GetControl(0), owned);
    child.SetParent(&parent);
    EXPECT_THROW(parent.SetParent(&child), EInvalidOperation);
    EXPECT_THROW(parent.SetParent(&parent), EInvalidOperation);
    EXPECT_EQ(parent.GetParent(), nullptr);
  }
  EXPECT_EQ(child.GetParent(), nullptr);
  EXPECT_EQ(&child.GetTopLevel(), &child);
}

TEST_F(ControlTree, InvalidateQueuesOnePaintThatDestructionOrRepaintWithdraws) {
  const int32_t before = Application().GetPendingMessageCount();
  auto* c = new TSolid(nullptr, clRed);
  c->SetBounds(0, 0, 10, 10);  // a size change invalidates
  c->Invalidate();
  c->Invalidate();
  EXPECT_EQ(Application().GetPendingMessageCount(), before + 1);
  Application().ProcessMessages();
  EXPECT_EQ(c->Paints, 1);
  EXPECT_EQ(c->GetSurface().GetWidth(), 10);
  EXPECT_EQ(c->GetCanvas()->GetPixel(9, 9), clRed);

  c->Invalidate();
  c->Repaint();
  EXPECT_EQ(c->Paints, 2);
  EXPECT_EQ(Application().GetPendingMessageCount(), before);

  c->Invalidate();
  delete c;
  EXPECT_EQ(Application().GetPendingMessageCount(), before);
  Application().ProcessMessages();
}

TEST_F(ControlTree, HiddenControlsDoNotPaintAndPaintWhenShownAgain) {
  TSolid parent(nullptr, clWhite);
  TSolid child(nullptr, clBlue);
  parent.SetBounds(0, 0, 20, 20);
  child.SetBounds(0, 0, 5, 5);
  child.SetParent(&parent);
  vrktest::DrainMessages();
  parent.SetVisible(false);
  child.Repaint();
  child.Invalidate();
  EXPECT_EQ(child.Paints, 1);
  EXPECT_EQ(Application().GetPendingMessageCount(), 0);
  parent.SetVisible(true);
  vrktest::DrainMessages();
  EXPECT_EQ(parent.Paints, 2);
  EXPECT_EQ(child.Paints, 2);
}

TEST_F(ControlTree, ResizeResizesTheSurfaceAndFiresOnResize) {
  TSolid c(nullptr, clLime);
  int resized = 0;
  c.OnResize = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &c);
    EXPECT_EQ(c.GetSurface().GetWidth(), c.GetWidth());
    ++resized;
  };
  c.SetBounds(3, 4, 30, 20);
  c.SetBounds(5, 6, 30, 20);  // a move is no resize
  c.SetBounds(5, 6, -3, 7);
  EXPECT_EQ(resized, 2);
  EXPECT_EQ(c.GetWidth(), 0);
  EXPECT_EQ(c.GetSurface().GetWidth(), 0);
  EXPECT_EQ(c.GetSurface().GetPixelFormat(), pf24bit);
}

TEST_F(ControlTree, ComposeStacksVisibleChildrenClippedToTheirParents) {
  TSolid top(nullptr, clWhite);
  top.SetBounds(100, 100, 40, 30);  // the position is the window's, not part of the picture
  auto* red = new TSolid(&top, clRed);
  red->SetBounds(10, 5, 20, 10);
  red->SetParent(&top);
  auto* blue = new TSolid(&top, clBlue);  // inside red, reaching past its right edge
  blue->SetBounds(15, 2, 10, 4);
  blue->SetParent(red);
  auto* lime = new TSolid(&top, clLime);  // over red, hidden
  lime->SetBounds(0, 0, 40, 30);
  lime->SetParent(&top);
  lime->SetVisible(false);
  auto* plain = new TControl(&top);  // no surface of its own: shows what is below
  plain->SetBounds(0, 20, 40, 10);
  plain->SetParent(&top);
  vrktest::DrainMessages();

  TBitmap window;
  top.ComposeTo(window);
  ASSERT_EQ(window.GetWidth(), 40);
  ASSERT_EQ(window.GetHeight(), 30);
  TCanvas& w = *window.GetCanvas();
  EXPECT_EQ(w.GetPixel(9, 5), clWhite);
  EXPECT_EQ(w.GetPixel(10, 5), clRed);
  EXPECT_EQ(w.GetPixel(24, 7), clRed);
  EXPECT_EQ(w.GetPixel(25, 7), clBlue);
  EXPECT_EQ(w.GetPixel(29, 10), clBlue);
  EXPECT_EQ(w.GetPixel(30, 10), clWhite);  // blue is clipped to red
  EXPECT_EQ(w.GetPixel(25, 11), clRed);
  EXPECT_EQ(w.GetPixel(5, 25), clWhite);
  // Each surface holds only its own picture.
  EXPECT_EQ(top.GetCanvas()->GetPixel(10, 5), clWhite);
}

TEST_F(ControlTree, BackendIsToldWhatChangedAndWhichWindowsGo) {
  vrktest::RecordingBackend& b = InstallBackend();
  auto* top = new TSolid(nullptr, clWhite);
  top->SetBounds(0, 0, 50, 40);
  ASSERT_EQ(b.Changed.size(), 1u);
  EXPECT_EQ(b.Changed[0], top);
  auto* child = new TSolid(top, clRed);
  child->SetBounds(40, 30, 20, 20);
  child->SetParent(top);
  vrktest::DrainMessages();
  EXPECT_GE(b.Pumps, 1);

  b.Presents.clear();
  child->Repaint();
  ASSERT_EQ(b.Presents.size(), 1u);
  EXPECT_EQ(b.Presents[0].first, top);
  EXPECT_EQ(RectText(b.Presents[0].second), "40,30,50,40");  // clipped to the window

  // Drawing outside a paint shows at the next message processing, once.
  b.Presents.clear();
  child->GetCanvas()->SetPixel(0, 0, clBlack);
  child->GetCanvas()->SetPixel(1, 0, clBlack);
  EXPECT_TRUE(b.Presents.empty());
  Application().ProcessMessages();
  ASSERT_EQ(b.Presents.size(), 1u);
  EXPECT_EQ(RectText(b.Presents[0].second), "40,30,50,40");

  // Hiding a child uncovers its parent's picture there.
  b.Presents.clear();
  child->SetVisible(false);
  ASSERT_EQ(b.Presents.size(), 1u);
  EXPECT_EQ(RectText(b.Presents[0].second), "40,30,50,40");

  // A window given a parent, or destroyed, is released.
  b.Released.clear();
  TSolid other(nullptr, clBlue);
  other.SetParent(top);
  ASSERT_EQ(b.Released.size(), 1u);
  EXPECT_EQ(b.Released[0], &other);
  other.SetParent(nullptr);
  delete top;
  ASSERT_GE(b.Released.size(), 2u);
  EXPECT_EQ(b.Released[1], top);
}

}  // namespace
