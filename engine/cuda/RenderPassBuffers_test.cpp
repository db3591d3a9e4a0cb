// The pass buffer table: masks and slots of every pass, shared buffers, sizes and failures.
#include "cuda/RenderPassBuffers.h"

#include "cuda/CudaTestSupport.h"
#include "image/RenderPassIdSet.h"

#include <gtest/gtest.h>

// Gives the tests a table of 16-byte elements on a device that is already bound to the test
// thread. The table holds a reference to that device, so the device must exist before it and
// outlive it.
class RenderPassBuffersTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        // A failed ASSERT returns from SetUp at once and leaves the later pointers null.
        // GoogleTest then skips the test body but still runs TearDown, which copes because reset()
        // accepts a null pointer.
        ASSERT_TRUE(initCudaDriver());
        bound = std::make_unique<cudaTest::BoundDevice>();
        ASSERT_TRUE(bound->device.bindToThread());
        table = std::make_unique<RenderPassBuffers>(bound->device, 16);
    }

    void TearDown() override
    {
        // The table goes before the device it refers to; the other way round its destructor would
        // run with a dangling reference.
        table.reset();
        bound.reset();
        cudaTest::DriverTest::TearDown();
    }

    std::unique_ptr<cudaTest::BoundDevice> bound;
    std::unique_ptr<RenderPassBuffers> table;
};

// Uses plain TEST because the lookups are static and need neither table nor device. Up to slot 9
// the mask is 1 << slot. The shadow passes share slot 10 but take bits 10 and 11, 1024 + 2048 =
// 3072 for the combined pass, so from reflections on the mask bit is one above the slot: slot 11
// has bit 12 (4096), and light 8 in slot 21 has bit 22 (0x400000).
TEST(RenderPassBuffersMasks, EveryPassHasItsMaskAndSlot)
{
    const struct
    {
        RenderPassId pass;
        std::uint32_t mask;
        std::uint32_t slot;
    } rows[] = {
        {RENDER_PASS_BEAUTY, 1, 0},
        {RENDER_PASS_EMIT, 2, 1},
        {RENDER_PASS_SSS, 512, 9},
        {RENDER_PASS_LAYER_SHADOWS, 3072, 10},
        {RENDER_PASS_LAYER_BLACK_SHADOWS, 1024, 10},
        {RENDER_PASS_LAYER_COLOR_SHADOWS, 2048, 10},
        {RENDER_PASS_LAYER_REFLECTIONS, 4096, 11},
        {RENDER_PASS_AMBIENT_LIGHT, 8192, 12},
        {RENDER_PASS_LIGHT_1, 1u << 15, 14},
        {RENDER_PASS_LIGHT_8, 0x400000, 21},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(RenderPassBuffers::renderPassMask(row.pass), row.mask) << row.pass;
        EXPECT_EQ(RenderPassBuffers::renderPassSlot(row.pass), row.slot) << row.pass;
    }
}

TEST_F(RenderPassBuffersTest, PassesWithoutMaskOrSlotReportAndGiveZero)
{
    EXPECT_EQ(RenderPassBuffers::renderPassSlot(RENDER_PASS_POST_PROC), 0u);
    EXPECT_EQ(RenderPassBuffers::renderPassMask(RENDER_PASS_Z_DEPTH), 0u);
    EXPECT_EQ(countLinesContaining(std::string("no slot for \"") + renderPassName(RENDER_PASS_POST_PROC) + "\""), 1);
    EXPECT_EQ(countLinesContaining(std::string("no mask for \"") + renderPassName(RENDER_PASS_Z_DEPTH) + "\""), 1);

    table->setSize(8, 8);
    ASSERT_TRUE(table->addPass(RENDER_PASS_BEAUTY));
    ASSERT_TRUE(table->addPass(RENDER_PASS_POST_PROC));
    // The post-processing pass is mapped like any other but adds no bit, so just the beauty pass's
    // 1 remains.
    EXPECT_EQ(table->passMask(), 1u);
    // One line came from the direct depth query above, the second from passMask() meeting the
    // post-processing pass.
    EXPECT_EQ(countLinesContaining("no mask for"), 2);
}

TEST_F(RenderPassBuffersTest, ShadowPassesShareOneBuffer)
{
    table->setSize(32, 16);
    ASSERT_TRUE(table->addPass(RENDER_PASS_BEAUTY));
    ASSERT_TRUE(table->addSharedBuffer(
        {RENDER_PASS_LAYER_SHADOWS, RENDER_PASS_LAYER_BLACK_SHADOWS, RENDER_PASS_LAYER_COLOR_SHADOWS}));
    EXPECT_EQ(table->buffers().size(), 2u);
    const std::uint64_t shared = table->buffer(RENDER_PASS_LAYER_SHADOWS).ptr;
    EXPECT_NE(shared, 0u);
    EXPECT_EQ(table->buffer(RENDER_PASS_LAYER_BLACK_SHADOWS).ptr, shared);
    EXPECT_EQ(table->buffer(RENDER_PASS_LAYER_COLOR_SHADOWS).ptr, shared);
    // Masks are ORed, not added: 1 | 3072 | 1024 | 2048 is 3073, whereas a sum would count the
    // shadow bits twice and give 6145.
    EXPECT_EQ(table->passMask(), 3073u);

    // An id mapped already keeps its buffer when a later shared buffer lists it again.
    ASSERT_TRUE(table->addSharedBuffer({RENDER_PASS_LAYER_SHADOWS, RENDER_PASS_EMIT}));
    EXPECT_EQ(table->buffer(RENDER_PASS_LAYER_SHADOWS).ptr, shared);
    EXPECT_EQ(table->buffer(RENDER_PASS_EMIT).ptr, table->buffers().back().ptr);

    PitchedDeviceMemory record;
    EXPECT_FALSE(table->find(RENDER_PASS_LIGHT_1, record));
    EXPECT_TRUE(table->buffer(RENDER_PASS_LIGHT_1).empty());
}

TEST_F(RenderPassBuffersTest, HasPassesComparesExactly)
{
    RenderPassIdSet none, beauty, both;
    beauty.insert(RENDER_PASS_BEAUTY);
    both.insert(RENDER_PASS_BEAUTY);
    both.insert(RENDER_PASS_EMIT);
    EXPECT_TRUE(table->hasPasses(none));
    EXPECT_FALSE(table->hasPasses(beauty));

    table->setSize(8, 8);
    ASSERT_TRUE(table->addSharedBuffer({RENDER_PASS_BEAUTY, RENDER_PASS_EMIT}));
    EXPECT_TRUE(table->hasPasses(both));
    // A mapped pass missing from the set is a mismatch too, so a subset does not pass.
    EXPECT_FALSE(table->hasPasses(beauty));
    EXPECT_FALSE(table->hasPasses(none));
}

TEST_F(RenderPassBuffersTest, SizeChangesOnlyLaterBuffers)
{
    table->setSize(8, 4);
    ASSERT_TRUE(table->addPass(RENDER_PASS_BEAUTY));
    table->setSize(64, 32);
    ASSERT_TRUE(table->addPass(RENDER_PASS_EMIT));
    const PitchedDeviceMemory first = table->buffer(RENDER_PASS_BEAUTY), second = table->buffer(RENDER_PASS_EMIT);
    EXPECT_EQ(first.width, 8u);
    EXPECT_EQ(first.height, 4u);
    EXPECT_EQ(second.width, 64u);
    EXPECT_EQ(second.height, 32u);
    EXPECT_EQ(second.elementSize, 16u);
    EXPECT_TRUE(table->clear());
    // The region lies inside the smaller 8 by 4 buffer as well as the 64 by 32 one.
    EXPECT_TRUE(table->clearRegion(1, 1, 3, 2));

    table->freeAll();
    EXPECT_TRUE(table->empty());
    EXPECT_TRUE(table->passes().empty());
    EXPECT_EQ(cudaStandIn::calls("cuMemFree").size(), 2u);
}

TEST_F(RenderPassBuffersTest, FailedAllocationLeavesTheTableAsItWas)
{
    table->setSize(8, 8);
    ASSERT_TRUE(table->addPass(RENDER_PASS_BEAUTY));
    // Armed after the beauty pass has its buffer, so the failure meets the shared allocation.
    cudaStandIn::failCall("cuMemAllocPitch", 1, CUDA_ERROR_OUT_OF_MEMORY);
    EXPECT_FALSE(table->addSharedBuffer({RENDER_PASS_EMIT, RENDER_PASS_ENVIRONMENT}));
    EXPECT_EQ(countLinesContaining("Failed to allocate buffer for render passes"), 1);
    EXPECT_EQ(table->buffers().size(), 1u);
    EXPECT_EQ(table->passes().size(), 1u);
    EXPECT_EQ(table->passes().count(RENDER_PASS_EMIT), 0u);
}
