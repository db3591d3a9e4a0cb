#include "app/PrefsVisitor.h"

#include <gtest/gtest.h>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NodesTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace prefsVisitorTest
{

std::string preferencesDocument(const char* name, const char* parameters)
{
    return std::string("<RVS_1_0_31_Scene><Node><name>") + name + "</name>" + parameters + "</Node></RVS_1_0_31_Scene>";
}

TEST(PrefsVisitor, OnlyTheExactPseudoNodeNameWithParametersIsTakenForPreferences)
{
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
    const int32_t version = graph.version();
    readLegacyPreferences(document, &graph);
    EXPECT_TRUE(NodesTestLog::contains("No xml parameters element found."));
    EXPECT_EQ(graph.version(), version);
}

} // namespace prefsVisitorTest
