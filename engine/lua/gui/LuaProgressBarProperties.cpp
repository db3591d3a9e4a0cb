/*
 * Declares the two script properties of a progress bar, with a progress that starts at 0 and so
 * shows an empty bar, not the indefinite animation.
 */
#include "lua/gui/LuaProgressBarProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaProgressBarProperties::LuaProgressBarProperties() : LuaComponentProperties(LuaComponentKinds::PROGRESS_BAR)
{
    add("text", Property(true, "Text to appear on the progress bar.", LuaValue(""), true));
    add("progress", Property(true,
                             "Value between 0 and 1 indicating the progress. A negative value puts the progress "
                             "bar in indefinite mode.",
                             LuaValue(0.0f), true));
}
