#include "base/RegularFile.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace regularFileTest
{
// Only regular files within the bound are read; the rest is refused before anything is
// allocated or waited for.
TEST(RegularFile, OnlyRegularFilesWithinTheBoundAreReadWhole)
{
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("regular_file_" + juce::Uuid().toString());
    ASSERT_TRUE(folder.createDirectory());
    const std::string base = folder.getFullPathName().toStdString();
    ASSERT_TRUE(juce::File(base + "/text.txt").replaceWithText("abc"));
    ASSERT_TRUE(juce::File(base + "/empty.txt").create());
    ASSERT_EQ(::mkfifo((base + "/pipe").c_str(), 0600), 0);
    // Sparse: the size is what counts, not the bytes on disk.
    ASSERT_TRUE(juce::File(base + "/large.bin").create());
    ASSERT_EQ(::truncate((base + "/large.bin").c_str(), 1025), 0);
    ASSERT_EQ(::symlink((base + "/text.txt").c_str(), (base + "/link").c_str()), 0);

    const struct
    {
        std::string path;
        bool read;
        std::string content;
    } cases[] = {
        {base + "/text.txt", true, "abc"},
        {base + "/empty.txt", true, ""},
        {base + "/link", true, "abc"},
        {base + "/large.bin", false, ""},
        {base + "/pipe", false, ""},
        {base, false, ""},
        {"/dev/zero", false, ""},
        {base + "/missing", false, ""},
        {"", false, ""},
    };
    for (const auto& entry : cases)
    {
        std::string text = "unchanged";
        juce::MemoryBlock bytes("unchanged", 9);
        EXPECT_EQ(readRegularFile(entry.path, 1024, text), entry.read) << entry.path;
        EXPECT_EQ(readRegularFile(entry.path, 1024, bytes), entry.read) << entry.path;
        EXPECT_EQ(text, entry.read ? entry.content : "unchanged") << entry.path;
        EXPECT_EQ(bytes.toString().toStdString(), entry.read ? entry.content : "unchanged") << entry.path;
    }
    folder.deleteRecursively();
}
} // namespace regularFileTest
