/*
 * Implements speed buttons. The setters store state, repaint, and call UpdateExclusive, so buttons
 * on one parent with the same non-zero group index share AllowAllUp and only one of them stays
 * down. The mouse handlers track a left press in FDragging and FPressed. Click toggles a grouped
 * button only while such a press is active. Paint draws the face, the edge, the glyph cell chosen
 * by state, and then the caption.
 */
#include "platform/buttons.h"

#include <algorithm>

namespace vrk {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 23, 22); }

void TSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int32_t Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  if (FGroupIndex == 0 && FDown) {
    FDown = false;
    Invalidate();
  }
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
  // A group-0 button is forced toward up, so it can never become down.
  if (FGroupIndex == 0) Value = false;
  // A down button ignores this call when AllowAllUp is false; only another button's
  // UpdateExclusive can then put it up.
  if (Value == FDown || (FDown && !FAllowAllUp)) return;
  FDown = Value;
  Invalidate();
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  FAllowAllUp = Value;
  UpdateExclusive();
}

// Puts the other buttons of the group up when this one is down and shares AllowAllUp.
void TSpeedButton::UpdateExclusive() {
  TControl* parent = GetParent();
  if (FGroupIndex == 0 || parent == nullptr) return;
  for (int32_t i = 0; i < parent->GetControlCount(); ++i) {
    auto* b = dynamic_cast<TSpeedButton*>(parent->GetControl(i));
    // Skips other controls, this button itself and buttons of other groups.
    if (b == nullptr || b == this || b->FGroupIndex != FGroupIndex) continue;
    b->FAllowAllUp = FAllowAllUp;
    // Others are put up only when this button is down; putting it up leaves them unchanged.
    if (FDown && b->FDown) {
      b->FDown = false;
      b->Invalidate();
    }
  }
}

void TSpeedButton::SetGlyph(const TBitmap& Value) {
  FGlyph.Assign(&Value);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int32_t Value) {
  // For example, 0 becomes 1 and 7 becomes 4, which also keeps Paint's division by FNumGlyphs
  // non-zero.
  Value = std::clamp(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Invalidate();
}

void TSpeedButton::Click() {
  if (FDragging && FGroupIndex != 0) SetDown(!FDown);
  TCustomControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    FDragging = true;
    FPressed = true;
    Invalidate();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FDragging) {
    // FPressed follows the pointer during a press, so dragging to X = -1 raises the face again.
    const bool over = X >= 0 && Y >= 0 && X < GetWidth() && Y < GetHeight();
    if (over != FPressed) {
      FPressed = over;
      Invalidate();
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && FDragging) {
    FDragging = false;
    FPressed = false;
    Invalidate();
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::Paint() {
  TCanvas& c = *GetCanvas();
  TRect r = GetClientRect();
  c.GetBrush()->SetStyle(bsSolid);
  c.GetBrush()->SetColor(GetColor());
  c.FillRect(r);
  const bool lowered = FDown || FPressed;
  if (lowered)
    Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
  else if (!FFlat)
    Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);

  int32_t index = 0;
  // Disabled wins over pressed, which wins over down, each only if that cell exists; with 3 glyphs
  // a down button uses cell 0.
  if (!GetEnabled() && FNumGlyphs > 1)
    index = 1;
  else if (FPressed && FNumGlyphs > 2)
    index = 2;
  else if (FDown && FNumGlyphs > 3)
    index = 3;
  // gw is one cell's width; a 92-pixel bitmap holding 4 glyphs gives 23.
  const int32_t gw = FGlyph.GetWidth() / FNumGlyphs, gh = FGlyph.GetHeight();
  const std::string& caption = GetCaption();
  const int32_t tw = caption.empty() ? 0 : c.TextWidth(caption);
  const int32_t spacing = gw > 0 && tw > 0 ? 4 : 0;
  const int32_t shift = lowered ? 1 : 0;
  // With width 23, a 16-pixel glyph and no caption, x = 3, or 4 when lowered.
  const int32_t x = (GetWidth() - (gw + spacing + tw)) / 2 + shift;
  if (gw > 0 && gh > 0) {
    TCanvas& g = *FGlyph.GetCanvas();
    const TColor transparent = g.GetPixel(0, gh - 1);
    const int32_t y = (GetHeight() - gh) / 2 + shift;
    for (int32_t gy = 0; gy < gh; ++gy) {
      for (int32_t gx = 0; gx < gw; ++gx) {
        const TColor p = g.GetPixel(index * gw + gx, gy);
        if (p != transparent) c.SetPixel(x + gx, y + gy, p);
      }
    }
  }
  if (tw > 0) {
    c.GetBrush()->SetStyle(bsClear);
    c.GetFont()->SetColor(GetEnabled() ? clWindowText : clBtnShadow);
    c.TextOut(x + gw + spacing, (GetHeight() - c.TextHeight(caption)) / 2 + shift, caption);
    // Restores the solid brush that the clear one replaced.
    c.GetBrush()->SetStyle(bsSolid);
  }
}

}  // namespace vrk
