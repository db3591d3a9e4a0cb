#include "api/ClientRootGraphs.h"

#include <mutex>
#include <set>

namespace clientRootGraphsDetail
{
struct Registry
{
    std::mutex lock;
    std::set<const RootNodeGraph*> roots;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}
} // namespace clientRootGraphsDetail

void ClientRootGraphs::add(RootNodeGraph* root)
{
    clientRootGraphsDetail::Registry& r = clientRootGraphsDetail::registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.roots.insert(root);
}

bool ClientRootGraphs::release(RootNodeGraph* root)
{
    clientRootGraphsDetail::Registry& r = clientRootGraphsDetail::registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    return r.roots.erase(root) != 0;
}

bool ClientRootGraphs::contains(const RootNodeGraph* root)
{
    clientRootGraphsDetail::Registry& r = clientRootGraphsDetail::registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    return r.roots.count(root) != 0;
}
