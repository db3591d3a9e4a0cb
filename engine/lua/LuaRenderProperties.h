#pragma once
// What a script asks of a blocking render: the render target node, the longest render time and
// the function that sees each intermediate result.

#include "lua/LuaProperties.h"

namespace Zizuza
{
class ApiNode;
}

class LuaRenderProperties : public LuaProperties
{
public:
    LuaRenderProperties();

    // Null when the script gave none.
    Zizuza::ApiNode* renderTargetNode() const;
    // Seconds.
    float maxRenderTime() const;
    // The registry reference of the script's callback, or Lua's "no reference".
    int callback() const;
};
