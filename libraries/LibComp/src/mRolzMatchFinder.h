#pragma once
// Finders of earlier occurrences by reduced offset: per ROLZ context the last table_size recorded
// positions, numbered in recording order, with a search structure over them. The ROLZ index of
// node k seen from node m is m - k, the number the reader derives from its own position lists.
#include "LibComp/src/mCodecRing.h"
#include "LibComp/src/mFastCodecBase.h"

#include <cstdint>
#include <vector>

namespace LibComp {

class mRolzMatchFinder
{
public:
    mRolzMatchFinder(const uint8_t* window, uint32_t bufferLength, uint32_t guard, int contexts, int32_t tableSize);
    virtual ~mRolzMatchFinder() = default;

    // Records curp under the context and, with lengths given (limit + 1 entries), reports for
    // every length up to the returned longest one the ROLZ index of the newest source that
    // matches at least that many bytes.
    virtual int findMatches(uint32_t startp, int context, uint32_t curp, int limit, uint32_t* lengths) = 0;
    // Records a position as the newest node of the context without searching.
    virtual void insert(int context, uint32_t position) = 0;
    // The position n nodes before the newest node of the context.
    virtual uint32_t positionAt(int context, uint32_t n) const = 0;
    virtual void rebase(uint32_t newStartp, uint32_t bufferLength) = 0;

    int matchLength(uint32_t startp, uint32_t a, uint32_t b, int limit) const;

protected:
    // Slot of node number k of a context: node numbers run in a circle of table_size slots.
    size_t slotOf(int context, uint32_t node) const;
    // Records a node; returns its number and slot.
    uint32_t recordNode(int context, size_t& slot);
    uint32_t checkedRingIndex(uint32_t startp, uint32_t curp, int line) const;
    // Shifts a context's numbering down so that its base becomes table_size; returns the amount.
    uint32_t renumber(int context);
    static uint32_t lowerNumber(uint32_t value, uint32_t d) { return value <= d ? 0 : value - d; }

    mCodecRing mRing;
    uint32_t mBufferLength;
    uint32_t mGuard;
    int mContexts;
    uint32_t mTableSize;
    std::vector<uint32_t> mHead;
    std::vector<uint32_t> mBase;
};

class mRolzMatchFinder_BinTree final : public mRolzMatchFinder
{
public:
    mRolzMatchFinder_BinTree(const uint8_t* window, uint32_t bufferLength, uint32_t guard, int contexts,
                             int32_t tableSize);
    int findMatches(uint32_t startp, int context, uint32_t curp, int limit, uint32_t* lengths) override;
    void insert(int context, uint32_t position) override;
    uint32_t positionAt(int context, uint32_t n) const override;
    void rebase(uint32_t newStartp, uint32_t bufferLength) override;

private:
    struct Node
    {
        uint32_t smaller;
        uint32_t greater;
        uint32_t position;
    };
    uint32_t mBucketCount;
    mFastCodecBuffer<uint32_t> mBuckets;
    mFastCodecBuffer<Node> mNodes;
};

class mRolzMatchFinder_HashTable final : public mRolzMatchFinder
{
public:
    mRolzMatchFinder_HashTable(const uint8_t* window, uint32_t bufferLength, uint32_t guard, int contexts,
                               int32_t tableSize, int chainLimit);
    int findMatches(uint32_t startp, int context, uint32_t curp, int limit, uint32_t* lengths) override;
    void insert(int context, uint32_t position) override;
    uint32_t positionAt(int context, uint32_t n) const override;
    void rebase(uint32_t newStartp, uint32_t bufferLength) override;

private:
    int mChainLimit;
    mFastCodecBuffer<uint32_t> mBuckets;
    mFastCodecBuffer<uint32_t> mPositions;
    mFastCodecBuffer<uint16_t> mSteps;
};

} // namespace LibComp
