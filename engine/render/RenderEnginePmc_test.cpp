// Whole PMC renders on two stand-in devices: the render target's PMC kernel gives images without
// a failure, and its chains converge to the path-traced image of the same scene.

#include "render/RenderEngineTestSupport.h"

#include <cmath>

#include "image/RenderResult.h"

namespace renderEnginePmcTest
{
// Linear HDR results: the film's values as the kernels left them, before any tone curve.
constexpr std::uint32_t linearHdr = 2;

class RenderEnginePmc : public renderEngineTest::RenderEngineTest
{
protected:
    // Puts a new kernel node of the type on the render target, rendering `samples` per pixel.
    void useKernel(NodeType type, int samples)
    {
        kernel = renderTargetNode->pin(P_KERNEL).createNode(type, 0, "", false, true, {0, 0});
        ASSERT_NE(kernel, nullptr);
        kernel->pin(P_MAX_SAMPLES).writeInt(samples, 2);
        ChangeManager::update();
    }

    // Waits for the blended beauty image of the current level with all samples.
    renderEngineTest::PassImage waitForSamples(RenderTarget& target, float samples)
    {
        renderEngineTest::PassImage image;
        renderEngineTest::pumpUntil(
            [&] {
                image = renderEngineTest::blendedPass(target);
                return !image.empty() && image.changeLevel == target.currentChangeLevel() && image.samples >= samples;
            },
            120000);
        return image;
    }

    // Mean luminance-like value (the mean of RGB) of a linear result over a block of pixels.
    static double blockMean(const RenderResult& result, unsigned x0, unsigned y0, unsigned w, unsigned h)
    {
        double sum = 0;
        for (unsigned y = y0; y < y0 + h; ++y)
        {
            const auto* row = reinterpret_cast<const float*>(result.pixels() + std::size_t(y) * result.pitch());
            for (unsigned x = x0; x < x0 + w; ++x)
                sum += (row[4 * x] + row[4 * x + 1] + row[4 * x + 2]) / 3.0;
        }
        return sum / (double(w) * h);
    }
};

} // namespace renderEnginePmcTest

using namespace renderEnginePmcTest;

TEST_F(RenderEnginePmc, APmcKernelRendersImagesWithoutFailures)
{
    useKernel(NT_KERN_PMC, 20);
    RenderTarget& target = startRender();
    const renderEngineTest::PassImage image = waitForSamples(target, 20.0f);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.width, unsigned(width));
    EXPECT_EQ(image.height, unsigned(height));
    RenderResult result;
    ASSERT_TRUE(target.loadHdrResult(RENDER_PASS_BEAUTY, linearHdr, result));
    // The grey box in the middle stands out of the white sky around it.
    const double sky = blockMean(result, 0, 0, 8, 8);
    EXPECT_NEAR(sky, 1.0, 0.15);
    EXPECT_LT(blockMean(result, 24, 16, 16, 16), 0.9 * sky);
    EXPECT_EQ(renderEngineTest::LineLog::instance().count("PMC failed"), 0);
    EXPECT_EQ(consumer.failures.load(), 0);
    for (RenderThread* thread : renderThreads())
        EXPECT_EQ(thread->renderStatus(), 0);
}

TEST_F(RenderEnginePmc, PmcConvergesToThePathTracedImage)
{
    constexpr int samples = 160;
    const struct
    {
        const char* scene;
        float emission; // power of the box's black body; 0: none
    } cases[] = {{"a grey box in a white sky", 0.0f}, {"a glowing box in a white sky", 2000.0f}};
    RenderTarget& target = startRender();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scene);
        if (c.emission > 0.0f)
        {
            Node* material = boxMaterial();
            ASSERT_NE(material, nullptr);
            Node* emission = material->pin(P_EMISSION).createNode(NT_EMIS_BLACKBODY, 0, "", false, true, {0, 0});
            ASSERT_NE(emission, nullptr);
            emission->pin(P_POWER).writeFloat(c.emission, 2);
        }
        useKernel(NT_KERN_PATHTRACING, samples);
        ASSERT_FALSE(waitForSamples(target, float(samples)).empty());
        RenderResult pathTraced;
        ASSERT_TRUE(target.loadHdrResult(RENDER_PASS_BEAUTY, linearHdr, pathTraced));

        useKernel(NT_KERN_PMC, samples);
        ASSERT_FALSE(waitForSamples(target, float(samples)).empty());
        RenderResult pmc;
        ASSERT_TRUE(target.loadHdrResult(RENDER_PASS_BEAUTY, linearHdr, pmc));
        EXPECT_EQ(renderEngineTest::LineLog::instance().count("PMC failed"), 0);

        const double referenceMean = blockMean(pathTraced, 0, 0, width, height);
        ASSERT_GT(referenceMean, 0.01);
        EXPECT_NEAR(blockMean(pmc, 0, 0, width, height) / referenceMean, 1.0, 0.02);
        // Every 16 x 16 block, the box's faces and edges as much as the sky. The chains' samples
        // crowd some pixels and miss others for a while, which path tracing never does: the
        // tolerance is that of the chains, and holds for any seed.
        for (unsigned y = 0; y < unsigned(height); y += 16)
            for (unsigned x = 0; x < unsigned(width); x += 16)
            {
                const double expected = blockMean(pathTraced, x, y, 16, 16);
                EXPECT_NEAR(blockMean(pmc, x, y, 16, 16), expected, 0.08 * expected)
                    << "block at " << x << ", " << y;
            }
    }
}
