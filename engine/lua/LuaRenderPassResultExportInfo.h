#pragma once
// The name under which a render pass is exported; documented for scripts, read by no module
// function.

#include <string>

#include "image/RenderPassCatalogue.h"
#include "lua/LuaProperties.h"

class LuaRenderPassResultExportInfo : public LuaProperties
{
public:
    // A null name gives the empty text.
    LuaRenderPassResultExportInfo(RenderPassId id, const char* exportName);

    int32_t renderPassId() const;
    std::string exportName() const;
};
