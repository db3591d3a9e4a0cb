#pragma once
// The root graphs that clients created through the exported interface and therefore own. Only
// these may be deleted through a handle: the project's scene, the application settings and any
// other root graph the library keeps belong to the library, and deleting one would leave its
// owner with a dangling pointer.

class RootNodeGraph;

class ClientRootGraphs
{
public:
    static void add(RootNodeGraph* root);
    // True when a client created the graph; it is then no longer listed.
    static bool release(RootNodeGraph* root);
    static bool contains(const RootNodeGraph* root);
};
