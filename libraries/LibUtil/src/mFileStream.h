#pragma once
// File streams. Times use the 100-nanosecond scale counted from 1601-01-01 UTC that package
// users share across platforms.

#include <cstdint>

#include "LibUtil/src/mStream.h"

enum mOpenFlags : uint32_t
{
    mOpenRead = 1,
    mOpenWrite = 2,
    mOpenCreate = 4,
    mOpenTruncate = 8,
    mOpenExclusive = 16,
};

class mFileStream : public mSeekableStream
{
public:
    static constexpr uint64_t kTicksPerSecond = 10000000ull;
    static constexpr uint64_t kEpochOffset = 116444736000000000ull;

    virtual uint64_t accessTime() = 0;
    virtual uint64_t modificationTime() = 0;
    virtual void setAccessTime(uint64_t time) = 0;
    virtual void setModificationTime(uint64_t time) = 0;

    static uint64_t fromUnixSeconds(int64_t seconds) { return uint64_t(seconds) * kTicksPerSecond + kEpochOffset; }
};

class mFileStream_Posix : public mFileStream
{
public:
    // A new stream with one reference for the caller, or null.
    static mFileStream_Posix* open(const char* path, uint32_t flags);
    // The platform's open flags for a set of mOpenFlags.
    static int platformFlags(uint32_t flags);

    bool eof() override;
    int64_t read(void* buffer, uint64_t n) override;
    void write(const void* data, uint64_t n) override;
    void flush() override;
    bool hasWriteError() const override { return writeError_; }
    int64_t size() override;
    int64_t tell() override;
    int64_t seek(int64_t offset, int origin) override;
    uint64_t accessTime() override;
    uint64_t modificationTime() override;
    void setAccessTime(uint64_t time) override;
    void setModificationTime(uint64_t time) override;

protected:
    ~mFileStream_Posix() override;

private:
    explicit mFileStream_Posix(int descriptor) : descriptor_(descriptor) {}
    void setTimes(uint64_t accessTicks, bool accessExact, uint64_t modificationTicks, bool modificationExact);

    int descriptor_;
    bool writeError_ = false;
};
