#pragma once
// Finders of earlier occurrences by plain distance, over the writer's window ring. Positions are
// absolute; 0 marks an empty entry, so position 0 is never offered as a source.
#include "LibComp/src/mCodecRing.h"
#include "LibComp/src/mFastCodecBase.h"

#include <cstdint>

namespace LibComp {

class mFastMatchFinder
{
public:
    mFastMatchFinder(const uint8_t* window, uint32_t bufferLength, uint32_t guard)
        : mRing(window, bufferLength), mBufferLength(bufferLength), mGuard(guard)
    {
    }
    virtual ~mFastMatchFinder() = default;

    // Enters curp and, with out given (limit + 1 entries, indexed from 1), reports for every
    // length k up to the returned longest one a source position matching at least k bytes.
    virtual int findMatches(uint32_t startp, uint32_t curp, int limit, uint32_t* out) = 0;
    // Lowers every stored position by newStartp - bufferLength; older ones become empty.
    virtual void rebase(uint32_t newStartp, uint32_t bufferLength) = 0;

    int matchLength(uint32_t startp, uint32_t curp, uint32_t source, int limit) const;

protected:
    uint32_t ringIndex(uint32_t startp, uint32_t position) const { return mRing.ringIndex(startp, position); }
    uint32_t wrap(uint32_t index) const { return mRing.wrap(index); }
    uint8_t byteAt(uint32_t index) const { return mRing.byteAt(index); }
    int compareAt(uint32_t a, uint32_t b, int limit) const { return mRing.compare(a, b, limit); }
    bool usable(uint32_t source, uint32_t curp) const { return curp < source + mBufferLength - mGuard; }
    uint32_t hash4(uint32_t r, uint32_t headCount) const;
    static uint32_t lowerPosition(uint32_t position, uint32_t d) { return position < d ? 0 : position - d; }

    mCodecRing mRing;
    uint32_t mBufferLength;
    uint32_t mGuard;
};

class mFastMatchFinder_BinTree final : public mFastMatchFinder
{
public:
    mFastMatchFinder_BinTree(const uint8_t* window, uint32_t bufferLength, uint32_t guard, int shortestMatch, int depth);
    int findMatches(uint32_t startp, uint32_t curp, int limit, uint32_t* out) override;
    void rebase(uint32_t newStartp, uint32_t bufferLength) override;

private:
    int mDepth;
    uint32_t mHeadCount;
    mFastCodecBuffer<uint32_t> mHeads;
    mFastCodecBuffer<uint32_t> mTwoByte;   // only for a shortest match of 2 or less
    mFastCodecBuffer<uint32_t> mThreeByte; // only for a shortest match of 3 or less
    mFastCodecBuffer<uint32_t> mLinks;     // lesser, greater per ring index
};

class mFastMatchFinder_HashTable final : public mFastMatchFinder
{
public:
    mFastMatchFinder_HashTable(const uint8_t* window, uint32_t bufferLength, uint32_t guard, int shortestMatch);
    int findMatches(uint32_t startp, uint32_t curp, int limit, uint32_t* out) override;
    void rebase(uint32_t newStartp, uint32_t bufferLength) override;

private:
    uint32_t mHeadCount;
    mFastCodecBuffer<uint32_t> mHeads;
    mFastCodecBuffer<uint32_t> mChain; // distance back to the previous position of the same hash
};

} // namespace LibComp
