// The one grey theme the host paints its dialogs in, and the colours of the host colour ids that
// plug-ins draw with. Stand-in choice of every value. Internal to the host.
#pragma once

#include "GeUserArea.h"
#include "HostCanvas.h"
#include "HostTypes.h"

namespace hosttheme {

constexpr double kFontSize = 11.0;
constexpr Int32 kLine = 18;       // height of a one-line gadget
constexpr Int32 kMenuBar = 20;    // height of the menu row
constexpr Int32 kTabBar = 20;
constexpr Int32 kScrollBar = 10;  // thickness of a scroll group's bars
constexpr Int32 kSpacing = 4;     // between the cells of a group
constexpr Int32 kMargin = 4;      // around the dialog's gadgets

inline CanvasColor background() { return CanvasColor::from255(62, 62, 62); }
inline CanvasColor menuBar() { return CanvasColor::from255(48, 48, 48); }
inline CanvasColor text() { return CanvasColor::from255(214, 214, 214); }
inline CanvasColor dimText() { return CanvasColor::from255(130, 130, 130); }
inline CanvasColor field() { return CanvasColor::from255(38, 38, 38); }
inline CanvasColor button() { return CanvasColor::from255(86, 86, 86); }
inline CanvasColor edgeLight() { return CanvasColor::from255(96, 96, 96); }
inline CanvasColor edgeDark() { return CanvasColor::from255(28, 28, 28); }
inline CanvasColor accent() { return CanvasColor::from255(255, 170, 24); }
inline CanvasColor selection() { return CanvasColor::from255(70, 96, 140); }
inline CanvasColor alternateRow() { return CanvasColor::from255(56, 56, 56); }

// A colour id as the host paints it; ids it does not know take the text colour.
inline CanvasColor colorOf(Int32 id)
{
    switch (id)
    {
    case COLOR_BG: return background();
    case COLOR_EDGELT: return edgeLight();
    case COLOR_EDGEDK: return edgeDark();
    case COLOR_TEXT_SELECTED: return CanvasColor::from255(255, 255, 255);
    case COLOR_BAR: return CanvasColor::from255(110, 110, 110);
    case COLOR_TRANS: return CanvasColor {0, 0, 0, 0};
    default: return text();
    }
}

} // namespace hosttheme
