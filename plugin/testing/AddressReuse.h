// For tests of kept handles: new engine nodes until one takes a deleted node's address.
#pragma once

#include "api/zizuza.h"

namespace plugintest {

// Makes nodes of the type in the graph until one lies at the address, destroying the others;
// null when none did within the bound (the sanitizers' quarantine keeps freed addresses back).
inline Zizuza::ApiNode* nodeAtAddress(const void* address, Zizuza::NodeType type, Zizuza::ApiNodeGraph& graph)
{
    for (int i = 0; i < 10000; ++i)
    {
        Zizuza::ApiNode* made = Zizuza::ApiNode::create(type, graph, true);
        if (made == nullptr || static_cast<const void*>(made) == address)
            return made;
        made->destroy();
    }
    return nullptr;
}

} // namespace plugintest
