// The film of a render device: buffer sizes padded to whole kernel blocks, a film kept while
// its passes stay (shadow passes sharing one buffer, POST_PROC none), new buffers zeroed, alpha
// added beside a kept film, clears of the whole film or a rectangle, and the post-processing
// buffers.
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/RenderPassBuffers.h"
#include "image/RenderPassIdSet.h"

#include <initializer_list>

using ::testing::IsEmpty;

namespace renderDeviceFilmTest {

std::size_t countCalls(const char* call)
{
    return cudaStandIn::calls(call).size();
}

// Fills a pitched buffer with ones, as samples would.
void fillWithOnes(CudaDevice& device, const PitchedDeviceMemory& buffer)
{
    // The bytes cover the full pitch, so the padding at the end of each row is filled as well.
    // Each byte is 1, which makes any element nonzero, though not the float 1.0.
    std::vector<std::uint8_t> bytes(std::size_t{buffer.pitch} * buffer.height, 1);
    ASSERT_TRUE(device.copyPitchedMemory(bytes.data(), buffer.pitch, buffer, true));
}

// Rows top to bottom: for each row, whether every byte of the row's first width elements is 0.
std::vector<std::uint8_t> readBack(CudaDevice& device, const PitchedDeviceMemory& buffer)
{
    // Returns the raw bytes, pitch * height of them, row padding included. The 0xAA prefill keeps
    // a copy that wrote nothing from looking like a cleared buffer.
    std::vector<std::uint8_t> bytes(std::size_t{buffer.pitch} * buffer.height, 0xAA);
    EXPECT_TRUE(device.copyPitchedMemory(bytes.data(), buffer.pitch, buffer, false));
    return bytes;
}

// Expects bytes laid out as readBack returns them, so a row starts at y * pitch rather than y *
// width * elementSize. With 16-byte elements, pixel (3, 2) covers the bytes from 2 * pitch + 48 to
// 2 * pitch + 63.
bool pixelIsZero(const std::vector<std::uint8_t>& bytes, const PitchedDeviceMemory& buffer, std::uint32_t x,
                 std::uint32_t y)
{
    for (std::uint32_t b = 0; b < buffer.elementSize; ++b)
        if (bytes[std::size_t{y} * buffer.pitch + std::size_t{x} * buffer.elementSize + b] != 0)
            return false;
    return true;
}

} // namespace renderDeviceFilmTest

using namespace renderDeviceTest;
using namespace renderDeviceFilmTest;

class CudaRenderDeviceFilmTest : public RenderDeviceTest
{
protected:};

TEST_F(CudaRenderDeviceFilmTest, BuffersArePaddedToWholeBlocks)
{
    withBoundDevice([](CudaRenderDevice& device) {
        // Film columns round up to 8, rows to 16 and output columns to 32. 1920 fits both column
        // multiples, while 1080 rows become 68 * 16 = 1088. 1921 becomes 241 * 8 = 1928 in the
        // film and 61 * 32 = 1952 in the output. 1 x 1 shows the smallest block of each.
        const struct
        {
            std::uint32_t width, height;
            std::uint32_t filmWidth, filmHeight, outputWidth;
        } cases[] = {
            {1920, 1080, 1920, 1088, 1920},
            {1921, 1081, 1928, 1088, 1952},
            {1, 1, 8, 16, 32},
        };
        for (const auto& c : cases)
        {
            // Alpha and info are both on so that all four tables exist, each with the beauty
            // buffer alone. Every case has another size, which forces a rebuild.
            ASSERT_TRUE(device.setFilm(c.width, c.height, true, passSet({RENDER_PASS_BEAUTY}), true));
            // The device reports the size that was asked for; the padding shows in the buffers
            // alone.
            EXPECT_EQ(device.filmWidth(), c.width);
            EXPECT_EQ(device.filmHeight(), c.height);
            for (const RenderPassBuffers* table : {&device.filmBuffers(), &device.alphaBuffers(),
                                                   &device.infoFilmBuffers(), &device.infoAlphaBuffers()})
            {
                ASSERT_EQ(table->buffers().size(), 1u);
                EXPECT_EQ(table->buffers()[0].width, c.filmWidth) << c.width;
                EXPECT_EQ(table->buffers()[0].height, c.filmHeight) << c.height;
            }
            // A film element is four floats, an alpha element is 4 bytes and so is an output
            // pixel.
            EXPECT_EQ(device.filmBuffers().buffers()[0].elementSize, 16u);
            EXPECT_EQ(device.alphaBuffers().buffers()[0].elementSize, 4u);
            EXPECT_EQ(device.outputBuffer().width, c.outputWidth) << c.width;
            EXPECT_EQ(device.outputBuffer().height, c.filmHeight) << c.height;
            EXPECT_EQ(device.outputBuffer().elementSize, 4u);
        }
    });
}

TEST_F(CudaRenderDeviceFilmTest, AFilmIsKeptWhileItsPassesStay)
{
    withBoundDevice([](CudaRenderDevice& device) {
        // Shadow passes share one buffer and POST_PROC has none: the set still matches its film.
        const RenderPassIdSet passes =
            passSet({RENDER_PASS_BEAUTY, RENDER_PASS_POST_PROC, RENDER_PASS_LAYER_SHADOWS,
                     RENDER_PASS_LAYER_BLACK_SHADOWS, RENDER_PASS_LAYER_COLOR_SHADOWS, RENDER_PASS_SUNLIGHT});
        // Six passes are requested: beauty and sunlight get buffers of their own, the three shadow
        // passes share the third, and POST_PROC gets none. The output is the fourth allocation but
        // is not zeroed, hence four allocations against three memsets.
        cudaStandIn::clearLogs();
        ASSERT_TRUE(device.setFilm(64, 48, false, passes, false));
        EXPECT_EQ(device.filmBuffers().buffers().size(), 3u);
        EXPECT_EQ(device.filmBuffers().buffer(RENDER_PASS_LAYER_SHADOWS).ptr,
                  device.filmBuffers().buffer(RENDER_PASS_LAYER_COLOR_SHADOWS).ptr);
        EXPECT_EQ(countCalls("cuMemAllocPitch"), 4u) << "three pass buffers and the output";
        EXPECT_EQ(countCalls("cuMemsetD8"), 3u) << "new pass buffers are zeroed";
        fillWithOnes(device, device.filmBuffers().buffer(RENDER_PASS_BEAUTY));

        // The log is emptied again so that the zero counts below speak for the repeated call
        // alone.
        cudaStandIn::clearLogs();
        ASSERT_TRUE(device.setFilm(64, 48, false, passes, false));
        EXPECT_EQ(countCalls("cuMemAllocPitch"), 0u);
        EXPECT_EQ(countCalls("cuMemsetD8"), 0u) << "a kept film keeps its samples";

        // A smaller pass set does not match the film either, so the three buffers give way to one.
        ASSERT_TRUE(device.setFilm(64, 48, false, passSet({RENDER_PASS_BEAUTY}), false));
        EXPECT_EQ(device.filmBuffers().buffers().size(), 1u);
        // 40 rows pad to 48 just as the earlier 48 did, yet this is a new film because setFilm
        // compares requested sizes.
        ASSERT_TRUE(device.setFilm(64, 40, false, passSet({RENDER_PASS_BEAUTY}), false));
        EXPECT_EQ(device.filmHeight(), 40u);
    });
}

TEST_F(CudaRenderDeviceFilmTest, AlphaJoinsAKeptFilm)
{
    withBoundDevice([](CudaRenderDevice& device) {
        const RenderPassIdSet passes = passSet(
            {RENDER_PASS_BEAUTY, RENDER_PASS_LAYER_SHADOWS, RENDER_PASS_LAYER_BLACK_SHADOWS, RENDER_PASS_ENVIRONMENT});
        // Starts with info but without alpha, so that the second call has both alpha tables to add
        // and nothing else to allocate.
        ASSERT_TRUE(device.setFilm(64, 48, false, passes, true));
        const std::uint64_t beauty = device.filmBuffers().buffer(RENDER_PASS_BEAUTY).ptr;
        EXPECT_TRUE(device.alphaBuffers().empty());

        cudaStandIn::clearLogs();
        ASSERT_TRUE(device.setFilm(64, 48, true, passes, true));
        // The same pointer means that switching alpha on did not rebuild the film, which would
        // have lost its samples.
        EXPECT_EQ(device.filmBuffers().buffer(RENDER_PASS_BEAUTY).ptr, beauty);
        EXPECT_EQ(countCalls("cuMemAllocPitch"), 3u) << "alpha, shared shadow alpha and info alpha";
        const RenderPassBuffers& alpha = device.alphaBuffers();
        ASSERT_EQ(alpha.buffers().size(), 2u);
        EXPECT_EQ(alpha.buffer(RENDER_PASS_LAYER_SHADOWS).ptr, alpha.buffer(RENDER_PASS_LAYER_BLACK_SHADOWS).ptr);
        // The environment pass has a film buffer but no alpha buffer of its own: the alpha table
        // holds beauty and the shared shadow buffer.
        PitchedDeviceMemory none;
        EXPECT_FALSE(alpha.find(RENDER_PASS_ENVIRONMENT, none));
        EXPECT_EQ(device.infoAlphaBuffers().buffers().size(), 1u);

        // Switching alpha and info off empties three tables and again leaves the beauty buffer in
        // place.
        ASSERT_TRUE(device.setFilm(64, 48, false, passes, false));
        EXPECT_TRUE(device.alphaBuffers().empty());
        EXPECT_TRUE(device.infoAlphaBuffers().empty());
        EXPECT_TRUE(device.infoFilmBuffers().empty());
        EXPECT_EQ(device.filmBuffers().buffer(RENDER_PASS_BEAUTY).ptr, beauty);
    });
}

TEST_F(CudaRenderDeviceFilmTest, AnEmptyOrPasslessFilm)
{
    withBoundDevice([this](CudaRenderDevice& device) {
        cudaStandIn::clearLogs();
        // An empty size is a success even with a pass, alpha and info requested: no table is given
        // a buffer, because each of the others takes its size from the film.
        EXPECT_TRUE(device.setFilm(0, 0, true, passSet({RENDER_PASS_BEAUTY}), true));
        EXPECT_EQ(countCalls("cuMemAllocPitch"), 0u);
        EXPECT_TRUE(device.filmBuffers().empty());

        // The size is real but POST_PROC has no buffer, so the film stays empty and the call is
        // refused. The output buffer was allocated before that was noticed; the last check shows
        // that it was freed again.
        EXPECT_FALSE(device.setFilm(64, 48, true, passSet({RENDER_PASS_POST_PROC}), false));
        EXPECT_EQ(countLinesContaining(
                      "CUDA device 0: Failed to update film buffers, because no render passes were specified "),
                  1);
        EXPECT_EQ(device.filmWidth(), 0u);
        EXPECT_TRUE(device.outputBuffer().empty());
    });
}

TEST_F(CudaRenderDeviceFilmTest, AFailedAllocationLeavesNoFilm)
{
    withBoundDevice([this](CudaRenderDevice& device) {
        const RenderPassIdSet passes =
            passSet({RENDER_PASS_BEAUTY, RENDER_PASS_SUNLIGHT, RENDER_PASS_LAYER_SHADOWS});
        // With this pass set the allocations run in a fixed order: beauty, sunlight, shared shadow
        // buffer, output, info film, beauty alpha. The number is the allocation that fails, and
        // the line is the message of the step it belongs to. The two that would follow, shadow
        // alpha and info alpha, report the same line as the sixth.
        const struct
        {
            unsigned use;
            const char* line;
        } cases[] = {
            {2, "CUDA device 0: failed to allocate film buffer for pass \"Sunlight\""},
            {3, "CUDA device 0: failed to allocate shadow pass film buffer"},
            {4, "device 0: failed to allocate film buffers"},
            {5, "CUDA device 0: Failed to update info buffers"},
            {6, "CUDA device 0: Failed to update alpha buffers"},
        };
        for (const auto& c : cases)
        {
            // Each case begins without a film so that the first allocation is the beauty buffer
            // and the numbering holds. The lines are cleared as well, which lets the count of 1
            // refer to this case alone.
            device.freeFilmBuffers();
            clearLines();
            cudaStandIn::failCall("cuMemAllocPitch", c.use, CUDA_ERROR_OUT_OF_MEMORY);
            EXPECT_FALSE(device.setFilm(64, 48, true, passes, true)) << c.line;
            EXPECT_EQ(countLinesContaining(c.line), 1) << c.line;
            // Whichever step failed, the result is the same: size 0 x 0 and no buffers, including
            // those that had been allocated successfully.
            EXPECT_EQ(device.filmWidth(), 0u);
            EXPECT_TRUE(device.filmBuffers().empty());
            EXPECT_TRUE(device.alphaBuffers().empty());
            EXPECT_TRUE(device.infoFilmBuffers().empty());
            EXPECT_TRUE(device.outputBuffer().empty());
            // Removes the fault before the next case sets its own.
            cudaStandIn::clearFaults();
        }
        // The published figure must follow the failure path too, which refreshes it through
        // freeFilmBuffers.
        EXPECT_EQ(device.filmBufferMemory(), 0u);
    });
}

TEST_F(CudaRenderDeviceFilmTest, ClearsTheWholeFilmOrARectangle)
{
    withBoundDevice([](CudaRenderDevice& device) {
        // 32 x 32 needs no padding in either direction, so the loops below visit every pixel the
        // buffers hold.
        ASSERT_TRUE(device.setFilm(32, 32, true, passSet({RENDER_PASS_BEAUTY}), true));
        // These are copies of the buffer descriptions, valid as long as the film is not rebuilt;
        // clearFilm leaves the allocations alone. Their order matters: index 3 is the info alpha.
        const PitchedDeviceMemory buffers[] = {device.filmBuffers().buffer(RENDER_PASS_BEAUTY),
                                               device.alphaBuffers().buffer(RENDER_PASS_BEAUTY),
                                               device.infoFilmBuffers().buffer(RENDER_PASS_BEAUTY),
                                               device.infoAlphaBuffers().buffer(RENDER_PASS_BEAUTY)};
        // The first two regions are inverted on one axis each and so clear everything. The third
        // includes both corners: 6 columns by 7 rows, 42 pixels.
        const struct
        {
            FilmRegion region;
            bool whole;
        } cases[] = {
            {{10, 10, 5, 20}, true}, // the second corner left of the first
            {{10, 10, 20, 5}, true},
            {{5, 6, 10, 12}, false},
        };
        for (const auto& c : cases)
        {
            // Refilled for each case, because the previous one left zeros behind that would hide a
            // missing clear.
            for (const PitchedDeviceMemory& buffer : buffers)
                fillWithOnes(device, buffer);
            device.clearFilm(&c.region);
            for (int table = 0; table < 4; ++table)
            {
                const PitchedDeviceMemory& buffer = buffers[table];
                const std::vector<std::uint8_t> bytes = readBack(device, buffer);
                // The info alpha table is never cleared.
                const bool cleared = table != 3;
                for (std::uint32_t y = 0; y < 32; ++y)
                    for (std::uint32_t x = 0; x < 32; ++x)
                    {
                        const bool inside = c.whole || (x >= c.region.minX && x <= c.region.maxX &&
                                                        y >= c.region.minY && y <= c.region.maxY);
                        // Compares in both directions: pixels inside must be zero, and those
                        // outside must still hold ones, so clearing too much fails as well.
                        ASSERT_EQ(pixelIsZero(bytes, buffer, x, y), cleared && inside)
                            << table << " " << x << "," << y;
                    }
            }
        }
        for (const PitchedDeviceMemory& buffer : buffers)
            fillWithOnes(device, buffer);
        // A null region also means the whole film; the far corner pixel of the beauty buffer
        // stands for it here.
        device.clearFilm(nullptr);
        const std::vector<std::uint8_t> beauty = readBack(device, buffers[0]);
        EXPECT_TRUE(pixelIsZero(beauty, buffers[0], 31, 31));
    });
}

TEST_F(CudaRenderDeviceFilmTest, PostProcessingBuffersFollowTheFilmSize)
{
    withBoundDevice([this](CudaRenderDevice& device) {
        // 100 x 50 pads to 104 x 64 pixels of two bytes.
        const std::uint64_t bytes = 2 * 104 * 64;
        cudaStandIn::clearLogs();
        ASSERT_TRUE(device.setPostProcessing(100, 50));
        // A reference to the device's own array, so the later checks see the buffers as each call
        // leaves them.
        const std::array<DeviceMemory, 3>& buffers = device.postProcessingBuffers();
        EXPECT_EQ(buffers[0].size, bytes);
        EXPECT_EQ(buffers[1].size, bytes);
        EXPECT_EQ(buffers[2].size, 3 * bytes);
        EXPECT_EQ(countCalls("cuMemAlloc"), 3u);
        // Of the three buffers just the last is zeroed, 3 * 13312 = 39936 bytes.
        ASSERT_EQ(countCalls("cuMemsetD8"), 1u);
        EXPECT_THAT(cudaStandIn::calls("cuMemsetD8")[0].arguments,
                    ::testing::HasSubstr("count=" + std::to_string(3 * bytes)));

        cudaStandIn::clearLogs();
        // 97 rounds up to 104 and 60 to 64, so the three buffers already have the right sizes.
        ASSERT_TRUE(device.setPostProcessing(97, 60));
        EXPECT_EQ(countCalls("cuMemAlloc"), 0u) << "same padded size";

        // 200 x 50 pads to 200 x 64, so all three sizes change. The second allocation fails, and
        // the buffers that did succeed are freed with it.
        cudaStandIn::failCall("cuMemAlloc", 2, CUDA_ERROR_OUT_OF_MEMORY);
        EXPECT_FALSE(device.setPostProcessing(200, 50));
        EXPECT_EQ(countLinesContaining("device 0: failed to allocate post-proc buffers"), 1);
        for (const DeviceMemory& buffer : buffers)
            EXPECT_TRUE(buffer.empty());

        // A failed call does not block the next one, which allocates all three again. The empty
        // size then frees them and still counts as success.
        ASSERT_TRUE(device.setPostProcessing(64, 48));
        EXPECT_TRUE(device.setPostProcessing(0, 0));
        for (const DeviceMemory& buffer : buffers)
            EXPECT_TRUE(buffer.empty());
    });
}
