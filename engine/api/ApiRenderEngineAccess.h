#pragma once
// How the render engine interface reaches the engine singleton and its render target, and the
// checks of client values against the current target.

#include <cstdint>

#include "api/zizuza.h"
#include "render/RenderTargetHold.h"

class RenderDevice;
class RenderEngine;
class RenderTarget;

namespace apiRenderEngineAccess
{
// Created on first use.
RenderEngine& engine();
// The render target, created on first use, for the rest of the full expression (or the scope of
// the named hold): a stop waits until the hold ends (render/RenderTargetHold.h). Calls that read
// items take the edit lock (api/ApiEditLock.h) before it.
RenderTargetHold heldTarget();
// The device of the index; null after the line "invalid device index %u" for one without.
RenderDevice* checkedDevice(std::uint32_t index);
// The current project's settings node, which keeps the engine's project attributes; null
// without a project (the interface's calls then work on the null item).
Zizuza::ApiNode* projectSettingsNode();
// Whether the pixel lies inside the target's current image; false after an error line naming
// what the pixel is. Without an image yet nothing can be checked and any pixel passes.
bool insideImage(RenderTarget& target, Zizuza::Vec2<std::uint32_t> pixel, const char* what);
// Shows the material as the viewport does: on the material ball through the preview camera, with
// the render target node's other settings (resolution, kernel, environment, passes). The exported
// interface has no form of this; the example client uses it. False after an error line when a
// node is not what it must be or the application has no preview scene. Any thread, under the edit
// lock as setRenderTargetNode.
bool showMaterialPreview(Zizuza::ApiNode* renderTargetNode, Zizuza::ApiNode* material);
} // namespace apiRenderEngineAccess
