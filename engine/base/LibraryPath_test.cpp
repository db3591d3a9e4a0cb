#include "base/LibraryPath.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST(LibraryPath, NamesTheEngineLibraryNotTheProgram)
{
    const FileName library = libraryFile();
    EXPECT_EQ(library.fileName(), "libzizuza.so");
    EXPECT_TRUE(library.existsAsFile());
    EXPECT_EQ(libraryDirectory(), library.parentDirectory());
    EXPECT_TRUE(libraryDirectory().existsAsDirectory());
}
