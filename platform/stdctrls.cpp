/*
 * Draws and drives a panel and a drop-down list control. TComboBox owns a hidden TComboListBox.
 * DropDown sizes the list, places it above or below the box on the top-level control and hands it
 * to BeginPopup with CloseUp as the close callback; CloseUp undoes those steps in reverse. Pointer
 * input reaches the list directly or, while the box holds the capture after a press, through the
 * box's MouseMove and MouseUp, which map the point into the list's coordinates. Both paths end in
 * Pick, which closes the list, sets the selection and fires Change.
 */
#include "platform/stdctrls.h"

#include <algorithm>

namespace vrk {

namespace {

// Width of the arrow button at the box's right edge; Paint caps it at the box's inner width.
constexpr int32_t ComboButtonWidth = 17;
// Width of the list's scroll strip, taken from the item area whenever the items outnumber the
// shown rows.
constexpr int32_t ScrollStripWidth = 16;

void Fill(TCanvas& Canvas, const TRect& R, TColor Color) {
  Canvas.GetBrush()->SetStyle(bsSolid);
  Canvas.GetBrush()->SetColor(Color);
  Canvas.FillRect(R);
}

// Text with a clear brush, vertically centred in R, starting at R.Left.
void DrawText(TCanvas& Canvas, const TRect& R, const std::string& Text, TColor Color) {
  // Empty text draws nothing and leaves the brush style untouched.
  if (Text.empty()) return;
  Canvas.GetBrush()->SetStyle(bsClear);
  Canvas.GetFont()->SetColor(Color);
  Canvas.TextOut(R.Left, R.Top + (R.Height() - Canvas.TextHeight(Text)) / 2, Text);
  // Puts back the solid style that the clear brush replaced for the text.
  Canvas.GetBrush()->SetStyle(bsSolid);
}

}  // namespace

// ---------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 185, 41); }

void TPanel::SetBevelOuter(TBevelCut Value) {
  // An unchanged value skips the repaint.
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  Invalidate();
}

void TPanel::Paint() {
  TCanvas& c = *GetCanvas();
  TRect r = GetClientRect();
  Fill(c, r, GetColor());
  if (FBevelOuter == bvRaised) Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
  if (FBevelOuter == bvLowered) Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
  const std::string& caption = GetCaption();
  if (caption.empty()) return;
  // The caption is centred horizontally: client width 185 and text width 45 put its left edge at
  // 70, and DrawText centres it vertically.
  const int32_t w = c.TextWidth(caption);
  const TRect client = GetClientRect();
  DrawText(c, TRect{(client.Width() - w) / 2, 0, client.Right, client.Bottom}, caption, clWindowText);
}

// ---------------------------------------------------------------------------------
// The drop-down list of a TComboBox

class TComboListBox : public TCustomControl {
 public:
  // Owned by the combo box and hidden until DropDown shows it.
  explicit TComboListBox(TComboBox* Combo) : TCustomControl(Combo), FCombo(Combo) { SetVisible(false); }

  // Shows Rows rows with the selected item among them.
  void Prepare(int32_t Rows) {
    FRows = Rows;
    // Scrolls so the selection is on the top row where possible: 20 items, 8 rows and selection 15
    // give MaxFirst 12, so the top row shows item 12 and the selection sits on row 3. No selection
    // (-1) clamps to 0, and FHot -1 highlights nothing.
    const int32_t sel = FCombo->GetItemIndex();
    FFirst = std::clamp(sel, 0, MaxFirst());
    FHot = sel;
  }

  // The item at (X, Y); -1 on the border, the scroll strip or outside.
  int32_t ItemAt(int32_t X, int32_t Y) const {
    // Rows start below a one-pixel border. With item height 16, Y 35 falls in row (35 - 1) / 16 =
    // 2, which is item FFirst + 2. A row past the last item gives -1.
    if (X < 1 || X >= ItemsRight() || Y < 1 || Y >= 1 + FRows * FCombo->GetItemHeight()) return -1;
    const int32_t i = FFirst + (Y - 1) / FCombo->GetItemHeight();
    return i < FCombo->GetItemCount() ? i : -1;
  }

  void Track(int32_t X, int32_t Y) {
    const int32_t hot = ItemAt(X, Y);
    // A point off the items keeps the last hot item, and the list repaints only on a change.
    if (hot < 0 || hot == FHot) return;
    FHot = hot;
    Repaint();
  }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    // A left press in the scroll strip pages by FRows: above the thumb it pages back, below it
    // forward. A press on the thumb itself does nothing.
    if (Button == mbLeft && Scrolls() && X >= ItemsRight() && X < GetWidth() - 1) {
      const TRect thumb = Thumb();
      if (Y < thumb.Top) ScrollTo(FFirst - FRows);
      if (Y >= thumb.Bottom) ScrollTo(FFirst + FRows);
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }

  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override {
    Track(X, Y);
    TCustomControl::MouseMove(Shift, X, Y);
  }

  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    // The base handler runs before Pick, which hides the list and takes its parent away.
    TCustomControl::MouseUp(Button, Shift, X, Y);
    const int32_t i = Button == mbLeft ? ItemAt(X, Y) : -1;
    if (i >= 0) FCombo->Pick(i);
  }

  void Paint() override {
    TCanvas& c = *GetCanvas();
    const int32_t ih = FCombo->GetItemHeight();
    Fill(c, GetClientRect(), clWindow);
    // Stops after FRows rows or at the last item, whichever comes first.
    for (int32_t row = 0; row < FRows && FFirst + row < FCombo->GetItemCount(); ++row) {
      const int32_t i = FFirst + row;
      const TRect r{1, 1 + row * ih, ItemsRight(), 1 + (row + 1) * ih};
      if (i == FHot) Fill(c, r, clHighlight);
      DrawText(c, TRect{r.Left + 2, r.Top, r.Right, r.Bottom}, FCombo->GetItems()[static_cast<std::size_t>(i)],
               i == FHot ? clHighlightText : clWindowText);
    }
    if (Scrolls()) {
      Fill(c, TRect{ItemsRight(), 1, GetWidth() - 1, GetHeight() - 1}, clBtnFace);
      TRect thumb = Thumb();
      Fill(c, thumb, clBtnFace);
      Frame3D(c, thumb, clBtnHighlight, clBtnShadow, 1);
    }
    // The border is drawn last, over the edges of the rows and of the strip.
    TRect border = GetClientRect();
    Frame3D(c, border, clWindowText, clWindowText, 1);
  }

 private:
  bool Scrolls() const { return FCombo->GetItemCount() > FRows; }
  // Largest top row that still fills every shown row; 0 when all items fit.
  int32_t MaxFirst() const { return std::max(FCombo->GetItemCount() - FRows, 0); }
  // Right edge of the item area: inside the border, and left of the strip when there is one.
  int32_t ItemsRight() const { return GetWidth() - 1 - (Scrolls() ? ScrollStripWidth : 0); }

  // The scroll strip's thumb: its height is the shown share of the items.
  TRect Thumb() const {
    // track is the height inside the border; count is at least 1, so an empty list cannot divide
    // by zero. Example: height 130 gives track 128, and 20 items in 8 rows give h = 128 * 8 / 20 =
    // 51, kept between 8 pixels and the track. MaxFirst is then 12, so FFirst 6 puts top at 1 + 77
    // * 6 / 12 = 39.
    const int32_t track = GetHeight() - 2;
    const int32_t count = std::max(FCombo->GetItemCount(), 1);
    const int32_t h = std::clamp(track * FRows / count, std::min(8, track), track);
    const int32_t max = MaxFirst();
    const int32_t top = 1 + (max > 0 ? (track - h) * FFirst / max : 0);
    return TRect{ItemsRight(), top, GetWidth() - 1, top + h};
  }

  void ScrollTo(int32_t First) {
    // Clamped to 0..MaxFirst; an unchanged top row skips the repaint.
    First = std::clamp(First, 0, MaxFirst());
    if (First == FFirst) return;
    FFirst = First;
    Repaint();
  }

  TComboBox* FCombo;
  // Rows shown, set by Prepare for each opening.
  int32_t FRows = 1;
  // Index of the item on the top row.
  int32_t FFirst = 0;
  // Highlighted item, following the pointer; -1 for none.
  int32_t FHot = -1;
};

// ---------------------------------------------------------------------------------
// TComboBox

TComboBox::TComboBox(TComponent* AOwner) : TCustomControl(AOwner), FList(new TComboListBox(this)) {
  SetColor(clWindow);
  SetBounds(0, 0, 145, 21);
}

// Closes an open list first, so it leaves the popup and the top-level control before the box goes
// away.
TComboBox::~TComboBox() { CloseUp(); }

TCustomControl* TComboBox::GetListControl() const { return FList; }

void TComboBox::SetItems(const std::vector<std::string>& Value) {
  // An open list would show the old items, so it is closed first.
  CloseUp();
  FItems = Value;
  FItemIndex = -1;
  Invalidate();
}

int32_t TComboBox::AddItem(const std::string& Item) {
  CloseUp();
  FItems.push_back(Item);
  return GetItemCount() - 1;
}

void TComboBox::Clear() { SetItems({}); }

void TComboBox::SetItemIndex(int32_t Value) {
  // Anything outside 0..count - 1 means no selection.
  if (Value < 0 || Value >= GetItemCount()) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  Invalidate();
}

std::string TComboBox::GetText() const {
  return FItemIndex < 0 ? std::string() : FItems[static_cast<std::size_t>(FItemIndex)];
}

// Open means parented and visible; the list has no parent while closed.
bool TComboBox::GetDroppedDown() const { return FList->GetParent() != nullptr && FList->GetVisible(); }

void TComboBox::SetDroppedDown(bool Value) {
  if (Value)
    DropDown();
  else
    CloseUp();
}

void TComboBox::DropDown() {
  // Without items there is nothing to show, and without a parent there is no top-level control to
  // host the list; an open list stays as it is.
  if (GetDroppedDown() || FItems.empty() || GetParent() == nullptr) return;
  TControl& top = GetTopLevel();
  const TPoint at = ClientToTopLevel(TPoint{0, 0});
  int32_t rows = std::min(GetItemCount(), FDropDownCount);
  // The list needs rows * FItemHeight + 2 pixels, counting its border. Example: a top-level height
  // of 300 with the box at Y 250 and 21 high gives below 29 and above 250. Eight rows of 16 need
  // 130, which fits only above, so the list opens upwards at Y 120.
  const int32_t below = top.GetHeight() - (at.Y + GetHeight());
  const int32_t above = at.Y;
  bool down = true;
  if (rows * FItemHeight + 2 > below) {
    if (rows * FItemHeight + 2 <= above) {
      down = false;
    } else {
      // Neither side has room: the larger one takes as many rows as fit.
      down = below >= above;
      // Example: with below 100 and above 90, 8 rows of 16 need 130, so the list opens downwards
      // with (100 - 2) / 16 = 6 rows. At least one row is kept even when neither side has room for
      // it.
      rows = std::max((std::max(below, above) - 2) / FItemHeight, 1);
    }
  }
  const int32_t h = rows * FItemHeight + 2;
  FList->Prepare(rows);
  FList->SetBounds(at.X, down ? at.Y + GetHeight() : at.Y - h, GetWidth(), h);
  FList->SetParent(&top);
  FList->SetVisible(true);
  BeginPopup(*FList, [this] { CloseUp(); });
  FList->Repaint();
  Invalidate();
}

void TComboBox::CloseUp() {
  if (!GetDroppedDown()) return;
  // Reverses DropDown: the list leaves the popup, is hidden, then is unparented.
  EndPopup(*FList);
  FList->SetVisible(false);
  FList->SetParent(nullptr);
  Invalidate();
}

void TComboBox::Pick(int32_t Index) {
  // Change fires even when Index is already the selection.
  CloseUp();
  SetItemIndex(Index);
  Change();
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // A left press opens a closed list and closes an open one.
  if (Button == mbLeft) SetDroppedDown(!GetDroppedDown());
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TComboBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // Only while a press on the box is still held and the box has the capture. The point goes
  // through screen coordinates into the list's, so the list highlights the item under the pointer.
  if (GetDroppedDown() && GetCaptureControl() == this) {
    const TPoint p = FList->ScreenToClient(ClientToScreen(TPoint{X, Y}));
    FList->Track(p.X, p.Y);
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TComboBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The base handler runs first; a pick follows only for a left release while the list is open.
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !GetDroppedDown()) return;
  // Pressed on the box and released over the list: the item under the pointer is picked.
  const TPoint p = FList->ScreenToClient(ClientToScreen(TPoint{X, Y}));
  const int32_t i = FList->ItemAt(p.X, p.Y);
  if (i >= 0) Pick(i);
}

void TComboBox::Paint() {
  TCanvas& c = *GetCanvas();
  const TRect client = GetClientRect();
  TRect inner{1, 1, client.Right - 1, client.Bottom - 1};
  Fill(c, client, GetEnabled() ? GetColor() : clBtnFace);
  DrawText(c, TRect{inner.Left + 2, inner.Top, inner.Right, inner.Bottom}, GetText(),
           GetEnabled() ? clWindowText : clBtnShadow);
  // The button is 17 pixels wide, or the inner width when that is narrower, and never negative.
  const int32_t bw = std::min(ComboButtonWidth, std::max(inner.Width(), 0));
  TRect button{inner.Right - bw, inner.Top, inner.Right, inner.Bottom};
  Fill(c, button, clBtnFace);
  const bool dropped = GetDroppedDown();
  // While the list is open, the button's top and left edges are shadowed instead of highlighted.
  Frame3D(c, button, dropped ? clBtnShadow : clBtnHighlight, clBtnShadow, 1);
  // A down-pointing triangle, 7 pixels wide and 4 high.
  const int32_t cx = button.Left + button.Width() / 2, cy = button.Top + (button.Height() - 4) / 2;
  // Row i spans cx - 3 + i to cx + 4 - i, giving widths 7, 5, 3 and 1 from top to bottom.
  for (int32_t i = 0; i < 4; ++i) Fill(c, TRect{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1}, clWindowText);
  TRect border = client;
  Frame3D(c, border, clBtnShadow, clBtnHighlight, 1);
}

}  // namespace vrk
