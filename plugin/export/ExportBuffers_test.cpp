/*
 * Checks exportCount on factor pairs around the limit, then an ExportBuffer through a good and a
 * refused allocation.
 */
#include "export/ExportBuffers.h"

#include <gtest/gtest.h>

namespace plugintest {

// Host counts multiply only when the product fits the engine's 32-bit indices; a refused size
// allocates nothing.
TEST(ExportBuffers, HostCountsMultiplyWithinTheLimit)
{
    const struct
    {
        Int64 a, b;
        bool fits;
        Int64 product;
    } cases[] = {
        {300, 5000, true, 1500000},
        {0, kMaxExportElements, true, 0},
        {kMaxExportElements, 1, true, kMaxExportElements},
        {kMaxExportElements, 2, false, 0},
        {Int64(1) << 40, Int64(1) << 40, false, 0},
        {-1, 4, false, 0},
    };
    for (const auto& c : cases)
    {
        // No case yields -7, so finding it afterwards proves that a refusal leaves out untouched.
        Int64 out = -7;
        EXPECT_EQ(exportCount(c.a, c.b, out), c.fits) << c.a << " x " << c.b;
        EXPECT_EQ(out, c.fits ? c.product : -7) << c.a << " x " << c.b;
    }
    ExportBuffer<Int32> buffer;
    EXPECT_TRUE(buffer.allocate(4, true));
    EXPECT_EQ(buffer[3], 0);
    // Four elements are still held here; allocate releases them before it tests the count, so the
    // refusal leaves the buffer empty.
    EXPECT_FALSE(buffer.allocate(kMaxExportElements + 1));
    EXPECT_FALSE(bool(buffer));
    EXPECT_EQ(buffer.size(), 0);
}

} // namespace plugintest
