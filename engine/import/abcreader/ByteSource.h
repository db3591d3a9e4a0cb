#pragma once
// Positional reads from the bytes of one archive: a file, a seekable stream or memory. Every
// source knows its size up front, so that offsets and sizes read from the archive can be
// checked against it before anything is read or allocated. Reads from several threads are
// safe.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace AbcReader {

class ByteSource
{
public:
    virtual ~ByteSource() = default;

    uint64_t size() const { return mSize; }
    // Exactly n bytes from offset; the caller has checked that they lie inside size().
    // Throws Exception when the read itself fails.
    virtual void read(uint64_t offset, void* out, size_t n) const = 0;

    // Throws Exception when the file does not open.
    static std::unique_ptr<ByteSource> openFile(const std::string& path);
    // Throws Exception when the stream cannot seek to its end and back.
    static std::unique_ptr<ByteSource> fromStream(std::unique_ptr<std::istream> stream);
    static std::unique_ptr<ByteSource> fromMemory(std::shared_ptr<const std::vector<uint8_t>> bytes);

protected:
    uint64_t mSize = 0;
};

} // namespace AbcReader
