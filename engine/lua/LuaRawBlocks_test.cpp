#include "lua/LuaRawBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "image/ImageBuffer.h"
#include "nodes/ConstRefArray.h"

namespace luaRawBlocksTest
{

// As an address: an offset before the block must not be pointer arithmetic.
const void* at(const void* base, size_t offset)
{
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + offset);
}

struct Span
{
    size_t offset;
    size_t byteCount;
    bool inside;
};

TEST(LuaRawBlocks, ABlockContainsExactlyItsBytesWhileSomeoneElseHoldsItsOwner)
{
    const int values[4] = {1, 2, 3, 4};
    RefPtr<ConstRefArray<int>> array(new ConstRefArray<int>(values, 4));
    LuaRawBlocks blocks;
    blocks.addArray(array->data(), 16, array);
    const void* begin = array->data();
    for (const Span& span : {Span{0, 16, true}, Span{4, 12, true}, Span{16, 0, true}, Span{0, 17, false},
                             Span{12, 5, false}, Span{16, 1, false}, Span{size_t(-1), 1, false}})
        EXPECT_EQ(blocks.contains(at(begin, span.offset), span.byteCount), span.inside)
            << span.offset << " + " << span.byteCount;
    EXPECT_TRUE(blocks.contains(nullptr, 0)) << "reading nothing needs no block";
    EXPECT_FALSE(blocks.contains(values, 4)) << "memory the run never handed out";

    blocks.addArray(array->data(), 16, array);
    EXPECT_EQ(blocks.size(), 1u) << "the same block handed out twice is recorded once";

    const ConstRefArray<int>* released = array.get();
    array.reset();
    EXPECT_EQ(released->referenceCount(), 1) << "the record alone keeps the memory";
    EXPECT_FALSE(blocks.contains(begin, 4)) << "nobody else holds the array: the block is dead";
    EXPECT_EQ(blocks.size(), 0u) << "and its record and memory are gone";
}

TEST(LuaRawBlocks, ImagePixelsDieWhenTheImageReplacesThem)
{
    RefPtr<ImageBuffer> image = ImageBuffer::create({4, 2}, LDR_RGBA);
    LuaRawBlocks blocks;
    blocks.addImagePixels(image);
    const unsigned char* pixels = image->pixels();
    EXPECT_TRUE(blocks.contains(pixels, 32));
    EXPECT_FALSE(blocks.contains(pixels, 33));

    image->init({2, 2}, LDR_RGBA, true, true);
    EXPECT_FALSE(blocks.contains(image->pixels(), 1)) << "new pixels were never handed out";
    EXPECT_EQ(blocks.size(), 0u) << "the old pixels are gone";

    blocks.addImagePixels(image);
    blocks.addImagePixels(RefPtr<ImageBuffer>());
    EXPECT_EQ(blocks.size(), 1u);
    image.reset();
    blocks.dropDeadBlocks();
    EXPECT_EQ(blocks.size(), 0u);
}

} // namespace luaRawBlocksTest
