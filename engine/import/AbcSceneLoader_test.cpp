#include "import/AbcSceneLoader.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

#include "import/AbcImportTestSupport.h"
#include "base/MessageThreadCall.h"
#include "import/AlembicCamera.h"
#include "import/AlembicMeshAnimator.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodePin.h"

namespace abcSceneLoaderTest
{
using namespace abcImportTest;

const std::vector<float> quad = flat({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}});

class AbcSceneLoading : public liveGraphTest::LiveGraphTest
{
protected:
    NodeGraph* graph = nullptr;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        graph = root->createGraph(GT_GEOMETRYARCHIVE, 0, "archive", false, {0, 0});
        ASSERT_NE(graph, nullptr);
    }

    void setBool(AttributeId id, bool value)
    {
        graph->attributes().valueById(id).setBool(value);
    }

    bool load(MemoryArchive& builder)
    {
        return loadAbcScene(*graph, "memory.abc", RefPtr<AlembicArchive>(new AlembicArchive(builder.archive())));
    }

    bool loadFile(const std::string& relative)
    {
        RefPtr<AlembicArchive> archive(
            new AlembicArchive(FileReference(FileName(abcTestSupport::dataPath(relative)), FileName())));
        return archive->isOpen() && loadAbcScene(*graph, relative, archive);
    }

    std::vector<Node*> nodes(NodeType type) const
    {
        std::vector<Node*> found;
        graph->findNodes(type, found, false);
        return found;
    }

    Node* named(NodeType type, const std::string& name) const
    {
        for (Node* node : nodes(type))
            if (node->name() == name)
                return node;
        return nullptr;
    }

    Node* geometryOutput() const { return named(NT_OUT_GEOMETRY, "Geometry"); }

    static Node* input(Node* node, PinId id) { return node ? node->pin(id).connectedItem() : nullptr; }
};

TEST_F(AbcSceneLoading, AMeshUnderATransformIsPlacedOnce)
{
    for (bool objectLayers : {false, true})
    {
        MemoryArchive builder;
        MemoryObject& t = addXform(builder.top(), "t", {{{kTranslateOperation, {1, 2, 3}}}});
        addPolyMesh(t, "m", {quad}, {4}, {0, 1, 2, 3});
        setBool(A_ABCIMP_LOAD_OBJECTS, objectLayers);
        ASSERT_TRUE(load(builder));
        Node* mesh = named(NT_GEO_MESH, "m");
        Node* placement = named(NT_GEO_SCATTER, "t");
        ASSERT_TRUE(mesh && placement && geometryOutput());
        EXPECT_EQ(input(geometryOutput(), P_INPUT), placement);
        EXPECT_EQ(placement->attributes().valueById(A_TRANSFORMS).getMatrixArray()->size(), 1u);
        Node* below = input(placement, P_GEOMETRY);
        if (objectLayers)
        {
            ASSERT_NE(below, nullptr);
            EXPECT_EQ(below->type(), NT_OBJECTLAYER_MAP);
            EXPECT_EQ(input(below, P_GEOMETRY), mesh);
        }
        else
            EXPECT_EQ(below, mesh);
        EXPECT_EQ(mesh->attributes().valueById(A_VERTICES).getFloat3Array()->size(), 4u);
    }
}

TEST_F(AbcSceneLoading, GroupsJoinChildrenAndIdentityTransformsAddNoPlacement)
{
    MemoryArchive builder;
    MemoryObject& t = builder.top().addChild("t", kXformInfo);
    addPolyMesh(t, "a", {quad}, {4}, {0, 1, 2, 3});
    addPolyMesh(t, "b", {quad}, {4}, {0, 1, 2, 3});
    ASSERT_TRUE(load(builder));
    EXPECT_TRUE(nodes(NT_GEO_SCATTER).empty());
    Node* group = named(NT_GEO_GROUP, "t");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->attributes().valueById(A_PIN_COUNT).getInt(), 2);
    ASSERT_EQ(group->dynamicPinList().size(), 2u);
    EXPECT_EQ(group->dynamicPinList()[0]->connectedItem(), named(NT_GEO_MESH, "a"));
    EXPECT_EQ(group->dynamicPinList()[1]->connectedItem(), named(NT_GEO_MESH, "b"));
    EXPECT_EQ(input(geometryOutput(), P_INPUT), group);
}

TEST_F(AbcSceneLoading, InstancesShareOneNodeAndSelfInstancesAreLeftOut)
{
    const struct
    {
        const char* what;
        const char* source;
        size_t meshes;
    } cases[] = {
        {"an instance of a sibling's mesh", "/a/m", 1},
        {"an instance of its own parent", "/a", 1},
        {"an instance of itself", "/a/c", 1},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        MemoryObject& a = builder.top().addChild("a");
        addPolyMesh(a, "m", {quad}, {4}, {0, 1, 2, 3});
        a.addChild("c", MetaData{{"isInstance", "1"}})
            .properties()
            .addScalar(".instanceSource", {kStringPOD, 1})
            .addScalarValue(std::string(c.source));
        LogLines log;
        ASSERT_TRUE(load(builder)) << c.what;
        EXPECT_EQ(nodes(NT_GEO_MESH).size(), c.meshes) << c.what;
        if (std::string(c.source) == "/a/m")
        {
            // One node fed into both places: the group's two pins.
            Node* group = named(NT_GEO_GROUP, "a");
            ASSERT_NE(group, nullptr) << c.what;
            EXPECT_EQ(group->dynamicPinList().at(0)->connectedItem(), group->dynamicPinList().at(1)->connectedItem());
        }
        else
        {
            EXPECT_EQ(log.count("/a/c"), 1u) << c.what << ": one error line naming the instance";
            EXPECT_EQ(input(geometryOutput(), P_INPUT), named(NT_GEO_MESH, "m")) << c.what;
        }
    }
}

TEST_F(AbcSceneLoading, ReloadKeepsLinkersAndTheirOutsideConnections)
{
    auto build = [](MemoryArchive& builder, const char* material) {
        MemoryCompound& geom = addPolyMesh(builder.top(), "m", {quad}, {4}, {0, 1, 2, 3});
        geom.addCompound(".userProperties")
            .addArray("vazivudodaro_material_assign", {kStringPOD, 1})
            .addArrayTexts({material});
    };
    setBool(A_ABCIMP_MERGE_MATERIALS, true);
    MemoryArchive first;
    build(first, "Red");
    ASSERT_TRUE(load(first));
    Node* red = named(NT_IN_MATERIAL, "Red");
    Node* output = geometryOutput();
    ASSERT_TRUE(red && output);
    // The surrounding scene feeds the material input and reads the geometry output.
    Node* outside = root->createNode(NT_GEO_GROUP, 0, "outside", false, true, {0, 0});
    graph->evaluate(false);

    MemoryArchive second;
    build(second, "Red");
    ASSERT_TRUE(load(second));
    EXPECT_EQ(named(NT_IN_MATERIAL, "Red"), red);
    EXPECT_EQ(geometryOutput(), output);
    EXPECT_EQ(nodes(NT_GEO_MESH).size(), 1u);
    EXPECT_EQ(red->position().y, -150.0f);
    EXPECT_EQ(output->position().y, 150.0f);

    MemoryArchive third;
    build(third, "Blue");
    ASSERT_TRUE(load(third));
    EXPECT_EQ(named(NT_IN_MATERIAL, "Red"), nullptr) << "an old linker that does not come up again goes";
    EXPECT_NE(named(NT_IN_MATERIAL, "Blue"), nullptr);
    EXPECT_NE(outside, nullptr);
}

TEST_F(AbcSceneLoading, MaterialInputsAreSharedOnlyWhenMerging)
{
    const struct
    {
        bool merge;
        std::vector<std::string> linkers;
    } cases[] = {
        {true, {"Red", "Material"}},
        {false, {"MeshA-Red", "MeshA-Material", "MeshB-Red", "MeshB-Material"}},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        for (const char* name : {"MeshA", "MeshB"})
        {
            // Two material pins from face sets, one assignment name: the second pin is "Material".
            addPolyMesh(builder.top(), name, {quad}, {4, 4}, {0, 1, 2, 3, 0, 1, 2, 3})
                .addCompound(".userProperties")
                .addArray("vazivudodaro_material_assign", {kStringPOD, 1})
                .addArrayTexts({"Red"});
            MemoryObject& mesh = *builder.top().child(builder.top().numChildren() - 1);
            mesh.addChild("f0", kFaceSetInfo).schema().addArray(".faces", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{0});
            mesh.addChild("f1", kFaceSetInfo).schema().addArray(".faces", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{1});
        }
        setBool(A_ABCIMP_MERGE_MATERIALS, c.merge);
        ASSERT_TRUE(load(builder));
        std::vector<std::string> names;
        for (Node* linker : nodes(NT_IN_MATERIAL))
            names.push_back(linker->name());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.linkers;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << "merge " << c.merge;
    }
}

TEST_F(AbcSceneLoading, OnlyStillMeshesAreDetectedAsInstances)
{
    auto readerOf = [](Node* mesh) -> const AlembicGeometryReader* {
        auto* animator = dynamic_cast<AlembicMeshAnimator*>(mesh->attributes().valueById(A_VERTICES).animator.get());
        return animator ? animator->reader().get() : nullptr;
    };
    const struct
    {
        bool detect;
        bool deforming;
        bool shared;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        const uint32_t ts = addSampling(builder, {0.0, 1.0});
        std::vector<float> moved = quad;
        moved[0] = 5.0f;
        addPolyMesh(builder.top(), "still", {quad}, {4}, {0, 1, 2, 3});
        // Sample 0 of the deforming mesh is byte for byte the still one.
        addPolyMesh(builder.top(), "other", c.deforming ? std::vector<std::vector<float>>{quad, moved}
                                                        : std::vector<std::vector<float>>{quad},
                    {4}, {0, 1, 2, 3}, c.deforming ? ts : 0);
        setBool(A_ABCIMP_DETECT_INSTANCES, c.detect);
        ASSERT_TRUE(load(builder));
        const AlembicGeometryReader* a = readerOf(named(NT_GEO_MESH, "still"));
        const AlembicGeometryReader* b = readerOf(named(NT_GEO_MESH, "other"));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a == b, c.shared) << "detect " << c.detect << " deforming " << c.deforming;
    }
}

TEST_F(AbcSceneLoading, AStoppedLoadRemovesOnlyItsOwnNodes)
{
    MemoryArchive first;
    addPolyMesh(first.top(), "old", {quad}, {4}, {0, 1, 2, 3});
    ASSERT_TRUE(load(first));
    Node* oldMesh = named(NT_GEO_MESH, "old");
    Node* output = geometryOutput();
    ASSERT_TRUE(oldMesh && output);

    // The test thread is the message thread and runs no loop: the load on another thread waits
    // for it until the thread is asked to stop.
    juce::MessageManager::getInstance();
    MemoryArchive second;
    MemoryObject& t = addXform(second.top(), "t", {{{kTranslateOperation, {0, 0, 0}}}, {{kTranslateOperation, {1, 0, 0}}}},
                               addSampling(second, {0.0, 1.0}));
    addPolyMesh(t, "new", {quad}, {4}, {0, 1, 2, 3});
    RefPtr<AlembicArchive> archive(new AlembicArchive(second.archive()));
    bool imported = true;
    struct Loader : juce::Thread
    {
        std::function<void()> work;
        Loader() : juce::Thread("abc test loader") {}
        void run() override { work(); }
    } loader;
    LogLines log;
    loader.work = [&] { imported = loadAbcScene(*graph, "second.abc", archive); };
    loader.startThread();
    juce::Thread::sleep(100);
    loader.signalThreadShouldExit();
    ASSERT_TRUE(loader.waitForThreadToExit(10000));
    EXPECT_FALSE(imported);
    EXPECT_TRUE(log.has("The Alembic load of second.abc was stopped"));
    EXPECT_EQ(named(NT_GEO_MESH, "new"), nullptr);
    EXPECT_EQ(named(NT_GEO_SCATTER, "t"), nullptr);
    EXPECT_EQ(named(NT_GEO_MESH, "old"), oldMesh);
    EXPECT_EQ(geometryOutput(), output);
    // The call given up does nothing when the loop runs at last.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(nodes(NT_GEO_SCATTER).size(), 0u);
    juce::MessageManager::deleteInstance();
}

TEST_F(AbcSceneLoading, ACallToAMessageThreadWithoutLoopIsBounded)
{
    juce::MessageManager::getInstance();
    const int previous = messageThreadCall::waitLimitMilliseconds();
    messageThreadCall::setWaitLimitMilliseconds(100);
    bool ran = false;
    bool answered = true;
    std::thread caller([&] { answered = messageThreadCall::call([&] { ran = true; }); });
    caller.join();
    EXPECT_FALSE(answered);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(ran) << "a call given up never runs";
    messageThreadCall::setWaitLimitMilliseconds(previous);
    juce::MessageManager::deleteInstance();
}

TEST_F(AbcSceneLoading, CamerasTakeTheirLensAndKeepDefaultsForImpossibleValues)
{
    MemoryArchive builder;
    MemoryObject& t = addXform(builder.top(), "t", {{{kTranslateOperation, {0, 0, 5}}}});
    addCamera(t, "cam", {lens(35, 3.6, 2.4, 2.0, 4.0, 0.0, 1.2)});
    addCamera(t, "broken", {lens(50, 3.6, 2.4, 0.0, 4.0)});
    setBool(A_ABCIMP_IMPORT_CAMERAS, true);
    ASSERT_TRUE(load(builder));
    ASSERT_NE(named(NT_CAM_THINLENS, "cam"), nullptr);
    EXPECT_FALSE(named(NT_CAM_THINLENS, "cam")->pin(P_AUTOFOCUS).readBool());
    setBool(A_ABCIMP_EXTRA_CAMERA_INPUTS, true);
    ASSERT_TRUE(load(builder));
    Node* cam = named(NT_CAM_THINLENS, "cam");
    ASSERT_NE(cam, nullptr);
    EXPECT_NEAR(cam->pin(P_FOV).readFloat(), 2 * std::atan(0.018 / 0.035) * 57.29577951308232, 1e-3);
    EXPECT_NEAR(cam->pin(P_APERTURE).readFloat(), 0.035 / 2.0 * 50, 1e-5);
    EXPECT_NEAR(cam->pin(P_LENS_SHIFT).readFloat2().y, 0.5f, 1e-6);
    EXPECT_NEAR(cam->pin(P_POSITION).readFloat3().z, 5.0f, 1e-6);
    EXPECT_EQ(input(named(NT_OUT_CAMERA, "cam"), P_INPUT), cam);
    const std::pair<PinId, const char*> extras[] = {
        {P_ORTHOGRAPHIC, "Orthographic"}, {P_APERTURE_EDGE, "Aperture edge"}, {P_AUTOFOCUS, "Autofocus"},
        {P_DISTORTION, "Distortion"}};
    for (const auto& [pin, label] : extras)
    {
        Node* linker = input(cam, pin);
        ASSERT_NE(linker, nullptr) << label;
        EXPECT_EQ(linker->name(), std::string("cam-") + label);
        EXPECT_EQ(linker->type(), NodeType(NT_IN_OFFSET + int(cam->pin(pin).type())));
    }
    Node* broken = named(NT_CAM_THINLENS, "broken");
    ASSERT_NE(broken, nullptr);
    Node* fresh = root->createNode(NT_CAM_THINLENS, 0, "defaults", false, true, {0, 0});
    EXPECT_EQ(broken->pin(P_APERTURE).readFloat(), fresh->pin(P_APERTURE).readFloat()) << "a zero f-stop keeps the default";
    EXPECT_TRUE(std::isfinite(broken->pin(P_APERTURE).readFloat()));
}

TEST_F(AbcSceneLoading, CamerasOnAnotherSamplingThanTheirTransformAreLeftOut)
{
    MemoryArchive builder;
    MemoryObject& t = addXform(builder.top(), "t", {{{kTranslateOperation, {0, 0, 0}}}, {{kTranslateOperation, {1, 0, 0}}}},
                               addSampling(builder, {0.0, 1.0}));
    addCamera(t, "cam", {lens(35, 3.6, 2.4, 2, 4), lens(50, 3.6, 2.4, 2, 4)}, addSampling(builder, {0.0, 0.5}));
    setBool(A_ABCIMP_IMPORT_CAMERAS, true);
    LogLines log;
    ASSERT_TRUE(load(builder));
    EXPECT_EQ(named(NT_CAM_THINLENS, "cam"), nullptr);
    EXPECT_TRUE(log.has("Camera data has different time sampling for transforms and camera data."));
}

TEST_F(AbcSceneLoading, ScatterObjectsPlaceTheirFirstChildOncePerTransform)
{
    const struct
    {
        const char* what;
        bool firstIsTransform;
        bool extraMesh;
        size_t matrices;
        const char* warning;
    } cases[] = {
        {"three transforms", true, false, 3, nullptr},
        {"a mesh among the transforms", true, true, 3,
         "Alembic object is marked as scatter node, but contains an object which is not a transform."},
        {"a mesh first: an ordinary object", false, false, 0,
         "Alembic object is marked as scatter node, but its child objects are not transforms."},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        MemoryObject& marked = builder.top().addChild("scatter");
        marked.properties().addScalar("vazivudodaro_nodetype", {kStringPOD, 1}).addScalarValue(std::string("scatter"));
        if (!c.firstIsTransform)
            addPolyMesh(marked, "first", {quad}, {4}, {0, 1, 2, 3});
        for (int i = 0; i < 3; ++i)
        {
            MemoryObject& t = addXform(marked, "t" + std::to_string(i), {{{kTranslateOperation, {double(i), 0, 0}}}});
            if (i == 0)
                addPolyMesh(t, "m", {quad}, {4}, {0, 1, 2, 3});
            if (i == 1 && c.extraMesh)
                addPolyMesh(marked, "stray", {quad}, {4}, {0, 1, 2, 3});
        }
        LogLines log;
        ASSERT_TRUE(load(builder)) << c.what;
        EXPECT_EQ(log.count("Alembic object is marked as scatter node"), c.warning != nullptr ? 1u : 0u) << c.what;
        if (c.warning != nullptr)
            EXPECT_TRUE(log.has(c.warning)) << c.what;
        Node* scatter = named(NT_GEO_SCATTER, "scatter");
        if (c.matrices == 0)
        {
            EXPECT_EQ(scatter, nullptr) << c.what;
            EXPECT_NE(named(NT_GEO_MESH, "first"), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(scatter, nullptr) << c.what;
        const auto matrices = scatter->attributes().valueById(A_TRANSFORMS).getMatrixArray();
        ASSERT_EQ(matrices->size(), c.matrices) << c.what;
        EXPECT_EQ((*matrices)[2].m[0].w, 2.0f) << c.what;
        EXPECT_EQ(input(scatter, P_GEOMETRY), named(NT_GEO_MESH, "m")) << c.what << ": the first child's own transform is left out";
        EXPECT_EQ(named(NT_GEO_SCATTER, "t0"), nullptr) << c.what;
    }
}

TEST_F(AbcSceneLoading, ImportSettingsChooseWhatIsLoaded)
{
    const struct
    {
        const char* what;
        bool geometry;
        bool objects;
        size_t meshes;
        size_t objectInputs;
        bool output;
    } cases[] = {
        {"geometry and object layers", true, true, 1, 1, true},
        {"geometry only", true, false, 1, 0, true},
        {"no geometry", false, true, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        addPolyMesh(builder.top(), "m", {quad}, {4}, {0, 1, 2, 3});
        MemoryObject& empty = builder.top().addChild("nothing", kPolyMeshInfo);
        empty.schema().addArray("P", {kFloat32POD, 3});
        empty.schema().addArray(".faceIndices", {kInt32POD, 1});
        empty.schema().addArray(".faceCounts", {kInt32POD, 1});
        builder.top().addChild("points", MetaData{{"schemaObjTitle", "AbcGeom_Points_v1:.geom"}});
        setBool(A_ABCIMP_IMPORT_GEOMETRY, c.geometry);
        setBool(A_ABCIMP_LOAD_OBJECTS, c.objects);
        LogLines log;
        ASSERT_TRUE(load(builder)) << c.what;
        // The object left out is named where the user sees it, when geometry was asked for.
        EXPECT_EQ(log.count("Zizuza doesn't support point objects. Skipping /points"), c.geometry ? 1u : 0u) << c.what;
        // The mesh without samples stays an empty node beside the loaded one.
        EXPECT_EQ(nodes(NT_GEO_MESH).size(), c.meshes * 2) << c.what;
        EXPECT_EQ(nodes(NT_IN_OBJECTLAYER).size(), c.objectInputs) << c.what;
        EXPECT_EQ(geometryOutput() != nullptr, c.output) << c.what;
        if (c.meshes)
            EXPECT_TRUE(named(NT_GEO_MESH, "nothing")->attributes().valueById(A_VERTICES).getFloat3Array()->empty());
    }
    // An empty archive removes the old content and makes no output.
    MemoryArchive nothing;
    ASSERT_TRUE(load(nothing));
    EXPECT_TRUE(nodes(NT_GEO_MESH).empty());
    EXPECT_EQ(geometryOutput(), nullptr);
}

TEST_F(AbcSceneLoading, AStillCameraUnderAnAnimatedTransformAnimatesOnlyItsPlacement)
{
    MemoryArchive builder;
    MemoryObject& t = addXform(builder.top(), "t", {{{kTranslateOperation, {0, 0, 0}}}, {{kTranslateOperation, {0, 0, 2}}}},
                               addSampling(builder, {0.0, 1.0}));
    addCamera(t, "cam", {lens(35, 3.6, 2.4, 2, 4)});
    setBool(A_ABCIMP_IMPORT_CAMERAS, true);
    ASSERT_TRUE(load(builder));
    Node* cam = named(NT_CAM_THINLENS, "cam");
    ASSERT_NE(cam, nullptr);
    auto animated = [&](PinId pin) {
        Node* value = input(cam, pin);
        return value && value->attributes().valueById(A_VALUE).animator;
    };
    for (PinId pin : {P_POSITION, P_TARGET, P_UP})
        EXPECT_TRUE(animated(pin)) << pin;
    for (PinId pin : {P_FOV, P_APERTURE, P_FOCAL_DEPTH, P_LENS_SHIFT, P_NEAR_CLIP_DEPTH})
        EXPECT_FALSE(animated(pin)) << pin;
    // The target keeps at least the focus distance in front of the camera.
    const Zizuza::Vec3<float> position = cam->pin(P_POSITION).readFloat3();
    const Zizuza::Vec3<float> target = cam->pin(P_TARGET).readFloat3();
    EXPECT_NEAR(position.z - target.z, 4.0f, 1e-5);
}
} // namespace abcSceneLoaderTest
