/*
 * Adds the two per-child lists to the container's properties and presets the inherited width.
 */
#include "lua/gui/LuaPanelStackProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaPanelStackProperties::LuaPanelStackProperties() : LuaComponentContainerProperties(LuaComponentKinds::PANEL_STACK)
{
    // The size rule in these texts is not enforced here; the constructor just gives each list its
    // element type.
    add("captions",
        Property(true,
                 "Caption appearing for each child in the panel stack. This list must have the same size as children.",
                 LuaValueArray(0, LuaValue::STRING), false));
    add("open",
        Property(true, "true if the child is openend, false otherwise. This list must have the same size as children.",
                 LuaValueArray(0, LuaValue::BOOLEAN), false));
    get("width").setValue(LuaValue(int32_t(0)));
}
