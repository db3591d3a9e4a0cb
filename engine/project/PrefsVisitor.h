#pragma once
// Application preferences that arrive as a legacy preferences document: a legacy scene whose
// only node is the pseudo-node "%%%APPLICATIONPREFERENCES%%%" with a "parameters" element that
// holds one element per preference, named by the attribute's readable name. The visitor copies
// every matching element's text into an attribute of the two preference nodes.

#include <tinyxml2.h>

class Node;
class RootNodeGraph;

// True for a document (or element) of the shape above; the name is compared byte for byte.
bool isLegacyPreferences(const tinyxml2::XMLNode& document);
// Rebuilds the graph as a settings graph of version 1200000 with a local and a remote
// preferences node filled from the document.
void readLegacyPreferences(const tinyxml2::XMLNode& document, RootNodeGraph* graph);

class PrefsVisitor : public tinyxml2::XMLVisitor
{
public:
    // The remote node is searched first, so an attribute both have is set on it.
    PrefsVisitor(Node* remote, Node* local) : remoteNode(remote), localNode(local) {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement&) override { return true; }

private:
    Node* remoteNode;
    Node* localNode;
};
