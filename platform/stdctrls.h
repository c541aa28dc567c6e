// Standard controls: a panel and a drop-down list, drawn plainly on their own surfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace vrk {

class TComboListBox;

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

// A plain container: Color background, a one-pixel outer bevel and a centred Caption.
class TPanel : public TCustomControl {
 public:
  // 185 x 41, raised bevel.
  explicit TPanel(TComponent* AOwner);

  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);

  // Raised: white top and left edges, grey bottom and right ones; lowered the other
  // way round; space and none draw no edge.
  void Paint() override;

 private:
  TBevelCut FBevelOuter = bvRaised;
};

// A drop-down list: a box showing the selected item with a button, and a list of the
// items that opens under the box (over it when there is no room below) on the
// top-level control. A left press on the box opens the list; releasing on an item,
// or pressing and releasing on one, selects it, closes the list and fires OnChange; a
// press anywhere else closes it. Up to DropDownCount items show at once; a strip on
// the right scrolls by pages when there are more. The box needs a parent to drop down.
class TComboBox : public TCustomControl {
 public:
  // 145 x 21.
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  const std::vector<std::string>& GetItems() const { return FItems; }
  // Replaces the items; the selection is cleared.
  void SetItems(const std::vector<std::string>& Value);
  // Appends an item and returns its index.
  int32_t AddItem(const std::string& Item);
  // Removes every item; the selection is cleared.
  void Clear();
  int32_t GetItemCount() const { return static_cast<int32_t>(FItems.size()); }

  // The selected item, counted from 0; -1 when none. A value outside the items clears
  // the selection. Setting it does not fire OnChange.
  int32_t GetItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t Value);
  // The selected item's text; empty when none is selected.
  std::string GetText() const;

  int32_t GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t Value) { FDropDownCount = Value < 1 ? 1 : Value; }
  // Height of one list row in pixels (at least 1).
  int32_t GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t Value) { FItemHeight = Value < 1 ? 1 : Value; }

  bool GetDroppedDown() const;
  // Opens or closes the list (opening needs a parent and at least one item).
  void SetDroppedDown(bool Value);
  // The open list's control (a child of the top-level control while open), for hosts
  // and tests that look at it; it has no parent while closed.
  TCustomControl* GetListControl() const;

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Paint() override;

  // Fired when the user picks an item, also the one already selected.
  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  friend class TComboListBox;
  void DropDown();
  void CloseUp();
  void Pick(int32_t Index);

  std::vector<std::string> FItems;
  int32_t FItemIndex = -1;
  int32_t FDropDownCount = 8;
  int32_t FItemHeight = 16;
  TComboListBox* FList;
};

}  // namespace vrk
