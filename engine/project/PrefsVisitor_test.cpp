/*
 * Checks that legacy preferences are recognised by exact name and shape, that a document without
 * parameters leaves the graph's version alone, and that values reach the right preference node.
 * One helper builds the documents as strings, which tinyxml2 then parses. The filling test first
 * reads an empty parameter set to learn which text attribute each node has alone, then builds its
 * real document from those names, so it relies on no fixed attribute name.
 */
#include "project/PrefsVisitor.h"

#include <gtest/gtest.h>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeLayout.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NodesTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace prefsVisitorTest
{

// The parameters argument is inserted as raw markup, so an empty string leaves the element out
// altogether instead of making an empty one.
std::string preferencesDocument(const char* name, const char* parameters)
{
    return std::string("<RVS_1_0_31_Scene><Node><name>") + name + "</name>" + parameters + "</Node></RVS_1_0_31_Scene>";
}

TEST(PrefsVisitor, OnlyTheExactPseudoNodeNameWithParametersIsTakenForPreferences)
{
    // The first case shows that an empty parameters element is enough. Each of the others changes
    // one thing: the letter case, no parameters, an empty name, no name element.
    const std::pair<std::string, bool> cases[] = {
        {preferencesDocument("%%%APPLICATIONPREFERENCES%%%", "<parameters/>"), true},
        {preferencesDocument("%%%applicationpreferences%%%", "<parameters/>"), false},
        {preferencesDocument("%%%APPLICATIONPREFERENCES%%%", ""), false},
        {preferencesDocument("", "<parameters/>"), false},
        {"<RVS_1_0_31_Scene><Node><parameters/></Node></RVS_1_0_31_Scene>", false},
    };
    for (const auto& c : cases)
    {
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(c.first.c_str()), tinyxml2::XML_SUCCESS);
        EXPECT_EQ(isLegacyPreferences(document), c.second) << c.first;
    }
}

TEST(PrefsVisitor, ADocumentWithoutParametersIsReportedAndLeavesTheGraph)
{
    NodesTestLog log;
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(preferencesDocument("%%%APPLICATIONPREFERENCES%%%", "").c_str()), tinyxml2::XML_SUCCESS);
    RootNodeGraph graph;
    // Taken before the read, because a read that gets past the parameters check calls init with a
    // version of its own.
    const int32_t version = graph.version();
    readLegacyPreferences(document, &graph);
    EXPECT_TRUE(NodesTestLog::contains("No xml parameters element found."));
    EXPECT_EQ(graph.version(), version);
}

} // namespace prefsVisitorTest

namespace prefsVisitorTest
{

// The first plain text attribute of the node that the other node lacks.
const AttributeInfo* textAttributeOnlyOn(Node& node, Node& other)
{
    const AttributeLayout* layout = node.attributes().layout();
    const AttributeLayout* otherLayout = other.attributes().layout();
    for (uint32_t i = 0; i < layout->count(); ++i)
    {
        const AttributeInfo* info = layout->info(i);
        // Attributes are compared by id, since an index has a meaning only within its own layout.
        // Arrays are passed over because the test reads the value back with getString.
        if (info->type == AT_STRING && !info->isArray && otherLayout->findIndex(info->id) == AttributeLayout::notFound)
            return info;
    }
    return nullptr;
}

TEST(PrefsVisitor, ALegacyDocumentFillsBothPreferenceNodesAtAnyDepth)
{
    const NodeTypeRegistry& registry = NodeTypeRegistry::instance();
    if (registry.nodeInfo(NT_LOCAL_APP_PREFS) == nullptr || registry.nodeInfo(NT_REMOTE_APP_PREFS) == nullptr)
        GTEST_SKIP() << "the preference node types are not registered in this build";
    tinyxml2::XMLDocument empty;
    ASSERT_EQ(empty.Parse(preferencesDocument("%%%APPLICATIONPREFERENCES%%%", "<parameters/>").c_str()),
              tinyxml2::XML_SUCCESS);
    RootNodeGraph defaults;
    readLegacyPreferences(empty, &defaults);
    EXPECT_EQ(defaults.version(), 1200000);
    Node* local = defaults.findFirstNode(NT_LOCAL_APP_PREFS);
    Node* remote = defaults.findFirstNode(NT_REMOTE_APP_PREFS);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(remote, nullptr);
    // Both nodes are created even when the document holds no preference at all.
    EXPECT_EQ(defaults.ownedItems().size(), 2u);
    const AttributeInfo* localText = textAttributeOnlyOn(*local, *remote);
    const AttributeInfo* remoteText = textAttributeOnlyOn(*remote, *local);
    if (localText == nullptr || remoteText == nullptr)
        GTEST_SKIP() << "the preference nodes have no text attributes of their own";
    const std::string localName = IdNameRegistry::instance().attributeName(localText->id);
    const std::string remoteName = IdNameRegistry::instance().attributeName(remoteText->id);

    // The local attribute appears twice: inside group, which the visitor enters although it is no
    // preference, and again as a later sibling. It is therefore set to "first" and then
    // overwritten with "local value". The unknown element at the end must not disturb the others.
    const std::string parameters = "<parameters><" + remoteName + ">remote value</" + remoteName + "><group><" +
                                   localName + ">first</" + localName + "></group><" + localName + ">local value</" +
                                   localName + "><unknownPreference>x</unknownPreference></parameters>";
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(preferencesDocument("%%%APPLICATIONPREFERENCES%%%", parameters.c_str()).c_str()),
              tinyxml2::XML_SUCCESS);
    // A second graph keeps the filled nodes apart from the default ones read above.
    RootNodeGraph graph;
    readLegacyPreferences(document, &graph);
    Node* filledLocal = graph.findFirstNode(NT_LOCAL_APP_PREFS);
    Node* filledRemote = graph.findFirstNode(NT_REMOTE_APP_PREFS);
    ASSERT_NE(filledLocal, nullptr);
    ASSERT_NE(filledRemote, nullptr);
    EXPECT_STREQ(filledLocal->attributes().valueById(localText->id).getString(), "local value");
    EXPECT_STREQ(filledRemote->attributes().valueById(remoteText->id).getString(), "remote value");
}

} // namespace prefsVisitorTest
