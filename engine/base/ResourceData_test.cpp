#include "base/ResourceData.h"

#include "base/ResourceDataTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <numeric>
#include <set>

namespace {

using ::testing::HasSubstr;

std::string recordsOf(int count)
{
    std::string file;
    for (int i = 0; i < count; ++i)
        appendResourceRecord(file, "record " + std::to_string(i));
    return file;
}

using ResourceDataTest = ResourceFileTest;

TEST_F(ResourceDataTest, WellFormedFileBindsEverySlotInFileOrder)
{
    std::string contents = recordsOf(resourceSlotCount);
    appendResourceRecord(contents, "one more, never bound");
    ASSERT_TRUE(loadFrom(contents));

    EXPECT_EQ(errorText, "");
    EXPECT_EQ(loadedResourceRecordCount(), resourceSlotCount + 1);
    for (int slot : {0, 57, resourceSlotCount - 1})
        EXPECT_EQ(resourceSlots[slot].text(), "record " + std::to_string(slot));
    EXPECT_TRUE(capturedLines().empty());
}

TEST_F(ResourceDataTest, EmptyRecordBindsItsSlotWithCountZero)
{
    std::string contents = recordsOf(3);
    appendResourceRecord(contents, "");
    contents += recordsOf(resourceSlotCount - 4);
    ASSERT_TRUE(loadFrom(contents));

    EXPECT_EQ(resourceSlots[3].byteCount, 0);
    EXPECT_FALSE(resourceSlots[3].holdsData());
    EXPECT_EQ(resourceSlots[3].text(), "");
    EXPECT_FALSE(resourceImage(3).isValid());
}

TEST_F(ResourceDataTest, MissingFileFailsWithItsPath)
{
    EXPECT_FALSE(loadResourceData(errorText, folderName()));
    EXPECT_EQ(errorText, "Could not load binary data file " + quotedPath());
    EXPECT_EQ(countLinesContaining(errorText), 1);
}

TEST_F(ResourceDataTest, RelativeDirectoryIsNotLookedUp)
{
    EXPECT_FALSE(loadResourceData(errorText, FileName("relative/folder")));
    EXPECT_EQ(errorText, "Could not load binary data file 'relative/folder/zizuza.dat'");
    EXPECT_EQ(countLinesContaining("can be called only on absolute file names"), 1);
}

TEST_F(ResourceDataTest, EmptyFileReportsEveryMissingSlot)
{
    EXPECT_FALSE(loadFrom(""));
    EXPECT_EQ(errorText, "Could not initialize resources stored in " + quotedPath());
    EXPECT_EQ(countLinesContaining(" not available\n"), resourceSlotCount);
    EXPECT_EQ(countLinesContaining("Binary data #0 not available\n"), 1);
    EXPECT_EQ(countLinesContaining("Binary data #168 not available\n"), 1);
    EXPECT_EQ(resourceSlots[0].data, nullptr);
    EXPECT_EQ(resourceSlots[0].byteCount, -1);
}

TEST_F(ResourceDataTest, FewerRecordsThanSlotsReportOnlyTheMissingOnes)
{
    EXPECT_FALSE(loadFrom(recordsOf(resourceSlotCount - 2)));
    EXPECT_EQ(countLinesContaining(" not available\n"), 2);
    EXPECT_EQ(countLinesContaining("Binary data #167 not available\n"), 1);
    EXPECT_EQ(resourceSlots[166].text(), "record 166");
    EXPECT_EQ(resourceSlots[167].byteCount, -1);
}

TEST_F(ResourceDataTest, RecordsRunningPastTheEndAreTruncated)
{
    const std::string complete = recordsOf(resourceSlotCount);
    auto withHeader = [&](std::uint8_t marker, std::uint32_t length, const std::string& payload) {
        std::string contents = complete;
        contents.push_back(static_cast<char>(marker));
        for (int shift = 0; shift < 32; shift += 8)
            contents.push_back(static_cast<char>((length >> shift) & 0xFFu));
        return contents + payload;
    };
    const struct
    {
        const char* what;
        std::string contents;
    } cases[] = {
        {"payload cut short", withHeader(0xFF, 10, "12345")},
        {"header cut short", complete + std::string("\xFF\x01\x00", 3)},
        {"negative length", withHeader(0xFF, 0xFFFFFFFFu, "")},
        {"length that would wrap a 32-bit offset", withHeader(0xFF, 0x7FFFFFFFu, "xyz")},
        {"wrong marker and cut payload", withHeader(0x12, 4, "ab")},
        {"first record cut", std::string("\xFF\x08\x00\x00\x00" "abc", 8)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        capturedLines().clear();
        EXPECT_FALSE(loadFrom(c.contents));
        EXPECT_EQ(errorText, "Binary data file " + quotedPath() + " is corrupt or truncated");
        EXPECT_EQ(countLinesContaining(errorText), 1);
        EXPECT_EQ(countLinesContaining("not available"), 0) << "slots are not bound after a truncation";
        const int truncated = loadedResourceRecordCount() - 1;
        const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(1);
        int byteCount = 0;
        ASSERT_TRUE(getResourceRecord(truncated, data, byteCount));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(byteCount, -1);
    }
}

TEST_F(ResourceDataTest, WrongMarkersAreReportedAndReadAnyway)
{
    std::string contents = recordsOf(resourceSlotCount);
    const std::size_t secondRecord = resourceRecordHeaderSize + std::strlen("record 0");
    contents[0] = 'x';
    contents[secondRecord] = '\0';
    ASSERT_TRUE(loadFrom(contents));

    EXPECT_EQ(countLinesContaining("Corrupt zizuza.dat offset 0"), 1);
    EXPECT_EQ(countLinesContaining("Corrupt zizuza.dat offset " + std::to_string(secondRecord)), 1);
    EXPECT_EQ(countLinesContaining("Corrupt zizuza.dat"), 2);
    EXPECT_EQ(resourceSlots[1].text(), "record 1");
}

TEST_F(ResourceDataTest, ReleaseResetsTheSlotsAndALaterLoadRebindsThem)
{
    ASSERT_TRUE(loadFrom(recordsOf(resourceSlotCount)));
    releaseResourceData();
    EXPECT_EQ(loadedResourceRecordCount(), 0);
    for (const ResourceSlotData& slot : resourceSlots)
    {
        EXPECT_EQ(slot.data, nullptr);
        EXPECT_EQ(slot.byteCount, -1);
    }

    std::string contents;
    for (int i = 0; i < resourceSlotCount; ++i)
        appendResourceRecord(contents, "second " + std::to_string(i));
    ASSERT_TRUE(loadFrom(contents));
    EXPECT_EQ(resourceSlots[5].text(), "second 5");
}

TEST_F(ResourceDataTest, LoadingAgainReplacesTheEarlierRecords)
{
    ASSERT_TRUE(loadFrom(recordsOf(resourceSlotCount + 3)));
    ASSERT_TRUE(loadFrom(recordsOf(resourceSlotCount)));
    EXPECT_EQ(loadedResourceRecordCount(), resourceSlotCount);
}

TEST_F(ResourceDataTest, RecordIndexOutsideTheListIsReported)
{
    ASSERT_TRUE(loadFrom(recordsOf(resourceSlotCount)));
    for (int index : {-1, resourceSlotCount, 1 << 30})
    {
        SCOPED_TRACE(index);
        capturedLines().clear();
        const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(1);
        int byteCount = 7;
        EXPECT_FALSE(getResourceRecord(index, data, byteCount));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(byteCount, -1);
        EXPECT_EQ(countLinesContaining("Binary data #" + std::to_string(index) + " not available\n"), 1);
    }
}

TEST_F(ResourceDataTest, ImagesDecodeFromTheirSlots)
{
    juce::Image picture(juce::Image::ARGB, 3, 2, true);
    picture.setPixelAt(2, 1, juce::Colours::red);
    std::string contents;
    appendResourceRecord(contents, pngBytes(picture));
    appendResourceRecord(contents, "not an image");
    contents += recordsOf(resourceSlotCount - 2);
    ASSERT_TRUE(loadFrom(contents));

    const juce::Image decoded = resourceImage(0);
    ASSERT_TRUE(decoded.isValid());
    EXPECT_EQ(decoded.getWidth(), 3);
    EXPECT_EQ(decoded.getPixelAt(2, 1), juce::Colours::red);
    EXPECT_FALSE(resourceImage(1).isValid());
    EXPECT_FALSE(resourceImage(-1).isValid());
    EXPECT_FALSE(resourceImage(resourceSlotCount).isValid());
}

TEST_F(ResourceDataTest, ImagesAreSharedWithinALoadAndNeverOutliveIt)
{
    const auto fileWithImage = [](juce::Colour colour) {
        juce::Image picture(juce::Image::RGB, 2, 2, true);
        picture.clear(picture.getBounds(), colour);
        std::string contents;
        appendResourceRecord(contents, pngBytes(picture));
        return contents + recordsOf(resourceSlotCount - 1);
    };
    ASSERT_TRUE(loadFrom(fileWithImage(juce::Colours::red)));
    // Held across the stop, so the release cannot drop it from the cache.
    const juce::Image held = resourceImage(0);
    EXPECT_EQ(resourceImage(0), held) << "decoded once per load";
    releaseResourceData();

    ASSERT_TRUE(loadFrom(fileWithImage(juce::Colours::blue)));
    // What the toolkit keeps under the new record's address, as when the new buffer lands where
    // an earlier one was, is not taken for the new image.
    juce::ImageCache::addImageToCache(held, static_cast<juce::int64>(
                                                reinterpret_cast<juce::pointer_sized_int>(resourceSlots[0].data)));
    const juce::Image fresh = resourceImage(0);
    ASSERT_TRUE(fresh.isValid());
    EXPECT_EQ(fresh.getPixelAt(1, 1), juce::Colours::blue);
    EXPECT_EQ(held.getPixelAt(1, 1), juce::Colours::red);
}

// The file the build assembles next to the library.
class BuiltResourceDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string errorText;
        ASSERT_TRUE(loadResourceData(errorText, FileName(ZIZUZA_BINARY_DIR "/bin"))) << errorText;
    }

    void TearDown() override { releaseResourceData(); }

    static std::vector<std::int32_t> intsOf(int slot)
    {
        std::vector<std::int32_t> values(static_cast<std::size_t>(resourceSlots[slot].byteCount) / 4);
        if (!values.empty())
            std::memcpy(values.data(), resourceSlots[slot].data, values.size() * 4);
        return values;
    }

    static std::size_t floatTripleCount(int slot)
    {
        EXPECT_EQ(resourceSlots[slot].byteCount % 12, 0) << "slot " << slot;
        return static_cast<std::size_t>(resourceSlots[slot].byteCount) / 12;
    }
};

TEST_F(BuiltResourceDataTest, EveryImageSlotDecodes)
{
    const std::pair<int, int> imageSlotRanges[] = {{0, 50}, {52, 68}, {71, 99}, {102, 112}, {116, 139},
                                                   {ResourceSlot::splashImage, ResourceSlot::splashImage},
                                                   {ResourceSlot::previewLogoImage, ResourceSlot::previewLogoImage},
                                                   {ResourceSlot::previewFloorImage, ResourceSlot::previewFloorImage}};
    for (const auto& [first, last] : imageSlotRanges)
        for (int slot = first; slot <= last; ++slot)
            EXPECT_TRUE(resourceImage(slot).isValid()) << "slot " << slot;
    EXPECT_GT(resourceImage(ResourceSlot::splashImage).getWidth(), 100);
}

TEST_F(BuiltResourceDataTest, NoSecretOrForeignBinaryIsBuiltIn)
{
    const int emptySlots[] = {ResourceSlot::certificateBundle, ResourceSlot::loginServerCaChain,
                              ResourceSlot::loginServerCertificate, ResourceSlot::loginServerKey};
    for (int slot : emptySlots)
        EXPECT_EQ(resourceSlots[slot].byteCount, 0) << "slot " << slot;
    // The kernel slots hold only the small descriptors of the CPU kernel module, no GPU binary.
    for (int slot = ResourceSlot::firstKernel; slot < ResourceSlot::firstKernel + ResourceSlot::kernelCount; ++slot)
    {
        EXPECT_EQ(resourceSlots[slot].byteCount, 20) << "slot " << slot;
        EXPECT_EQ(resourceSlots[slot].text().substr(0, 8), "ZZKERNEL") << "slot " << slot;
    }
}

TEST_F(BuiltResourceDataTest, ScriptsAndTextsAreThere)
{
    const int scriptSlots[] = {ResourceSlot::batchRenderingScript,    ResourceSlot::commonExtensionScript,
                               ResourceSlot::daylightAnimationScript, ResourceSlot::scriptGraphHelp,
                               ResourceSlot::benchmarkScript,         ResourceSlot::turntableAnimationScript,
                               ResourceSlot::uiExtensionScript};
    for (int slot : scriptSlots)
        EXPECT_THAT(resourceSlots[slot].text(), HasSubstr("-- @script-id ")) << "slot " << slot;
    EXPECT_THAT(resourceSlots[ResourceSlot::scriptGraphHelp].text(), HasSubstr("return"));
    EXPECT_THAT(resourceSlots[ResourceSlot::viewerText].text(), HasSubstr("zizuza"));
}

TEST_F(BuiltResourceDataTest, MaterialBallMeshIsConsistent)
{
    const std::vector<std::int32_t> verticesPerPoly = intsOf(ResourceSlot::previewVerticesPerPoly);
    const std::vector<std::int32_t> materials = intsOf(ResourceSlot::previewMaterialIndices);
    ASSERT_FALSE(verticesPerPoly.empty());
    EXPECT_EQ(materials.size(), verticesPerPoly.size());
    EXPECT_EQ(std::set<std::int32_t>(materials.begin(), materials.end()), (std::set<std::int32_t>{0, 1, 2, 3, 4}))
        << "floor, light, material, inner and logo all have polygons";
    for (std::int32_t count : verticesPerPoly)
        ASSERT_GE(count, 3);

    const auto cornerCount = static_cast<std::size_t>(std::accumulate(verticesPerPoly.begin(), verticesPerPoly.end(), 0));
    const struct
    {
        int indexSlot;
        int valueSlot;
    } indexedArrays[] = {{ResourceSlot::previewVertexIndices, ResourceSlot::previewVertices},
                         {ResourceSlot::previewNormalIndices, ResourceSlot::previewNormals},
                         {ResourceSlot::previewUvwIndices, ResourceSlot::previewUvws}};
    for (const auto& array : indexedArrays)
    {
        SCOPED_TRACE(array.indexSlot);
        const std::vector<std::int32_t> indices = intsOf(array.indexSlot);
        EXPECT_EQ(indices.size(), cornerCount);
        const std::size_t valueCount = floatTripleCount(array.valueSlot);
        for (std::int32_t index : indices)
            ASSERT_TRUE(index >= 0 && static_cast<std::size_t>(index) < valueCount) << index;
    }

    std::vector<float> normals(floatTripleCount(ResourceSlot::previewNormals) * 3);
    std::memcpy(normals.data(), resourceSlots[ResourceSlot::previewNormals].data, normals.size() * sizeof(float));
    for (std::size_t i = 0; i < normals.size(); i += 3)
        ASSERT_NEAR(normals[i] * normals[i] + normals[i + 1] * normals[i + 1] + normals[i + 2] * normals[i + 2], 1.0f, 1e-4f);
}

} // namespace
