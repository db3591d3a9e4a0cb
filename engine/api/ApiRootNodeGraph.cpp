#include "api/ApiEditLock.h"
#include "api/ApiItemAccess.h"
#include "api/ApiRootNodeGraphAccess.h"
#include "api/ClientRootGraphs.h"
#include "api/zizuza.h"
#include "nodes/RootNodeGraph.h"


RootNodeGraph* apiRootOf(const Zizuza::ApiRootNodeGraph* handle)
{
    NodeItem& item = apiItemAccess::itemOf(handle);
    RootNodeGraph* root = item.isGraph() ? static_cast<NodeGraph&>(item).asRootGraph() : nullptr;
    if (root == nullptr && handle != nullptr)
        Log::error("%s is not a root graph", describeItem(&item).c_str());
    return root;
}

namespace Zizuza
{
ApiRootNodeGraph* ApiRootNodeGraph::create(unsigned int version)
{
    const auto edit = apiEditLock::hold();
    auto* root = new RootNodeGraph();
    root->init(version, false);
    ClientRootGraphs::add(root);
    ZIZUZA_API_WRITE_LINE("created new %s with version %u", describeItem(root).c_str(), version);
    return reinterpret_cast<ApiRootNodeGraph*>(static_cast<NodeItem*>(root));
}

void ApiRootNodeGraph::init(unsigned int version)
{
    const auto edit = apiEditLock::hold();
    RootNodeGraph* root = apiRootOf(this);
    ZIZUZA_API_WRITE_LINE("initializing %s with new version %u", describeItem(root).c_str(), version);
    if (root != nullptr)
        root->init(version, false);
}

void ApiRootNodeGraph::convertAndEvaluate()
{
    const auto edit = apiEditLock::hold();
    RootNodeGraph* root = apiRootOf(this);
    ZIZUZA_API_WRITE_LINE("converting %s to current version", describeItem(root).c_str());
    if (root != nullptr)
        root->convertAndEvaluate(false);
}

void ApiRootNodeGraph::updateTime(float time, bool evaluate)
{
    const auto edit = apiEditLock::hold();
    if (RootNodeGraph* root = apiRootOf(this))
        root->updateTime(time, evaluate);
}

TimeSpan ApiRootNodeGraph::animationTimeSpan() const
{
    const RootNodeGraph* root = apiRootOf(this);
    const Vec2<float> span = root ? root->animationTimeSpan() : Vec2<float>{0.0f, 0.0f};
    return {span.x, span.y};
}
} // namespace Zizuza
