/*
 * Checks the static queries of ApiInfo against fixed expectations: version and system texts, names
 * and ids, type records, and the lists of compatible types. The tests use the fixture's log object
 * to look for the line that a failed query must write. Node type 52 serves as a type that is not
 * known, and the records of the test types are asked for through apiTestTypes. A failed lookup is
 * expected to give a fixed fallback, such as an empty text, an unknown id, null or a placeholder
 * record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "api/ApiTestTypes.h"
#include "api/zizuza.h"
#include "nodes/NodesTestSupport.h"

namespace apiInfoTest
{
using Zizuza::ApiInfo;

class ApiInfoTest : public ::testing::Test
{
protected:
    NodesTestLog log;
};

TEST_F(ApiInfoTest, VersionNameAndSystem)
{
    EXPECT_EQ(2250000, ApiInfo::zizuzaVersion());
    EXPECT_STREQ("VazivuDodaro 2.25", ApiInfo::zizuzaName());
    // EXPECT_EQ on two C strings compares addresses, so both calls must hand out the same pointer,
    // not just equal text.
    EXPECT_EQ(ApiInfo::zizuzaName(), ApiInfo::zizuzaName());
    const std::string os = ApiInfo::osVersionInfo();
    // With start position 0, rfind can match at the front alone, which makes this a prefix test: a
    // text with "Linux " further in gives npos, not 0.
    EXPECT_EQ(0u, os.rfind("Linux ", 0)) << os;
    EXPECT_NE(std::string::npos, os.find("-bit")) << os;
    const char* vendor = nullptr;
    unsigned int clock = 0;
    unsigned int cores = 0;
    ApiInfo::cpuInfo(&vendor, nullptr, clock, cores);
    ASSERT_NE(nullptr, vendor);
    EXPECT_GT(cores, 0u);
}

TEST_F(ApiInfoTest, TypeNamesAndUnknownValues)
{
    EXPECT_STREQ("NT_NIM_VERSION", ApiInfo::getNodeTypeName(Zizuza::NodeType(92)));
    EXPECT_STREQ("", ApiInfo::getNodeTypeName(Zizuza::NodeType(52)));
    EXPECT_TRUE(log.contains("Unknown node type 52"));
    EXPECT_STREQ("AT_FLOAT", ApiInfo::getAttributeTypeName(AT_FLOAT));
    EXPECT_STREQ("value", ApiInfo::getAttributeName(A_VALUE));
    EXPECT_STREQ("A_VALUE", ApiInfo::getAttributeIdName("value"));
    EXPECT_EQ(A_VALUE, ApiInfo::getAttributeId("value"));
    EXPECT_EQ(A_UNKNOWN, ApiInfo::getAttributeId("no such attribute"));
    EXPECT_TRUE(log.contains("Unknown attribute name 'no such attribute'"));
    EXPECT_EQ(A_UNKNOWN, ApiInfo::getAttributeId(nullptr));
    EXPECT_TRUE(log.contains("Unknown attribute name '(null)'"));
    EXPECT_EQ(P_UNKNOWN, ApiInfo::getPinId(nullptr));
}

TEST_F(ApiInfoTest, TypeRecordsAndDescriptions)
{
    const Zizuza::ApiNodeInfo* floatValue = ApiInfo::nodeInfo(NT_FLOAT);
    ASSERT_NE(nullptr, floatValue);
    EXPECT_EQ(floatValue, ApiInfo::nodeInfo(NT_FLOAT));
    EXPECT_EQ(NT_FLOAT, floatValue->type);
    EXPECT_EQ(PT_FLOAT, floatValue->outputType);
    EXPECT_STREQ("Float value", floatValue->defaultName);
    EXPECT_STREQ("|Values|Float value", floatValue->category);
    EXPECT_TRUE(floatValue->takesPinDefaultValues);
    EXPECT_FALSE(floatValue->isLinker);
    const Zizuza::ApiNodeInfo* consumer = ApiInfo::nodeInfo(apiTestTypes::consumerType());
    ASSERT_NE(nullptr, consumer);
    EXPECT_EQ(2u, consumer->staticPinCount);
    EXPECT_EQ(2u, consumer->attributeCount);
    // An unknown node type gives null, while a known type with a bad index, such as 99 below,
    // gives a placeholder record whose id is unknown.
    EXPECT_EQ(nullptr, ApiInfo::nodeInfo(Zizuza::NodeType(52)));
    const Zizuza::ApiNodeGraphInfo* standard = ApiInfo::graphInfo(GT_STANDARD);
    ASSERT_NE(nullptr, standard);
    EXPECT_EQ(GT_STANDARD, standard->type);
    const Zizuza::ApiAttributeInfo* value = ApiInfo::attributeInfo(apiTestTypes::valuesType(), 5);
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(A_VALUE, value->id);
    EXPECT_EQ(AT_FLOAT, value->type);
    EXPECT_EQ(nullptr, ApiInfo::attributeInfo(Zizuza::NodeType(52), 0));
    const Zizuza::ApiAttributeInfo* missing = ApiInfo::attributeInfo(apiTestTypes::valuesType(), 99);
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(A_UNKNOWN, missing->id);
    EXPECT_TRUE(log.contains("Tried to access attribute info via invalid index 99"));
    const Zizuza::ApiNodePinInfo* pin = ApiInfo::nodePinInfo(apiTestTypes::consumerType(), 1);
    ASSERT_NE(nullptr, pin);
    EXPECT_EQ(P_INPUT, pin->id);
    // The consumer type has 2 static pins, so 0 and 1 are valid and 2 is the first index past the
    // end.
    const Zizuza::ApiNodePinInfo* nullPin = ApiInfo::nodePinInfo(apiTestTypes::consumerType(), 2);
    ASSERT_NE(nullptr, nullPin);
    EXPECT_EQ(P_UNKNOWN, nullPin->id);
    // Pin descriptions fall back as attribute descriptions do, with the same line and text.
    EXPECT_TRUE(log.contains("Tried to access attribute info via invalid index 2"));
    EXPECT_STREQ("Null attribute info used as fallback in case an attribute info can't be found",
                 nullPin->description);
}

TEST_F(ApiInfoTest, CompatibleTypesAreKeptPerThread)
{
    Zizuza::NodeGraphType* graphs = nullptr;
    Zizuza::NodeType* nodes = nullptr;
    unsigned long graphCount = 7;
    unsigned long nodeCount = 7;
    ApiInfo::getCompatibleTypes(PT_FLOAT, graphs, graphCount, nodes, nodeCount);
    ASSERT_GT(nodeCount, 0u);
    EXPECT_NE(nodes + nodeCount, std::find(nodes, nodes + nodeCount, NT_FLOAT));
    // The elements are copied, since `nodes` points into memory the test does not own. The later
    // comparison reads through that same pointer after another thread has made its own query.
    const std::vector<Zizuza::NodeType> mine(nodes, nodes + nodeCount);
    std::thread other([] {
        Zizuza::NodeGraphType* g = nullptr;
        Zizuza::NodeType* n = nullptr;
        unsigned long gc = 0;
        unsigned long nc = 0;
        ApiInfo::getCompatibleTypes(PT_BOOL, g, gc, n, nc);
        ApiInfo::osVersionInfo();
    });
    other.join();
    EXPECT_EQ(mine, std::vector<Zizuza::NodeType>(nodes, nodes + nodeCount));
    // The four variables still hold the PT_FLOAT result, so null and 0 afterwards show that the
    // call overwrites them when nothing matches.
    ApiInfo::getCompatibleTypes(PT_UNKNOWN, graphs, graphCount, nodes, nodeCount);
    EXPECT_EQ(nullptr, graphs);
    EXPECT_EQ(0u, graphCount);
    EXPECT_EQ(nullptr, nodes);
    EXPECT_EQ(0u, nodeCount);
}
} // namespace apiInfoTest
