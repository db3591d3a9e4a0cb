#pragma once
// The names of a render pass, whether it is an info pass, and the pin of the render passes node
// that switches it on.

#include "lua/LuaProperties.h"
#include "render/RenderPassCatalogue.h"

class LuaRenderPassInfo : public LuaProperties
{
public:
    explicit LuaRenderPassInfo(RenderPassId id);
};
