#include <algorithm>

#include "api/ApiItemAccess.h"
#include "api/ClientRootGraphs.h"
#include "api/zizuza.h"
#include "nodes/RootNodeGraph.h"

namespace Zizuza
{
namespace apiRootNodeGraphDetail
{
// The root graph behind the handle, or null after an error line.
RootNodeGraph* rootOf(const ApiRootNodeGraph* handle)
{
    NodeItem& item = apiItemAccess::itemOf(handle);
    RootNodeGraph* root = item.isGraph() ? static_cast<NodeGraph&>(item).asRootGraph() : nullptr;
    if (root == nullptr && handle != nullptr)
        Log::error("%s is not a root graph", describeItem(&item).c_str());
    return root;
}
} // namespace apiRootNodeGraphDetail

ApiRootNodeGraph* ApiRootNodeGraph::create(int version)
{
    auto* root = new RootNodeGraph();
    root->init(unsigned(std::max(version, 0)), false);
    ClientRootGraphs::add(root);
    return reinterpret_cast<ApiRootNodeGraph*>(static_cast<NodeItem*>(root));
}

void ApiRootNodeGraph::updateTime(float time, bool sendUpdate)
{
    if (RootNodeGraph* root = apiRootNodeGraphDetail::rootOf(this))
        root->updateTime(time, sendUpdate);
}

Vec2<float> ApiRootNodeGraph::animationTimeSpan() const
{
    RootNodeGraph* root = apiRootNodeGraphDetail::rootOf(this);
    return root ? root->animationTimeSpan() : Vec2<float>{0.0f, 0.0f};
}
} // namespace Zizuza
