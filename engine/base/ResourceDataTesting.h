#pragma once
// Test support: a fixture that writes resource data files into its own temporary folder and
// collects the log lines written meanwhile.

#include "base/FileName.h"
#include "base/Log.h"
#include "base/ResourceData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

inline std::string pngBytes(const juce::Image& image)
{
    juce::MemoryOutputStream png;
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, png));
    return std::string(static_cast<const char*>(png.getData()), png.getDataSize());
}

// Sets slots for the time of a test and puts back what they held; the texts stay alive with it.
class ScopedResourceSlots
{
public:
    ScopedResourceSlots() = default;
    ~ScopedResourceSlots()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            overrideResourceSlot(it->first, it->second.data, it->second.byteCount);
    }
    ScopedResourceSlots(const ScopedResourceSlots&) = delete;
    ScopedResourceSlots& operator=(const ScopedResourceSlots&) = delete;

    void set(int slot, const std::string& text)
    {
        texts.push_back(std::make_unique<std::string>(text));
        setBytes(slot, reinterpret_cast<const std::uint8_t*>(texts.back()->data()), static_cast<int>(text.size()));
    }
    // A slot without a record: null and the length -1.
    void setMissing(int slot) { setBytes(slot, nullptr, -1); }

private:
    std::vector<std::pair<int, ResourceSlotData>> saved;
    std::vector<std::unique_ptr<std::string>> texts;

    void setBytes(int slot, const std::uint8_t* data, int byteCount)
    {
        saved.emplace_back(slot, resourceSlots[static_cast<std::size_t>(slot)]);
        overrideResourceSlot(slot, data, byteCount);
    }
};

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
