/*
 * Loads a small IES lamp description from memory and checks the image it becomes: one float per
 * pixel for monochrome or alpha-dependent requests, grey RGBA floats for colour. The last test
 * damages a copy of that text and collects log lines through a callback into a static list.
 */
#include "image/ImageBuffer.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Log.h"

namespace imageBufferIesTest
{
// Brightest straight down (vertical angle 180), dark at the zenith.
const std::string lamp = "IESNA:LM-63-2002\n[TEST] lamp\nTILT=NONE\n"
                         "1 1000 1 3 1 1 2 0 0 0\n1 1 50\n0 90 180\n0\n0 50 100\n";

std::vector<std::string>& lines()
{
    static std::vector<std::string> logged;
    return logged;
}
void record(const char* line)
{
    lines().emplace_back(line ? line : "");
}
} // namespace imageBufferIesTest

using namespace imageBufferIesTest;

TEST(ImageBufferIes, MonochromeRequestsGiveAFloatImageBottomRowFirst)
{
    for (ImageChannels channels : {MONOCHROME, ALPHA_DEPENDENT})
    {
        RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(lamp.data(), lamp.size(), channels);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->type(), HDR_MONO);
        EXPECT_EQ(image->width(), 1u);
        EXPECT_EQ(image->height(), 128u);
        EXPECT_EQ(image->sourceInfo(), "IES light, Type C");
        EXPECT_TRUE(image->canWrapX());
        EXPECT_FALSE(image->canWrapY());
        const auto* pixels = reinterpret_cast<const float*>(image->pixels());
        // The first stored row is the bottom of the picture: the nadir, the brightest direction.
        EXPECT_GT(pixels[0], 0.99f);
        // The image is one pixel wide, so index 127 is the top of the 128 rows: the zenith.
        EXPECT_LT(pixels[127], 0.01f);
    }
}

TEST(ImageBufferIes, ColourRequestsGiveGreyOpaquePixels)
{
    RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(lamp.data(), lamp.size(), COLOUR);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type(), HDR_RGBA);
    EXPECT_FALSE(image->hasAlpha());
    const auto* pixels = reinterpret_cast<const float*>(image->pixels());
    for (unsigned row = 0; row < image->height(); ++row)
    {
        const float* p = pixels + 4 * row;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
        EXPECT_EQ(p[3], 1.0f);
    }
}

TEST(ImageBufferIes, BrokenIesDataAreReportedOtherBytesAreNot)
{
    Log::addCallback(&record);
    // The list is static and outlives a test, so lines left from earlier would upset the count
    // below.
    lines().clear();
    std::string broken = lamp;
    // Turns the count of vertical angles from 3 to 0 and leaves the other numbers alone.
    broken.replace(broken.find("1 1000 1 3 1"), 12, "1 1000 1 0 1");
    EXPECT_FALSE(ImageBuffer::loadFromMemory(broken.data(), broken.size(), COLOUR));
    const std::string other = "just some text\nwith lines\n";
    EXPECT_FALSE(ImageBuffer::loadFromMemory(other.data(), other.size(), COLOUR));
    // Removed before the ASSERT, which returns from the test on failure and would leave the
    // callback registered.
    Log::removeCallback(&record);
    // One line for two failed loads: the plain text was refused silently.
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find("IES file: line 5: angle count of 0 or less"), std::string::npos) << lines()[0];
}
