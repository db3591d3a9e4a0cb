#pragma once
// Test support: a fixture that writes resource data files into its own temporary folder and
// collects the log lines written meanwhile.

#include "app/FileName.h"
#include "app/Log.h"
#include "app/ResourceData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

inline std::string pngBytes(const juce::Image& image)
{
    juce::MemoryOutputStream png;
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, png));
    return std::string(static_cast<const char*>(png.getData()), png.getDataSize());
}

class ResourceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("resource_file_test_" + juce::Uuid().toString());
        ASSERT_TRUE(folder.createDirectory());
        capturedLines().clear();
        ASSERT_TRUE(Log::addCallback(captureLine));
    }

    void TearDown() override
    {
        Log::removeCallback(captureLine);
        releaseResourceData();
        folder.deleteRecursively();
    }

    // Writes the contents as the folder's resource data file and loads it.
    bool loadFrom(const std::string& contents)
    {
        const juce::File file = folder.getChildFile(resourceDataFileName);
        // Replacing with no bytes would delete the file rather than empty it.
        EXPECT_TRUE(contents.empty() ? file.deleteFile() && file.create().wasOk()
                                     : file.replaceWithData(contents.data(), contents.size()));
        return loadResourceData(errorText, folderName());
    }

    FileName folderName() const { return FileName(folder.getFullPathName().toStdString()); }

    std::string quotedPath() const
    {
        return "'" + folder.getChildFile(resourceDataFileName).getFullPathName().toStdString() + "'";
    }

    static std::vector<std::string>& capturedLines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    static int countLinesContaining(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : capturedLines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    juce::File folder;
    std::string errorText = "left over";

private:
    static void captureLine(const char* line) { capturedLines().emplace_back(line); }
};
