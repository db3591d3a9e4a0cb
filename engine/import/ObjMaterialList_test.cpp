/*
 * Checks the path from MTL text to material nodes: reading the records, choosing a type from a
 * record and the options, and filling the node's pins. The plain tests need only text and
 * temporary folders, ObjMaterials adds default options and a list, and ObjMaterialNodes adds a
 * holder node whose pin receives the materials built. The list points to the options container, so
 * a test can change an option between two builds and expect the next material to follow.
 */
#include "import/ObjMaterialList.h"

#include <algorithm>
#include <cmath>

#include "import/GeometryImportPreferences.h"
#include "import/MtlReader.h"
#include "import/ObjImportTestSupport.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/TestNodeTypeIds.h"
#include "project/ProjectTestSupport.h"

namespace objMaterialListTest
{
using namespace objImportTest;

// The records of an MTL text, read from a file of a private folder.
std::vector<ObjMaterial> readMtl(const std::string& text)
{
    projectTest::TemporaryFolder folder;
    ObjData data;
    // A line number set beforehand shows that reading a library leaves the OBJ file's own count as
    // it was.
    data.lineNumber = 17;
    EXPECT_TRUE(readMtlFile(data, folder.write("test.mtl", text)));
    EXPECT_EQ(data.lineNumber, 17u);
    return data.materials;
}

ObjMaterial record(Vec3f specular, float shininess, float refractionIndex)
{
    ObjMaterial material = ObjMaterial::mtlDefault();
    material.specular = specular;
    material.shininess = shininess;
    material.refractionIndex = refractionIndex;
    return material;
}

class ObjMaterials : public liveGraphTest::LiveGraphTest
{
protected:
    // Declared before the list, so it is destroyed after the list that points to it.
    AttributeContainer settings{ObjFileMesh::attributeInfos().layoutForVersion(currentEngineVersion)};
    ObjMaterialList list;
};

// A node type with one material pin to build materials in.
const NodeInfo& materialHolderType()
{
    static const NodePinInfo pins[] = {NodePinInfo(P_MATERIAL1, PT_MATERIAL, "Material", "", NT_UNKNOWN)};
    // Built on the first call only, so SetUp() may call this for each test; the call has to come
    // before a holder node is created.
    static const NodeInfo info(NodeType(testNodeTypeIds::OBJ_MATERIAL_HOLDER), PT_GEOMETRY, "", "Material holder", 0,
                               NodeInfo::INTERNAL, &liveGraphTest::TestNode::create, pins, 1, nullptr, 0);
    return info;
}

bool registered(std::initializer_list<NodeType> types)
{
    for (NodeType type : types)
        if (NodeTypeRegistry::instance().nodeInfo(type) == nullptr)
            return false;
    return true;
}

const Node* ownedNode(const Node& node, PinId pin)
{
    // The cast only reaches a non-const lookup. A missing pin, an empty one and one that owns
    // something other than a node all give null.
    const NodePin* found = const_cast<Node&>(node).findPin(pin);
    const NodeItem* item = found != nullptr ? found->ownedItem() : nullptr;
    return item != nullptr && item->isNode() ? static_cast<const Node*>(item) : nullptr;
}

Vec3f colourIn(const Node& material, PinId pin)
{
    const Node* colour = ownedNode(material, pin);
    EXPECT_TRUE(colour != nullptr && colour->type() == NT_TEX_RGB) << pin;
    // After a failed check a colour that no test expects comes back, so the test goes on without
    // reading through null.
    return colour != nullptr ? valueOf(colour->attributes(), A_VALUE).getFloat3() : Vec3f{-1, -1, -1};
}

float greyIn(const Node& material, PinId pin)
{
    const Node* grey = ownedNode(material, pin);
    EXPECT_TRUE(grey != nullptr && grey->type() == NT_TEX_FLOAT) << pin;
    return grey != nullptr ? valueOf(grey->attributes(), A_VALUE).getFloat() : -1.0f;
}

class ObjMaterialNodes : public ObjMaterials
{
protected:
    Node* holder = nullptr;

    void SetUp() override
    {
        ObjMaterials::SetUp();
        // Skipping here leaves holder null, and the test body does not run.
        if (!registered({NT_MAT_DIFFUSE, NT_MAT_GLOSSY, NT_MAT_SPECULAR}))
            GTEST_SKIP() << "the material node types are not registered in this build";
        materialHolderType();
        holder = root->createNode(NodeType(testNodeTypeIds::OBJ_MATERIAL_HOLDER), 0, "", false, true, {0, 0});
        ASSERT_NE(holder, nullptr);
    }

    Node* build(const ObjMaterial& record)
    {
        list.setMaterials(&settings, FileName(), {record});
        return list.createMaterial(0, holder->pin(P_MATERIAL1), false);
    }
};

} // namespace objMaterialListTest

using namespace objMaterialListTest;

TEST(MtlReader, RecordsTakeTheirValuesInAnyKeywordCase)
{
    // The first record shows what wins: KD replaces the earlier Kd and its fourth number is
    // ignored, Tr after d changes nothing, and map_ka gives way to map_Kd whether it comes before
    // or after. The second has Tr alone, so 0.9 is its opacity, and an illum too large for 32 bits
    // stops at INT32_MAX.
    const auto materials = readMtl("Kd 0.1 0.2 0.3\n"
                                   "newmtl  Wood Grain \n"
                                   "KD 0.5 0.25 1 9\nks 0.5 0.5\nNs 100\nNi 1.5\nillum 7\nd 0.3\nTr 0.9\n"
                                   "map_Ka a.png\nmap_Kd  b file.png \nmap_ka c.png\nbump -bm 2 bump.png\nmap_d\n"
                                   "newmtl glass\nTr 0.9\nmap_kd b.png\nmap_ka a.png\nillum 99999999999\n");
    ASSERT_EQ(materials.size(), 2u);
    const ObjMaterial& wood = materials[0];
    EXPECT_EQ(wood.name, "Wood Grain") << "values before the first newmtl belong to the first material";
    EXPECT_TRUE(sameVector(wood.diffuse, {0.5f, 0.25f, 1.0f}));
    EXPECT_TRUE(sameVector(wood.specular, {0, 0, 0})) << "two components leave the colour alone";
    EXPECT_EQ(wood.shininess, 100.0f);
    EXPECT_EQ(wood.refractionIndex, 1.5f);
    EXPECT_EQ(wood.illum, 7);
    EXPECT_EQ(wood.opacity, 0.3f) << "Tr does not override d";
    EXPECT_EQ(wood.diffuseMap, "b file.png");
    EXPECT_EQ(wood.bumpMap, "-bm 2 bump.png");
    EXPECT_EQ(wood.opacityMap, "");
    const ObjMaterial& glass = materials[1];
    EXPECT_EQ(glass.opacity, 0.9f);
    EXPECT_EQ(glass.diffuseMap, "b.png");
    EXPECT_EQ(glass.illum, INT32_MAX);
    EXPECT_TRUE(sameVector(glass.diffuse, {0, 0, 0}));

    // A value without any newmtl still makes one record, with an empty name.
    const auto unnamed = readMtl("# nothing but a colour\nkd 1 1 1\n");
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(unnamed[0].name, "");
}

TEST(MtlReader, AMissingFileLeavesTheRecordsAlone)
{
    ObjData data;
    data.materials.push_back(ObjMaterial::objDefault("kept"));
    EXPECT_FALSE(readMtlFile(data, FileName("/nonexistent/folder/x.mtl")));
    ASSERT_EQ(data.materials.size(), 1u);
    EXPECT_EQ(data.materials[0].name, "kept");
}

TEST(MtlReader, ALibraryReplacesTheMaterialsBeforeItAndAMissingOneWarnsOnly)
{
    projectTest::TemporaryFolder folder;
    folder.write("first.mtl", "newmtl one\nnewmtl two\n");
    folder.write("second.mtl", "newmtl three\nKd 0.2 0.2 0.2\n");
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    // Opened before the first read, so the count of warnings at the end covers all three reads.
    const projectTest::LogCapture log;
    ObjRead obj;
    // first.mtl drops early, second.mtl drops one and two, and none.mtl cannot be loaded and so
    // drops nothing, which leaves three alone.
    ASSERT_EQ(obj.read("usemtl early\nmtllib first.mtl\nmtllib second.mtl\nmtllib none.mtl\n" + triangle +
                           "usemtl three\nf 1 2 3\n",
                       FileName(folder.folder)),
              OBJ_READ_OK);
    EXPECT_EQ(obj.names(A_MATERIAL_NAMES), std::vector<std::string>{"three"});
    EXPECT_EQ(obj.data.materials[0].diffuse.x, 0.2f);

    ObjRead late;
    // The faces are given materials a and b first; the library then leaves a single record, so the
    // second face's index has to come back to 0.
    ASSERT_EQ(late.read(triangle + "usemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nmtllib second.mtl\n", FileName(folder.folder)),
              OBJ_READ_OK);
    EXPECT_EQ(late.names(A_MATERIAL_NAMES), std::vector<std::string>{"three"});
    EXPECT_EQ(late.ints(A_POLY_MATERIAL_INDICES), (std::vector<int>{0, 0})) << "no index points past the records";

    ObjRead packaged;
    // Without a directory the library is not looked for, and the face gets one unnamed record.
    ASSERT_EQ(packaged.read("mtllib second.mtl\n" + triangle + "f 1 2 3\n"), OBJ_READ_OK);
    EXPECT_EQ(packaged.names(A_MATERIAL_NAMES), std::vector<std::string>{""});

    // The missing library is named where the user sees it, once; a packaged file's is not looked for.
    const auto warnings = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
        return line.find("Can't load material file") != std::string::npos;
    });
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log.contains("Can't load material file 'none.mtl'. It is not at " + folder.folder + "/none.mtl."));
}

TEST(ObjMaterialList, RoughnessFollowsTheShininess)
{
    EXPECT_FLOAT_EQ(roughnessFromShininess(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(roughnessFromShininess(1.0f), 1.0f);
    // At 9 the formula changes: 2 * 1/3 and (1/3 + 1) / 2 are both 2/3, and the values on either
    // side check that there is no jump.
    EXPECT_NEAR(roughnessFromShininess(9.0f), 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(roughnessFromShininess(9.001f), 2.0f / 3.0f, 1e-4);
    EXPECT_NEAR(roughnessFromShininess(8.999f), 2.0f / 3.0f, 1e-4);
    EXPECT_FLOAT_EQ(roughnessFromShininess(100.0f), 0.2f);
    EXPECT_FLOAT_EQ(roughnessFromShininess(1000000.0f), 0.002f);
    EXPECT_FLOAT_EQ(roughnessFromShininess(1e30f), 0.002f);
}

TEST_F(ObjMaterials, TheRecordAndTheOptionsChooseTheMaterialType)
{
    struct Case
    {
        ObjMaterial material;
        // The switches that differ from the defaults; an empty list runs the case on the defaults.
        std::vector<std::pair<AttributeId, bool>> options;
        NodeType type;
    };
    const Vec3f grey{0.5f, 0.5f, 0.5f};
    const Case cases[] = {
        {record({0, 0, 0}, 100, 1), {}, NT_MAT_DIFFUSE},
        {record(grey, 100, 1), {}, NT_MAT_GLOSSY},
        {record(grey, 100, 1.5f), {}, NT_MAT_SPECULAR},
        {record(grey, 0.5f, 1.5f), {}, NT_MAT_DIFFUSE},
        {record(grey, 100, 1), {{A_OBJIMP_GLOSSY, false}}, NT_MAT_DIFFUSE},
        {record(grey, 100, 1.5f), {{A_OBJIMP_SPECULAR, false}}, NT_MAT_DIFFUSE},
        {record(grey, 100, 1.5f), {{A_OBJIMP_SPECULAR, false}, {A_OBJIMP_DIFFUSE, false}}, NT_UNKNOWN},
        {record(grey, 100, 1.5f), {{A_OBJIMP_IMPORT_MATERIALS, false}}, NT_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps a switch turned off in one from reaching the next.
        AttributeContainer options(settings);
        for (const auto& option : c.options)
            options.valueById(option.first).setBool(option.second);
        // The list keeps the address of this copy, which ends with the pass, so it has to be set
        // again in each one.
        list.setMaterials(&options, FileName(), {c.material});
        EXPECT_EQ(list.materialType(c.material), c.type);
    }
}

TEST_F(ObjMaterials, ColoursConvertFromSrgbOnlyWhenAsked)
{
    Node* owner = node(*root, liveGraphTest::TV_MIXER, "owner");
    // Only SRGB may change the colour; of the three components 0.5 alone tells the difference,
    // since 1 and 0 stay the same under a power.
    for (int32_t space : {int32_t(objImportColorSpace::LINEAR), int32_t(objImportColorSpace::SRGB), 7})
    {
        settings.valueById(A_OBJIMP_COLOR_SPACE).setInt(space);
        list.setMaterials(&settings, FileName(), {});
        list.setColourPin(owner->pin(P_TEXTURE), {0.5f, 1.0f, 0.0f});
        const auto* colour = static_cast<const Node*>(owner->pin(P_TEXTURE).ownedItem());
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->type(), NT_TEX_RGB);
        const Vec3f value = valueOf(colour->attributes(), A_VALUE).getFloat3();
        EXPECT_FLOAT_EQ(value.x, space == objImportColorSpace::SRGB ? std::pow(0.5f, 2.2f) : 0.5f) << space;
        EXPECT_NEAR(std::pow(0.5f, 2.2f), 0.2176f, 1e-4);
        EXPECT_EQ(value.y, 1.0f);
    }
}

TEST_F(ObjMaterials, TexturesAreFoundBelowTheObjFolderAndThenByLeafNameWhereTheLastOneWas)
{
    projectTest::TemporaryFolder folder;
    boost::filesystem::create_directories(folder.folder + "/model/textures");
    boost::filesystem::create_directories(folder.folder + "/elsewhere");
    folder.write("model/textures/wood.png", "x");
    folder.write("model/textures/bark.png", "x");
    folder.write("elsewhere/leaf.png", "x");

    // Reaches the directory from a derived class, so the search can be tested without records or
    // options.
    struct Probe : ObjMaterialList
    {
        void setDirectory(const FileName& directory) { textureDirectory = directory; }
    } probe;
    probe.setDirectory(FileName(folder.folder + "/model"));
    FileName found;
    // The calls build on one another, as a hit sets the last image directory that a later search
    // may use. The leading slash does not stop the path from being tried below the OBJ folder.
    EXPECT_TRUE(probe.findImageFile("/textures/wood.png", found));
    EXPECT_EQ(found.toString(), folder.folder + "/model/textures/wood.png");
    EXPECT_EQ(probe.lastImageDirectory().toString(), folder.folder + "/model/textures");
    EXPECT_TRUE(probe.findImageFile("/maps/nowhere/bark.png", found)) << "the leaf name where wood.png was";
    EXPECT_EQ(found.toString(), folder.folder + "/model/textures/bark.png");
    EXPECT_TRUE(probe.findImageFile(folder.folder + "/elsewhere/leaf.png", found));
    EXPECT_EQ(probe.lastImageDirectory().toString(), folder.folder + "/elsewhere");
    // The last hit was in elsewhere, so the miss reports that folder and not the model's.
    EXPECT_FALSE(probe.findImageFile("missing.png", found));
    EXPECT_EQ(found.toString(), folder.folder + "/elsewhere/missing.png") << "the last candidate";
}

TEST_F(ObjMaterials, MissingTexturesFallBackToTheRecordsValues)
{
    Node* owner = node(*root, liveGraphTest::TV_MIXER, "owner");
    list.setMaterials(&settings, FileName("/nonexistent"), {});
    std::string name = "maps/wood.png";
    const projectTest::LogCapture log;
    // A miss has to leave the name and the pin as they were, since the material then fills the pin
    // with the record's value. The log names the node that owns the pin.
    EXPECT_EQ(list.createImageTexture(owner->pin(P_TEXTURE), name, false, 1.0f), nullptr);
    EXPECT_EQ(name, "maps/wood.png");
    EXPECT_EQ(owner->pin(P_TEXTURE).ownedItem(), nullptr);
    EXPECT_TRUE(log.contains("Can't find the texture 'maps/wood.png' of the material 'owner'. It is not at "
                             "/nonexistent/maps/wood.png."));
}

TEST_F(ObjMaterialNodes, KindsTakeTheirInputsFromTheRecord)
{
    ObjMaterial diffuse = ObjMaterial::mtlDefault();
    diffuse.name = "plain";
    diffuse.diffuse = {0.1f, 0.2f, 0.3f};
    Node* plain = build(diffuse);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->type(), NT_MAT_DIFFUSE);
    EXPECT_EQ(plain->name(), "plain");
    EXPECT_EQ(holder->pin(P_MATERIAL1).ownedItem(), plain);
    EXPECT_TRUE(sameVector(colourIn(*plain, P_DIFFUSE), {0.1f, 0.2f, 0.3f}));
    EXPECT_FLOAT_EQ(greyIn(*plain, P_OPACITY), 1.0f);

    // The scale of 2 turns the specular 0.25 into 0.5, while shininess 100 gives roughness 0.2
    // whatever the scale.
    settings.valueById(A_OBJIMP_GLOSSY_SPECULAR_SCALE).setFloat(2.0f);
    Node* glossy = build(record({0.25f, 0.25f, 0.25f}, 100, 1));
    ASSERT_NE(glossy, nullptr);
    EXPECT_EQ(glossy->type(), NT_MAT_GLOSSY);
    EXPECT_TRUE(sameVector(colourIn(*glossy, P_SPECULAR), {0.5f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(greyIn(*glossy, P_ROUGHNESS), 0.2f);

    ObjMaterial glass = record({0.5f, 0.5f, 0.5f}, 100, 1.5f);
    glass.diffuse = {0.9f, 1.0f, 0.8f};
    glass.opacity = 0.9f;
    // Opacity 0.9 is now written as 1 - 0.9, which is not exactly 0.1 in float, hence the
    // tolerance below.
    settings.valueById(A_OBJIMP_INVERT_OPACITY_VALUE).setBool(true);
    Node* specular = build(glass);
    ASSERT_NE(specular, nullptr);
    EXPECT_EQ(specular->type(), NT_MAT_SPECULAR);
    EXPECT_TRUE(sameVector(colourIn(*specular, P_REFLECTION), {0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(sameVector(colourIn(*specular, P_TRANSMISSION), {0.9f, 1.0f, 0.8f}));
    // Read through the pin, as the index is an NT_FLOAT node, which greyIn() would reject.
    EXPECT_FLOAT_EQ(specular->pin(P_INDEX).readFloat(), 1.5f);
    EXPECT_NEAR(greyIn(*specular, P_OPACITY), 0.1f, 1e-6f);
}

TEST_F(ObjMaterialNodes, TexturesOfAnObjFileAreFoundBesideIt)
{
    RefPtr<FileMesh> spider =
        FileMesh::load(FileReference(FileName(std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/spider.obj"), FileName()), "",
                       nullptr, false);
    ASSERT_TRUE(spider);
    ObjMaterialList& materials = static_cast<ObjFileMesh&>(*spider).objMaterialList();
    const std::vector<std::string> names = objImportTest::names(spider->attributes(), A_MATERIAL_NAMES);
    // Names and records share one order, so the place of a name is the index createMaterial()
    // takes.
    const auto skin = std::find(names.begin(), names.end(), "Skin");
    ASSERT_NE(skin, names.end());
    Node* material = materials.createMaterial(uint32_t(skin - names.begin()), holder->pin(P_MATERIAL1), false);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->type(), NT_MAT_DIFFUSE);
    const Node* texture = ownedNode(*material, P_DIFFUSE);
    ASSERT_NE(texture, nullptr);
    // Without the image type no texture node can be made, so createMaterial() falls back to the
    // record's colour.
    if (!registered({NT_TEX_IMAGE}))
    {
        EXPECT_EQ(texture->type(), NT_TEX_RGB) << "without image textures the colour stands in";
        return;
    }
    EXPECT_EQ(texture->type(), NT_TEX_IMAGE);
    EXPECT_EQ(std::string(valueOf(texture->attributes(), A_FILENAME).getString()),
              std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/wal67ar_small.jpg");
    // Finding the image also writes its full path back into the record.
    EXPECT_EQ(materials.records()[size_t(skin - names.begin())].diffuseMap,
              std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/wal67ar_small.jpg");
}
