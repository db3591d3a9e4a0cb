#pragma once
// The user's account data and the version of these preferences; created by the application in
// its settings graph, never offered to users.

#include "nodes/Node.h"

class RemoteAppPreferencesNode : public Node
{
public:
    using Node::Node;
};
