/*
 * Implements three seekable streams over memory: a list of fixed blocks, a caller's buffer and one
 * buffer grown with realloc. They share one rule: between calls position_ stays within 0 and
 * size_. Seeking goes through mClampedSeekPosition to keep it, and reads and copies rely on it
 * when they compute size_ - position_ as an unsigned count, which would become huge if negative.
 */
#include "LibUtil/src/mMemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// With size 100, 10 past the end gives 110 and is cut to 100; 20 back from position 5 gives -15
// and becomes 0.
int64_t mClampedSeekPosition(int64_t position, int64_t size, int64_t offset, int origin)
{
    int64_t target;
    switch (origin)
    {
    case mSeekableStream::kFromStart: target = offset; break;
    case mSeekableStream::kFromCurrent: target = position + offset; break;
    case mSeekableStream::kFromEnd: target = size + offset; break;
    default: return position;
    }
    return target < 0 ? 0 : (target > size ? size : target);
}

// ---- mMemoryStream --------------------------------------------------------------------------

void mMemoryStream::write(const void* data, uint64_t n)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (n > 0)
    {
        // A write is split at block borders: 10 bytes at position 16380 put 4 into block 0 and 6
        // into block 1.
        const int64_t inBlock = position_ % kBlockSize;
        const uint64_t chunk = std::min<uint64_t>(uint64_t(kBlockSize - inBlock), n);
        const uint64_t blockIndex = uint64_t(position_ / kBlockSize);
        while (blocks_.count() <= blockIndex)
            blocks_.append(new Block{});
        std::memcpy(blocks_.at(blockIndex)->bytes + inBlock, bytes, chunk);
        bytes += chunk;
        n -= chunk;
        position_ += int64_t(chunk);
    }
    // Overwriting bytes in the middle leaves the size alone.
    if (position_ > size_)
        size_ = position_;
}

int64_t mMemoryStream::read(void* buffer, uint64_t n)
{
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t done = 0;
    while (done < n && position_ < size_)
    {
        const int64_t inBlock = position_ % kBlockSize;
        // The piece ends at the block's border, the request or the stream's end, whichever comes
        // first. With size 20000, reading 10000 bytes at 16000 takes 384, then 3616, and returns
        // 4000.
        const uint64_t chunk = std::min<uint64_t>({uint64_t(kBlockSize - inBlock), n - done, uint64_t(size_ - position_)});
        std::memcpy(out + done, blocks_.at(uint64_t(position_ / kBlockSize))->bytes + inBlock, chunk);
        done += chunk;
        position_ += int64_t(chunk);
    }
    return int64_t(done);
}

int64_t mMemoryStream::copyTo(mStream* destination, uint64_t n)
{
    uint64_t done = 0;
    while (done < n && position_ < size_)
    {
        const int64_t inBlock = position_ % kBlockSize;
        const uint64_t chunk = std::min<uint64_t>({uint64_t(kBlockSize - inBlock), n - done, uint64_t(size_ - position_)});
        // The destination gets the block's bytes directly, without a buffer between. position_
        // moves after the write, so if that throws, the stream still stands at the piece not
        // delivered.
        destination->write(blocks_.at(uint64_t(position_ / kBlockSize))->bytes + inBlock, chunk);
        done += chunk;
        position_ += int64_t(chunk);
    }
    return int64_t(done);
}

int64_t mMemoryStream::seek(int64_t offset, int origin)
{
    position_ = mClampedSeekPosition(position_, size_, offset, origin);
    return position_;
}

// ---- mSimpleMemoryStream --------------------------------------------------------------------

mSimpleMemoryStream::mSimpleMemoryStream(void* data, int64_t length)
    : data_(static_cast<const unsigned char*>(data)), writable_(static_cast<unsigned char*>(data)),
      size_(data && length > 0 ? length : 0)
{
}

// The null writable_ marks the stream as read-only. Null data or a length below 1 gives an empty
// stream, so data_ is then never read.
mSimpleMemoryStream::mSimpleMemoryStream(const void* data, int64_t length)
    : data_(static_cast<const unsigned char*>(data)), writable_(nullptr), size_(data && length > 0 ? length : 0)
{
}

int64_t mSimpleMemoryStream::read(void* buffer, uint64_t n)
{
    const uint64_t chunk = std::min<uint64_t>(n, uint64_t(size_ - position_));
    if (chunk > 0)
        std::memcpy(buffer, data_ + position_, chunk);
    position_ += int64_t(chunk);
    return int64_t(chunk);
}

int64_t mSimpleMemoryStream::copyTo(mStream* destination, uint64_t n)
{
    const uint64_t chunk = std::min<uint64_t>(n, uint64_t(size_ - position_));
    if (chunk > 0)
        destination->write(data_ + position_, chunk);
    position_ += int64_t(chunk);
    return int64_t(chunk);
}

// Stores what fits and records the rest as an error: 5 bytes at position 8 of a 10-byte buffer
// store 2, set writeError_ and leave the position at 10. The flag stays set after later writes
// that fit. Writing 0 bytes is no error, even on a read-only stream.
void mSimpleMemoryStream::write(const void* data, uint64_t n)
{
    const uint64_t chunk = writable_ ? std::min<uint64_t>(n, uint64_t(size_ - position_)) : 0;
    if (chunk < n)
        writeError_ = true;
    if (chunk > 0)
        std::memcpy(writable_ + position_, data, chunk);
    position_ += int64_t(chunk);
}

int64_t mSimpleMemoryStream::seek(int64_t offset, int origin)
{
    position_ = mClampedSeekPosition(position_, size_, offset, origin);
    return position_;
}

// ---- mReallocMemoryStream -------------------------------------------------------------------

void mReallocMemoryStream::FreeDeleter::operator()(unsigned char* block) const { std::free(block); }

// Growing may move the buffer, so a pointer from data() does not stay valid across a write, and
// the source must not lie inside this stream's own buffer.
void mReallocMemoryStream::write(const void* data, uint64_t n)
{
    if (n == 0)
        return;
    const int64_t end = position_ + int64_t(n);
    if (end > capacity_)
    {
        // Growth is geometric to keep the number of copies low: 0, 65536, 196608. A write that
        // ends beyond the next step gets exactly the room it needs.
        const int64_t grown = std::max<int64_t>(2 * capacity_ + 65536, end);
        auto* block = static_cast<unsigned char*>(std::realloc(buffer_.get(), size_t(grown)));
        // A failed realloc leaves the old block intact and buffer_ still owns it, so the contents
        // survive the exception.
        if (!block)
            throw std::bad_alloc();
        // realloc has already dealt with the old block; without release, reset would free it a
        // second time.
        buffer_.release();
        buffer_.reset(block);
        capacity_ = grown;
    }
    std::memcpy(buffer_.get() + position_, data, n);
    position_ = end;
    if (position_ > size_)
        size_ = position_;
}

int64_t mReallocMemoryStream::read(void* buffer, uint64_t n)
{
    const uint64_t chunk = std::min<uint64_t>(n, uint64_t(size_ - position_));
    // Before the first write buffer_ is null and the size 0, so the copy is skipped.
    if (chunk > 0)
        std::memcpy(buffer, buffer_.get() + position_, chunk);
    position_ += int64_t(chunk);
    return int64_t(chunk);
}

int64_t mReallocMemoryStream::copyTo(mStream* destination, uint64_t n)
{
    const uint64_t chunk = std::min<uint64_t>(n, uint64_t(size_ - position_));
    if (chunk > 0)
        destination->write(buffer_.get() + position_, chunk);
    position_ += int64_t(chunk);
    return int64_t(chunk);
}

// Since a seek stops at the size, a later write cannot leave a gap of unset bytes.
int64_t mReallocMemoryStream::seek(int64_t offset, int origin)
{
    position_ = mClampedSeekPosition(position_, size_, offset, origin);
    return position_;
}
