#pragma once
// Streams over memory: mMemoryStream grows in 16 KiB blocks that never move, mSimpleMemoryStream
// reads and overwrites a caller's buffer, mReallocMemoryStream grows one buffer.

#include <cstdint>
#include <memory>

#include "LibUtil/src/mPtrArray.h"
#include "LibUtil/src/mStream.h"

class mMemoryStream : public mSeekableStream
{
public:
    static constexpr int64_t kBlockSize = 16384;

    mMemoryStream() = default;

    bool eof() override { return position_ >= size_; }
    int64_t copyTo(mStream* destination, uint64_t n) override;
    int64_t read(void* buffer, uint64_t n) override;
    void write(const void* data, uint64_t n) override;
    int64_t size() override { return size_; }
    int64_t tell() override { return position_; }
    int64_t seek(int64_t offset, int origin) override;

    uint64_t blockCount() const { return blocks_.count(); }

protected:
    ~mMemoryStream() override = default;

private:
    struct Block
    {
        unsigned char bytes[kBlockSize];
    };

    mPtrArray<Block> blocks_{8, true};
    int64_t size_ = 0;
    int64_t position_ = 0;
};

class mSimpleMemoryStream : public mSeekableStream
{
public:
    // Writes overwrite the buffer and never grow it; the buffer must outlive the stream.
    mSimpleMemoryStream(void* data, int64_t length);
    // A read-only view: every write fails.
    mSimpleMemoryStream(const void* data, int64_t length);

    bool eof() override { return position_ >= size_; }
    int64_t copyTo(mStream* destination, uint64_t n) override;
    int64_t read(void* buffer, uint64_t n) override;
    void write(const void* data, uint64_t n) override;
    bool hasWriteError() const override { return writeError_; }
    int64_t size() override { return size_; }
    int64_t tell() override { return position_; }
    int64_t seek(int64_t offset, int origin) override;

protected:
    ~mSimpleMemoryStream() override = default;

private:
    const unsigned char* data_;
    unsigned char* writable_;
    int64_t size_;
    int64_t position_ = 0;
    bool writeError_ = false;
};

class mReallocMemoryStream : public mSeekableStream
{
public:
    mReallocMemoryStream() = default;

    bool eof() override { return position_ >= size_; }
    int64_t copyTo(mStream* destination, uint64_t n) override;
    int64_t read(void* buffer, uint64_t n) override;
    void write(const void* data, uint64_t n) override;
    int64_t size() override { return size_; }
    int64_t tell() override { return position_; }
    int64_t seek(int64_t offset, int origin) override;

    // The bytes written so far (size() of them); the buffer behind may be larger.
    const unsigned char* data() const { return buffer_.get(); }
    int64_t capacity() const { return capacity_; }

protected:
    ~mReallocMemoryStream() override = default;

private:
    struct FreeDeleter
    {
        void operator()(unsigned char* block) const;
    };

    std::unique_ptr<unsigned char, FreeDeleter> buffer_;
    int64_t capacity_ = 0;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

// The position a memory stream moves to: clamped to [0, size]; an unknown origin keeps it.
int64_t mClampedSeekPosition(int64_t position, int64_t size, int64_t offset, int origin);
