#pragma once
// The byte channels the codec reads from and writes to. They are kept this small so that any
// stream type of the base library (files, memory, package blobs) adapts to them in a few lines.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace LibComp {

class mCodecSink
{
public:
    virtual ~mCodecSink() = default;
    virtual void write(const uint8_t* data, size_t count) = 0;
};

class mCodecSource
{
public:
    virtual ~mCodecSource() = default;
    // Returns the number of bytes delivered; 0 means the end of the data.
    virtual size_t read(uint8_t* data, size_t count) = 0;
};

class mCodecMemorySink final : public mCodecSink
{
public:
    void write(const uint8_t* data, size_t count) override { bytes.insert(bytes.end(), data, data + count); }
    std::vector<uint8_t> bytes;
};

class mCodecMemorySource final : public mCodecSource
{
public:
    mCodecMemorySource(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    explicit mCodecMemorySource(const std::vector<uint8_t>& bytes) : mCodecMemorySource(bytes.data(), bytes.size()) {}
    size_t read(uint8_t* data, size_t count) override;

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};

} // namespace LibComp
