#pragma once
// The shader systems of the windows' previews: one per previewed item, compiled for the item
// alone and brought up to date on every flush. The windows include no shader compiler; they
// hold these systems as shared references, and the last holder destroys one (on the message
// thread, which its observations need).

#include <cstdint>
#include <memory>

class NodeItem;
class ShaderSystem;

std::shared_ptr<ShaderSystem> makePreviewShaderSystem();
// Compiles the item (a node, or the graph whose first output it feeds) as the only material or
// texture; its entry, which the preview job names.
std::uint16_t compilePreviewShaders(ShaderSystem& shaders, NodeItem* item, std::uint64_t level);
// Recompiles what changed since the last update; whether anything was recompiled at the level.
bool updatePreviewShaders(ShaderSystem& shaders, std::uint64_t level);
