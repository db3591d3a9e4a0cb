// The model against the real engine on the CPU stand-in device.
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "core/ChangeFlush.h"
#include "core/MyPrefs.h"
#include "live/SettingsMessages.h"
#include "settings/SettingsTestSupport.h"

namespace plugintest {

using Zizuza::ApiNode;
using Zizuza::ApiRenderEngine;

// The node and what feeds its pins, down to the value nodes that hold the pins' values.
void collectPinNodes(ApiNode* node, std::vector<ApiNode*>& nodes)
{
    if (node == nullptr || std::find(nodes.begin(), nodes.end(), node) != nodes.end())
        return;
    nodes.push_back(node);
    for (unsigned int i = 0; i < node->pinCount(); ++i)
        collectPinNodes(node->connectedNodeIx(i), nodes);
}

class SettingsEngineTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginStart());
        ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
        ASSERT_NE(mySettings, nullptr) << "the controller's model of the active document";
        root = Zizuza::ApiProjectManager::rootNodeGraph();
        rt = ApiNode::create(NT_RENDERTARGET, *root, true);
        ASSERT_NE(rt, nullptr);
        rt->setPinValue(P_RESOLUTION, Zizuza::Vec2<int> {32, 24}, true);
        doc = session->newDocument();
        model.setDocs(doc, true);
    }

    size_t nodesOf(NodeType type) const
    {
        Zizuza::ApiNodeArray nodes;
        root->findNodes(type, nodes, false);
        return nodes.size();
    }

    // The settings container as the user left it, read into the model.
    void storeAndRead(std::initializer_list<std::pair<Int32, GeData>> values)
    {
        BaseContainer* stored = settingsContainer(doc);
        for (const auto& v : values)
            stored->SetData(v.first, v.second);
        model.readParametersFromScene(0);
    }

    Zizuza::ApiRootNodeGraph* root = nullptr;
    ApiNode* rt = nullptr;
    BaseDocument* doc = nullptr;
    Settings model;
};

TEST_F(SettingsEngineTest, AKernelSwitchReconnectsTheExistingNodeAndASecondApplyChangesNothing)
{
    model.init(rt, rvlPrefs);
    ApiNode* directLighting = rt->inputNode(P_KERNEL);
    ASSERT_NE(directLighting, nullptr);
    EXPECT_EQ(directLighting->type(), NT_KERN_DIRECTLIGHTING);
    EXPECT_EQ(directLighting->getPinInt(P_MAX_SAMPLES), 128);
    EXPECT_EQ(rt->inputNode(P_IMAGER)->getPinInt(P_RESPONSE), 99) << "a new scene's response";

    model.setParameterL(String("Krn"), 0, 2.0, 1);
    ApiNode* pathTracing = rt->inputNode(P_KERNEL);
    ASSERT_NE(pathTracing, nullptr);
    EXPECT_EQ(pathTracing->type(), NT_KERN_PATHTRACING);
    EXPECT_EQ(pathTracing->getPinInt(P_MAX_SAMPLES), 16000);
    EXPECT_EQ(settingsContainer(doc)->GetInt32(3001), 2);

    model.setParameterL(String("Krn"), 0, 1.0, 1);
    EXPECT_EQ(rt->inputNode(P_KERNEL), directLighting) << "the existing node, reconnected";
    EXPECT_EQ(nodesOf(NT_KERN_DIRECTLIGHTING), 1u);
    EXPECT_EQ(nodesOf(NT_KERN_PATHTRACING), 1u) << "the other kernel stays with its values";

    // GI modes the kernel lacks go as 3.
    model.setParameterL(String("DL"), key("GMOD"), 7.0, 1);
    EXPECT_EQ(settingsContainer(doc)->GetInt32(3012), 7);
    EXPECT_EQ(directLighting->getPinInt(P_GI_MODE), 3);
    model.setParameterL(String("DL"), key("GMOD"), 4.0, 1);
    EXPECT_EQ(directLighting->getPinInt(P_GI_MODE), 4);
    model.setParameterL(String("DL"), key("MAXS"), 100.9, 0);
    EXPECT_EQ(model.value(3003), 100);
    EXPECT_EQ(directLighting->getPinInt(P_MAX_SAMPLES), 128) << "without apply no engine node changes";

    // Everything again as it stands, on the engine's render target: not one pin is written,
    // and the engine sees no change.
    model.setKernelParameters();
    EXPECT_EQ(directLighting->getPinInt(P_MAX_SAMPLES), 100);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(rt));
    ASSERT_EQ(ApiUpdate(true, String("test")), 1);
    const uint64_t level = ApiRenderEngine::getCurrentChangeLevel();
    std::atomic<int> events {0};
    Zizuza::ApiChangeManager::Observer observer {[](const Zizuza::ApiChangeManager::ChangeEvent&, void* count) { ++*static_cast<std::atomic<int>*>(count); }, &events};
    std::vector<ApiNode*> tree;
    collectPinNodes(rt, tree);
    ASSERT_GT(tree.size(), 30u);
    for (ApiNode* node : tree)
        Zizuza::ApiChangeManager::observeApiItem(*node, observer, ~0);
    model.init(rt, rvlPrefs);
    model.applyRenderPassParams(1);
    ASSERT_EQ(ApiUpdate(true, String("test")), 1);
    EXPECT_EQ(events.load(), 0);
    EXPECT_EQ(ApiRenderEngine::getCurrentChangeLevel(), level);
    // The observer sees a real write.
    model.setParameterL(String("DL"), key("MAXS"), 64.0, 1);
    EXPECT_GT(events.load(), 0);
    ASSERT_EQ(ApiUpdate(true, String("test")), 1);
    EXPECT_GT(ApiRenderEngine::getCurrentChangeLevel(), level);
    Zizuza::ApiChangeManager::stopObserving(observer);
    ApiRenderEngine::setRenderTargetNode(nullptr);
}

// Every setting that reaches the engine, to its own pin of its own node: each table (the four
// kernels, the camera imager, the post-processing, the render passes and the render layer) with
// values that differ from every other setting's of the node, in turns whose bools take every
// pattern that tells two of them apart. A setting written to another setting's pin, or to none,
// shows in some turn. (The opacity threshold, 3121, goes to P_OPACITY, a pin the engine's info
// channel kernel does not have.)
struct PinRow
{
    Int32 id;
    char kind; // 'i' int, 'f' float, 'w' a whole number stored as a float, 'b' bool
    PinId pin;
    double first, second;
};

struct PinTable
{
    const char* node;
    Int32 kernelType; // -1: the table applies whatever the kernel
    std::vector<PinRow> rows;
};

const std::vector<PinTable>& settingPinTables()
{
    static const std::vector<PinTable> tables = {
        {"info channel kernel", KERNEL_INFO_CHANNELS,
         {{3025, 'i', P_INFOCHANNELS_TYPE, 5, 6}, {3024, 'i', P_MAX_SAMPLES, 64, 65}, {3037, 'i', P_UV_SET, 2, 3},
          {3034, 'f', P_AO_DISTANCE, 2.5, 2.75}, {3030, 'f', P_FILTERSIZE, 1.3, 1.4}, {3028, 'f', P_UV_MAX, 1.5, 1.75},
          {3027, 'f', P_RAY_EPSILON, 0.0002, 0.0003},
          {3029, 'f', P_Z_DEPTH_MAX, 7, 8}, {3035, 'f', P_MAX_SPEED, 2, 2.25}, {3026, 'b', P_ALPHA_CHANNEL, 0, 0},
          {3031, 'b', P_DISTRUBUTED_TRACING, 0, 0}, {3033, 'b', P_HIGHLIGHT_BACKFACES, 0, 0},
          {3036, 'b', P_ALPHA_SHADOWS, 0, 0}, {3032, 'b', P_BUMP, 0, 0}}},
        {"direct lighting kernel", KERNEL_DIRECT_LIGHTING,
         {{3003, 'i', P_MAX_SAMPLES, 100, 101}, {3012, 'i', P_GI_MODE, 1, 2}, {3005, 'i', P_DIFFUSE_DEPTH, 3, 4},
          {3006, 'i', P_GLOSSY_DEPTH, 5, 6}, {3007, 'i', P_SPECULAR_DEPTH, 7, 8},
          {3002, 'f', P_AO_DISTANCE, 2.5, 2.75}, {3008, 'f', P_FILTERSIZE, 1.3, 1.4},
          {3009, 'f', P_RAY_EPSILON, 0.0002, 0.0003}, {3014, 'f', P_PATH_TERM_POWER, 0.4, 0.45},
          {3017, 'f', P_COHERENT_RATIO, 0.2, 0.25}, {3013, 'b', P_ALPHA_SHADOWS, 0, 0},
          {3004, 'b', P_ALPHA_CHANNEL, 0, 0}, {3010, 'b', P_KEEP_ENVIRONMENT, 0, 0}, {3016, 'b', P_STATIC_NOISE, 0, 0}}},
        {"path tracing kernel", KERNEL_PATH_TRACING,
         {{3063, 'i', P_MAX_SAMPLES, 200, 201}, {3060, 'i', P_MAX_DIFFUSEDEPTH, 9, 10},
          {3069, 'i', P_MAX_GLOSSYDEPTH, 11, 12}, {3064, 'f', P_FILTERSIZE, 1.3, 1.4},
          {3071, 'f', P_PATH_TERM_POWER, 0.4, 0.45}, {3062, 'f', P_RAY_EPSILON, 0.0002, 0.0003},
          {3068, 'f', P_CAUSTIC_BLUR, 0.05, 0.06}, {3070, 'f', P_GI_CLAMP, 50, 60},
          {3074, 'f', P_COHERENT_RATIO, 0.2, 0.25}, {3065, 'b', P_ALPHA_SHADOWS, 0, 0},
          {3066, 'b', P_ALPHA_CHANNEL, 0, 0}, {3067, 'b', P_KEEP_ENVIRONMENT, 0, 0}, {3073, 'b', P_STATIC_NOISE, 0, 0}}},
        {"PMC kernel", KERNEL_PMC,
         {{3086, 'i', P_MAX_SAMPLES, 300, 301}, {3080, 'i', P_MAX_DIFFUSEDEPTH, 9, 10},
          {3093, 'i', P_MAX_GLOSSYDEPTH, 11, 12}, {3092, 'i', P_PARALLELISM, 2, 3}, {3085, 'w', P_MAX_REJECTS, 400, 450},
          {3087, 'f', P_FILTERSIZE, 1.3, 1.4}, {3095, 'f', P_PATH_TERM_POWER, 0.4, 0.45},
          {3082, 'f', P_RAY_EPSILON, 0.0002, 0.0003}, {3091, 'f', P_CAUSTIC_BLUR, 0.05, 0.06},
          {3094, 'f', P_GI_CLAMP, 50, 60}, {3083, 'f', P_EXPLORATION_STRENGTH, 0.6, 0.65},
          {3084, 'f', P_DIRECT_LIGHT_IMPORTANCE, 0.15, 0.2}, {3088, 'b', P_ALPHA_SHADOWS, 0, 0},
          {3089, 'b', P_ALPHA_CHANNEL, 0, 0}, {3090, 'b', P_KEEP_ENVIRONMENT, 0, 0}}},
        {"camera imager", -1,
         {{3045, 'i', P_RESPONSE, 99, 101}, {3050, 'i', P_MIN_DISPLAY_SAMPLES, 2, 3}, {3041, 'f', P_EXPOSURE, 1.5, 1.6},
          {3044, 'f', P_GAMMA, 1.8, 2.0}, {3054, 'f', P_HIGHLIGHT_COMPRESSION, 0.2, 0.25},
          {3046, 'f', P_VIGNETTING, 0.35, 0.4}, {3047, 'f', P_SATURATION, 1.1, 1.2},
          {3048, 'f', P_HOTPIXEL_REMOVAL, 0.9, 0.95}, {3052, 'f', P_SATURATE_TO_WHITE, 0.05, 0.1},
          {3049, 'b', P_PREMULTIPLIED_ALPHA, 0, 0}, {3051, 'b', P_DITHERING, 0, 0}}},
        {"post-processing", -1,
         {{3100, 'f', P_BLOOM_POWER, 1.3, 1.4}, {3104, 'f', P_GLARE_POWER, 0.2, 0.25},
          {3105, 'i', P_GLARE_RAY_AMOUNT, 4, 5}, {3102, 'f', P_GLARE_ANGLE, 20, 25},
          {3103, 'f', P_GLARE_BLUR, 0.01, 0.02}, {3106, 'f', P_SPECTRAL_INTENSITY, 0.3, 0.35},
          {3107, 'f', P_SPECTRAL_SHIFT, 2.5, 3}}},
        {"render passes", -1,
         {{3356, 'w', P_RENDER_PASS_INFO_MAX_SAMPLES, 64, 65}, {3353, 'w', P_RENDER_PASS_AO_MAX_SAMPLES, 512, 600},
          {3459, 'i', P_UV_SET, 2, 3}, {3352, 'f', P_Z_DEPTH_MAX, 7, 8}, {3358, 'f', P_MAX_SPEED, 2, 2.25},
          {3354, 'f', P_AO_DISTANCE, 2.5, 2.75}, {3339, 'f', P_UV_MAX, 1.5, 1.75}, {3347, 'f', P_FILTERSIZE, 1.3, 1.4},
          {3350, 'b', P_DISTRUBUTED_TRACING, 0, 0}, {3360, 'b', P_RENDER_PASS_INFO_AFTER_BEAUTY, 0, 0},
          {3361, 'b', P_APPLY_TONEMAPPING, 0, 0}}},
        {"render layer", -1, {{3401, 'i', P_LAYER_ID, 4, 5}, {3402, 'b', P_INVERT, 0, 0}}},
    };
    return tables;
}

TEST_F(SettingsEngineTest, EverySettingReachesItsOwnPinWithItsOwnValue)
{
    const auto nodeOf = [&](const PinTable& table) -> ApiNode* {
        const std::string node = table.node;
        if (table.kernelType >= 0)
            return rt->inputNode(P_KERNEL);
        if (node == "camera imager")
            return rt->inputNode(P_IMAGER);
        if (node == "post-processing")
            return rt->inputNode(P_POST_PROCESSING);
        return rt->inputNode(node == "render layer" ? P_RENDER_LAYER : P_RENDER_PASSES);
    };
    const auto valueOf = [](const PinRow& row, int turn, int boolIndex) {
        return row.kind == 'b' ? double(((boolIndex + 1) >> turn) & 1) : turn % 2 == 0 ? row.first : row.second;
    };
    // The first init gives the document its settings container.
    model.init(rt, rvlPrefs);
    for (int turn = 0; turn < 3; ++turn)
        for (Int32 kernel : {KERNEL_INFO_CHANNELS, KERNEL_DIRECT_LIGHTING, KERNEL_PATH_TRACING, KERNEL_PMC})
        {
            SCOPED_TRACE(testing::Message() << "turn " << turn << ", kernel " << kernel);
            BaseContainer* stored = settingsContainer(doc);
            ASSERT_NE(stored, nullptr);
            stored->SetInt32(3001, kernel);
            // Post-processing, the render passes (with one pass) and the layer mask on.
            stored->SetBool(3101, true);
            stored->SetBool(3280, true);
            stored->SetBool(3301, true);
            stored->SetBool(3400, true);
            const Vector64 balance = turn % 2 == 0 ? Vector64(0.9, 0.8, 0.7) : Vector64(0.7, 0.9, 0.8);
            stored->SetVector(3053, balance);
            for (const PinTable& table : settingPinTables())
            {
                int bools = 0;
                for (const PinRow& row : table.rows)
                {
                    const double v = valueOf(row, turn, row.kind == 'b' ? bools++ : 0);
                    if (row.kind == 'i')
                        stored->SetInt32(row.id, Int32(v));
                    else if (row.kind == 'b')
                        stored->SetBool(row.id, v != 0.0);
                    else
                        stored->SetFloat(row.id, v);
                }
            }
            model.init(rt, rvlPrefs);
            for (const PinTable& table : settingPinTables())
            {
                if (table.kernelType >= 0 && table.kernelType != kernel)
                    continue;
                SCOPED_TRACE(table.node);
                ApiNode* node = nodeOf(table);
                ASSERT_NE(node, nullptr);
                int bools = 0;
                for (const PinRow& row : table.rows)
                {
                    const double v = valueOf(row, turn, row.kind == 'b' ? bools++ : 0);
                    if (row.kind == 'b')
                        EXPECT_EQ(node->getPinBool(row.pin), v != 0.0) << "setting " << row.id;
                    else if (row.kind == 'f')
                        EXPECT_FLOAT_EQ(node->getPinFloat(row.pin), float(v)) << "setting " << row.id;
                    else
                        EXPECT_EQ(node->getPinInt(row.pin), int(v)) << "setting " << row.id;
                }
            }
            ApiNode* imager = rt->inputNode(P_IMAGER);
            ASSERT_NE(imager, nullptr);
            const Zizuza::Vec3<float> white = imager->getPinFloat3(P_WHITE_BALANCE);
            EXPECT_FLOAT_EQ(white.x, float(balance.x));
            EXPECT_FLOAT_EQ(white.y, float(balance.y));
            EXPECT_FLOAT_EQ(white.z, float(balance.z));
        }
}

TEST_F(SettingsEngineTest, RenderPassesFollowTheirSwitchesAndTheShownPass)
{
    model.init(rt, rvlPrefs);
    EXPECT_EQ(rt->inputNode(P_RENDER_PASSES), nullptr) << "passes are off in a new scene";
    EXPECT_EQ(rt->inputNode(P_RENDER_LAYER), nullptr);

    storeAndRead({{3280, GeData(Int32(1))}});
    model.applyRenderPassParams(1);
    EXPECT_EQ(rt->inputNode(P_RENDER_PASSES), nullptr) << "on, but no pass flag set";
    model.setParameter(String("pass"), 12261, 1.0, 0);
    EXPECT_EQ(rt->inputNode(P_RENDER_PASSES), nullptr) << "without apply";
    model.setParameter(String("pass"), 12292, 1.0, 1);
    ApiNode* passes = rt->inputNode(P_RENDER_PASSES);
    ASSERT_NE(passes, nullptr);
    EXPECT_TRUE(passes->getPinBool(P_RENDER_PASS_EMIT));
    EXPECT_TRUE(passes->getPinBool(P_RENDER_PASS_Z_DEPTH));
    EXPECT_TRUE(settingsContainer(doc)->GetBool(3335));
    EXPECT_FALSE(passes->getPinBool(P_RENDER_PASS_WIREFRAME));

    // The pass the live viewer shows is switched on with its flag off.
    RVLLIVE->displayPass.store(RENDER_PASS_WIREFRAME);
    model.applyRenderPassParams(1);
    EXPECT_TRUE(passes->getPinBool(P_RENDER_PASS_WIREFRAME));
    Zizuza::ApiArray<RenderPassId> tonemapped;
    ApiRenderEngine::asyncTonemapRenderPasses(tonemapped);
    ASSERT_EQ(tonemapped.size, 1u);
    EXPECT_EQ(tonemapped.data[0], RENDER_PASS_WIREFRAME);
    ApiRenderEngine::freeTonemapPasses(tonemapped);
    RVLLIVE->displayPass.store(0);

    model.setParameterL(String("pass"), key("ENRL"), 1.0, 0);
    model.setParameterL(String("pass"), key("RLID"), 5.0, 1);
    ApiNode* layer = rt->inputNode(P_RENDER_LAYER);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getPinInt(P_LAYER_ID), 5);
    EXPECT_TRUE(layer->getPinBool(P_ENABLED));

    // Passes off: both nodes go.
    storeAndRead({{3280, GeData(Int32(0))}});
    model.applyRenderPassParams(1);
    EXPECT_EQ(rt->inputNode(P_RENDER_PASSES), nullptr);
    EXPECT_EQ(rt->inputNode(P_RENDER_LAYER), nullptr);
}

TEST_F(SettingsEngineTest, AnOlderScenesExposureIsConvertedOnTheWayOnly)
{
    model.init(rt, rvlPrefs);
    BaseContainer old;
    old.SetInt32(3225, 2100000);
    old.SetFloat(3041, 2.0);
    old.SetFloat(3043, 2.8);
    old.SetFloat(3042, 100.0);
    old.SetInt32(3045, 101);
    model.readParamsFromBC(&old, 1, 0, 1, 0, 0);
    model.applyCameraImagerParams();
    EXPECT_NEAR(rt->inputNode(P_IMAGER)->getPinFloat(P_EXPOSURE), 1.1805, 1e-4);
    EXPECT_EQ(model.value(3041), 2.0) << "the stored exposure stays";
    const std::vector<std::string> lines = session->console();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Apply newExp:", 0) == 0 && l.find("  CiExposure:2  version:2100000  resp:101") != std::string::npos;
    }));

    // A container without a version is a new scene's: its exposure goes as it is.
    BaseContainer unversioned;
    unversioned.SetFloat(3041, 2.0);
    model.readParamsFromBC(&unversioned, 1, 0, 1, 0, 0);
    model.applyCameraImagerParams();
    EXPECT_FLOAT_EQ(rt->inputNode(P_IMAGER)->getPinFloat(P_EXPOSURE), 2.0f);
}

TEST_F(SettingsEngineTest, OutOfCoreLimitsReachTheEngineInBytesWithinTheSlidersRanges)
{
    const struct
    {
        bool on;
        Float gigabytes, megabytes;
        uint64_t ramLimit, headroom;
    } cases[] = {
        {true, 4.0, 512.0, 4294967296ull, 536870912ull},
        {true, 100.0, 50.0, 64ull << 30, 100ull << 20},
        {true, std::nan(""), 1e30, 0, 1024ull << 20},
        {false, 4.0, 512.0, 0, 0},
    };
    MyPrefs prefs;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gigabytes);
        prefs.outOfCoreTextures = c.on;
        prefs.outOfCoreRamLimit = c.gigabytes;
        prefs.gpuHeadroom = c.megabytes;
        model.applyOutOfCoreParams(&prefs);
        EXPECT_EQ(ApiRenderEngine::outOfCoreEnabled(), c.on);
        if (!c.on)
            continue;
        uint64_t used = 0, ramLimit = 0, process = 0, usedSystem = 0, totalSystem = 0;
        ApiRenderEngine::getOutOfCoreMemoryUsage(used, ramLimit, process, usedSystem, totalSystem);
        EXPECT_EQ(ramLimit, c.ramLimit);
        EXPECT_EQ(ApiRenderEngine::getOutOfCoreGpuHeadroom(), c.headroom);
    }
}

TEST_F(SettingsEngineTest, ARenderLayerMaskReturnsOnceItsImageCameAndLeavesWhenNothingRenders)
{
    model.init(rt, rvlPrefs);
    ASSERT_EQ(ApiUpdate(true, String("test")), 1);

    // Nothing renders: the call leaves without waiting for an image that cannot come.
    RVLLIVE->setStatus(RENDERSTATUS_READY, 0);
    model.activateRenderLayerMask(1, 3, 0, 0);
    ApiNode* layer = rt->inputNode(P_RENDER_LAYER);
    ApiNode* passes = rt->inputNode(P_RENDER_PASSES);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(passes, nullptr);
    EXPECT_EQ(layer->getPinInt(P_LAYER_ID), 3);
    EXPECT_TRUE(layer->getPinBool(P_ENABLED));
    EXPECT_FALSE(layer->getPinBool(P_INVERT));
    EXPECT_TRUE(passes->getPinBool(P_RENDER_PASS_RENDER_LAYER_MASK));
    EXPECT_FALSE(passes->getPinBool(P_RENDER_PASS_INFO_AFTER_BEAUTY));
    EXPECT_EQ(model.value(3400), 0) << "the model's own mask settings stay";

    // Rendering: the call returns once the image has caught up.
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(rt));
    RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
    // As a render start does: the plug-in's start left every device off.
    RVLLIVE->deviceManager.restoreDeviceStates(RENDERSTATUS_RENDERING);
    ASSERT_TRUE(waitFor([] { return ApiRenderEngine::getRenderImageChangeLevel() >= ApiRenderEngine::getCurrentChangeLevel(); }));
    model.activateRenderLayerMask(1, 4, 1, 0);
    EXPECT_GE(ApiRenderEngine::getRenderImageChangeLevel(), ApiRenderEngine::getCurrentChangeLevel());
    EXPECT_EQ(rt->inputNode(P_RENDER_LAYER)->getPinInt(P_LAYER_ID), 4);

    // While the controller is updating, nothing is flushed.
    RVLLIVE->updateInProgress.store(1);
    const uint64_t level = ApiRenderEngine::getCurrentChangeLevel();
    model.activateRenderLayerMask(1, 6, 0, 0);
    EXPECT_EQ(ApiRenderEngine::getCurrentChangeLevel(), level);
    RVLLIVE->updateInProgress.store(0);
    ApiRenderEngine::setRenderTargetNode(nullptr);
    RVLLIVE->setStatus(RENDERSTATUS_READY, 0);
}

} // namespace plugintest

namespace plugintest {

// Command 1031195 opens the settings dialog on a running engine: its device rows name the
// engine's devices, and an edit reaches the engine's kernel only for the controller's document.
TEST_F(SettingsEngineTest, TheSettingsDialogEditsTheRunningEngineOnlyForTheControllersDocument)
{
    ASSERT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_READY);
    RVLLIVE->activeDocLink->SetLink(doc);
    mySettings->setDocs(doc, true);
    mySettings->init(rt, rvlPrefs);
    session->callCommand(ID_OPEN_SETTINGS);
    ASSERT_NE(setDlg, nullptr);
    ASSERT_TRUE(setDlg->IsOpen());
    String label;
    setDlg->GetString(SETDLG_DEVICE_ACTIVE, label);
    EXPECT_EQ(label.GetStdString(), std::string("Gpu0:") + ApiRenderEngine::getDeviceName(0));
    EXPECT_TRUE(setDlg->IsEnabled(SETDLG_DEVICE_ACTIVE));
    EXPECT_EQ(setDlg->HostGadget(SETDLG_DEVICE_ACTIVE + 1), nullptr) << "one row per engine device";

    setDlg->HostPaint();
    auto* samples = dynamic_cast<ZizuzaFloatSlider*>(setDlg->FindCustomGui(12185, ID_FLOAT_SLIDER_GUI));
    ASSERT_NE(samples, nullptr);
    ApiNode* kernel = rt->inputNode(P_KERNEL);
    ASSERT_NE(kernel, nullptr);
    ASSERT_EQ(kernel->type(), NT_KERN_DIRECTLIGHTING);
    ASSERT_TRUE(session->setGadget(*samples, SLIDER_NUMBER, GeData(Float(512))));
    EXPECT_EQ(kernel->getPinInt(P_MAX_SAMPLES), 512) << "live";

    RVLLIVE->activeDocLink->SetLink(session->newDocument());
    ASSERT_TRUE(session->setGadget(*samples, SLIDER_NUMBER, GeData(Float(256))));
    EXPECT_EQ(mySettings->value(3003), 256.0);
    EXPECT_EQ(kernel->getPinInt(P_MAX_SAMPLES), 512) << "another document: the model only";

    // "Reset" sets the imager's gamma to 1 in the model; the engine hears it only when live.
    // (The model follows the host's active document, so that is the controller's again.)
    ApiNode* imager = rt->inputNode(P_IMAGER);
    ASSERT_NE(imager, nullptr);
    SetActiveDocument(doc);
    RVLLIVE->activeDocLink->SetLink(doc);
    auto* gamma = dynamic_cast<ZizuzaFloatSlider*>(setDlg->FindCustomGui(12156, ID_FLOAT_SLIDER_GUI));
    ASSERT_NE(gamma, nullptr);
    ASSERT_TRUE(session->setGadget(*gamma, SLIDER_NUMBER, GeData(Float(2.0))));
    ASSERT_FLOAT_EQ(imager->getPinFloat(P_GAMMA), 2.0f);
    RVLLIVE->finalRenderActive.store(1);
    ASSERT_TRUE(session->pickMenu(*setDlg, SETDLG_MENU_RESET));
    EXPECT_EQ(mySettings->value(3044), 1.0);
    EXPECT_FLOAT_EQ(imager->getPinFloat(P_GAMMA), 2.0f) << "during a final render the engine keeps its gamma";
    RVLLIVE->finalRenderActive.store(0);
    ASSERT_TRUE(session->pickMenu(*setDlg, SETDLG_MENU_RESET));
    EXPECT_FLOAT_EQ(imager->getPinFloat(P_GAMMA), 1.0f);

    // So does a chosen preset's camera imager.
    BaseContainer warm;
    warm.SetString(PRESET_NAME, String("warm"));
    warm.SetFloat(3044, 2.5);
    setDlg->presets.Push(warm);
    setDlg->createMenu();
    RVLLIVE->finalRenderActive.store(1);
    ASSERT_TRUE(session->pickMenu(*setDlg, SETDLG_MENU_FIRST_PRESET));
    EXPECT_FLOAT_EQ(float(mySettings->value(3044)), 2.5f);
    EXPECT_FLOAT_EQ(imager->getPinFloat(P_GAMMA), 1.0f) << "during a final render the engine keeps its gamma";
    RVLLIVE->finalRenderActive.store(0);
    ASSERT_TRUE(session->pickMenu(*setDlg, SETDLG_MENU_FIRST_PRESET));
    EXPECT_FLOAT_EQ(imager->getPinFloat(P_GAMMA), 2.5f);
    closeSettingsDialog();
}

// Values that are no number, typed or stored in a preset file, never reach an engine pin; a
// preset's values beyond the dialog's ranges arrive clamped to them, told in one log line.
TEST_F(SettingsEngineTest, SettingsThatAreNoNumberOrOutOfRangeNeverReachTheEngineAsSuch)
{
    RVLLIVE->activeDocLink->SetLink(doc);
    SetActiveDocument(doc);
    mySettings->setDocs(doc, true);
    mySettings->init(rt, rvlPrefs);
    session->callCommand(ID_OPEN_SETTINGS);
    ASSERT_NE(setDlg, nullptr);
    setDlg->HostPaint();
    ApiNode* imager = rt->inputNode(P_IMAGER);
    ApiNode* kernel = rt->inputNode(P_KERNEL);
    ASSERT_NE(imager, nullptr);
    ASSERT_NE(kernel, nullptr);
    auto typeInto = [&](Int32 gadget, double v) {
        auto* s = dynamic_cast<ZizuzaFloatSlider*>(setDlg->FindCustomGui(gadget, ID_FLOAT_SLIDER_GUI));
        return s != nullptr && session->setGadget(*s, SLIDER_NUMBER, GeData(Float(v)));
    };
    ASSERT_TRUE(typeInto(12156, 2.0));
    ASSERT_TRUE(typeInto(12183, 7.0));
    const double nan = std::nan("");
    typeInto(12156, nan);
    typeInto(12183, std::numeric_limits<double>::infinity());
    EXPECT_FLOAT_EQ(imager->getPinFloat(P_GAMMA), 2.0f);
    EXPECT_FLOAT_EQ(kernel->getPinFloat(P_AO_DISTANCE), 7.0f);
    EXPECT_EQ(mySettings->value(3044), 2.0);
    EXPECT_FLOAT_EQ(float(mySettings->value(3002)), 7.0f);
    ASSERT_TRUE(session->setGadget(*setDlg, 12167, GeData(Vector64(0.9, 0.8, 0.7))));
    session->setGadget(*setDlg, 12167, GeData(Vector64(0.5, nan, 0.5)));
    EXPECT_EQ(mySettings->whiteBalance(), Vector64(0.9, 0.8, 0.7)) << "a white balance with no number is refused";

    BaseContainer wild;
    wild.SetString(PRESET_NAME, String("wild"));
    wild.SetFloat(3041, -1e30);
    wild.SetInt32(3003, -7);
    wild.SetInt32(3001, 99);
    wild.SetInt32(3012, 1000);
    wild.SetFloat(3002, nan);
    wild.SetFloat(3044, 2.5);
    setDlg->presets.Push(wild);
    setDlg->createMenu();
    ASSERT_TRUE(session->pickMenu(*setDlg, SETDLG_MENU_FIRST_PRESET));
    EXPECT_EQ(consoleCount("Preset \"wild\": 5 values outside the dialog's ranges were mended"), 1);
    EXPECT_FLOAT_EQ(float(mySettings->value(3041)), 0.001f) << "exposure at the slider's least";
    EXPECT_EQ(mySettings->value(3003), 1.0) << "max samples";
    EXPECT_EQ(mySettings->getKernelType(), KERNEL_PMC);
    EXPECT_EQ(mySettings->value(3012), 4.0) << "the last GI mode";
    EXPECT_FLOAT_EQ(float(mySettings->value(3002)), 7.0f) << "no number: the scene kept its AO distance";
    auto* exposure = dynamic_cast<ZizuzaFloatSlider*>(setDlg->FindCustomGui(12153, ID_FLOAT_SLIDER_GUI));
    ASSERT_NE(exposure, nullptr);
    EXPECT_FLOAT_EQ(float(exposure->value), 0.001f);
    EXPECT_FLOAT_EQ(imager->getPinFloat(P_GAMMA), 2.5f);
    EXPECT_TRUE(std::isfinite(imager->getPinFloat(P_EXPOSURE)));
    closeSettingsDialog();

    // A scene whose stored values are no number reads them as the defaults.
    storeAndRead({{3044, GeData(Float(nan))}, {3002, GeData(Float(1e300))}});
    EXPECT_EQ(model.value(3044), 1.0);
    EXPECT_EQ(model.value(3002), 5.0);
}

} // namespace plugintest
