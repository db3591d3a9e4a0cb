// A client's view: only the public header. It builds a mesh through the item interface by id,
// by readable name and by index and reads it back through array views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/ApiTestTypes.h"
#include "api/zizuza.h"

namespace apiClientTest
{
using namespace Zizuza;

class ApiClientTest : public ::testing::Test
{
protected:
    ApiRootNodeGraph* scene = nullptr;
    ApiItem* mesh = nullptr;

    void SetUp() override
    {
        scene = ApiRootNodeGraph::create(ApiInfo::zizuzaVersion());
        mesh = ApiNode::create(apiTestTypes::meshType(), *scene, true);
        ASSERT_NE(nullptr, mesh);
    }

    void TearDown() override { scene->destroy(); }

    unsigned int indexOf(AttributeId id) const
    {
        unsigned int index = 0;
        EXPECT_TRUE(mesh->findAttr(id, index)) << id;
        return index;
    }
};

TEST_F(ApiClientTest, BuildsAMeshByIdNameAndIndex)
{
    const Vec3<float> vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const int verticesPerPoly[] = {4};
    const int indices[] = {0, 1, 2, 3};
    const char* materials[] = {"floor"};
    std::vector<std::string> objects{"tile", "grout"};
    std::vector<const char*> objectNames{objects[0].c_str(), objects[1].c_str()};
    const unsigned char bytes[] = {1, 2, 3, 250};

    mesh->set(A_VERTICES, vertices, 4, true);
    mesh->set("verticesPerPoly", verticesPerPoly, 1, true);
    mesh->setIx(indexOf(A_POLY_VERTEX_INDICES), indices, 4, true);
    mesh->set(ApiInfo::getAttributeName(A_MATERIAL_NAMES), materials, 1, false);
    mesh->setIx(indexOf(A_OBJECT_NAMES), objectNames.data(), objectNames.size(), false);
    mesh->set(A_BUFFER, bytes, sizeof bytes, false);
    mesh->set(A_CONSTANT_TOPOLOGY, true, false);
    mesh->evaluate();
    objects[0] = "changed";

    const ApiArray<Vec3<float>> v = mesh->getFloat3Array(A_VERTICES);
    ASSERT_EQ(4u, v.size);
    EXPECT_EQ(1.0f, v.data[2].y);
    EXPECT_EQ(1u, mesh->getIntArray("verticesPerPoly").size);
    const ApiArray<int> i = mesh->getIntArrayIx(indexOf(A_POLY_VERTEX_INDICES));
    ASSERT_EQ(4u, i.size);
    EXPECT_EQ(0, std::memcmp(indices, i.data, sizeof indices));
    ApiArray<const char*> names;
    mesh->get(A_OBJECT_NAMES, names);
    ASSERT_EQ(2u, names.size);
    EXPECT_STREQ("tile", names.data[0]);
    EXPECT_STREQ("floor", mesh->getStringArray("materialNames").data[0]);
    ApiArray<unsigned char> b;
    mesh->getIx(indexOf(A_BUFFER), b);
    ASSERT_EQ(4u, b.size);
    EXPECT_EQ(250, b.data[3]);
    EXPECT_TRUE(mesh->getBool(A_CONSTANT_TOPOLOGY));
    EXPECT_FALSE(mesh->attrAreDirty());
}

TEST_F(ApiClientTest, ViewsStayUntilTheAttributeChanges)
{
    const float first[] = {1, 2, 3};
    mesh->set(A_HAIR_THICKNESS, first, 3, false);
    const ApiArray<float> view = mesh->getFloatArray(A_HAIR_THICKNESS);
    EXPECT_EQ(view.data, mesh->getFloatArray(A_HAIR_THICKNESS).data);
    const float second[] = {4, 5};
    mesh->set(A_HAIR_THICKNESS, second, 2, false);
    const ApiArray<float> fresh = mesh->getFloatArray(A_HAIR_THICKNESS);
    ASSERT_EQ(2u, fresh.size);
    EXPECT_EQ(5.0f, fresh.data[1]);
}

TEST_F(ApiClientTest, NullHandlesGiveFallbacks)
{
    // Null at run time, as a client holds it; calls through it are the contract.
    ApiItem* volatile none = nullptr;
    EXPECT_STREQ("", none->name());
    EXPECT_EQ(0u, none->attrCount());
    EXPECT_EQ(Matrix<float>::identity().m[0].x, none->getMatrix(A_TRANSFORM).m[0].x);
    EXPECT_EQ(0u, none->getFloat3Array(A_VERTICES).size);
    const float values[] = {1};
    none->set(A_VALUE, 1.0f, true);
    none->set(A_HAIR_THICKNESS, values, 1, true);
    none->setAnim(A_VALUE, ApiTimeSampling(), values, 1, true);
    none->clearAnim(A_VALUE);
    none->destroy();
    ApiItemArray tree;
    none->collectItemTree(tree);
    EXPECT_EQ(0u, tree.size());
}
} // namespace apiClientTest
