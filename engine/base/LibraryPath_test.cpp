#include "base/LibraryPath.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

TEST(LibraryPath, NamesTheEngineLibraryNotTheProgram)
{
    const FileName library = libraryFile();
    // The test binaries link the tree's engine library, the deliverable's objects with every symbol.
    EXPECT_EQ(library.fileName(), "libzizuza_internal.so");
    EXPECT_TRUE(library.existsAsFile());
    EXPECT_EQ(libraryDirectory(), library.parentDirectory());
    EXPECT_TRUE(libraryDirectory().existsAsDirectory());
}

// A loader that found the library through a relative search path names it relative to the folder
// the process started in: the library is found by its mapping wherever the process went since.
TEST(LibraryPath, ARelativeLoaderNameBecomesTheMappedFilesAbsolutePath)
{
    char real[PATH_MAX];
    ASSERT_NE(::realpath(libraryFile().toString().c_str(), real), nullptr);
    char started[PATH_MAX];
    ASSERT_NE(::getcwd(started, sizeof started), nullptr);
    ASSERT_EQ(::chdir("/"), 0);
    const std::string found =
        absoluteImagePath("lib/libzizuza_internal.so", reinterpret_cast<const void*>(&libraryFile));
    ASSERT_EQ(::chdir(started), 0);
    EXPECT_EQ(found, real);
    EXPECT_EQ(absoluteImagePath("/opt/zizuza/lib/libzizuza.so.2.25", reinterpret_cast<const void*>(&libraryFile)),
              "/opt/zizuza/lib/libzizuza.so.2.25");
}
