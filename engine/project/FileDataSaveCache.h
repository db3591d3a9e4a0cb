#pragma once
// Lets the items of one scene write that share image or mesh data (the same arrays) share one
// saved file: the first item's saved file data is found again by the data's identity.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "nodes/RefCounter.h"

class AttributeContainer;
class FileData;

class FileDataSaveCache
{
public:
    FileDataSaveCache();
    ~FileDataSaveCache();
    FileDataSaveCache(const FileDataSaveCache&) = delete;
    FileDataSaveCache& operator=(const FileDataSaveCache&) = delete;

    // The file data saved for attributes that share their data with these, or null.
    RefPtr<FileData> find(const AttributeContainer& values) const;
    void add(const AttributeContainer& values, const RefPtr<FileData>& data);

private:
    struct Entry
    {
        std::unique_ptr<AttributeContainer> values;
        RefPtr<FileData> data;
    };
    std::unordered_multimap<uint64_t, Entry> entries;
};
