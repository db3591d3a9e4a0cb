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
