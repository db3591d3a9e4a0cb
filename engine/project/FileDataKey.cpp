/*
 * Builds file data keys with a ready-made hash and compares them by hash before text.
 */
#include "project/FileDataKey.h"

uint64_t fileDataTextHash(const std::string& text)
{
    uint64_t h = 0;
    for (const char c : text)
    {
        // Sign-extended whether or not plain char is signed: 0xE9 becomes 0xFFFFFFFFFFFFFFE9.
        const auto byte = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(c)));
        h ^= byte + 0x9e3779b9u + (h << 6) + (h >> 2);
    }
    return h;
}

FileDataKey::FileDataKey(const FileReference& fileReference, const std::string& variantText)
    : reference(fileReference), variant(variantText),
      hash(fileDataTextHash(fileReference.package.toString()) ^ fileDataTextHash(fileReference.file.toString())
           ^ fileDataTextHash(variantText))
{
}

// Different keys can share a hash, so a match still needs the full comparison.
bool FileDataKey::operator==(const FileDataKey& other) const
{
    return hash == other.hash && reference == other.reference && variant == other.variant;
}
