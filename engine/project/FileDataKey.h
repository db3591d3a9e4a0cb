#pragma once
// The cache key of file data: the file and which decoding of it ("mono" or "rgba" for images,
// empty for texts), with a hash computed once.

#include <cstdint>
#include <string>

#include "project/FileReference.h"

struct FileDataKey
{
    FileReference reference;
    std::string variant;
    uint64_t hash;

    FileDataKey(const FileReference& fileReference, const std::string& variantText);

    // Hash first, then both names exactly, then the variant byte for byte.
    bool operator==(const FileDataKey& other) const;
};

struct FileDataKeyHash
{
    size_t operator()(const FileDataKey& key) const { return size_t(key.hash); }
};

// Boost's hash-combine over the bytes, each taken as a signed byte.
uint64_t fileDataTextHash(const std::string& text);
