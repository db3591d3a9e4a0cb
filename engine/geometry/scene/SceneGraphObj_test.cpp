// OBJ test models with their MTL materials and image textures, placed side by side, go through
// the scene graph, the shader system and the scene compile as one scene; rays that hit a triangle
// of the combined arrays find, through their instance's material base and the triangle's own
// material index, the material entry the MTL file names for it: its diffuse colour, or the
// image texture entry linked to an image record of the texture file's size.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "contract/PrimitiveIntersection.h"
#include "contract/InstanceTransform.h"
#include "contract/ReferenceTraversal.h"
#include "geometry/bvh/BvhValidator.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/SceneGraphTest.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "geometry/scene/TriangleMesh.h"
#include "image/ImageType.h"

namespace sceneGraphObjTest
{
std::string modelPath(const std::string& name)
{
    return std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/" + name;
}

// What an MTL file says of each "newmtl": "Kd", and the file name (without its folder) of
// "map_Kd", read here apart from the importer.
struct MtlEntry
{
    Zizuza::Vec3<float> diffuse{0, 0, 0};
    std::string diffuseMap;
};

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::map<std::string, MtlEntry> mtlEntries(const std::string& mtlFile)
{
    std::map<std::string, MtlEntry> entries;
    if (mtlFile.empty())
        return entries;
    std::ifstream in(modelPath(mtlFile));
    std::string line, current;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "newmtl")
            current = trimmed(std::getline(words >> std::ws, current) ? current : std::string());
        else if (keyword == "Kd")
            words >> entries[current].diffuse.x >> entries[current].diffuse.y >> entries[current].diffuse.z;
        else if (keyword == "map_Kd")
        {
            std::string file;
            std::getline(words >> std::ws, file);
            file = trimmed(file);
            entries[current].diffuseMap = file.substr(file.find_last_of("\\/") + 1);
        }
    }
    return entries;
}

// Sizes of the spider's textures, as ImageMagick's identify reports them.
const std::map<std::string, Zizuza::Vec2<int>> textureSizes = {{"SpiderTex.jpg", {249, 250}},
                                                                 {"drkwood2.jpg", {768, 768}},
                                                                 {"engineflare1.jpg", {128, 128}},
                                                                 {"wal67ar_small.jpg", {250, 250}},
                                                                 {"wal69ar_small.jpg", {250, 250}}};

std::string leafName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The material index a triangle record carries.
int32_t materialWord(const Float4* primitives, uint32_t reference)
{
    return int32_t(primitiveRecord::triangleMaterial(primitives, reference));
}

Aabb shifted(const Aabb& box, float x)
{
    Aabb out = box;
    out.min.x += x;
    out.max.x += x;
    return out;
}
} // namespace sceneGraphObjTest

using sceneGraphTest::offsetMatrix;
using sceneGraphTest::SceneGraphTest;

TEST_F(SceneGraphTest, ObjModelsFindTheirMtlMaterialsThroughTheirSlots)
{
    using namespace sceneGraphObjTest;
    // The spider's materials are image textures; the Wuson names no material at all and so
    // keeps one unnamed slot. The house model is some 1600 units wide: the spacing keeps every
    // model clear of the rays aimed at another.
    const struct
    {
        const char* obj;
        const char* mtl;
    } models[] = {{"regr01.obj", "regr01.mtl"},
                  {"concave_polygon.obj", "concave_polygon.mtl"},
                  {"cube_usemtl.obj", "cube_usemtl.mtl"},
                  {"space_in_material_name.obj", "space_in_material_name.mtl"},
                  {"spider.obj", "spider.mtl"},
                  {"WusonOBJ.obj", ""}};
    constexpr float spacing = 5000.0f;
    std::vector<Node*> meshes;
    std::vector<Node*> placed;
    for (size_t i = 0; i < std::size(models); ++i)
    {
        Node* mesh = add(NT_GEO_MESH);
        geometryTest::setText(*mesh, A_FILENAME, modelPath(models[i].obj));
        mesh->evaluate(false);
        ASSERT_FALSE(mesh->attributes().valueById(A_VERTICES_PER_POLY).getIntArray()->empty()) << models[i].obj;
        meshes.push_back(mesh);
        placed.push_back(placement(mesh, offsetMatrix(spacing * float(i), 0, 0)));
    }
    graph->setNodes(group(placed), nullptr, nullptr, 3);
    ShaderSystem& shaders = graph->shaderSystem();
    EXPECT_TRUE(faultsOf(shaders).empty());
    ShaderData program;
    shaders.getShaderData(program);
    const RefVector<uint16_t>& materialIndices = *program.materialIndices.ref;
    const RefVector<ShaderImage>& images = *program.images.ref;
    const RefVector<ImageLink>& imageLinks = *program.imageLinks.ref;

    std::unique_ptr<SceneGeometry> snapshot = graph->createSceneGeometry();
    EXPECT_EQ(snapshot->materialCount, shaders.materialSlotList().size());
    snapshot->compile(1, nullptr, nullptr);
    ASSERT_TRUE(snapshot->done);
    GeometryData scene;
    snapshot->toGeometryData(scene);
    ASSERT_EQ(BvhValidator::checkSceneGeometry(scene), "");
    EXPECT_EQ(scene.changeLevel, 3u);
    EXPECT_EQ(uint64_t(scene.materialCount), materialIndices.size());
    ASSERT_EQ(snapshot->instances.instances.size(), std::size(models));
    const ReferenceTraversal traversal(sceneTest::sceneArrays(scene));

    std::map<uint32_t, size_t> modelOfRecord;
    for (size_t i = 0; i < std::size(models); ++i)
        modelOfRecord[snapshot->instances.instances[i].transformRecordOffset] = i;
    std::vector<std::map<std::string, MtlEntry>> mtl;
    for (const auto& model : models)
        mtl.push_back(mtlEntries(model.mtl));

    std::mt19937 random(25);
    std::set<size_t> slotsHit;
    std::set<std::string> texturesHit;
    size_t colourChecks = 0;
    for (size_t target = 0; target < std::size(models); ++target)
    {
        SCOPED_TRACE(models[target].obj);
        const InstanceRecord& aimedAt = snapshot->instances.instances[target];
        ASSERT_EQ(int32_t(aimedAt.materialBase), graph->slotBasesOf(meshes[target])->materialBase);
        const Aabb box = shifted(aimedAt.entry->mesh->bounds, spacing * float(target));
        size_t hits = 0;
        for (int r = 0; r < 10000; ++r)
        {
            const TraversalHit hit = traversal.closestHit(meshTest::randomRay(random, box));
            if (!hit.isHit())
                continue;
            ++hits;
            // A ray may pass its target and hit a neighbour: the instance record tells which.
            ASSERT_EQ(modelOfRecord.count(hit.instance), 1u);
            const size_t i = modelOfRecord[hit.instance];
            Node& mesh = *meshes[i];
            const instanceTransform::Header header =
                instanceTransform::readHeader(&scene.instanceTransforms.ref->data()[hit.instance]);
            ASSERT_EQ(uint32_t(header.materialBase), snapshot->instances.instances[i].materialBase);
            const int32_t material = materialWord(scene.primitiveData.ref->data(), hit.primitive);
            ASSERT_GE(material, 0);
            ASSERT_LT(size_t(material), materialNamesOf(mesh.attributes()));
            const size_t slot = size_t(header.materialBase) + size_t(material);
            ASSERT_LT(slot, materialIndices.size());
            slotsHit.insert(slot);
            // The slot's entry is the compiled node of the mesh's pin for that material ...
            const NodePin& pin = *mesh.dynamicPinList()[size_t(material)];
            Node* assigned = pin.connectedItem();
            const uint16_t expected = assigned ? shaders.findInfo(assigned)->index : shaders.defaults().material;
            ASSERT_EQ(materialIndices[slot], expected) << pin.name();
            const auto entry = mtl[i].find(pin.name());
            if (entry == mtl[i].end())
                continue;
            // ... which carries the MTL's diffuse colour or texture of the material the OBJ
            // file names.
            ASSERT_NE(assigned, nullptr) << pin.name();
            Node* diffuse = assigned->pin(P_DIFFUSE).connectedItem();
            ASSERT_NE(diffuse, nullptr) << pin.name();
            const uint16_t diffuseEntry = shaders.wordAt(expected, 2);
            ASSERT_EQ(diffuseEntry, shaders.findInfo(diffuse)->index) << pin.name();
            if (entry->second.diffuseMap.empty())
            {
                const Zizuza::Vec3<float> value = diffuse->attributes().valueById(A_VALUE).getFloat3();
                ASSERT_FLOAT_EQ(value.x, entry->second.diffuse.x) << pin.name();
                ASSERT_FLOAT_EQ(value.y, entry->second.diffuse.y) << pin.name();
                ASSERT_FLOAT_EQ(value.z, entry->second.diffuse.z) << pin.name();
                ++colourChecks;
                continue;
            }
            ASSERT_EQ(diffuse->type(), NT_TEX_IMAGE) << pin.name();
            const std::string file = leafName(diffuse->attributes().valueById(A_FILENAME).getString());
            ASSERT_EQ(file, entry->second.diffuseMap) << pin.name();
            const ImageLink* link = nullptr;
            for (const ImageLink& candidate : imageLinks)
                link = candidate.entryIndex == diffuseEntry ? &candidate : link;
            ASSERT_NE(link, nullptr) << pin.name();
            ASSERT_LT(link->imageIndex, images.size());
            const ShaderImage& image = images[link->imageIndex];
            ASSERT_EQ(image.size.x, textureSizes.at(file).x) << file;
            ASSERT_EQ(image.size.y, textureSizes.at(file).y) << file;
            ASSERT_EQ(image.type, LDR_RGBA) << file;
            ASSERT_EQ(image.pixels->size(), size_t(4 * image.size.x * image.size.y)) << file;
            texturesHit.insert(file);
        }
        EXPECT_GT(hits, 500u);
    }
    // Every model is hit, the house model in several of its materials, the spider in all four
    // of its textured ones, each with its own image.
    EXPECT_GT(slotsHit.size(), std::size(models) + 6);
    EXPECT_GT(colourChecks, 1000u);
    EXPECT_EQ(texturesHit, (std::set<std::string>{"SpiderTex.jpg", "drkwood2.jpg", "engineflare1.jpg",
                                                   "wal67ar_small.jpg"}));
}
