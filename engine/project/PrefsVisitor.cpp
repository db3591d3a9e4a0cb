/*
 * Recognises a legacy preferences document by its shape and copies its values into two newly made
 * nodes of a graph. Both entry points look only at the first Node child of the root element.
 * Reading initialises the graph, creates the local and the remote node and sends a visitor through
 * the parameters element, which matches the elements it meets to attributes by name.
 */
#include "project/PrefsVisitor.h"

#include <cstring>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeFromText.h"
#include "nodes/AttributeLayout.h"
#include "nodes/Node.h"
#include "nodes/RootNodeGraph.h"

namespace {

constexpr const char* preferencesNodeName = "%%%APPLICATIONPREFERENCES%%%";
constexpr unsigned legacyPreferencesVersion = 1200000;

const tinyxml2::XMLElement* rootElement(const tinyxml2::XMLNode& document)
{
    // A parsed document is itself an XMLNode and has to be asked for its root; an element passed
    // directly stands as the root, and other node kinds give null.
    if (const tinyxml2::XMLDocument* asDocument = document.ToDocument())
        return asDocument->RootElement();
    return document.ToElement();
}

const tinyxml2::XMLElement* parametersElement(const tinyxml2::XMLNode& document)
{
    const tinyxml2::XMLElement* root = rootElement(document);
    const tinyxml2::XMLElement* node = root != nullptr ? root->FirstChildElement("Node") : nullptr;
    return node != nullptr ? node->FirstChildElement("parameters") : nullptr;
}

// Sets the attribute named like the element on the node; false when the node has none.
bool setNamed(Node* node, const tinyxml2::XMLElement& element)
{
    if (node == nullptr)
        return false;
    const AttributeLayout* layout = node->attributes().layout();
    const uint32_t index = layout != nullptr ? layout->findIndexByName(element.Name()) : AttributeLayout::notFound;
    if (index == AttributeLayout::notFound)
        return false;
    // GetText returns null for an empty element, which then sets the attribute to the empty string
    // instead of leaving it at its default.
    const char* text = element.GetText();
    setAttributeFromString(node, index, AttributeType(0), text != nullptr ? text : "");
    return true;
}

} // namespace

bool isLegacyPreferences(const tinyxml2::XMLNode& document)
{
    const tinyxml2::XMLElement* root = rootElement(document);
    const tinyxml2::XMLElement* node = root != nullptr ? root->FirstChildElement("Node") : nullptr;
    const tinyxml2::XMLElement* name = node != nullptr ? node->FirstChildElement("name") : nullptr;
    if (name == nullptr)
        return false;
    // An empty name element gives null here, which strcmp must not receive.
    const char* text = name->GetText();
    return std::strcmp(text != nullptr ? text : "", preferencesNodeName) == 0 &&
           node->FirstChildElement("parameters") != nullptr;
}

void readLegacyPreferences(const tinyxml2::XMLNode& document, RootNodeGraph* graph)
{
    const tinyxml2::XMLElement* parameters = parametersElement(document);
    // Checked before init, so a document without parameters leaves the graph as it was.
    if (parameters == nullptr)
    {
        Log::error("No xml parameters element found.");
        return;
    }
    if (graph == nullptr)
        return;
    graph->init(legacyPreferencesVersion, false);
    Node* local = graph->createNode(NT_LOCAL_APP_PREFS, 3, "", false, true, {0.0f, 0.0f});
    Node* remote = graph->createNode(NT_REMOTE_APP_PREFS, 3, "", false, true, {0.0f, 0.0f});
    PrefsVisitor visitor(remote, local);
    parameters->Accept(&visitor);
}

bool PrefsVisitor::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute*)
{
    if (!setNamed(remoteNode, element))
        setNamed(localNode, element);
    // True makes tinyxml2 go on into the children, so an unmatched grouping element still has its
    // contents visited.
    return true;
}
