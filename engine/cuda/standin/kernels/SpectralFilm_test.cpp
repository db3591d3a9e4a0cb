// The lighting passes through the path tracing kernel: each emitter's light lands in the pass of
// its light pass id as well as in BEAUTY, so that on a scene lit only by emitters the light
// passes add up to the beauty pass and a pass of an id no emitter has stays empty.

#include <cmath>
#include <limits>

#include "cuda/standin/kernels/PathTraceTestSupport.h"
#include "cuda/standin/kernels/SpectralFilm.h"

namespace spectralFilmTest
{
using namespace pathTraceTest;

class SpectralFilmTest : public PathTraceSceneTest
{
protected:
    Node* emitterOfPass(float power, int32_t lightPass)
    {
        Node* material = emitter(power);
        held(*material, P_EMISSION)->pin(P_LIGHT_PASS_ID).writeInt(lightPass, 0);
        return material;
    }
};

} // namespace spectralFilmTest

using namespace spectralFilmTest;

TEST_F(SpectralFilmTest, EachEmittersLightLandsInTheLightPassOfItsId)
{
    Node* floor = rectangle(-5, -5, 5, 5, 0, diffuse(0.6f, 0.6f, 0.6f));
    Node* left = rectangle(-2, -0.5f, -1, 0.5f, 2, emitterOfPass(40.0f, 2), 0, true);
    Node* right = rectangle(1, -0.5f, 2, 0.5f, 2, emitterOfPass(40.0f, 8), 0, true);
    compile(group({floor, left, right}), nullptr);
    CameraView view;
    view.position = {0, -4, 1};
    view.target = {0, 0, 0.5f};
    view.fov = 70.0f;
    const RenderPassId lightPasses[] = {RENDER_PASS_LIGHT_1, RENDER_PASS_LIGHT_2, RENDER_PASS_LIGHT_8};
    RenderPassIdSet passes = renderDeviceTest::passSet({RENDER_PASS_BEAUTY});
    for (RenderPassId id : lightPasses)
        passes.insert(id);
    onDevice([&] {
        prepare(view, passes);
        render(pathTracingSettings(), view, 8);
        const PassFilm beauty = read(RENDER_PASS_BEAUTY, view);
        std::vector<PassFilm> parts;
        for (RenderPassId id : lightPasses)
            parts.push_back(read(id, view));
        double perPass[3] = {0, 0, 0};
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
                for (size_t c = 0; c < 3; ++c)
                {
                    double sum = 0;
                    for (size_t p = 0; p < parts.size(); ++p)
                    {
                        sum += parts[p].pixels[parts[p].at(x, y)][c];
                        perPass[p] += parts[p].pixels[parts[p].at(x, y)][c];
                    }
                    const double whole = beauty.pixels[beauty.at(x, y)][c];
                    ASSERT_NEAR(sum, whole, 1e-4 * std::fabs(whole) + 1e-6) << "pixel " << x << ", " << y;
                }
        EXPECT_EQ(perPass[0], 0.0) << "no emitter has light pass 1";
        EXPECT_GT(perPass[1], 0.0);
        EXPECT_GT(perPass[2], 0.0);
    });
}

TEST(FilmSampleFinite, ANonFiniteValueWhereverItLiesDropsTheSample)
{
    using cudaStandIn::FilmSample;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        bool addedOnly; // the slots written through add() alone, as a path writes them
        int slot;
        float value;
        bool finite;
    };
    const Case cases[] = {
        {"finite values in added slots", true, 4, 2.5f, true},
        {"NaN added to a slot", true, 13, nan, false},
        {"infinity added to the last slot", true, passSlot::count - 1, -inf, false},
        {"NaN written straight into a slot", false, 7, nan, false},
        {"infinity written straight into BEAUTY", false, 0, inf, false},
        {"largest finite written straight", false, 9, std::numeric_limits<float>::max(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FilmSample sample;
        if (c.addedOnly)
            sample.writtenSlots = 0;
        const float xyz[3] = {1.0f, 0.5f, 0.25f};
        sample.add(passSlot::beauty, xyz);
        if (c.addedOnly)
        {
            const float bad[3] = {0.0f, c.value, 0.0f};
            sample.add(c.slot, bad);
        }
        else
            sample.value[c.slot][2] = c.value;
        EXPECT_EQ(sample.isFinite(), c.finite);
        // The coverage values count as much as the slots.
        sample.alpha = nan;
        EXPECT_FALSE(sample.isFinite());
    }
}

// A path's four wavelengths and their bins are made in lanes; each must be what the same steps
// give one wavelength at a time, at the ends of the strata and for numbers outside [0, 1).
TEST(XyzTransferBins, FourWavelengthsAndTheirBinsAreTheOnesEachGivesAlone)
{
    using cudaStandIn::XyzTransfer;
    const float below = std::nextafter(1.0f, 0.0f);
    const float numbers[] = {0.0f,  1e-30f, std::nextafter(0.25f, 0.0f), 0.25f, 0.5f, std::nextafter(0.75f, 0.0f),
                             0.75f, 0.3f,   below,                       -0.25f, 1.0f, 1.5f};
    for (const float u : numbers)
    {
        SCOPED_TRACE(u);
        float four[4];
        XyzTransfer::sampleWavelengths(u, four, 4);
        XyzTransfer::Bins bins;
        XyzTransfer::binsOf(four, 4, bins);
        EXPECT_EQ(bins.count, 4);
        for (int k = 0; k < 4; ++k)
        {
            float t = u + float(k) / 4.0f;
            t -= std::floor(t);
            float alone;
            XyzTransfer::sampleWavelengths(t, &alone, 1);
            EXPECT_EQ(four[k], alone) << "wavelength " << k;
            XyzTransfer::Bins one;
            XyzTransfer::binsOf(&four[k], 1, one);
            EXPECT_EQ(bins.bin[k], one.bin[0]) << "bin " << k;
            // The divisor spreads the bin's width over the path's four wavelengths.
            EXPECT_EQ(bins.divisor[k], one.bin[0] >= 0 ? 4.0f * one.divisor[0] : 1.0f) << "divisor " << k;
        }
    }
    // Wavelengths off the observer's range have no bin.
    const float outside[4] = {300.0f, 900.0f, std::numeric_limits<float>::quiet_NaN(), 555.0f};
    XyzTransfer::Bins bins;
    XyzTransfer::binsOf(outside, 4, bins);
    EXPECT_EQ(bins.bin[0], -1);
    EXPECT_EQ(bins.bin[1], -1);
    EXPECT_EQ(bins.bin[2], -1);
    EXPECT_GE(bins.bin[3], 0);
    EXPECT_EQ(bins.divisor[0], 1.0f);
}
