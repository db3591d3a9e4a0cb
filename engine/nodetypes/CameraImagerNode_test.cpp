/*
 * Checks how the exposure settings of older camera imagers become one exposure and one gamma. The
 * two formula functions are first tested alone against precomputed numbers; the same numbers then
 * serve as expected results when whole scenes, started at an older version, are converted. A
 * further test creates a new imager and a new post-processing node in the live graph and compares
 * their pins with the current defaults.
 */
#include "nodetypes/CameraImagerNode.h"

#include <cmath>
#include <limits>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "render/CameraResponsePresets.h"

namespace cameraImagerNodeTest
{

using ImagerNodes = liveGraphTest::LiveGraphTest;

// Reference values from Python 3: (118/255)**1.2 = 0.39665; 100/2.8**2*0.1*118/255 = 0.59024.
constexpr float oldGammaExposure = 0.3966525f;
constexpr float defaultFStopExposure = 0.5902361f;

TEST(CameraImagerUpgrade, ExposureFormulas)
{
    // With gamma 2.2 the exposure is multiplied by 118/255 raised to gamma minus 1, here 1.2. A
    // gamma of 1 gives the power 0 and so the factor 1, which is why the next check can ask for
    // exact equality.
    EXPECT_NEAR(exposureForOldGamma(1.0f, 2.2f), oldGammaExposure, 1e-6f);
    EXPECT_EQ(exposureForOldGamma(0.5f, 1.0f), 0.5f);
    EXPECT_NEAR(exposureWithFStopAndIso(1.0f, 2.8f, 100.0f), defaultFStopExposure, 1e-6f);
    // An f-stop outside 1..64 is brought into that range; NaN is taken as the default.
    EXPECT_NEAR(exposureWithFStopAndIso(1.0f, 0.0f, 100.0f), 100.0f * 0.1f * 118.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(exposureWithFStopAndIso(1.0f, -3.0f, 100.0f), 100.0f * 0.1f * 118.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(exposureWithFStopAndIso(1.0f, std::nanf(""), 100.0f), defaultFStopExposure, 1e-6f);
    // 1000 is brought down to 64, whose square is the 4096 in the expected value.
    EXPECT_NEAR(exposureWithFStopAndIso(1.0f, 1000.0f, 100.0f), 100.0f / 4096.0f * 0.1f * 118.0f / 255.0f, 1e-7f);
    // An infinite ISO or a NaN gamma gives a result that is not finite, so the exposure must come
    // back unchanged, not merely close.
    EXPECT_EQ(exposureWithFStopAndIso(0.7f, 2.8f, std::numeric_limits<float>::infinity()), 0.7f);
    EXPECT_EQ(exposureForOldGamma(0.7f, std::nanf("")), 0.7f);
}

TEST_F(ImagerNodes, NewImagerAndPostProcessingHoldTheirDefaults)
{
    Node* imager = root->createNode(NT_IMAGER_CAMERA, 0, "", false, true, {0, 0});
    ASSERT_NE(imager, nullptr);
    EXPECT_EQ(imager->name(), "Camera imager");
    EXPECT_EQ(imager->staticPinCount(), 12u);
    EXPECT_EQ(imager->findPin(P_FSTOP), nullptr);
    EXPECT_EQ(imager->findPin(P_ISO), nullptr);
    EXPECT_EQ(imager->pin(P_RESPONSE).readInt(), 105);
    EXPECT_EQ(imager->pin(P_RESPONSE).info().enumeration.count, 55u);
    EXPECT_EQ(imager->pin(P_RESPONSE).info().enumeration.shortLabel(105), "Agfacolor HDC 100 plusCD");
    const EnumPinInfo& responses = imager->pin(P_RESPONSE).info().enumeration;
    // Each value in the list must find its preset, so an entry added without one fails here under
    // its label.
    for (uint32_t i = 0; i < responses.count; ++i)
        EXPECT_NE(cameraResponsePreset(responses.entries[i].value), nullptr) << responses.entries[i].label;
    const NodeItem* white = imager->pin(P_WHITE_BALANCE).ownedItem();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(static_cast<const Node*>(white)->type(), NT_TEX_RGB);
    EXPECT_EQ(white->attributes().find(A_VALUE)->getFloat3(), (Zizuza::Vec3<float>{1, 1, 1}));

    Node* post = root->createNode(NT_POSTPROCESSING, 0, "", false, true, {0, 0});
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->staticPinCount(), 8u);
    EXPECT_FALSE(post->pin(P_ON_OFF).readBool());
    EXPECT_FLOAT_EQ(post->pin(P_GLARE_BLUR).readFloat(), 0.001f);
    EXPECT_EQ(post->pin(P_GLARE_RAY_AMOUNT).readInt(), 3);
}

TEST_F(ImagerNodes, OlderExposureModelsAreFoldedIn)
{
    struct Case
    {
        const char* name;
        int32_t version;
        int response;
        float gamma, fStop, iso;
        float expectedExposure, expectedGamma;
    };
    // In the 2.04 row both exposure steps apply: 0.39665 * 0.59024 = 0.23412. In the first 2.05
    // row the response curve is on and gamma is divided by 2.2, giving 1; with the linear response
    // it stays 2.2. From 2.14 on gamma is kept whatever the response.
    const Case cases[] = {
        {"2.04: old gamma, then f-stop and ISO", 2040000, 105, 2.2f, 2.8f, 100.0f,
         oldGammaExposure * defaultFStopExposure, 2.2f},
        {"2.05 with a response: gamma divided", 2050000, 105, 2.2f, 2.8f, 100.0f, defaultFStopExposure, 1.0f},
        {"2.05 linear: gamma kept", 2050000, linearResponseId, 2.2f, 2.8f, 100.0f, defaultFStopExposure, 2.2f},
        {"2.14 defaults", 2140000, 105, 2.2f, 2.8f, 100.0f, defaultFStopExposure, 2.2f},
        {"2.14 with f-stop 0", 2140000, 105, 1.0f, 0.0f, 100.0f, 100.0f * 0.1f * 118.0f / 255.0f, 1.0f},
        {"2.15: unchanged", 2150000, 105, 2.2f, 0.0f, 0.0f, 1.0f, 2.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row needs its own scene, because the version passed to init decides which pins
        // createNode gives the imager.
        RootNodeGraph scene;
        scene.init(unsigned(c.version), false);
        Node* imager = scene.createNode(NT_IMAGER_CAMERA, 0, "", false, true, {0, 0});
        imager->pin(P_GAMMA).writeFloat(c.gamma, 0);
        imager->pin(P_RESPONSE).writeInt(c.response, 0);
        // These pins are looked up with findPin because an imager of a later version does not have
        // them.
        if (NodePin* fStop = imager->findPin(P_FSTOP))
            fStop->writeFloat(c.fStop, 0);
        if (NodePin* iso = imager->findPin(P_ISO))
            iso->writeFloat(c.iso, 0);
        scene.convertAndEvaluate(false);
        EXPECT_NEAR(imager->pin(P_EXPOSURE).readFloat(), c.expectedExposure, 1e-5f);
        EXPECT_NEAR(imager->pin(P_GAMMA).readFloat(), c.expectedGamma, 1e-6f);
        EXPECT_EQ(imager->findPin(P_FSTOP), nullptr);
    }
}

} // namespace cameraImagerNodeTest
