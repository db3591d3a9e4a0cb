#pragma once
// The raw blocks of memory one script run handed out (image pixels, the values of array
// attributes). A pointer that comes back from a script is a plain number to us: it is used only
// when the bytes it names lie inside one of these blocks and the block is still alive. Each
// record keeps the block's owner, so its memory can never be freed while it is recorded; a block
// dies when nobody but its record holds the owner any more, or when an image replaced its
// pixels, and dead records are dropped whenever blocks are added or looked up.

#include <cstddef>
#include <vector>

#include "nodes/RefCounter.h"

class ImageBuffer;

class LuaRawBlocks
{
public:
    // The owner cannot move or change the size of the memory (a shared array of values).
    void addArray(const void* data, size_t byteCount, const RefPtr<const RefCounter>& owner);
    // The image's current pixels; the image may later replace them.
    void addImagePixels(const RefPtr<const ImageBuffer>& image);
    // Whether byteCount bytes from data lie inside one live block. Zero bytes read nothing and
    // need no block.
    bool contains(const void* data, size_t byteCount);
    void dropDeadBlocks();
    size_t size() const { return records.size(); }

private:
    struct Record
    {
        const unsigned char* begin;
        size_t byteCount;
        RefPtr<const RefCounter> owner;
        // Set for image pixels: whose pixels must still be these.
        const ImageBuffer* image;
    };

    std::vector<Record> records;

    void add(Record record);
    static bool isAlive(const Record& record);
    static bool lies(const Record& record, const void* data, size_t byteCount);
};
