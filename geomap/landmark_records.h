// Landmarks: the landmark record with its caption, the symbol shapes, the template
// values a new map starts with, and the event types through which a host takes part
// in adding, removing and drawing landmarks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/classes.h"
#include "platform/graphics.h"
#include "platform/types.h"

namespace vrk {

// Identifier of a landmark chosen by the host; longer texts keep their first 15 bytes.
using TLMIdentifier = ShortString<15>;
// Caption text of a landmark; longer texts keep their first 80 bytes.
using TLMText = ShortString<80>;

// Shape of a landmark symbol.
enum TLandMarkElement : uint8_t {
  lmPlus,
  lmSquare,
  lmTriangle,
  lmCircle,
  lmArrowFrom,
  lmArrowTo,
  lmCrossBox,
  lmSpade,
  lmCross,
  lmUserDef,
};

// Display names of the shapes, indexed by TLandMarkElement; also the names the
// landmark and symbol files store.
inline constexpr std::array<std::string_view, 10> LMTypeNames = {
    "Plus", "Square", "Triangle", "Circle", "ArrowFrom", "ArrowTo", "CrossBox", "Spade", "Cross", "User-Defined"};

// What is about to happen to a landmark.
enum TLandMarkAction : uint8_t { lmaAdd, lmaRemove };

// Caption of a landmark. An empty Text means no caption.
struct TLMTextProperties {
  TLMText Text;
  int32_t Size = 0;          // points
  std::string FontName;
  TFontStyles FontStyle = 0;  // fsBold, fsItalic, fsUnderline, fsStrikeOut
  TColor ColorFg = 0;
  TColor ColorBg = 0;         // box behind the text
  bool Transparent = false;   // no box behind the text
  int32_t Dx = 0;             // anchor offset from the symbol centre, pixels
  int32_t Dy = 0;             // downwards
  int32_t Direction = 0;      // text rotation, degrees counter-clockwise
  uint8_t HAlign = 0;         // 0 starts at, 1 ends at, 2 centred on the anchor
  uint8_t VAlign = 0;         // 0 hangs below, 1 centred on, 2 stands on the anchor

  friend bool operator==(const TLMTextProperties&, const TLMTextProperties&) = default;
};

// One landmark, a plain value copied whole; a default-constructed one is all zero.
struct TLandMark {
  double Latitude = 0.0;   // degrees, north positive
  double Longitude = 0.0;  // degrees, east positive
  double Altitude = 0.0;   // kept and passed on, not drawn
  uint8_t LMClass = 0;
  int32_t UserTag = 0;
  TLandMarkElement Element = lmPlus;
  int32_t Size = 0;  // symbol half size, pixels
  TColor ColorFg = 0;
  TColor ColorBg = 0;        // fill and halo
  bool Transparent = false;  // no fill and no halo
  int32_t Direction = 0;     // degrees clockwise from screen up
  int32_t Length = 0;        // arrow length, pixels
  TLMTextProperties Caption;
  TLMIdentifier Id;
  TDateTime Date = 0.0;

  friend bool operator==(const TLandMark&, const TLandMark&) = default;
};

// The landmark template of a new map control: everything an added landmark does not
// take from its arguments comes from here.
inline TLandMark DefaultLandMarkTemplate() {
  TLandMark lm;
  lm.Element = lmCross;
  lm.Size = 7;
  lm.ColorFg = 0xFF0000;
  lm.ColorBg = 0xFFFFFF;
  lm.Length = 10;
  lm.Caption.Size = 8;
  lm.Caption.FontName = "MS Sans Serif";
  lm.Caption.ColorFg = 0x000000;
  lm.Caption.ColorBg = 0xFFFFFF;
  lm.Caption.Transparent = true;
  lm.Caption.Dy = 8;
  lm.Caption.HAlign = 2;
  return lm;
}

// Asked before a landmark is added or removed; clearing Allowed vetoes the action.
using TLandMarkActionEvent =
    std::function<void(TObject* Sender, bool& Allowed, TLandMarkAction Action, const TLandMark& LandMarkData)>;

// Asked for each landmark to be drawn at APoint (control pixels) on Canvas; setting
// Handled keeps the built-in symbol from being drawn.
using TDrawLandMarkEvent = std::function<void(TObject* Sender, bool& Handled, TCanvas* Canvas, TPoint APoint,
                                              const TLandMark& LandMarkData)>;

}  // namespace vrk
