#include "base/ResourceData.h"

#include "base/FileName.h"
#include "base/Log.h"
#include "base/Utf8Text.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <new>

namespace resourceDataDetail {

std::vector<ResourceRecord> loadedRecords;
std::array<ResourceSlotData, resourceSlotCount> boundSlots;
// Counts the releases: the records of one load keep their addresses until the next release,
// while a later load may hand out the same addresses again.
std::atomic<std::uint64_t> loadGeneration{0};

// The image cache key of a slot in the current load. Bit 62 keeps it apart from the keys the
// toolkit makes from data addresses, which lie below 2^48 in user space.
juce::int64 imageCacheKey(int slot)
{
    const std::uint64_t key = (std::uint64_t(1) << 62) | (loadGeneration.load() << 8) | std::uint64_t(slot);
    return static_cast<juce::int64>(key);
}

std::int32_t readLittleEndianInt32(const std::uint8_t* bytes)
{
    const std::uint32_t value = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8)
                                | (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

// Appends the file's records to the list; false when one of them runs past the end of the file
// (that record is appended without bytes). Offsets are 64-bit so that no length can wrap past
// the end test.
bool splitIntoRecords(const std::uint8_t* bytes, std::int64_t size)
{
    std::int64_t offset = 0;
    while (offset < size)
    {
        if (bytes[offset] != resourceRecordMarker)
            reportError("Corrupt zizuza.dat offset %d", static_cast<int>(offset));

        const std::int64_t payloadStart = offset + resourceRecordHeaderSize;
        const std::int64_t length = payloadStart <= size ? readLittleEndianInt32(bytes + offset + 1) : -1;
        if (length < 0 || payloadStart + length > size)
        {
            loadedRecords.push_back(ResourceRecord{});
            return false;
        }

        ResourceRecord record;
        record.bytes.assign(bytes + payloadStart, bytes + payloadStart + length);
        record.byteCount = static_cast<int>(length);
        loadedRecords.push_back(std::move(record));
        offset = payloadStart + length;
    }
    return true;
}

bool failResourceLoad(std::string& errorText, const juce::String& text)
{
    errorText = text.toStdString();
    Log::errorText(text);
    return false;
}

} // namespace resourceDataDetail

const std::array<ResourceSlotData, resourceSlotCount>& resourceSlots = resourceDataDetail::boundSlots;

std::string ResourceSlotData::text() const
{
    if (!holdsData())
        return {};
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(byteCount));
}

bool loadResourceData(std::string& errorText, const FileName& directory)
{
    using namespace resourceDataDetail;
    errorText.clear();
    releaseResourceData();

    const FileName fileName(directory, FileName(resourceDataFileName));
    const juce::String path = utf8ToJuceString(fileName.toString().c_str());
    const juce::File file = fileName.toJuceFile();
    try
    {
        juce::MemoryBlock contents;
        if (!file.loadFileAsData(contents))
            return failResourceLoad(errorText, "Could not load binary data file '" + path + "'");

        if (!splitIntoRecords(static_cast<const std::uint8_t*>(contents.getData()),
                              static_cast<std::int64_t>(contents.getSize())))
            return failResourceLoad(errorText, "Binary data file '" + path + "' is corrupt or truncated");
    }
    catch (const std::bad_alloc&)
    {
        // The records read so far stay until the release, as after any failed load.
        return failResourceLoad(errorText, "Could not load binary data file '" + path + "'");
    }

    if (!bindResourceSlots())
        return failResourceLoad(errorText, "Could not initialize resources stored in '" + path + "'");

    errorText.clear();
    return true;
}

void releaseResourceData()
{
    using namespace resourceDataDetail;
    loadedRecords.clear();
    loadedRecords.shrink_to_fit();
    boundSlots.fill(ResourceSlotData{});
    // Images still in use stay in the cache under keys of this generation, which no later load
    // asks for again.
    ++loadGeneration;
    juce::ImageCache::releaseUnusedImages();
}

void overrideResourceSlot(int slot, const std::uint8_t* data, int byteCount)
{
    if (slot >= 0 && slot < resourceSlotCount)
        resourceDataDetail::boundSlots[static_cast<std::size_t>(slot)] = ResourceSlotData{data, byteCount};
}

bool getResourceRecord(int index, const std::uint8_t*& data, int& byteCount)
{
    using namespace resourceDataDetail;
    if (index < 0 || index >= loadedResourceRecordCount())
    {
        data = nullptr;
        byteCount = -1;
        Log::error("Binary data #%d not available\n", index);
        return false;
    }
    const ResourceRecord& record = loadedRecords[static_cast<std::size_t>(index)];
    data = record.bytes.empty() ? nullptr : record.bytes.data();
    byteCount = record.byteCount;
    return true;
}

bool bindResourceSlots()
{
    bool allBound = true;
    for (int slot = 0; slot < resourceSlotCount; ++slot)
    {
        ResourceSlotData& bound = resourceDataDetail::boundSlots[static_cast<std::size_t>(slot)];
        allBound = getResourceRecord(slot, bound.data, bound.byteCount) && allBound;
    }
    return allBound;
}

int loadedResourceRecordCount()
{
    return static_cast<int>(resourceDataDetail::loadedRecords.size());
}

juce::Image resourceImage(int slot)
{
    if (slot < 0 || slot >= resourceSlotCount || !resourceSlots[static_cast<std::size_t>(slot)].holdsData())
        return {};
    using namespace resourceDataDetail;
    const juce::int64 key = imageCacheKey(slot);
    juce::Image image = juce::ImageCache::getFromHashCode(key);
    if (image.isNull())
    {
        const ResourceSlotData& bound = resourceSlots[static_cast<std::size_t>(slot)];
        image = juce::ImageFileFormat::loadFrom(bound.data, static_cast<std::size_t>(bound.byteCount));
        juce::ImageCache::addImageToCache(image, key);
    }
    return image;
}
