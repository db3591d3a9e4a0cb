#include "api/ApiRenderEngineAccess.h"

#include <vector>

#include "api/ApiPinAccess.h"
#include "app/Log.h"
#include "nodes/ProjectSettingsGraph.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "cuda/RenderDevice.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"

namespace apiRenderEngineAccess
{
RenderEngine& engine()
{
    return *RenderEngine::instance();
}

RenderTarget& target()
{
    return *engine().renderTarget();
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
} // namespace apiRenderEngineAccess
