#include "image/ImageFileOutput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "image/ImageFileTestSupport.h"

namespace imageFileOutputTest
{
std::string contentOf(const FileName& file)
{
    return file.toJuceFile().loadFileAsString().toStdString();
}

int entriesIn(const FileName& folder)
{
    return folder.toJuceFile().getNumberOfChildFiles(juce::File::findFilesAndDirectories);
}

// While the new content is written it has no name in the folder: a process killed then leaves the
// old file and nothing beside it. Finished, it takes the old file's place and permission bits;
// abandoned, it goes.
TEST(ImageFileOutput, TheNewContentHasNoNameUntilItReplacesTheFile)
{
    imageFileTest::ScratchFolder scratch;
    const FileName folder = scratch.file("");
    const FileName image = scratch.file("image.png");
    ASSERT_TRUE(image.toJuceFile().replaceWithText("old"));
    ASSERT_EQ(::chmod(image.toString().c_str(), 0640), 0);
    {
        ImageFileOutput output(image.toString());
        ASSERT_TRUE(output.isOpen());
        ASSERT_TRUE(output.write("new content", 11));
        char readBack[3] = {};
        ASSERT_TRUE(output.seek(4, SEEK_SET));
        EXPECT_EQ(output.read(readBack, 3), 3u);
        EXPECT_EQ(std::string(readBack, 3), "con");
        EXPECT_EQ(entriesIn(folder), 1);
        EXPECT_EQ(contentOf(image), "old");
        EXPECT_TRUE(output.finish());
    }
    EXPECT_EQ(contentOf(image), "new content");
    EXPECT_EQ(entriesIn(folder), 1);
    struct stat status;
    ASSERT_EQ(::stat(image.toString().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    {
        ImageFileOutput abandoned(image.toString());
        ASSERT_TRUE(abandoned.write("half", 4));
    }
    EXPECT_EQ(contentOf(image), "new content");
    EXPECT_EQ(entriesIn(folder), 1);
}
} // namespace imageFileOutputTest
