// Speed buttons: small buttons with a glyph that can stay down, alone or in radio
// groups, drawn plainly on their own surfaces.
#pragma once

#include <cstdint>

#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

// A left click (press and release on the button) toggles a grouped button and then
// fires OnClick. Buttons with the same non-zero GroupIndex on the same parent form a
// radio group: putting one down puts the others up; a down button goes up by a click
// only when AllowAllUp (shared by the group). A button of group 0 never stays down.
class TSpeedButton : public TCustomControl {
 public:
  // 23 x 22.
  explicit TSpeedButton(TComponent* AOwner);

  bool GetFlat() const { return FFlat; }
  void SetFlat(bool Value);
  int32_t GetGroupIndex() const { return FGroupIndex; }
  // Joining a group while down puts the group's other buttons up.
  void SetGroupIndex(int32_t Value);
  bool GetDown() const { return FDown; }
  // Ignored for group 0, and for putting a button up when AllowAllUp is false.
  void SetDown(bool Value);
  bool GetAllowAllUp() const { return FAllowAllUp; }
  // Sets the flag for the whole group.
  void SetAllowAllUp(bool Value);

  // The glyph bitmap: NumGlyphs images of equal width side by side (normal, disabled,
  // pressed, down). Its bottom-left pixel's colour is transparent.
  TBitmap* GetGlyph() { return &FGlyph; }
  void SetGlyph(const TBitmap& Value);
  int32_t GetNumGlyphs() const { return FNumGlyphs; }
  // 1 to 4; other values are clamped.
  void SetNumGlyphs(int32_t Value);

  // Fires OnClick; a click by the mouse first toggles a grouped button.
  void Click() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  // Face in Color; a button that is down or pressed has a lowered one-pixel edge (grey
  // top and left, white bottom and right) and its glyph and caption one pixel right
  // and down; an up button has a raised edge unless Flat. The glyph, then 4 pixels,
  // then the caption are centred together.
  void Paint() override;

 private:
  void UpdateExclusive();

  TBitmap FGlyph;
  int32_t FNumGlyphs = 1;
  int32_t FGroupIndex = 0;
  bool FFlat = false;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FDragging = false;  // a left press is in progress
  bool FPressed = false;   // ... and the pointer is over the button
};

}  // namespace vrk
