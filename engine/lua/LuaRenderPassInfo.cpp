/*
 * Describes one render pass to scripts as read-only entries, all worked out from its id when the
 * object is built.
 */
#include "lua/LuaRenderPassInfo.h"

#include "lua/LuaReadOnlyEntries.h"

LuaRenderPassInfo::LuaRenderPassInfo(RenderPassId id)
{
    // Beauty takes fixed names and skips the pin lookup, so its pinId stays P_UNKNOWN.
    const bool beauty = id == RENDER_PASS_BEAUTY;
    PinId pin = P_UNKNOWN;
    // Set again after a failed lookup, so that pinId does not depend on what the lookup left
    // behind.
    if (!beauty && !findPinIdForRenderPassId(id, pin))
        pin = P_UNKNOWN;
    luaAddReadOnly(*this,
                   {
                       {"renderPassId", "The id of the render pass.", LuaValue(int32_t(id))},
                       {"name", "The name of the render pass.", LuaValue(beauty ? "Beauty" : renderPassName(id))},
                       {"shortName", "The abbreviated name for the render pass.",
                        LuaValue(beauty ? "Main" : renderPassShortName(id))},
                       {"isInfo", "True if the render pass is an info channel pass.", LuaValue(id > 99999)},
                       {"pinId",
                        "The id of the pin on the render passes node (NT_RENDER_PASS) that enables/disables this "
                        "render pass.",
                        LuaValue(int32_t(pin))},
                   });
}
