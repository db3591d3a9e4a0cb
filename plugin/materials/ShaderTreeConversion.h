// The conversion of shader trees (the plug-in's shaders and the host's own) into engine texture,
// emission, medium, projection and transform nodes, for a MatManager whose links record them.
#pragma once

#include <vector>

#include "MatManagerPart.h"
#include "MatLink.h"
#include "api/zizuza.h"
#include "c4d.h"

class ShaderTreeConversion : public MatManagerPart
{
public:
    using MatManagerPart::MatManagerPart;

    // The engine node of the shader tree below shader, or null. With a node, the types that can
    // are made inside its pin. A shader met again on its own conversion path is left out.
    Zizuza::ApiNode* convertZizuzaNodes(Zizuza::ApiNode* node, Zizuza::PinId pin, BaseList2D* shader, MatLink* link);

private:
    friend class ConversionPath;
    // The shaders whose conversion is running, outermost first.
    std::vector<const BaseList2D*> conversionPath_;
};
