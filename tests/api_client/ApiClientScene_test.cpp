// A client program as the host plug-in is one: it includes only the public header and links only
// the engine library. It starts the library in both thread modes, builds a material graph and an
// animated mesh through the exported interface, reads every pin value type back by id, name and
// index, meets the cycle refusal and a deletion event, receives every log line, saves the project
// as a DRUX package and as RVS text, resets it, loads both back and compares them item by item.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/zizuza.h"
#include "ApiClientLog.h"

namespace apiClientSceneTest
{
using namespace Zizuza;

using apiClientLog::ReceivedLines;

bool sameMatrix(const Matrix<float>& a, const Matrix<float>& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Scene
{
    ApiNode* diffuse = nullptr;
    ApiNode* glossy = nullptr;
    ApiNode* mix = nullptr;
    ApiNode* image = nullptr;
    ApiNode* mesh = nullptr;
    ApiNode* placement = nullptr;
    ApiNode* transform = nullptr;
};

// A diffuse material with an image texture through a projection and a transform, mixed with a
// glossy one, on a mesh whose placement is animated.
Scene buildScene(ApiRootNodeGraph& root)
{
    Scene s;
    s.diffuse = ApiNode::create(NT_MAT_DIFFUSE, root, true);
    s.glossy = ApiNode::create(NT_MAT_GLOSSY, root, true);
    s.mix = ApiNode::create(NT_MAT_MIX, root, true);
    s.image = s.diffuse->createInternal(P_DIFFUSE, NT_TEX_IMAGE, true, true);
    s.image->createInternal(P_PROJECTION, NT_PROJ_UVW, true, true);
    s.image->createInternal(P_TRANSFORM, NT_TRANSFORM_2D, true, true);
    s.image->set(A_FILENAME, "/textures/bricks.png", false);
    s.mix->connectTo(P_MATERIAL1, s.diffuse, true, true);
    s.mix->connectTo(P_MATERIAL2, s.glossy, true, true);
    s.mix->setPinValue(P_AMOUNT, 0.25f, true);

    s.mesh = ApiNode::create(NT_GEO_MESH, root, false);
    const Vec3<float> vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const int counts[] = {3};
    const int indices[] = {0, 1, 2};
    s.mesh->set(A_VERTICES, vertices, 3, false);
    s.mesh->set(A_VERTICES_PER_POLY, counts, 1, false);
    s.mesh->set(A_POLY_VERTEX_INDICES, indices, 3, false);
    // The mesh's material names give its material pins (and name them in a written OBJ).
    const ApiItem::TextPointer materials[] = {"bricks"};
    const int polygonMaterials[] = {0};
    s.mesh->set(A_MATERIAL_NAMES, materials, 1, false);
    s.mesh->set(A_POLY_MATERIAL_INDICES, polygonMaterials, 1, true);
    s.mesh->connectTo("bricks", s.mix, true, true);
    s.placement = ApiNode::create(NT_GEO_PLACEMENT, root, false);
    s.placement->connectTo(P_GEOMETRY, s.mesh, true, true);
    s.transform = s.placement->createInternal(P_TRANSFORM, NT_TRANSFORM_VALUE, false, true);
    Matrix<float> frames[2] = {Matrix<float>::identity(), Matrix<float>::identity()};
    frames[1].m[0].w = 4.0f;
    const float times[] = {0.0f};
    s.transform->setAnim(A_TRANSFORM, ApiTimeSampling(times, 1, 1.0f), frames, 2, true);
    ApiChangeManager::update();
    return s;
}

// Writes through one addressing and reads back through all three.
template <typename T, typename Read>
void checkPin(ApiNode* node, PinId id, const T& value, Read equal)
{
    unsigned int index = 0;
    ASSERT_TRUE(node->findPin(id, index)) << id;
    const std::string name = node->pinName(id);
    node->setPinValueIx(index, value, true);
    T byId{};
    T byName{};
    T byIndex{};
    node->getPinValue(id, byId);
    node->getPinValue(name.c_str(), byName);
    node->getPinValueIx(index, byIndex);
    EXPECT_TRUE(equal(value, byId)) << name;
    EXPECT_TRUE(equal(value, byName)) << name;
    EXPECT_TRUE(equal(value, byIndex)) << name;
}

template <typename T>
bool equalValues(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void readEveryValueType(ApiRootNodeGraph& root, const Scene& s)
{
    checkPin<bool>(s.image, P_INVERT, true, equalValues<bool>);
    checkPin<float>(s.image, P_GAMMA, 1.5f, equalValues<float>);
    checkPin<Vec2<float>>(s.image->connectedNode(P_TRANSFORM), P_SCALE, {2.0f, 3.0f}, equalValues<Vec2<float>>);
    checkPin<int>(s.image, P_BORDER_MODE, 4, equalValues<int>);
    checkPin<Vec3<float>>(ApiNode::create(NT_TRANSFORM_3D, root, true), P_TRANSLATION, {2.0f, 0.5f, -1.0f},
                          equalValues<Vec3<float>>);
    Matrix<float> shifted = Matrix<float>::identity();
    shifted.m[1].w = 2.0f;
    ApiNode* glossyPlacement = ApiNode::create(NT_GEO_PLACEMENT, root, true);
    checkPin<Matrix<float>>(glossyPlacement, P_TRANSFORM, shifted, sameMatrix);
    checkPin<int>(s.image->connectedNode(P_PROJECTION), P_UV_SET, 2, equalValues<int>);

    checkPin<Vec2<int>>(ApiNode::create(NT_RENDERTARGET, root, true), P_RESOLUTION, {800, 600},
                        equalValues<Vec2<int>>);

    // No catalogue node reads three ints or a text: a graph's outputs of those pin types do. The
    // int output's range has one component, which is all it keeps of three.
    ApiNodeGraph* outputs = ApiNodeGraph::create(GT_STANDARD, root);
    ApiNode* intOut = ApiNode::create(NodeType(NT_OUT_OFFSET + PT_INT), *outputs, false);
    ApiNode* textOut = ApiNode::create(NodeType(NT_OUT_OFFSET + PT_STRING), *outputs, false);
    ASSERT_NE(nullptr, intOut->createInternalIx(0, NT_INT, true, true));
    ASSERT_NE(nullptr, textOut->createInternalIx(0, NT_STRING, true, true));
    intOut->setPinValueIx(0, Vec3<int>{5, 6, 7}, true);
    const Vec3<int> three = intOut->getPinInt3Ix(0);
    EXPECT_EQ(three.x, intOut->getPinInt(intOut->pinIdIx(0)));
    EXPECT_EQ(three.x, intOut->getPinInt3(intOut->pinNameIx(0)).x);
    textOut->setPinValue(textOut->pinNameIx(0), "brick wall", true);
    EXPECT_STREQ("brick wall", textOut->getPinStringIx(0));
    EXPECT_STREQ("brick wall", textOut->getPinString(textOut->pinIdIx(0)));
}

std::string describeTree(const ApiItem* item);

// What an item holds: per pin of a node its owned item (in full) or the name of the node it
// reads, of a graph its items.
std::string describeInputs(const ApiItem* item)
{
    std::string text;
    if (const ApiNode* node = item->toNode())
    {
        text += "node " + std::to_string(int(node->type())) + " (";
        for (unsigned int i = 0; i < node->pinCount(); ++i)
        {
            text += std::string(node->pinNameIx(i)) + "=";
            if (const ApiItem* owned = node->ownedItemIx(i))
                text += describeTree(owned);
            else if (const ApiNode* input = node->connectedNodeIx(i))
                text += std::string("->") + input->name();
            text += " ";
        }
        return text + ")";
    }
    const ApiNodeGraph* graph = item->toGraph();
    ApiItemArray items;
    graph->getOwnedItems(items);
    text += "graph " + std::to_string(int(graph->type())) + " {";
    for (size_t i = 0; i < items.size(); ++i)
        text += describeTree(items.get(i)) + " ";
    return text + "}";
}

// A text of everything a client can read of an item and what it owns: type, name, attributes of
// single values, and per pin its owned item (in full) or the name of the node it reads.
std::string describeTree(const ApiItem* item)
{
    if (item == nullptr)
        return "-";
    std::string text = std::string(item->name()) + "[";
    char number[80];
    // Where a file was read from (its folder or a package) and what loading it found depend on
    // the save and the load, not on the scene: of a file-backed item only the leaf of its file
    // (the last file name; a package name comes before it) counts.
    for (unsigned int i = item->attrCount(); i-- > 0;)
        if (item->attrInfoIx(i)->type == AT_FILENAME && !item->attrInfoIx(i)->isArray)
        {
            const std::string file = item->getStringIx(i);
            text += file.substr(file.find_last_of('/') + 1) + ";";
            return text + "]" + describeInputs(item);
        }
    for (unsigned int i = 0; i < item->attrCount(); ++i)
    {
        const ApiAttributeInfo* info = item->attrInfoIx(i);
        if (info->isArray)
            continue;
        if (info->type == AT_STRING || info->type == AT_FILENAME)
            text += std::string(item->getStringIx(i)) + ";";
        else
        {
            const Vec4<float> v = item->getFloat4Ix(i);
            std::snprintf(number, sizeof number, "%.9g,%.9g,%.9g,%.9g;", double(v.x), double(v.y), double(v.z),
                          double(v.w));
            text += number;
        }
    }
    return text + "]" + describeInputs(item);
}

// The scene graph's items, each described; the graphs' own names and ids are not compared.
std::vector<std::string> describeScene(ApiRootNodeGraph& root)
{
    ApiItemArray items;
    root.getOwnedItems(items);
    std::vector<std::string> described;
    for (size_t i = 0; i < items.size(); ++i)
        described.push_back(describeTree(items.get(i)));
    return described;
}

class ApiClientSceneTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ReceivedLines::clear();
        ASSERT_TRUE(ApiLogManager::registerLogCallbackProc(ReceivedLines::receive));
        const char* error = nullptr;
        ASSERT_TRUE(apiMode_Shared_start("api client test", GetParam(), &error)) << error;
        // The start drops no client callback, but a library that restarted may have: register again.
        ApiLogManager::registerLogCallbackProc(ReceivedLines::receive);
    }

    void TearDown() override
    {
        ApiChangeManager::stopObserving();
        apiMode_Shared_exit();
        ApiLogManager::unregisterLogCallbackProc(ReceivedLines::receive);
    }
};

struct DeleteRecorder
{
    int deletions = 0;
    ApiItem* deleted = nullptr;
    ApiChangeManager::Observer observer{&DeleteRecorder::notify, this};

    static void notify(const ApiChangeManager::ChangeEvent& event, void* self)
    {
        auto& recorder = *static_cast<DeleteRecorder*>(self);
        if (event.type == ApiChangeManager::ITEM_DELETE)
        {
            ++recorder.deletions;
            recorder.deleted = event.item;
        }
    }
};

TEST_P(ApiClientSceneTest, BuildsReadsBackObservesAndLogs)
{
    ApiRootNodeGraph* root = ApiRootNodeGraph::create(unsigned(ApiInfo::zizuzaVersion()));
    const Scene s = buildScene(*root);
    ASSERT_NE(nullptr, s.image);
    EXPECT_EQ(s.diffuse, s.mix->connectedNode(P_MATERIAL1));
    EXPECT_EQ(NT_PROJ_UVW, s.image->connectedNode(P_PROJECTION)->type());
    EXPECT_EQ(NT_TRANSFORM_2D, s.image->connectedNode(P_TRANSFORM)->type());
    EXPECT_EQ(s.mix, s.mesh->inputNode("bricks"));
    EXPECT_FLOAT_EQ(0.25f, s.mix->getPinFloat(P_AMOUNT));

    // The animated placement moves with the time.
    EXPECT_EQ(0.0f, s.placement->getPinMatrix(P_TRANSFORM).m[0].w);
    root->updateTime(0.5f, true);
    EXPECT_EQ(2.0f, s.placement->getPinMatrix(P_TRANSFORM).m[0].w);
    EXPECT_TRUE((root->animationTimeSpan() == TimeSpan{0.0f, 1.0f}));

    readEveryValueType(*root, s);

    // A texture inside the opacity pin may not feed itself.
    ApiNode* mixTexture = s.diffuse->createInternal(P_OPACITY, NT_TEX_MIX, false, true);
    mixTexture->connectTo(P_TEXTURE1, mixTexture, true, true);
    EXPECT_EQ(nullptr, mixTexture->connectedNode(P_TEXTURE1));
    EXPECT_TRUE(ReceivedLines::contains("because the connection would creates a node cycle"));

    DeleteRecorder recorder;
    ApiChangeManager::observeApiItem(*s.glossy, recorder.observer, ApiChangeManager::ITEM_DELETE);
    s.glossy->destroy();
    EXPECT_EQ(1, recorder.deletions);
    EXPECT_EQ(s.glossy, recorder.deleted);
    EXPECT_EQ(nullptr, s.mix->connectedNode(P_MATERIAL2));

    ApiLogManager::log("client line 100%");
    ApiLogManager::logFmt("client %s %d", "formatted", 7);
    EXPECT_TRUE(ReceivedLines::contains("client line 100%"));
    EXPECT_TRUE(ReceivedLines::contains("client formatted 7"));
    root->destroy();
}

TEST_P(ApiClientSceneTest, SavesAsPackageAndAsTextAndLoadsBothBack)
{
    ApiRootNodeGraph* root = ApiProjectManager::rootNodeGraph();
    ASSERT_NE(nullptr, root);
    const Scene s = buildScene(*root);
    s.mix->setName("mix");
    s.mesh->setName("mesh");
    // Named by the process too: ctest may run this test alone and in the whole run at once.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("zizuza_client_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam() ? 1 : 0));
    std::filesystem::create_directories(folder);
    // A package carries the files its scene refers to, so the texture must exist and load:
    // one reddish pixel, written by Python's zlib and checked with pngcheck.
    static const char onePixelPng[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
        "\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x38\x90"
        "\x60\x00\x00\x03\x34\x01\x51\x84\x58\xe5\xba\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    const std::string texture = (folder / "bricks.png").string();
    std::ofstream(texture, std::ios::binary).write(onePixelPng, sizeof onePixelPng - 1);
    s.image->set(A_FILENAME, texture.c_str(), false);
    const std::string package = (folder / "scene.drux").string();
    const std::string upperPackage = (folder / "SCENE2.DRUX").string();
    const std::string text = (folder / "scene.rvs").string();
    ASSERT_TRUE(ApiProjectManager::saveProject(package.c_str()));
    // Saved into a package, the project reads its files from there: the texture as copied. The
    // mesh, which had no file, keeps its arrays in the scene itself, so it names no file.
    const std::vector<std::string> built = describeScene(*root);
    ASSERT_FALSE(built.empty());
    EXPECT_NE(built.end(), std::find(built.begin(), built.end(), "mesh[;]node 1 (bricks=->mix )"));
    std::filesystem::copy_file(package, upperPackage, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(ApiProjectManager::saveProject(text.c_str()));
    // The scene as text in memory reads back into a graph of the client's own.
    const std::string exported = root->exportToString(folder.string().c_str(), true);
    ApiRootNodeGraph* own = ApiRootNodeGraph::create(unsigned(ApiInfo::zizuzaVersion()));
    unsigned int version = 0;
    ASSERT_TRUE(own->import(exported.data(), exported.size(), folder.string().c_str(), version));
    EXPECT_EQ(built, describeScene(*own));
    own->destroy();

    ASSERT_TRUE(ApiProjectManager::resetProject());
    ApiItemArray items;
    ApiProjectManager::rootNodeGraph()->getOwnedItems(items);
    EXPECT_EQ(0u, items.size());

    ASSERT_TRUE(ApiProjectManager::loadProject(upperPackage.c_str()));
    EXPECT_TRUE(ApiProjectManager::loadedFromPackage());
    EXPECT_EQ(built, describeScene(*ApiProjectManager::rootNodeGraph()));
    const ApiNode* loadedMesh = ApiProjectManager::rootNodeGraph()->findFirstNode(NT_GEO_MESH);
    ASSERT_NE(loadedMesh, nullptr);
    EXPECT_EQ(loadedMesh->getFloat3Array(A_VERTICES).size, 3u);

    ASSERT_TRUE(ApiProjectManager::resetProject());
    ASSERT_TRUE(ApiProjectManager::loadProject(text.c_str()));
    EXPECT_FALSE(ApiProjectManager::loadedFromPackage());
    EXPECT_EQ(built, describeScene(*ApiProjectManager::rootNodeGraph()));
    EXPECT_EQ(text, std::string(ApiProjectManager::getCurrentProject()));
    std::filesystem::remove_all(folder);
}

TEST_P(ApiClientSceneTest, NullHandlesGiveTheNullResults)
{
    ApiNode* volatile node = nullptr;
    ApiNodeGraph* volatile graph = nullptr;
    ApiRootNodeGraph* volatile rootGraph = nullptr;
    EXPECT_EQ(0u, node->pinCount());
    EXPECT_EQ(NT_UNKNOWN, node->type());
    EXPECT_EQ(P_UNKNOWN, node->pinIdIx(0));
    EXPECT_STREQ("unknown", node->pinNameIx(0));
    EXPECT_EQ(nullptr, node->connectedNode(P_DIFFUSE));
    EXPECT_EQ(0.0f, node->getPinFloat("amount"));
    EXPECT_STREQ("", node->getPinString(P_DIFFUSE));
    EXPECT_TRUE(sameMatrix(Matrix<float>::identity(), node->getPinMatrixIx(3)));
    node->setPinValue(P_AMOUNT, 1.0f, true);
    node->connectTo(P_AMOUNT, nullptr, true, true);
    EXPECT_EQ(nullptr, node->copyFrom(P_AMOUNT, nullptr, true));
    EXPECT_EQ(nullptr, graph->findFirstNode(NT_MAT_DIFFUSE));
    ApiItemArray items;
    graph->getOwnedItems(items);
    EXPECT_EQ(0u, items.size());
    graph->clear();
    EXPECT_TRUE((rootGraph->animationTimeSpan() == TimeSpan{0.0f, 0.0f}));
    EXPECT_TRUE(ReceivedLines::contains("Tried to access null node"));
    EXPECT_TRUE(ReceivedLines::contains("Tried to access null node graph"));
}

INSTANTIATE_TEST_SUITE_P(ThreadModes, ApiClientSceneTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OwnMessageThread" : "CallerThread";
                         });
} // namespace apiClientSceneTest
