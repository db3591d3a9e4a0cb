/*
 * Writes resource files made of small plain squares, loads them through the fixture and tells the
 * icons apart by size and colour. An ordinary slot gives a green 4-pixel square, a special one is
 * often 6 pixels wide, and the placeholder is 1 pixel. Each test loads its data before it
 * constructs an IconSet, because the constructor does the decoding. The last test runs on the
 * built resource data instead.
 */
#include "base/IconSet.h"

#include "base/ResourceDataTesting.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <map>

namespace {

// PNG is lossless, so the tests may compare decoded pixels for exact colours.
std::string encodedSquare(int size, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    image.clear(image.getBounds(), colour);
    return pngBytes(image);
}

// A resource file whose image slots hold plain squares, except the slots given.
std::string resourceFileWith(const std::map<int, std::string>& specialSlots)
{
    const std::string square = encodedSquare(4, juce::Colours::green);
    std::string file;
    // One record is appended for each slot in slot order, so special contents replace a slot's
    // square without shifting the slots behind it.
    for (int slot = 0; slot < resourceSlotCount; ++slot)
    {
        const auto special = specialSlots.find(slot);
        appendResourceRecord(file, special != specialSlots.end() ? special->second : square);
    }
    return file;
}

class IconSetTest : public ResourceFileTest
{
protected:
    void load(const std::string& contents) { ASSERT_TRUE(loadFrom(contents)) << errorText; }

    // A substring search: "icon 7" is also found in a line about icon 78, so the tests check the
    // image as well.
    static bool iconLineLogged(const std::string& text) { return countLinesContaining(text) > 0; }
};

TEST_F(IconSetTest, IconsComeFromTheirSlotsWithBadgesOverTheTopLeft)
{
    // Badge slot 30 paints one pixel; icon 49 is that badge over slot 125, icon 0 is slot 137.
    juce::Image badge(juce::Image::ARGB, 4, 4, true);
    // The other pixels stay transparent, which lets the green base show through at (1, 1).
    badge.setPixelAt(0, 0, juce::Colours::blue);
    load(resourceFileWith({{30, pngBytes(badge)},
                           {137, encodedSquare(6, juce::Colours::red)}}));

    IconSet icons;
    EXPECT_EQ(icons.icon(0).getWidth(), 6);
    EXPECT_EQ(icons.icon(0).getPixelAt(5, 5), juce::Colours::red);

    const juce::Image badged = icons.icon(49);
    EXPECT_EQ(badged.getPixelAt(0, 0), juce::Colours::blue);
    EXPECT_EQ(badged.getPixelAt(1, 1), juce::Colours::green);
    EXPECT_EQ(icons.icon(20).getPixelAt(0, 0), juce::Colours::green) << "the badge does not leak into slot 0";
    EXPECT_FALSE(iconLineLogged("Couldn't load icon"));
}

TEST_F(IconSetTest, UndecodableSlotsFallBackToThePlaceholder)
{
    // Slot 124 serves icons 6, 7, 8 and 10; slot 18 serves icon 46 and the badged icons 55 and 78.
    load(resourceFileWith({{124, ""}, {18, "no picture here"}}));

    IconSet icons;
    for (int id : {6, 7, 8, 10, 46, 55, 78})
    {
        SCOPED_TRACE(id);
        EXPECT_TRUE(iconLineLogged("Couldn't load icon " + std::to_string(id)));
        EXPECT_EQ(icons.icon(id).getWidth(), 1);
        EXPECT_EQ(icons.icon(id).getFormat(), juce::Image::RGB);
    }
    // Icon 9 comes from slot 125 and sits between the failing 8 and 10, so one failure must not
    // spread to its neighbours.
    EXPECT_FALSE(iconLineLogged("Couldn't load icon 9"));
}

TEST_F(IconSetTest, IdsOutsideTheSetGiveThePlaceholder)
{
    load(resourceFileWith({}));
    IconSet icons;
    // Just below the range, just past its end, and far outside.
    for (int id : {-1, IconSet::iconCount, 1 << 20})
    {
        SCOPED_TRACE(id);
        // Without this, a line logged for an earlier id could satisfy the check for this one.
        capturedLines().clear();
        const juce::Image image = icons.icon(id);
        EXPECT_TRUE(iconLineLogged("Unknown icon ID " + std::to_string(id)));
        EXPECT_EQ(image.getWidth(), 1);
        EXPECT_EQ(image.getHeight(), 1);
        EXPECT_EQ(image.getPixelAt(0, 0), juce::Colour(0xff000000));
    }
    // The last valid id, 99, still gives a real 4-pixel square.
    EXPECT_EQ(icons.icon(IconSet::iconCount - 1).getWidth(), 4);
}

TEST_F(IconSetTest, IconsOutliveTheResourceData)
{
    load(resourceFileWith({{137, encodedSquare(6, juce::Colours::red)}}));
    IconSet icons;
    // Released before the pixels are read: an icon that borrowed the resource data could not pass.
    releaseResourceData();
    EXPECT_EQ(icons.icon(0).getPixelAt(3, 3), juce::Colours::red);
}

TEST_F(IconSetTest, BuiltResourceDataGivesEveryIconItsOwnPicture)
{
    ASSERT_TRUE(loadResourceData(errorText, FileName(ZIZUZA_BINARY_DIR "/bin"))) << errorText;
    IconSet icons;
    EXPECT_FALSE(iconLineLogged("Couldn't load icon"));
    // Anything wider than one pixel cannot be the placeholder.
    for (int id = 0; id < IconSet::iconCount; ++id)
        EXPECT_GT(icons.icon(id).getWidth(), 1) << "icon " << id;
}

} // namespace
