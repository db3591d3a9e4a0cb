// Render layers through the path tracing kernel on a stand-in device: a floor, a small square
// floating over it and a small light off to the side, each on a render layer of its own. The
// rules decide what the camera sees and what casts shadows; the render layer passes record what
// the active layer's objects do to the surfaces of the other layers.

#include "cuda/standin/kernels/PathTraceTestSupport.h"

namespace layerPassesTest
{
using namespace pathTraceTest;

constexpr int floorLayer = 1, blockerLayer = 2;

class LayerPassesTest : public PathTraceSceneTest
{
protected:
    // The square at height 1 over the origin; the light, facing down, at (3, 0, 4): the square's
    // shadow covers the floor around (-1, 0) wholly, the floor around (1.5, 0) is lit.
    void compileScene(Node* blockerMaterial)
    {
        Node* floor = rectangle(-4, -4, 4, 4, 0, diffuse(0.8f, 0.8f, 0.8f), floorLayer);
        Node* blocker = rectangle(-0.5f, -0.5f, 0.5f, 0.5f, 1, blockerMaterial, blockerLayer);
        Node* light = rectangle(2.8f, -0.2f, 3.2f, 0.2f, 4, emitter(400.0f), floorLayer, true);
        compile(group({floor, blocker, light}), nullptr);
    }

    static CameraView topView()
    {
        CameraView view;
        view.position = {0, 0, 8};
        view.target = {0, 0, 0};
        view.fov = 41.1f; // the floor from -3 to 3
        return view;
    }

    // Glass that lets shadow rays through tinted green.
    Node* greenFakeShadowGlass()
    {
        Node* glass = add(NT_MAT_SPECULAR);
        setColour(*put(*glass, P_TRANSMISSION, NT_TEX_RGB), 0.1f, 0.9f, 0.1f);
        glass->pin(P_FAKE_SHADOWS).writeBool(true, 0);
        return glass;
    }

    static std::function<void(KernelJob&, int)> onLayer(uint8_t enabled, int32_t layer, uint8_t invert,
                                                         uint8_t visibilityOnly)
    {
        return [=](KernelJob& job, int) {
            job.renderLayer.enabled = enabled;
            job.renderLayer.layerId = layer;
            job.renderLayer.invert = invert;
            job.renderLayer.visibilityOnly = visibilityOnly;
        };
    }
};

} // namespace layerPassesTest

using namespace layerPassesTest;

TEST_F(LayerPassesTest, TheRenderLayerRulesDecideWhatTheCameraSeesAndWhatCastsShadows)
{
    compileScene(diffuse(0.05f, 0.05f, 0.05f));
    const CameraView view = topView();
    const struct
    {
        const char* what;
        uint8_t enabled;
        int32_t layer;
        uint8_t invert, visibilityOnly;
        bool blockerSeen, floorSeen, shadowed;
    } cases[] = {
        {"no render layers", 0, 0, 0, 0, true, true, true},
        {"a disabled layer, whatever its id", 0, blockerLayer, 0, 0, true, true, true},
        {"the floor's layer: the square still shadows", 1, floorLayer, 0, 0, false, true, true},
        {"all but the square's layer", 1, blockerLayer, 1, 0, false, true, true},
        {"the floor's layer, visibility only: the square is gone", 1, floorLayer, 0, 1, false, true, false},
        {"the square's layer", 1, blockerLayer, 0, 0, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(pathTracingSettings(), view, 64, onLayer(c.enabled, c.layer, c.invert, c.visibilityOnly));
            const PassFilm beauty = read(RENDER_PASS_BEAUTY, view);
            const auto centre = pixelOf({0, 0, 1}), shadow = pixelOf({-1, 0, 0}), lit = pixelOf({1.5f, 0, 0});
            EXPECT_EQ(beauty.coverage(centre[0], centre[1]), c.blockerSeen || c.floorSeen ? 1.0 : 0.0);
            EXPECT_EQ(beauty.coverage(lit[0], lit[1]), c.floorSeen ? 1.0 : 0.0);
            EXPECT_EQ(beauty.coverage(shadow[0], shadow[1]), c.floorSeen ? 1.0 : 0.0);
            if (!c.floorSeen)
                return;
            const double light = beauty.luminance(lit[0], lit[1]);
            ASSERT_GT(light, 0.0);
            // The lit floor under the square gets about half the light of the reference point;
            // the dark square a few percent; the whole shadow next to nothing.
            const double centreRatio = beauty.luminance(centre[0], centre[1]) / light;
            const double shadowRatio = beauty.luminance(shadow[0], shadow[1]) / light;
            if (c.blockerSeen)
                EXPECT_LT(centreRatio, 0.15);
            else
                EXPECT_GT(centreRatio, 0.3);
            if (c.shadowed)
                EXPECT_LT(shadowRatio, 0.05);
            else
                EXPECT_GT(shadowRatio, 0.15);
        });
    }
}

TEST_F(LayerPassesTest, ShadowPassesHoldWhatTheActiveLayerCastsOnTheOtherLayers)
{
    // The square is the active layer; the camera sees through it to nothing, and the floor's
    // shadow passes show what the square does there. Black shadows are the coverage of a black
    // image, coloured ones a colour to multiply with.
    struct Case
    {
        const char* what;
        bool fakeShadowGlass;
        RenderPassId pass;
        double alphaLow, alphaHigh; // the shadow's coverage in the shadow
        bool tinted;                // the colour there leans to green
    };
    const Case cases[] = {
        {"an opaque square, black shadows", false, RENDER_PASS_LAYER_BLACK_SHADOWS, 0.999, 1.0, false},
        {"an opaque square, coloured shadows", false, RENDER_PASS_LAYER_COLOR_SHADOWS, 0.0, 0.0, false},
        {"an opaque square, all shadows", false, RENDER_PASS_LAYER_SHADOWS, 0.999, 1.0, false},
        {"fake shadow glass, black shadows", true, RENDER_PASS_LAYER_BLACK_SHADOWS, 0.0, 0.0, false},
        {"fake shadow glass, coloured shadows", true, RENDER_PASS_LAYER_COLOR_SHADOWS, 0.0, 0.0, true},
        {"fake shadow glass, all shadows", true, RENDER_PASS_LAYER_SHADOWS, 0.3, 0.9, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        compileScene(c.fakeShadowGlass ? greenFakeShadowGlass() : diffuse(0.05f, 0.05f, 0.05f));
        const CameraView view = topView();
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY, c.pass}));
            render(pathTracingSettings(), view, 64, onLayer(1, blockerLayer, 0, 0));
            const PassFilm shadows = read(c.pass, view);
            const auto shadow = pixelOf({-1, 0, 0}), lit = pixelOf({1.5f, 0, 0});
            const bool hasAlpha = c.pass != RENDER_PASS_LAYER_COLOR_SHADOWS;
            if (hasAlpha)
            {
                EXPECT_GE(shadows.coverage(shadow[0], shadow[1]), c.alphaLow);
                EXPECT_LE(shadows.coverage(shadow[0], shadow[1]), c.alphaHigh);
                EXPECT_EQ(shadows.coverage(lit[0], lit[1]), 0.0);
            }
            // Where nothing shadows, the colour is the white that leaves what it multiplies as it is.
            const double white = shadows.luminance(lit[0], lit[1]);
            EXPECT_NEAR(white, 1.0, 0.05);
            const double green = shadows.component(shadow[0], shadow[1], 1);
            const double red = shadows.component(shadow[0], shadow[1], 0);
            if (c.tinted && c.pass == RENDER_PASS_LAYER_COLOR_SHADOWS)
            {
                EXPECT_LT(green, 0.9 * white);
                // XYZ: green light has less X than Y, white about as much.
                EXPECT_LT(red / green, 0.8);
            }
            else if (c.pass == RENDER_PASS_LAYER_COLOR_SHADOWS)
            {
                EXPECT_NEAR(green, white, 0.05);
            }
        });
    }
}

TEST_F(LayerPassesTest, TheReflectionPassCarriesTheActiveLayersLightOffTheOtherLayers)
{
    // A floor lit only by a light over it: with the light's layer active, the floor (seen through
    // in the beauty pass) reflects in its reflection pass what it shows without render layers.
    Node* floor = rectangle(-6, -6, 6, 6, 0, diffuse(0.7f, 0.7f, 0.7f), floorLayer);
    Node* light = rectangle(-1, -1, 1, 1, 1.5f, emitter(60.0f), blockerLayer, true);
    compile(group({floor, light}), nullptr);
    CameraView view;
    view.position = {0, -5, 3};
    view.target = {0, 0, 0};
    view.fov = 60.0f;
    const RenderPassIdSet passes = renderDeviceTest::passSet({RENDER_PASS_BEAUTY, RENDER_PASS_LAYER_REFLECTIONS});
    auto total = [&](const PassFilm& pass) {
        double sum = 0;
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
                sum += pass.luminance(x, y);
        return sum;
    };
    onDevice([&] {
        prepare(view, passes);
        render(pathTracingSettings(), view, 128);
        const double withoutLayers = total(read(RENDER_PASS_BEAUTY, view));
        ASSERT_GT(withoutLayers, 0.0);
        EXPECT_EQ(total(read(RENDER_PASS_LAYER_REFLECTIONS, view)), 0.0) << "no render layers, no layer passes";

        prepare(view, passes);
        // Its own sampling reaches the light less surely than light sampling: more samples.
        render(pathTracingSettings(), view, 512, onLayer(1, blockerLayer, 0, 0));
        EXPECT_NEAR(total(read(RENDER_PASS_LAYER_REFLECTIONS, view)) / withoutLayers, 1.0, 0.04);

        // The floor's layer active: the light's layer sends nothing by way of the floor.
        prepare(view, passes);
        render(pathTracingSettings(), view, 16, onLayer(1, floorLayer, 0, 0));
        EXPECT_EQ(total(read(RENDER_PASS_LAYER_REFLECTIONS, view)), 0.0);
    });
}

TEST_F(LayerPassesTest, AlphaShadowsLetLightThroughWhatTheOpacityLeavesOpen)
{
    // A square that is all hole: with alpha shadows the light passes it, without them it casts a
    // full shadow; the square's own layer shadow follows the same rule.
    Node* hole = diffuse(0.05f, 0.05f, 0.05f);
    setFloat(*put(*hole, P_OPACITY, NT_TEX_FLOAT), 0.0f);
    compileScene(hole);
    const CameraView view = topView();
    for (uint8_t alphaShadows : {0, 1})
    {
        SCOPED_TRACE(::testing::Message() << "alpha shadows " << int(alphaShadows));
        KernelSettingsFields settings = pathTracingSettings();
        settings.alphaShadows = alphaShadows;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(settings, view, 32);
            const PassFilm beauty = read(RENDER_PASS_BEAUTY, view);
            const auto shadow = pixelOf({-1, 0, 0}), lit = pixelOf({1.5f, 0, 0});
            const double ratio = beauty.luminance(shadow[0], shadow[1]) / beauty.luminance(lit[0], lit[1]);
            if (alphaShadows)
                EXPECT_GT(ratio, 0.15);
            else
                EXPECT_LT(ratio, 0.05);

            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY, RENDER_PASS_LAYER_BLACK_SHADOWS}));
            render(settings, view, 8, onLayer(1, blockerLayer, 0, 0));
            const PassFilm layerShadow = read(RENDER_PASS_LAYER_BLACK_SHADOWS, view);
            EXPECT_EQ(layerShadow.coverage(shadow[0], shadow[1]), alphaShadows ? 0.0 : 1.0);
        });
    }
}

TEST_F(LayerPassesTest, AShadowRayKeepsWhatEachBlockerLetsThrough)
{
    // The floor the square wholly shades, against the same point under a square that is all hole.
    // A block's hits keep the square's material after its first: the shadow rays after that meet
    // it kept, and a kept material that lets light through must never pass for one that does not.
    auto glossy = [&](float opacity) {
        Node* node = add(NT_MAT_GLOSSY);
        setColour(*put(*node, P_SPECULAR, NT_TEX_RGB), 0, 0, 0);
        setColour(*put(*node, P_DIFFUSE, NT_TEX_RGB), 0, 0, 0);
        setFloat(*put(*node, P_OPACITY, NT_TEX_FLOAT), opacity);
        return node;
    };
    auto blackDiffuse = [&](float opacity) {
        Node* node = diffuse(0, 0, 0);
        setFloat(*put(*node, P_OPACITY, NT_TEX_FLOAT), opacity);
        return node;
    };
    const struct
    {
        const char* name;
        Node* material;
        float present; // the square's general visibility
        double kept;   // of the light the hole lets through
    } cases[] = {
        {"black diffuse", blackDiffuse(1.0f), 1.0f, 0.0},
        {"black glossy", glossy(1.0f), 1.0f, 0.0},
        {"black diffuse of opacity 0.3", blackDiffuse(0.3f), 1.0f, 0.7},
        {"black glossy of opacity 0.6", glossy(0.6f), 1.0f, 0.4},
        {"black diffuse, a quarter present", blackDiffuse(1.0f), 0.25f, 0.75},
    };
    const CameraView view = topView();
    KernelSettingsFields settings = pathTracingSettings();
    settings.alphaShadows = 1;
    auto shadedLuminance = [&](Node* material, float present) {
        Node* floor = rectangle(-4, -4, 4, 4, 0, diffuse(0.8f, 0.8f, 0.8f), floorLayer);
        Node* blocker = rectangle(-0.5f, -0.5f, 0.5f, 0.5f, 1, material, blockerLayer);
        blocker->dynamicPinList()[1]->inputNode()->pin(P_GENERAL_VISIBILITY).writeFloat(present, 0);
        Node* light = rectangle(2.8f, -0.2f, 3.2f, 0.2f, 4, emitter(400.0f), floorLayer, true);
        compile(group({floor, blocker, light}), nullptr);
        double luminance = 0.0;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            // The light's samples differ from run to run, and at 32 they left about 1 % of noise in
            // each render, so that a ratio of two went past the tolerance below now and then.
            render(settings, view, 128);
            const auto shaded = pixelOf({-1, 0, 0});
            luminance = read(RENDER_PASS_BEAUTY, view).luminance(shaded[0], shaded[1]);
        });
        return luminance;
    };
    const double open = shadedLuminance(blackDiffuse(0.0f), 1.0f);
    ASSERT_GT(open, 0.0);
    for (const auto& c : cases)
    {
        const double kept = shadedLuminance(c.material, c.present) / open;
        if (c.kept == 0.0)
            EXPECT_EQ(kept, 0.0) << c.name;
        else
            EXPECT_NEAR(kept, c.kept, 0.03) << c.name;
    }
}
