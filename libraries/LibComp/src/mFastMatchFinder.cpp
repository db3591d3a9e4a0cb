/*
 * Records each position of a ring window in an index and returns the length of the longest earlier
 * match, filling out[n] with a source position for each length n up to it. One finder keeps a
 * binary tree per hash bucket, with optional tables for two- and three-byte matches, and the other
 * keeps linked chains. Both store positions rather than ring indexes, with 0 meaning none, and
 * turn them into indexes through startp. rebase must lower the stored positions by the same
 * amount, so that the distances between them survive.
 */
#include "LibComp/src/mFastMatchFinder.h"

#include "LibUtil/src/mException.h"

#include <algorithm>
#include <cstring>

namespace LibComp {

namespace fastMatchFinderDetail {

constexpr const char* kUnit = "libraries/LibComp/src/mFastMatchFinder";
constexpr uint32_t kThreeByteEntries = 262144;
constexpr uint32_t kTwoByteEntries = 65536;
constexpr int kHashChainCandidates = 30;
constexpr int kTreeFullMatch = 1025;

} // namespace fastMatchFinderDetail

int mFastMatchFinder::matchLength(uint32_t startp, uint32_t curp, uint32_t source, int limit) const
{
    return compareAt(ringIndex(startp, source), ringIndex(startp, curp), limit);
}

uint32_t mFastMatchFinder::hash4(uint32_t r, uint32_t headCount) const
{
    const uint32_t bytes = uint32_t(byteAt(r)) | uint32_t(byteAt(r + 1)) << 8 | uint32_t(byteAt(r + 2)) << 16 |
                           uint32_t(byteAt(r + 3)) << 24;
    const int32_t v = static_cast<int32_t>(bytes);
    // The mask needs headCount to be a power of two. Bytes 0, 1, 0, 0 give v = 256, and 256 ^ 2 ^
    // 0 selects bucket 258.
    return static_cast<uint32_t>(v ^ (v >> 7) ^ (v >> 19)) & (headCount - 1);
}

mFastMatchFinder_BinTree::mFastMatchFinder_BinTree(const uint8_t* window, uint32_t bufferLength, uint32_t guard,
                                                   int shortestMatch, int depth)
    : mFastMatchFinder(window, bufferLength, guard), mDepth(depth),
      mHeadCount(bufferLength - guard > 131072 ? 262144 : 131072)
{
    mHeads = allocateZeroed<uint32_t>(mHeadCount);
    if (shortestMatch <= 2)
        mTwoByte = allocateZeroed<uint32_t>(fastMatchFinderDetail::kTwoByteEntries);
    if (shortestMatch <= 3)
        mThreeByte = allocateZeroed<uint32_t>(fastMatchFinderDetail::kThreeByteEntries);
    // Slot r owns links 2r, to strings that sort lower, and 2r + 1, to strings that sort higher.
    mLinks = allocateZeroed<uint32_t>(size_t(bufferLength) * 2);
}

// Makes curp the root of its bucket's tree and splits the old tree beneath it while searching.
// With a null out the tree is still updated, but matches from the short tables are not counted.
int mFastMatchFinder_BinTree::findMatches(uint32_t startp, uint32_t curp, int limit, uint32_t* out)
{
    const uint32_t r = ringIndex(startp, curp);
    uint32_t& head = mHeads[hash4(r, mHeadCount)];
    uint32_t candidate = head;
    head = curp;
    int best = 0;
    uint32_t* lesserSlot = &mLinks[size_t(r) * 2];
    uint32_t* greaterSlot = &mLinks[size_t(r) * 2 + 1];
    int lesserLength = 0, greaterLength = 0;
    for (int visited = 0; candidate != 0 && usable(candidate, curp) && visited < mDepth; ++visited) {
        const uint32_t b = ringIndex(startp, candidate);
        // What remains lies between the two bounds already passed, so it shares at least the
        // shorter of their prefixes with curp. With 5 and 3 bytes matched, comparing resumes at
        // byte 3.
        const int known = std::min(lesserLength, greaterLength);
        const int i = known + compareAt(wrap(b + known), wrap(r + known), limit - known);
        if (i > best) {
            // Newer positions sit nearer the root, so lengths already filled keep their closer
            // source. Going from best 4 to i = 7 writes out[5] to out[7].
            if (out)
                std::fill(out + best + 1, out + i + 1, candidate);
            best = i;
        }
        uint32_t* links = &mLinks[size_t(b) * 2];
        // At the limit there is no further byte to order the two strings by, so the candidate's
        // node is dropped. This return leaves the short tables without curp.
        if (i >= limit || best >= fastMatchFinderDetail::kTreeFullMatch) {
            // curp takes the candidate's place in the tree
            *greaterSlot = links[1];
            *lesserSlot = links[0];
            return best;
        }
        // A lower candidate goes to the lesser side with its own lesser subtree, and only its
        // greater subtree can still hold closer strings.
        if (byteAt(wrap(b + i)) < byteAt(wrap(r + i))) {
            *lesserSlot = candidate;
            lesserSlot = &links[1];
            candidate = *lesserSlot;
            lesserLength = std::max(lesserLength, i);
        } else {
            *greaterSlot = candidate;
            greaterSlot = &links[0];
            candidate = *greaterSlot;
            greaterLength = std::max(greaterLength, i);
        }
    }
    *lesserSlot = 0;
    *greaterSlot = 0;

    if (mThreeByte) {
        const uint32_t t = uint32_t(byteAt(r)) | uint32_t(byteAt(r + 1)) << 8 | uint32_t(byteAt(r + 2)) << 16;
        // Both terms stay below 2^18, the table size. Different triples can share an entry, hence
        // the comparison below.
        uint32_t& entry = mThreeByte[(t & 0x3FFFF) ^ (t >> 7)];
        const uint32_t source = entry;
        if (out && source != 0 && usable(source, curp) && limit >= 3 &&
            compareAt(ringIndex(startp, source), r, 3) == 3) {
            // A higher position is a shorter distance, so it replaces the sources for lengths 1 to
            // 3 even when the tree found a longer match.
            if (best <= 2 || out[3] < source)
                out[1] = out[2] = out[3] = source;
            best = std::max(best, 3);
        }
        entry = curp;
    }
    if (mTwoByte) {
        uint32_t& entry = mTwoByte[uint32_t(byteAt(r + 1)) << 8 | byteAt(r)];
        const uint32_t source = entry;
        if (out && source != 0 && usable(source, curp) && limit >= 2 &&
            compareAt(ringIndex(startp, source), r, 2) == 2) {
            if (best < 2 || out[2] < source)
                out[1] = out[2] = source;
            best = std::max(best, 2);
        }
        entry = curp;
    }
    return best;
}

void mFastMatchFinder_BinTree::rebase(uint32_t newStartp, uint32_t bufferLength)
{
    // Maps newStartp to bufferLength: 1000000 with a ring of 65536 gives d = 934464.
    const uint32_t d = newStartp - bufferLength;
    auto lowerAll = [d](uint32_t* values, size_t count) {
        for (size_t i = 0; i < count; ++i)
            values[i] = lowerPosition(values[i], d);
    };
    lowerAll(mHeads.get(), mHeadCount);
    if (mTwoByte)
        lowerAll(mTwoByte.get(), fastMatchFinderDetail::kTwoByteEntries);
    if (mThreeByte)
        lowerAll(mThreeByte.get(), fastMatchFinderDetail::kThreeByteEntries);
    lowerAll(mLinks.get(), size_t(mBufferLength) * 2);
}

mFastMatchFinder_HashTable::mFastMatchFinder_HashTable(const uint8_t* window, uint32_t bufferLength, uint32_t guard,
                                                       int /*shortestMatch*/)
    : mFastMatchFinder(window, bufferLength, guard), mHeadCount(bufferLength - guard > 131072 ? 131072 : 16384)
{
    mHeads = allocateZeroed<uint32_t>(mHeadCount);
    mChain = allocateZeroed<uint32_t>(mBufferLength);
}

int mFastMatchFinder_HashTable::findMatches(uint32_t startp, uint32_t curp, int limit, uint32_t* out)
{
    // curp may be up to two laps past startp, and base is the start of the lap it is in.
    const uint32_t base = curp >= startp + mBufferLength ? startp + mBufferLength : startp;
    M_CHECK_TEXT(curp >= base && curp < base + mBufferLength, fastMatchFinderDetail::kUnit,
                 "curp>=startp && curp<startp+buffer_length");
    const uint32_t r = curp - base;
    uint32_t& head = mHeads[hash4(r, mHeadCount)];
    uint32_t candidate = head;
    // Stores a distance, not a position. In an empty bucket that distance is curp itself, which
    // later marks the end of the chain.
    mChain[r] = curp - candidate;
    head = curp;
    // With a null out the position is only inserted and the result is 0.
    if (!out || candidate == 0 || !usable(candidate, curp))
        return 0;
    int best = 0;
    for (int visited = 0; visited < fastMatchFinderDetail::kHashChainCandidates; ++visited) {
        const uint32_t b = ringIndex(startp, candidate);
        M_CHECK_TEXT(b < mBufferLength && r < mBufferLength, fastMatchFinderDetail::kUnit,
                     "index1<buffer_length && index2<buffer_length");
        const int count = compareAt(b, r, limit);
        if (count > best) {
            std::fill(out + best + 1, out + count + 1, candidate);
            best = count;
        }
        if (count == limit)
            return limit;
        const uint32_t delta = mChain[b];
        // A first entry at 500 stored 500, so the walk stops there instead of reaching position 0.
        // After a rebase the candidate is lower and the old distance still ends the chain.
        if (delta == 0 || delta >= candidate)
            break;
        candidate -= delta;
        if (!usable(candidate, curp))
            break;
    }
    return best;
}

void mFastMatchFinder_HashTable::rebase(uint32_t newStartp, uint32_t bufferLength)
{
    // mChain needs no change because it holds distances.
    const uint32_t d = newStartp - bufferLength;
    for (uint32_t i = 0; i < mHeadCount; ++i)
        mHeads[i] = lowerPosition(mHeads[i], d);
}

} // namespace LibComp
