#include "export/GeometryGroupTree.h"

#include <gtest/gtest.h>

#include "export/ExportTestSupport.h"

namespace plugintest {

namespace grouptreetest {

std::vector<Zizuza::ApiNode*> scatterNodes(size_t count)
{
    std::vector<Zizuza::ApiNode*> nodes;
    for (size_t i = 0; i < count; ++i)
        nodes.push_back(createRootNode(NT_GEO_SCATTER, ("S" + std::to_string(i)).c_str()));
    return nodes;
}

std::vector<Zizuza::ApiNode*> leavesOf(Zizuza::ApiNode* group)
{
    std::vector<Zizuza::ApiNode*> leaves;
    collectGroupLeaves(group, leaves);
    return leaves;
}

// The widest group in the tree under node.
Int32 widestGroup(Zizuza::ApiNode* node)
{
    if (node == nullptr || node->type() != NT_GEO_GROUP)
        return 0;
    Int32 widest = node->getInt(A_PIN_COUNT);
    for (Int32 i = 0; i < node->getInt(A_PIN_COUNT); ++i)
        widest = std::max(widest, widestGroup(node->connectedNodeIx(unsigned(i))));
    return widest;
}

} // namespace grouptreetest

using namespace grouptreetest;

// More entries than one group takes go through inner groups, in order and at any depth; a
// shorter list later takes the inner groups away; an unchanged list changes nothing.
TEST_F(MainGroupEngineTest, LongListsSpreadOverInnerGroupsInOrder)
{
    Zizuza::ApiNode* group = createRootNode(NT_GEO_GROUP, "Group");
    ASSERT_NE(group, nullptr);
    const std::vector<Zizuza::ApiNode*> all = scatterNodes(10);
    struct Case
    {
        size_t entries, capacity;
        Int32 topPins;
    };
    for (const Case& c : {Case {2, 3, 2}, Case {7, 3, 3}, Case {10, 3, 3}, Case {9, 3, 3}, Case {10, 4, 3}, Case {3, 3, 3}})
    {
        SCOPED_TRACE(std::to_string(c.entries) + " over " + std::to_string(c.capacity));
        const std::vector<Zizuza::ApiNode*> entries(all.begin(), all.begin() + std::ptrdiff_t(c.entries));
        EXPECT_TRUE(fillGeometryGroup(group, entries, c.capacity));
        EXPECT_EQ(group->getInt(A_PIN_COUNT), c.topPins);
        EXPECT_EQ(leavesOf(group), entries);
        EXPECT_LE(widestGroup(group), Int32(c.capacity));
        EXPECT_FALSE(fillGeometryGroup(group, entries, c.capacity)) << "nothing to change";
    }
    // Ten over three: the inner groups of four were split again; going flat removes them all.
    fillGeometryGroup(group, all, 3);
    Zizuza::ApiNode* inner = group->connectedNodeIx(0);
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->type(), NT_GEO_GROUP);
    Zizuza::ApiNode* innermost = inner->connectedNodeIx(0);
    ASSERT_NE(innermost, nullptr);
    EXPECT_EQ(innermost->type(), NT_GEO_GROUP);
    const std::vector<Zizuza::ApiNode*> two(all.begin(), all.begin() + 2);
    EXPECT_TRUE(fillGeometryGroup(group, two, 3));
    EXPECT_EQ(leavesOf(group), two);
    EXPECT_FALSE(itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), inner));
    EXPECT_FALSE(itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), innermost));
    for (Zizuza::ApiNode* s : all)
        EXPECT_TRUE(itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), s)) << "entries are never destroyed";
}

// Past the engine's own limit: the engine takes the tree (each group has the pins it was told),
// and every entry is reached from the top.
TEST_F(MainGroupEngineTest, MoreEntriesThanOneEngineGroupTakesAreAllReached)
{
    const size_t count = kGroupNodeInputs + 4464;
    Zizuza::ApiNode* group = createRootNode(NT_GEO_GROUP, "Group");
    ASSERT_NE(group, nullptr);
    const std::vector<Zizuza::ApiNode*> entries = scatterNodes(count);
    EXPECT_TRUE(fillGeometryGroup(group, entries));
    ASSERT_EQ(group->getInt(A_PIN_COUNT), 2);
    for (unsigned k = 0; k < 2; ++k)
    {
        Zizuza::ApiNode* inner = group->connectedNodeIx(k);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->pinCount(), size_t(k == 0 ? kGroupNodeInputs : 4464));
    }
    EXPECT_EQ(leavesOf(group), entries);
}

} // namespace plugintest
