/*
 * Finds earlier occurrences of the bytes at the current position among the positions recorded for
 * the same context. The base class numbers each context's nodes and maps the numbers to a circular
 * table; one derived class searches a binary tree, the other hash chains. findMatches records the
 * current position before it searches, and reports matches as distances in node numbers, which
 * positionAt turns back into positions. rebase lowers stored positions and, where needed, node
 * numbers when the window's start moves.
 */
#include "LibComp/src/mRolzMatchFinder.h"


#include "LibUtil/src/mException.h"

#include <algorithm>
#include <array>

namespace LibComp {

namespace rolzMatchFinderDetail {

constexpr uint32_t kChainBuckets = 16384;
constexpr int kTreeDepth = 500;
constexpr int kTreeFullLength = 256;

// Built once, on first use, most significant bit first. For i = 1 the set bit reaches the top
// after seven shifts and the eighth replaces it by the polynomial, so t[1] is 0x04C11DB7.
const std::array<uint32_t, 256>& crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace rolzMatchFinderDetail

mRolzMatchFinder::mRolzMatchFinder(const uint8_t* window, uint32_t bufferLength, uint32_t guard, int contexts,
                                   int32_t tableSize)
    : mRing(window, bufferLength), mBufferLength(bufferLength), mGuard(guard), mContexts(contexts),
      mTableSize(static_cast<uint32_t>(tableSize)), mHead(contexts, 1),
      // base <= head < base + table_size must hold from the start, or a table of one slot
      // would record its first node one slot past its end
      mBase(contexts, 1 / mTableSize * mTableSize)
{
}

int mRolzMatchFinder::matchLength(uint32_t startp, uint32_t a, uint32_t b, int limit) const
{
    return mRing.compare(mRing.ringIndex(startp, a), mRing.ringIndex(startp, b), limit);
}

// Nodes below the base were recorded on the previous lap of the table. With 8 slots and base 16,
// node 17 is in slot 1, and node 13 gives -3 + 8 = 5. Only valid for nodes still held, the last
// mTableSize recorded.
size_t mRolzMatchFinder::slotOf(int context, uint32_t node) const
{
    int64_t slot = int64_t(node) - int64_t(mBase[context]);
    if (slot < 0)
        slot += mTableSize;
    return size_t(context) * mTableSize + size_t(slot);
}

uint32_t mRolzMatchFinder::recordNode(int context, size_t& slot)
{
    const uint32_t node = mHead[context];
    // Taken before the base can move: with 8 slots and base 8, node 15 gets slot 7, then the base
    // becomes 16 and the next node reuses slot 0.
    slot = size_t(context) * mTableSize + (node - mBase[context]);
    if (++mHead[context] == mBase[context] + mTableSize)
        mBase[context] += mTableSize;
    return node;
}

// Accepts positions up to two buffer lengths from startp and folds the second lap onto the first:
// with startp 100 and length 50, curp 160 gives 10 and curp 200 fails. line comes from the caller,
// so the failure names the search that asked.
uint32_t mRolzMatchFinder::checkedRingIndex(uint32_t startp, uint32_t curp, int line) const
{
    const uint32_t base = curp >= startp + mBufferLength ? startp + mBufferLength : startp;
    if (!(curp >= base && curp < base + mBufferLength))
        mException::throwCheckFailure(line, "libraries/LibComp/src/mRolzMatchFinder",
                                      "curp>=startp && curp<startp+buffer_length");
    return curp - base;
}

uint32_t mRolzMatchFinder::renumber(int context)
{
    if (mBase[context] <= mTableSize)
        return 0;
    // The base is a multiple of the table size, so d is too and nodes keep their slots. With 8
    // slots, base 40 and head 43 become 8 and 11, and node 37 becomes 5, still in slot 5. A node
    // that can still be a candidate stays above 0, the number that means none.
    const uint32_t d = mBase[context] - mTableSize;
    mHead[context] -= d;
    mBase[context] = mTableSize;
    return d;
}

// ---- binary tree per context and 3-byte hash ----

mRolzMatchFinder_BinTree::mRolzMatchFinder_BinTree(const uint8_t* window, uint32_t bufferLength, uint32_t guard,
                                                   int contexts, int32_t tableSize)
    : mRolzMatchFinder(window, bufferLength, guard, contexts, tableSize), mBucketCount(contexts < 256 ? 128 : 16384)
{
    // Both possible bucket counts are powers of two, which the mask in findMatches relies on.
    // Zeroed buckets read as empty because node numbers start at 1.
    mBuckets = allocateZeroed<uint32_t>(size_t(contexts) * mBucketCount);
    mNodes = allocateZeroed<Node>(size_t(contexts) * mTableSize);
}

// Makes the new position the root of its bucket's tree and splits the old tree into a smaller and
// a greater side while walking down it. Children are older than their parents, so the first node
// to reach a length is the nearest one, and lengths[k] keeps its distance. Entries 1 to the
// returned length are written; with lengths null the tree is still updated.
int mRolzMatchFinder_BinTree::findMatches(uint32_t startp, int context, uint32_t curp, int limit, uint32_t* lengths)
{
    const uint32_t r = checkedRingIndex(startp, curp, __LINE__);
    const auto& crc = rolzMatchFinderDetail::crcTable();
    const uint32_t hash = ((crc[mRing.byteAt(r + 1)] >> 7) ^ crc[mRing.byteAt(r)] ^ (crc[mRing.byteAt(r + 2)] >> 13)) &
                          (mBucketCount - 1);
    uint32_t& bucket = mBuckets[size_t(context) * mBucketCount + hash];
    uint32_t candidate = bucket;
    size_t newSlot;
    const uint32_t m = recordNode(context, newSlot);
    bucket = m;
    Node& fresh = mNodes[newSlot];
    fresh = {0, 0, curp};
    if (candidate == 0 || candidate + mTableSize <= m)
        return 0;

    // These point at the open link on each side, where the next smaller or greater node will be
    // hung.
    uint32_t* smallerSlot = &fresh.smaller;
    uint32_t* greaterSlot = &fresh.greater;
    int smallerLength = 0, greaterLength = 0, best = 0;
    // A child may name a node whose slot was reused since; such a node is no longer held.
    for (int visited = 0; visited < rolzMatchFinderDetail::kTreeDepth && candidate != 0 && candidate + mTableSize > m;
         ++visited) {
        Node& node = mNodes[slotOf(context, candidate)];
        // Too far back for the window. The node and the older ones below it are cut off when the
        // open links are zeroed after the loop.
        if (node.position + mBufferLength - mGuard < curp)
            break;
        const uint32_t a = mRing.ringIndex(startp, node.position);
        // A node between two neighbours shares at least the shorter of their matches with the new
        // string: if these are 5 and 3 bytes, comparing can start at the fourth.
        const int known = std::min(smallerLength, greaterLength);
        int length = known + mRing.compare(mRing.wrap(a + known), mRing.wrap(r + known), limit - known);
        bool full = length >= limit;
        // A match over 256 bytes ends the search and is reported one shorter, so 257 gives 256.
        if (length > rolzMatchFinderDetail::kTreeFullLength) {
            full = true;
            --length;
        }
        if (length > best) {
            if (lengths)
                std::fill(lengths + best + 1, lengths + length + 1, m - candidate);
            best = length;
        }
        // No differing byte is left to order the two by, so the new node takes over the old one's
        // children and replaces it in the tree.
        if (full) {
            *smallerSlot = node.smaller;
            *greaterSlot = node.greater;
            return best;
        }
        // The candidate goes to the smaller side together with its smaller subtree; only its
        // greater subtree can still hold nodes on either side of the new string.
        if (mRing.byteAt(mRing.wrap(a + length)) < mRing.byteAt(mRing.wrap(r + length))) {
            *smallerSlot = candidate;
            smallerSlot = &node.greater;
            candidate = node.greater;
            smallerLength = std::max(smallerLength, length);
        } else {
            *greaterSlot = candidate;
            greaterSlot = &node.smaller;
            candidate = node.smaller;
            greaterLength = std::max(greaterLength, length);
        }
    }
    *smallerSlot = 0;
    *greaterSlot = 0;
    return best;
}

// Takes a number and a slot but enters no bucket or tree, so a search never meets this position,
// though positionAt still counts it.
void mRolzMatchFinder_BinTree::insert(int context, uint32_t position)
{
    size_t slot;
    recordNode(context, slot);
    mNodes[slot] = {0, 0, position};
}

// n = 0 is the newest node. Right after findMatches, a distance from lengths leads to the matching
// position; n must stay below the table size.
uint32_t mRolzMatchFinder_BinTree::positionAt(int context, uint32_t n) const
{
    return mNodes[slotOf(context, mHead[context] - 1 - n)].position;
}

void mRolzMatchFinder_BinTree::rebase(uint32_t newStartp, uint32_t bufferLength)
{
    // With newStartp 5000 and a buffer of 4096, d is 904: position 1000 becomes 96, and 500 is
    // clamped to 0 instead of wrapping.
    const uint32_t d = newStartp - bufferLength;
    for (int c = 0; c < mContexts; ++c) {
        const uint32_t shift = renumber(c);
        Node* nodes = &mNodes[size_t(c) * mTableSize];
        for (uint32_t i = 0; i < mTableSize; ++i) {
            nodes[i].position = nodes[i].position < d ? 0 : nodes[i].position - d;
            if (shift) {
                nodes[i].smaller = lowerNumber(nodes[i].smaller, shift);
                nodes[i].greater = lowerNumber(nodes[i].greater, shift);
            }
        }
        if (shift) {
            uint32_t* buckets = &mBuckets[size_t(c) * mBucketCount];
            for (uint32_t i = 0; i < mBucketCount; ++i)
                buckets[i] = lowerNumber(buckets[i], shift);
        }
    }
}

// ---- hash chains per context ----

mRolzMatchFinder_HashTable::mRolzMatchFinder_HashTable(const uint8_t* window, uint32_t bufferLength, uint32_t guard,
                                                       int contexts, int32_t tableSize, int chainLimit)
    : mRolzMatchFinder(window, bufferLength, guard, contexts, tableSize), mChainLimit(chainLimit)
{
    mBuckets = allocateZeroed<uint32_t>(size_t(contexts) * rolzMatchFinderDetail::kChainBuckets);
    mPositions = allocateZeroed<uint32_t>(size_t(contexts) * mTableSize);
    mSteps = allocateZeroed<uint16_t>(size_t(contexts) * mTableSize);
}

int mRolzMatchFinder_HashTable::findMatches(uint32_t startp, int context, uint32_t curp, int limit, uint32_t* lengths)
{
    const uint32_t r = checkedRingIndex(startp, curp, __LINE__);
    const auto& crc = rolzMatchFinderDetail::crcTable();
    const uint32_t hash = (crc[mRing.byteAt(r)] ^ (crc[mRing.byteAt(r + 1)] >> 5) ^ (crc[mRing.byteAt(r + 2)] >> 9) ^
                           (crc[mRing.byteAt(r + 3)] >> 13) ^ (crc[mRing.byteAt(r + 4)] >> 17)) &
                          (rolzMatchFinderDetail::kChainBuckets - 1);
    uint32_t& bucket = mBuckets[size_t(context) * rolzMatchFinderDetail::kChainBuckets + hash];
    uint32_t w = bucket;
    size_t slot;
    const uint32_t m = recordNode(context, slot);
    bucket = m;
    mPositions[slot] = curp;
    // Links are stored as 16-bit distances, with 0 for a gap too wide to store. The first node of
    // a bucket stores its own number, which the walk's step >= w test takes as the end.
    mSteps[slot] = static_cast<uint16_t>(m - w < 65536 ? m - w : 0);
    if (!lengths || w == 0)
        return 0;
    int best = 0;
    for (int steps = 0; steps < mChainLimit && w + mTableSize > m; ++steps) {
        const size_t candidateSlot = slotOf(context, w);
        const uint32_t source = mPositions[candidateSlot];
        // Older links lie further back still, so the walk ends here. With a buffer of 4096 and a
        // guard of 96, source 1000 is refused from curp 5000 on.
        if (source + mBufferLength - mGuard <= curp)
            break;
        const uint32_t a = mRing.ringIndex(startp, source);
        if (limit > 0 && mRing.byteAt(a) == mRing.byteAt(r)) {
            const int k = mRing.compare(a, r, limit);
            // Only a strictly longer match is written, so shorter lengths keep the nearer node.
            if (k > best) {
                std::fill(lengths + best + 1, lengths + k + 1, m - w);
                best = k;
                if (k == limit)
                    break;
            }
        }
        const uint32_t step = mSteps[candidateSlot];
        if (step == 0 || step >= w)
            break;
        w -= step;
    }
    return best;
}

void mRolzMatchFinder_HashTable::insert(int context, uint32_t position)
{
    size_t slot;
    recordNode(context, slot);
    mPositions[slot] = position;
    // Nothing links to this node and it links to nothing; it exists for positionAt.
    mSteps[slot] = 0;
}

uint32_t mRolzMatchFinder_HashTable::positionAt(int context, uint32_t n) const
{
    return mPositions[slotOf(context, mHead[context] - 1 - n)];
}

void mRolzMatchFinder_HashTable::rebase(uint32_t newStartp, uint32_t bufferLength)
{
    const uint32_t d = newStartp - bufferLength;
    for (int c = 0; c < mContexts; ++c) {
        const uint32_t shift = renumber(c);
        uint32_t* positions = &mPositions[size_t(c) * mTableSize];
        for (uint32_t i = 0; i < mTableSize; ++i)
            positions[i] = positions[i] < d ? 0 : positions[i] - d;
        // Only buckets hold absolute numbers. The steps are differences and stay valid when both
        // ends drop by the same shift.
        if (shift) {
            uint32_t* buckets = &mBuckets[size_t(c) * rolzMatchFinderDetail::kChainBuckets];
            for (uint32_t i = 0; i < rolzMatchFinderDetail::kChainBuckets; ++i)
                buckets[i] = lowerNumber(buckets[i], shift);
        }
    }
}

} // namespace LibComp
