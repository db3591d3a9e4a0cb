#pragma once
// How the application start gets its settings graph: the catalogue's settings graph class
// registers its constructor; without one, the start builds a plain settings graph holding the
// preference nodes whose types are registered, so the start works either way.
//
// Once built, the application registers its settings graph and its material preview graph here
// until it stops: the layers below the application reach the preference nodes and the preview
// scene through them.

#include <cstddef>
#include <memory>

#include "nodes/AttributeIds.h"

class FileName;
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

// Not owned; null removes the graph.
void setApplicationSettingsGraph(RootNodeGraph* graph);
RootNodeGraph* applicationSettingsGraph();
void setMaterialPreviewGraph(RootNodeGraph* graph);
RootNodeGraph* materialPreviewGraph();

// The nodes of the registered graphs. Null while the graph is not registered or holds no such
// node; the local and remote preferences, the material ball and the preview camera then write
// an error line.
Node* localPreferencesNode();
Node* remotePreferencesNode();
Node* objImportPreferencesNode();
Node* alembicImportPreferencesNode();
Node* materialBallMeshNode();
Node* materialPreviewCameraNode();

// The longest recent-file list that addRecentFile keeps.
constexpr size_t recentFilesLimit = 15;

// Puts the path first in the string-array attribute, drops an equal older entry and keeps at
// most recentFilesLimit entries, then evaluates the node.
void addRecentFile(Node& localPreferences, AttributeId listAttribute, const FileName& path);
