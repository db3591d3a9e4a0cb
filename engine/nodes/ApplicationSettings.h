#pragma once
// How the application start gets its settings graph: the catalogue's settings graph class
// registers its constructor; without one, the start builds a plain settings graph holding the
// preference nodes whose types are registered, so the start works either way.

#include <memory>

class Node;
class NodeGraphInfo;
class RootNodeGraph;

using ApplicationSettingsFactory = std::unique_ptr<RootNodeGraph> (*)();

void setApplicationSettingsFactory(ApplicationSettingsFactory factory);
std::unique_ptr<RootNodeGraph> createApplicationSettingsGraph();
// The plain settings graph with the registered preference node types, whatever is registered.
std::unique_ptr<RootNodeGraph> createPlainApplicationSettingsGraph();
// Type GT_APP_SETTINGS, default name "Application settings", internal, no factory.
const NodeGraphInfo& applicationSettingsGraphInfo();
// The layout's root split-pane node, or null after an error line.
Node* rootSplitPaneNode(const RootNodeGraph* settings);
