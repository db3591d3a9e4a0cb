#include "core/ShaderTree.h"

#include <gtest/gtest.h>

#include "core/MaterialHousekeeping.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

BaseShader* namedShader(const char* name)
{
    BaseShader* sh = BaseShader::Alloc(Xcolor);
    sh->SetName(String(name));
    return sh;
}

std::vector<std::string> namesOf(const GeDynamicArray<GeListNode*>& list)
{
    std::vector<std::string> names;
    for (GeListNode* n : list)
        names.push_back(static_cast<BaseList2D*>(n)->GetName().GetStdString());
    return names;
}

// The shader list of the material, X holding A (which holds A1) and B as children, then Y.
TEST_F(PluginTest, ShaderTreesAreCollectedParentsFirstInListOrder)
{
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    BaseShader* x = namedShader("X");
    BaseShader* y = namedShader("Y");
    material->InsertShader(x);
    material->InsertShader(y, x);
    BaseShader* a = namedShader("A");
    a->InsertUnder(x);
    namedShader("B")->InsertUnderLast(x);
    namedShader("A1")->InsertUnder(a);

    GeDynamicArray<GeListNode*> list;
    collectAllShaders(list, material, 1);
    EXPECT_EQ(namesOf(list), (std::vector<std::string> {"X", "A", "A1", "B", "Y"}));
    list.FreeArray();
    collectAllShaders(list, a, 0);
    EXPECT_EQ(namesOf(list), (std::vector<std::string> {"A", "A1", "B"})) << "the node, its siblings and their children";
    list.FreeArray();
    collectAllShaders(list, x, 1);
    EXPECT_EQ(namesOf(list), std::vector<std::string> {}) << "a shader keeps its sub-shaders as children";
    collectAllShaders(list, nullptr, 1);
    EXPECT_EQ(list.GetCount(), 0);
    BaseMaterial::Free(material);
}

TEST_F(PluginTest, ContainerRangesAreCopiedWithBothEnds)
{
    BaseContainer from, to;
    for (Int32 id : {2999, 3000, 3500, 4000, 4001})
        from.SetInt32(id, id);
    to.SetString(3500, String("old"));
    to.SetInt32(10, 1);
    EXPECT_TRUE(copyBaseContainer(&from, &to, 3000, 4000));
    EXPECT_EQ(to.GetDataPointer(2999), nullptr);
    EXPECT_EQ(to.GetInt32(3000), 3000);
    EXPECT_EQ(to.GetInt32(3500), 3500) << "an entry there is overwritten";
    EXPECT_EQ(to.GetInt32(4000), 4000);
    EXPECT_EQ(to.GetDataPointer(4001), nullptr);
    EXPECT_EQ(to.GetInt32(10), 1);
    EXPECT_FALSE(copyBaseContainer(nullptr, &to, 0, 1));
    EXPECT_FALSE(copyBaseContainer(&from, nullptr, 0, 1));
}

} // namespace plugintest
