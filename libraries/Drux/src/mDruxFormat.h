#pragma once
// The DRUX package container's constants and the records that its writer and readers share:
// sections, the chunks of a section and the entries (named byte runs) inside a section.

#include <cstdint>
#include <memory>
#include <vector>

#include "LibUtil/src/mList.h"
#include "LibUtil/src/mString.h"

enum mDruxPackageFlags : uint32_t
{
    mDruxIndexAtEnd = 1,
    mDruxIndexFirst = 2,
    mDruxChunkIndex = 4,
    mDruxEntryIndex = 8,
    mDruxHasProperties = 16,
};

constexpr uint32_t mDruxSectionRaw = 2;
constexpr uint32_t mDruxChunkIndexed = 1;
constexpr uint32_t mDruxChunkStored = 2;
constexpr uint32_t mDruxTrailerMagic = 0x9F5A1104u;
constexpr int mDruxTrailerSize = 8;
constexpr int32_t mDruxFormatVersion = 1;
constexpr uint32_t mDruxMaxFormatData = 65536;

// The most that the compressed elements of one package's index may decode to, together: a
// floor for small packages plus a multiple of the package's size, and never more than
// mDruxMaxDecodedIndex. An index that claims more is damage. packageBytes -1: size unknown.
constexpr uint64_t mDruxMaxDecodedIndex = uint64_t(256) << 20;
constexpr uint64_t mDruxIndexDecodeFloor = uint64_t(256) << 10;
constexpr uint64_t mDruxIndexExpansion = 32;
uint64_t mDruxIndexDecodeLimit(int64_t packageBytes);

// Record ids, by where they stand.
namespace mDruxId {
constexpr int32_t kMagic = 0, kVersion = 1, kFlags = 2;
constexpr int32_t kPropertiesElement = 11, kPropertyKey = 10, kPropertyValue = 11;
constexpr int32_t kEntryIndex = 12, kChunkIndex = 13, kSectionList = 14;
// Compressed form of an index element.
constexpr int32_t kIndexMethod = 0, kIndexRawLength = 1, kIndexPayload = 2, kIndexWindowBudget = 101;
// Chunk header.
constexpr int32_t kChunkSection = 2, kChunkFlags = 3, kChunkFirstStamp = 4, kChunkRawLength = 5,
                  kChunkPayload = 6, kChunkSecondStamp = 7;
// Section list.
constexpr int32_t kSectionName = 2, kSectionFlags = 3, kSectionMethod = 4, kSectionFormatData = 5,
                  kSectionChunkCount = 6, kSectionStoredBytes = 7, kSectionLargestStamp = 8;
// Format data.
constexpr int32_t kFormatBlockSize = 100, kFormatWindowBudget = 101;
// Chunk index.
constexpr int32_t kChunkIndexSection = 2, kChunkIndexOffsetDelta = 5, kChunkIndexStamp = 7, kChunkIndexLength = 9;
// Entry index.
constexpr int32_t kEntrySection = 2, kEntryStartChunk = 3, kEntryOffset = 4, kEntrySize = 5, kEntryName = 6;
} // namespace mDruxId

extern const char mDruxMagic[];

using mDruxPropertyList = mList<mPair<mString, mString>>;

struct DruxChunkInfo
{
    int64_t section = 0;
    int64_t offset = 0; // of the chunk's first record, from the data start
    double firstStamp = 0.0;
    int64_t length = 0; // raw length (the stored length of a stored chunk); 0 when unknown
    // Learned when the chunk is first loaded.
    int64_t dataPosition = 0;
    uint32_t flags = 1;
    bool headerKnown = false;
    bool stored = false;
};

struct DruxSegmentInfo
{
    int64_t section = 0;
    int64_t startChunk = 0;
    int64_t offset = 0;
    int64_t size = 0;
    mString name;
    bool noStartChunk = false;
    mDruxPropertyList properties;
};

struct DruxSectionInfo
{
    int64_t number = 0;
    mString name;
    int32_t numberedId = 0;
    mString method;
    int32_t methodNumber = 0;
    uint32_t flags = 1;
    int64_t chunkCount = 0;
    int64_t storedBytes = 0;
    double largestStamp = 0.0;
    std::vector<unsigned char> formatData;
    int64_t blockSize = 0;
    int32_t windowBudget = 0;
    std::vector<DruxChunkInfo> chunks;
    // Entries by name; the records themselves live in ownedEntries, so that a replaced entry
    // stays valid for whoever still holds it.
    mList<mPair<mString, DruxSegmentInfo*>> entries;
    std::vector<std::unique_ptr<DruxSegmentInfo>> ownedEntries;
    mDruxPropertyList properties;
    bool compressed = false;
};
