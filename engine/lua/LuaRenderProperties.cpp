/*
 * Declares the entries a script fills in for a blocking render, with their defaults; the accessors
 * read the current values back for the render loop.
 */
#include "lua/LuaRenderProperties.h"

#include "lua/LuaReadOnlyEntries.h"

LuaRenderProperties::LuaRenderProperties()
{
    // The cast picks the node kind of LuaValue, which a bare nullptr would not name. Without a
    // limit from the script, rendering may take 86400 s, which is 24 hours.
    luaAddWritable(*this,
                   {
                       {"renderTargetNode", "The render target node to render.",
                        LuaValue(static_cast<Zizuza::ApiNode*>(nullptr))},
                       {"maxRenderTime", "Max render time (s) until we stop rendering.", LuaValue(86400.0f)},
                       {"callback",
                        "Callback to get intermediate render results. The current result is passed in as first "
                        "parameter of type PROPS_RENDER_RESULT.",
                        LuaValue(LuaFunctionRef{})},
                   });
}

Zizuza::ApiNode* LuaRenderProperties::renderTargetNode() const { return get("renderTargetNode").value().getNode(); }

float LuaRenderProperties::maxRenderTime() const { return get("maxRenderTime").value().getFloat(); }

int LuaRenderProperties::callback() const { return get("callback").value().getFunction(); }
