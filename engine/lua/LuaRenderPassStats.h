#pragma once
// The sample counts, speed and render time of one render pass.

#include "lua/LuaProperties.h"
#include "render/RenderPassStats.h"

class LuaRenderPassStats : public LuaProperties
{
public:
    // Null: id 0 and every figure 0.
    explicit LuaRenderPassStats(const Zizuza::RenderPassStats* statistics);
};
