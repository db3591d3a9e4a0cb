#pragma once
// The user's preferences of this machine: directories, viewport and preview settings, mouse and
// 3D-mouse navigation, device choice, toolbars, time display, out-of-core memory and uploads.
// The application creates the one node in its settings graph; it is never offered to users.

#include "nodes/Node.h"

class LocalAppPreferencesNode : public Node
{
public:
    using Node::Node;

    // Stores the render engine's active and priority device indices into the node (without
    // evaluating it).
    static void saveRenderDeviceConfig(Node& localPreferences);
};
