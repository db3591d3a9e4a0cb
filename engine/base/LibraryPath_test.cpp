#include "base/LibraryPath.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST(LibraryPath, NamesTheEngineLibraryNotTheProgram)
{
    const FileName library = libraryFile();
    // The test binaries link the tree's engine library, the deliverable's objects with every symbol.
    EXPECT_EQ(library.fileName(), "libzizuza_internal.so");
    EXPECT_TRUE(library.existsAsFile());
    EXPECT_EQ(libraryDirectory(), library.parentDirectory());
    EXPECT_TRUE(libraryDirectory().existsAsDirectory());
}
