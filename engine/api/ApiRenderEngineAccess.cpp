#include "api/ApiRenderEngineAccess.h"

#include <vector>

#include "api/ApiEditLock.h"
#include "api/ApiItemAccess.h"
#include "api/ApiPinAccess.h"
#include "api/ApiRenderCallbackHandler.h"
#include "base/Log.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/Node.h"
#include "nodes/ProjectSettingsGraph.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "render/RenderDevice.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"

namespace apiRenderEngineAccess
{
RenderEngine& engine()
{
    return *RenderEngine::instance();
}

RenderTargetHold heldTarget()
{
    return RenderTargetHold(engine());
}

RenderDevice* checkedDevice(std::uint32_t index)
{
    RenderDevice* device = engine().device(index);
    if (device == nullptr)
        Log::error("invalid device index %u", index);
    return device;
}

Zizuza::ApiNode* projectSettingsNode()
{
    ProjectManager* projects = ProjectManager::instance();
    Node* node = projects != nullptr && projects->project && projects->project->settingsGraph
                     ? projects->project->settingsGraph->projectSettingsNode()
                     : nullptr;
    return apiPinAccess::toHandle(node);
}

bool insideImage(RenderTarget& target, Zizuza::Vec2<std::uint32_t> pixel, const char* what)
{
    Zizuza::Vec2<std::uint32_t> size{0, 0};
    std::uint64_t level = 0;
    std::vector<Zizuza::RenderPassStats> statistics;
    target.allRenderPassesStatistics(size, level, statistics);
    if (size.x == 0 || size.y == 0 || (pixel.x < size.x && pixel.y < size.y))
        return true;
    Log::error("The %s (%u, %u) lies outside the render image of %u x %u pixels.", what, pixel.x, pixel.y, size.x,
               size.y);
    return false;
}

// The node behind a handle; null for a null handle or a graph.
Node* nodeOf(Zizuza::ApiNode* handle)
{
    NodeItem* item = handle != nullptr ? apiItemAccess::itemPointer(handle) : nullptr;
    return item != nullptr && item->isNode() ? static_cast<Node*>(item) : nullptr;
}

bool showMaterialPreview(Zizuza::ApiNode* renderTargetNode, Zizuza::ApiNode* material)
{
    const auto edits = apiEditLock::hold();
    Node* targetNode = nodeOf(renderTargetNode);
    Node* materialNode = nodeOf(material);
    if (targetNode == nullptr || targetNode->type() != NT_RENDERTARGET || materialNode == nullptr ||
        materialNode->outType() != PT_MATERIAL)
    {
        Log::error("A material preview needs a render target node and a material node.");
        return false;
    }
    Node* ball = materialBallMeshNode();
    Node* camera = materialPreviewCameraNode();
    if (ball == nullptr || camera == nullptr)
        return false;
    const RenderTargetHold held = heldTarget();
    held.target().setRenderTargetNode(targetNode, ball, camera, materialNode);
    ApiRenderCallbackHandler::instance().attachTo(held.target());
    return true;
}
} // namespace apiRenderEngineAccess
