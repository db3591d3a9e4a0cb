/*
 * Turns the engine's statistics of one render pass into entries for scripts. They are filled once,
 * in the constructor, and are writable, so a script may change its own figures.
 */
#include "lua/LuaRenderPassStats.h"

#include "lua/LuaReadOnlyEntries.h"

LuaRenderPassStats::LuaRenderPassStats(const Zizuza::RenderPassStats* statistics)
{
    // A copy in both cases, so the entries below need no null check. Later changes to the caller's
    // statistics do not show in this object.
    const Zizuza::RenderPassStats figures = statistics != nullptr ? *statistics : Zizuza::RenderPassStats();
    luaAddWritable(*this,
                   {
                       {"renderPassId", "Id of the render pass.", LuaValue(figures.renderPassId)},
                       {"calculatedSamples", "The calculated samples for the render pass.",
                        LuaValue(figures.calculatedSamples)},
                       {"blendedSamples", "The blended samples for the render pass.", LuaValue(figures.blendedSamples)},
                       {"maxSamples", "The maximum samples for the render pass", LuaValue(figures.maxSamples)},
                       {"samplesPerSecond", "The samples per second for the render pass.",
                        LuaValue(figures.samplesPerSecond)},
                       {"renderTime", "The accumulated render time (s) for the render pass.",
                        LuaValue(figures.renderTime)},
                   });
}
