// The image loader's bound on the bytes of an image file, enforced before any of them is read: a
// (sparse) file one byte past it is refused and costs no heap, whatever its name promises.

#include <gtest/gtest.h>

#include <unistd.h>

#include <juce_core/juce_core.h>

#include "LibUtil/src/mAllocationMeterTestSupport.h"
#include "base/FileName.h"
#include "base/RegularFile.h"
#include "image/ImageBuffer.h"
#include "image/ImageFileTestSupport.h"

namespace imageFileBoundTest
{
TEST(ImageFileBound, AnImageFilePastTheBoundIsRefusedBeforeAnyOfItIsRead)
{
    imageFileTest::ScratchFolder folder;
    for (const char* name : {"past.png", "past.exr", "past.hdr"})
    {
        SCOPED_TRACE(name);
        const FileName file = folder.file(name);
        ASSERT_TRUE(file.toJuceFile().create());
        ASSERT_EQ(::truncate(file.toString().c_str(), off_t(maxImageFileBytes + 1)), 0);
        mAllocationMeterTestSupport::AllocationMeter meter;
        EXPECT_FALSE(ImageBuffer::loadFromFile(file, COLOUR));
        EXPECT_LT(meter.peakGrowth(), int64_t(16) << 20);
        file.toJuceFile().deleteFile();
    }
}
} // namespace imageFileBoundTest
