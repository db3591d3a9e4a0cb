// The noise pattern of the path tracing kernel between renders: each render draws a new device
// seed, and the pattern follows the host's sample blocks, so that unmasked blocks (static noise)
// give the very same image again while masked ones give a new one.

#include "cuda/standin/kernels/PathSamples.h"
#include "cuda/standin/kernels/PathTraceTestSupport.h"
#include "render/ShuffledSobolSequence.h"

namespace pathSamplesTest
{
using namespace pathTraceTest;

class PathSamplesTest : public PathTraceSceneTest
{
};

// A source that counts what it gives: a skip still takes each of its numbers.
struct CountingSource : cudaStandIn::PrimarySampleSource
{
    std::uint32_t given = 0;
    float next() override { return float(++given % 1000) / 1000.0f; }
};

constexpr std::uint32_t blockWords = std::uint32_t(kernelParams::sampleBlockWords);

// A batch with a sample block of made-up words (or none).
cudaStandIn::PathTraceBatch batchWithBlock(bool block, std::uint32_t seed, std::uint32_t sampleIndex,
                                           std::uint32_t factor, std::uint32_t offset)
{
    cudaStandIn::PathTraceBatch batch;
    batch.screen.seed = seed;
    batch.screen.sampleIndex = sampleIndex;
    batch.hasSampleBlock = block;
    for (std::uint32_t w = 0; w < blockWords; ++w)
        batch.sampleBlock[w] = w * factor + offset;
    return batch;
}

} // namespace pathSamplesTest

using namespace pathSamplesTest;

TEST_F(PathSamplesTest, StaticNoiseRepeatsTheImageWhateverTheDeviceSeed)
{
    Node* floor = rectangle(-5, -5, 5, 5, 0, diffuse(0.6f, 0.5f, 0.4f));
    Node* light = rectangle(-0.5f, -0.5f, 0.5f, 0.5f, 2, emitter(50.0f), 0, true);
    compile(group({floor, light}), colourEnvironment(0.2f, 0.3f, 0.4f));
    CameraView view;
    view.position = {0, -4, 3};
    view.target = {0, 0, 0};
    view.width = view.height = 8;
    const struct
    {
        const char* what;
        bool withBlocks;
        bool masked;
        bool same;
    } cases[] = {
        {"unmasked sample blocks", true, false, true},
        {"masked sample blocks", true, true, false},
        {"no sample blocks: the device seed decides", false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShuffledSobolSequence sequence(c.masked);
        auto blocks = [&](KernelJob& job, int batch) {
            if (batch > 0)
                sequence.advance();
            job.sampleBlock = c.withBlocks ? sequence.current() : nullptr;
        };
        std::vector<std::array<float, 4>> images[2];
        onDevice([&] {
            for (auto& image : images)
            {
                sequence.reset(c.masked);
                prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
                // The first batch of each render draws a new seed (its sample count is 0).
                render(pathTracingSettings(), view, 4, blocks);
                image = read(RENDER_PASS_BEAUTY, view).pixels;
            }
        });
        ASSERT_EQ(images[0].size(), images[1].size());
        size_t equal = 0;
        for (size_t i = 0; i < images[0].size(); ++i)
            equal += images[0][i] == images[1][i] ? 1 : 0;
        if (c.same)
            EXPECT_EQ(equal, images[0].size());
        else
            EXPECT_LT(equal, images[0].size() / 4);
    }
}

TEST(PathSamplesWords, ShiftedBlockWordsRoundAsTheirExactFraction)
{
    // The fraction (block + shift) mod 1 in doubles, as the samples were drawn before whole words.
    auto exact = [](std::uint32_t block, std::uint32_t shift) {
        double value = double(block) / 4294967296.0 + double(shift) / 4294967296.0;
        value -= std::floor(value);
        return float(std::min(value, 0.99999994));
    };
    const std::uint32_t words[] = {0u,          1u,          0x7FFFFFFFu, 0x80000000u, 0xFFFFFF00u, 0xFFFFFF7Fu,
                                   0xFFFFFF80u, 0xFFFFFF81u, 0xFFFFFFBFu, 0xFFFFFFC0u, 0xFFFFFFFFu, 0x12345678u};
    for (std::uint32_t block : words)
        for (std::uint32_t shift : words)
        {
            const float value = cudaStandIn::PathSamples::ofWord(block + shift);
            EXPECT_EQ(value, exact(block, shift)) << std::hex << block << " + " << shift;
            EXPECT_LT(value, 1.0f);
        }
}

TEST(PathSamplesSkip, SkippedDimensionsLeaveTheLaterOnesAsDrawingThemWould)
{
    constexpr std::uint32_t words = blockWords;
    struct Case
    {
        bool block;
        bool source;
        std::uint32_t drawnFirst, skipped;
    };
    const Case cases[] = {{true, false, 0, 7},          {false, false, 3, 4},          {true, false, words - 2, 5},
                          {false, false, words + 1, 3}, {true, true, 2, 6}};
    for (const Case& c : cases)
    {
        const cudaStandIn::PathTraceBatch batch = batchWithBlock(c.block, 1234, 5, 0x9E3779B9u, 0);
        CountingSource drawnSource, skippedSource;
        cudaStandIn::PathSamples drawn = c.source ? cudaStandIn::PathSamples(batch, drawnSource)
                                                  : cudaStandIn::PathSamples(batch, 17, 29);
        cudaStandIn::PathSamples skipping = c.source ? cudaStandIn::PathSamples(batch, skippedSource)
                                                     : cudaStandIn::PathSamples(batch, 17, 29);
        for (std::uint32_t i = 0; i < c.drawnFirst; ++i)
            EXPECT_EQ(drawn.next(), skipping.next());
        for (std::uint32_t i = 0; i < c.skipped; ++i)
            drawn.next();
        skipping.skip(c.skipped);
        for (std::uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ(drawn.next(), skipping.next()) << c.drawnFirst << " + " << c.skipped << ", then " << i;
    }
}

TEST(PathSamplesTake, TakenRunsAreTheNumbersNextWouldGive)
{
    constexpr std::uint32_t words = blockWords;
    struct Case
    {
        bool block;
        bool source;
        std::uint32_t drawnFirst, taken;
    };
    // Inside the block, up to its end, across it into the hashed tail, and within the tail; runs of
    // up to four inside the block are drawn in lanes, the last of them ending at the block's end.
    const Case cases[] = {{true, false, 0, 5},         {true, false, words - 3, 3}, {true, false, words - 2, 4},
                          {true, false, words + 4, 3}, {false, false, 6, 5},        {true, true, 1, 4},
                          {true, false, 0, 3},         {true, false, 7, 1},         {true, false, words - 4, 4}};
    for (const Case& c : cases)
    {
        const cudaStandIn::PathTraceBatch batch = batchWithBlock(c.block, 99, 3, 0x85EBCA6Bu, 7u);
        CountingSource drawnSource, takenSource;
        cudaStandIn::PathSamples drawn =
            c.source ? cudaStandIn::PathSamples(batch, drawnSource) : cudaStandIn::PathSamples(batch, 40, 3);
        cudaStandIn::PathSamples taking =
            c.source ? cudaStandIn::PathSamples(batch, takenSource) : cudaStandIn::PathSamples(batch, 40, 3);
        for (std::uint32_t i = 0; i < c.drawnFirst; ++i)
            drawn.next();
        taking.skip(c.drawnFirst);
        float numbers[8] = {};
        taking.take(numbers, c.taken);
        for (std::uint32_t i = 0; i < c.taken; ++i)
            EXPECT_EQ(numbers[i], drawn.next()) << c.drawnFirst << " + " << i;
        for (std::uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(taking.next(), drawn.next()) << c.drawnFirst << " + " << c.taken << ", then " << i;
    }
}

TEST(PathSamplesTake, FourPathsTakenTogetherDrawWhatEachDrawsAlone)
{
    constexpr std::uint32_t words = blockWords;
    using cudaStandIn::PathSamples;
    // Block words whose sums with the shift words wrap, reach the top of the range and round up.
    const cudaStandIn::PathTraceBatch batches[] = {batchWithBlock(true, 99, 3, 0x85EBCA6Bu, 7u),
                                                   batchWithBlock(true, 5, 0, 0xFFFFFFFFu, 0xFFFFFF80u),
                                                   batchWithBlock(true, 1, 9, 0u, 0u)};
    const std::uint32_t pixels[][4][2] = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}},
                                          {{4095, 17}, {7, 4095}, {0x7FFF, 3}, {12, 0xFFFF}},
                                          {{5, 5}, {5, 5}, {6, 5}, {5, 6}}};
    for (const auto& batch : batches)
        for (const auto& group : pixels)
            for (const std::uint32_t count : {1u, 6u, words})
            {
                PathSamples together[4] = {{batch, group[0][0], group[0][1]}, {batch, group[1][0], group[1][1]},
                                           {batch, group[2][0], group[2][1]}, {batch, group[3][0], group[3][1]}};
                float numbers[words][4];
                ASSERT_TRUE(PathSamples::takeTogether(together, count, numbers));
                for (int i = 0; i < 4; ++i)
                {
                    PathSamples alone(batch, group[i][0], group[i][1]);
                    for (std::uint32_t d = 0; d < count; ++d)
                        ASSERT_EQ(numbers[d][i], alone.next()) << "path " << i << ", dimension " << d;
                    for (std::uint32_t d = 0; d < 4; ++d)
                        ASSERT_EQ(together[i].next(), alone.next()) << "path " << i << ", then " << d;
                }
            }
    // What the lanes leave to the paths: no block, a run past it, paths that have drawn already
    // or that take their numbers from a source; nothing is drawn then.
    const cudaStandIn::PathTraceBatch noBlock = batchWithBlock(false, 99, 3, 1u, 0u);
    const cudaStandIn::PathTraceBatch& block = batches[0];
    float numbers[words + 1][4];
    PathSamples withoutBlock[4] = {{noBlock, 0, 0}, {noBlock, 1, 0}, {noBlock, 2, 0}, {noBlock, 3, 0}};
    EXPECT_FALSE(PathSamples::takeTogether(withoutBlock, 3, numbers));
    PathSamples paths[4] = {{block, 0, 0}, {block, 1, 0}, {block, 2, 0}, {block, 3, 0}};
    EXPECT_FALSE(PathSamples::takeTogether(paths, words + 1, numbers));
    paths[2].next();
    EXPECT_FALSE(PathSamples::takeTogether(paths, 3, numbers));
    CountingSource source;
    PathSamples fromSource[4] = {{block, 0, 0}, {block, 1, 0}, {block, source}, {block, 3, 0}};
    EXPECT_FALSE(PathSamples::takeTogether(fromSource, 3, numbers));
    EXPECT_EQ(source.given, 0u);
    PathSamples first(block, 0, 0);
    EXPECT_EQ(fromSource[0].next(), first.next()) << "a refused group leaves its paths as they were";
}
