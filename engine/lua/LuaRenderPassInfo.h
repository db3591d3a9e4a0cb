#pragma once
// The names of a render pass, whether it is an info pass, and the pin of the render passes node
// that switches it on.

#include "image/RenderPassCatalogue.h"
#include "lua/LuaProperties.h"

class LuaRenderPassInfo : public LuaProperties
{
public:
    explicit LuaRenderPassInfo(RenderPassId id);
};
