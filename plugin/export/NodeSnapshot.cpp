/*
 * Fills the set from an engine array and consults it before a stored node is destroyed.
 */
#include "NodeSnapshot.h"

NodeSnapshot snapshotOf(const Zizuza::ApiNodeArray& nodes)
{
    NodeSnapshot snapshot;
    snapshot.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        snapshot.insert(nodes.get(i));
    return snapshot;
}

void deleteNode(NodeSnapshot& snapshot, const KeptNode& node)
{
    const auto found = snapshot.find(node.get());
    // A matching address alone is not enough; the stored node must also name it.
    if (found == snapshot.end() || !node.names(*found))
        return;
    node->destroy();
    snapshot.erase(found);
}
