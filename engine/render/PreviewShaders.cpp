/*
 * Forwards to ShaderSystem, so that callers can create, compile and update a preview's shaders
 * with only a forward declaration of that class.
 */
#include "render/PreviewShaders.h"

#include "shaders/ShaderSystem.h"

std::shared_ptr<ShaderSystem> makePreviewShaderSystem()
{
    return std::make_shared<ShaderSystem>();
}

std::uint16_t compilePreviewShaders(ShaderSystem& shaders, NodeItem* item, std::uint64_t level)
{
    return shaders.compilePreview(item, level);
}

bool updatePreviewShaders(ShaderSystem& shaders, std::uint64_t level)
{
    shaders.update(level);
    return shaders.changeLevel() >= level;
}
