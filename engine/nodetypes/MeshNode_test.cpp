/*
 * Exercises mesh nodes in a live node graph, both with arrays set directly and with small OBJ
 * files written to a temporary folder. The fixture writes the files before each test; a test then
 * sets attributes, evaluates the node and compares its arrays, pins and held FileMesh. Several
 * tests overwrite a file between two evaluations, so the vertex count tells which content the node
 * ended up with.
 */
#include "nodetypes/MeshNode.h"

#include "import/FileMesh.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodetypes/GeometryTestSupport.h"
#include "project/ProjectTestSupport.h"

namespace meshNodeTest
{
using namespace geometryTest;

// Three materials, normals and two objects.
const char* const threeMaterials = "mtllib three.mtl\n"
                                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                   "vn 0 0 1\n"
                                   "o first\nusemtl m1\nf 1//1 2//1 3//1\n"
                                   "usemtl m2\nf 1//1 3//1 4//1\n"
                                   "o second\nusemtl m3\nf 2//1 3//1 4//1\n";
const char* const threeMaterialsMtl = "newmtl m1\nKd 1 0 0\nnewmtl m2\nKd 0 1 0\nnewmtl m3\nKd 0 0 1\n";
// Three vertices against the four of threeMaterials: after one file is overwritten with the other,
// a count of 4 proves that the new content was read.
const char* const oneTriangle = "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n";

class MeshNodes : public liveGraphTest::LiveGraphTest
{
protected:
    projectTest::TemporaryFolder folder;
    projectTest::LogCapture log;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        registerGeometryProbe();
        folder.write("three.obj", threeMaterials);
        folder.write("three.mtl", threeMaterialsMtl);
        folder.write("one.obj", oneTriangle);
    }

    MeshNode* meshNode() { return static_cast<MeshNode*>(root->createNode(NT_GEO_MESH, 0, "", false, true, {0, 0})); }

    void load(MeshNode& node, const std::string& file)
    {
        setText(node, A_FILENAME, file.empty() ? "" : folder.file(file).toString());
        node.evaluate(false);
    }

    // Gives the length of an array attribute. The node must hold the attribute, as the result of
    // find is used unchecked, and types other than float3 and string are read as int arrays.
    static size_t count(const NodeItem& node, AttributeId id)
    {
        const AttributeValue* value = node.attributes().find(id);
        switch (value->info->type)
        {
        case AT_FLOAT3: return value->getFloat3Array()->size();
        case AT_STRING: return value->getStringArray()->size();
        default: return value->getIntArray()->size();
        }
    }
    static std::string text(const NodeItem& node, AttributeId id) { return node.attributes().find(id)->getString(); }
};
} // namespace meshNodeTest

using namespace meshNodeTest;

TEST_F(MeshNodes, ClientBuiltMeshesGetPinsFromTheirNameArrays)
{
    const bool objectLayersRegistered = NodeTypeRegistry::instance().nodeInfo(NT_OBJECTLAYER) != nullptr;
    const struct
    {
        std::vector<std::string> materials;
        std::vector<std::string> objects;
        int objectLayerImport;
        std::vector<std::string> pins;
    } cases[] = {
        {{"a", "b"}, {"x", "y"}, 1, {"a", "b"}},
        {{}, {}, 1, {""}},
        {{"a", "b"}, {"x", "y"}, 3, {"a", "b", "x", "y"}},
        {{"a"}, {}, 3, {"a", ""}},
    };
    for (const auto& c : cases)
    {
        MeshNode* mesh = meshNode();
        setInt(*mesh, A_GEOIMP_OBJECT_LAYER_IMPORT, c.objectLayerImport);
        setNames(*mesh, A_MATERIAL_NAMES, c.materials);
        setNames(*mesh, A_OBJECT_NAMES, c.objects);
        mesh->evaluate(false);
        EXPECT_EQ(pinNames(*mesh), c.pins);
        const std::vector<NodePin*>& pins = mesh->dynamicPinList();
        for (size_t i = 0; i < pins.size(); ++i)
        {
            // An empty material list still makes one pin, so object pins start at index 1 at the
            // earliest. For materials {"a"} without objects, index 0 is the material pin and index
            // 1 the unnamed object layer pin.
            const bool objectPin = i >= std::max<size_t>(c.materials.size(), 1);
            EXPECT_EQ(pins[i]->type(), objectPin ? PT_OBJECTLAYER : PT_MATERIAL) << i;
            // Object layer pins hold a new object layer each.
            if (objectPin && objectLayersRegistered)
                EXPECT_NE(pins[i]->ownedItem(), nullptr) << i;
        }
    }
}

// With the import mode 2 the names "x" and "y" are reset before the pins are rebuilt. The empty
// array then yields a single object layer pin, where mode 3 keeps one per name.
TEST_F(MeshNodes, LoadingAsOneObjectLayerDropsTheObjectNames)
{
    MeshNode* mesh = meshNode();
    setInt(*mesh, A_GEOIMP_OBJECT_LAYER_IMPORT, 2);
    setNames(*mesh, A_OBJECT_NAMES, {"x", "y"});
    mesh->evaluate(false);
    EXPECT_EQ(count(*mesh, A_OBJECT_NAMES), 0u);
    // One unnamed material pin and one object layer pin (the node system keeps names unique).
    ASSERT_EQ(mesh->dynamicPinList().size(), 2u);
    EXPECT_EQ(mesh->dynamicPinList()[0]->type(), PT_MATERIAL);
    EXPECT_EQ(mesh->dynamicPinList()[1]->type(), PT_OBJECTLAYER);
}

TEST_F(MeshNodes, AFailedLoadRestoresTheFileLoadedLast)
{
    MeshNode* mesh = meshNode();
    load(*mesh, "three.obj");
    ASSERT_NE(mesh->mesh(), nullptr);
    EXPECT_EQ(count(*mesh, A_VERTICES), 4u);
    const std::vector<std::string> pins = pinNames(*mesh);
    EXPECT_EQ(pins, (std::vector<std::string>{"m1", "m2", "m3"}));

    // The load fails while three.obj is still held, so restore writes its name and arrays back.
    // The pins are not rebuilt on this path and have to match the list taken before.
    load(*mesh, "missing.obj");
    EXPECT_EQ(text(*mesh, A_FILENAME), folder.file("three.obj").toString());
    EXPECT_EQ(count(*mesh, A_VERTICES), 4u);
    EXPECT_EQ(pinNames(*mesh), pins);

    // A node that never loaded anything falls back to all defaults.
    MeshNode* fresh = meshNode();
    load(*fresh, "missing.obj");
    EXPECT_EQ(text(*fresh, A_FILENAME), "");
    EXPECT_EQ(fresh->mesh(), nullptr);
}

TEST_F(MeshNodes, AReloadReadsTheFileAgain)
{
    MeshNode* mesh = meshNode();
    load(*mesh, "one.obj");
    FileMesh* first = mesh->mesh();
    ASSERT_NE(first, nullptr);
    folder.write("one.obj", threeMaterials);
    setBool(*mesh, A_RELOAD, true);
    mesh->evaluate(false);
    ASSERT_NE(mesh->mesh(), nullptr);
    // The old pointer is only compared, not followed, since the old mesh may be gone by now. A
    // different address shows that the reload made a new FileMesh instead of handing out the held
    // one.
    EXPECT_NE(mesh->mesh(), first);
    EXPECT_EQ(count(*mesh, A_VERTICES), 4u);
    EXPECT_FALSE(mesh->attributes().valueById(A_RELOAD).getBool());
}

TEST_F(MeshNodes, AReloadReachesEveryMeshOfTheFile)
{
    MeshNode* first = meshNode();
    MeshNode* second = meshNode();
    load(*first, "one.obj");
    load(*second, "one.obj");
    ASSERT_NE(second->mesh(), nullptr);
    // Both nodes must hold the same FileMesh here. Only the first is evaluated afterwards, so the
    // second can get the new file through fileDataReplaced alone.
    ASSERT_EQ(first->mesh(), second->mesh());
    folder.write("one.obj", threeMaterials);
    setBool(*first, A_RELOAD, true);
    first->evaluate(false);
    // The other mesh was told of the newer file and took it over, arrays and all.
    EXPECT_EQ(second->mesh(), first->mesh());
    EXPECT_EQ(count(*second, A_VERTICES), 4u);
}

TEST_F(MeshNodes, ImportSettingsReachTheLoaderAndStayAsEdited)
{
    MeshNode* mesh = meshNode();
    setBool(*mesh, A_GEOIMP_LOAD_VERTEX_NORMALS, false);
    load(*mesh, "three.obj");
    ASSERT_NE(mesh->mesh(), nullptr);
    EXPECT_EQ(count(*mesh, A_NORMALS), 0u);
    EXPECT_FALSE(mesh->attributes().valueById(A_GEOIMP_LOAD_VERTEX_NORMALS).getBool());

    // The client's edit reads the file again with it, instead of the file's copy winning.
    setBool(*mesh, A_GEOIMP_LOAD_VERTEX_NORMALS, true);
    // File, package and mesh id are unchanged and no reload is asked for, so the edited import
    // setting alone causes this second read. The file has one normal, which now has to arrive.
    mesh->evaluate(false);
    EXPECT_TRUE(mesh->attributes().valueById(A_GEOIMP_LOAD_VERTEX_NORMALS).getBool());
    EXPECT_GT(count(*mesh, A_NORMALS), 0u);
    // A reload keeps the edited settings too.
    setBool(*mesh, A_RELOAD, true);
    mesh->evaluate(false);
    EXPECT_TRUE(mesh->attributes().valueById(A_GEOIMP_LOAD_VERTEX_NORMALS).getBool());
    EXPECT_GT(count(*mesh, A_NORMALS), 0u);
}

// The pin m2 exists before the load and holds a probe node. Loading m1, m2 and m3 moves it from
// index 0 to 1 with its node, while the new pins at 0 and 2 receive materials from the file.
TEST_F(MeshNodes, OnlyNewMaterialPinsReceiveMaterials)
{
    MeshNode* mesh = meshNode();
    setNames(*mesh, A_MATERIAL_NAMES, {"m2"});
    mesh->evaluate(false);
    Node* kept = mesh->dynamicPinList()[0]->createNode(MATERIAL_PROBE, 0, "", false, true, {0, 0});
    ASSERT_NE(kept, nullptr);
    load(*mesh, "three.obj");
    const std::vector<NodePin*>& pins = mesh->dynamicPinList();
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_EQ(pins[1]->ownedItem(), kept);
    // The check for created materials applies only when the diffuse material type is registered in
    // this build.
    if (NodeTypeRegistry::instance().nodeInfo(NT_MAT_DIFFUSE))
    {
        EXPECT_NE(pins[0]->ownedItem(), nullptr);
        EXPECT_NE(pins[2]->ownedItem(), nullptr);
    }
}

TEST_F(MeshNodes, MeshesOfTheSameArraysShareOneGeometry)
{
    MeshNode* first = meshNode();
    load(*first, "one.obj");
    MeshNode* second = meshNode();
    load(*second, "one.obj");
    ASSERT_FALSE(first->geometryKey().isEmpty());
    EXPECT_EQ(first->geometryKey().geometryId(), second->geometryKey().geometryId());
    EXPECT_EQ(first->geometryKey().useCount(), 2);
    // Each node counts as one use of the shared geometry, so destroying the second takes the count
    // from 2 to 1 and leaves the first node's key valid.
    root->destroyItem(second, false);
    EXPECT_EQ(first->geometryKey().useCount(), 1);

    EXPECT_TRUE(first->needsFileData());
    EXPECT_FALSE(meshNode()->needsFileData());
    EXPECT_TRUE(first->isAttributeVisible(A_FILENAME));
    EXPECT_TRUE(first->isAttributeVisible(A_WINDING_ORDER));
    EXPECT_FALSE(first->isAttributeVisible(A_MESH_ID));
    // Arrays that came from a file are hidden, while the winding order above is an import setting
    // and stays visible.
    EXPECT_FALSE(first->isAttributeVisible(A_VERTICES));
    EXPECT_FALSE(first->isAttributeVisible(A_CONSTANT_TOPOLOGY));
}

TEST_F(MeshNodes, EmptyingTheFileNameKeepsTheArraysAsTheNodesOwn)
{
    MeshNode* mesh = meshNode();
    load(*mesh, "three.obj");
    load(*mesh, "");
    // Clearing the name drops the held mesh without resetting the attributes. The four vertices
    // and the material names stay, and with them the three pins.
    EXPECT_EQ(mesh->mesh(), nullptr);
    EXPECT_EQ(count(*mesh, A_VERTICES), 4u);
    EXPECT_EQ(pinNames(*mesh), (std::vector<std::string>{"m1", "m2", "m3"}));
    // 69 descriptions; A_GEOIMP_INVERT_FACE_NORMALS belongs to older versions only.
    EXPECT_EQ(mesh->info().attributeInfos.count(), 69u);
    EXPECT_EQ(mesh->attributes().count(), 68u);
}
