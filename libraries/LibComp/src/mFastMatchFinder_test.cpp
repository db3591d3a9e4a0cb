/*
 * Exercises the tree and hash-chain finders on small hand-laid windows. A test writes bytes into a
 * ring, enters the earlier positions through findMatches, then searches from a later one and
 * compares the returned length and the sources left in ring.out. Entering is what makes a position
 * findable, so the calls with a null output array must come before the search under test.
 */
#include "LibComp/src/mFastMatchFinder.h"

#include "LibComp/src/mCodecTestRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {


TEST(FastMatchFinder, FirstSearchFindsNothingAndRunsMatchTheNewestCandidate)
{
    LibComp::mCodecTestRing ring(65536);
    ring.put(0, std::vector<uint8_t>(3000, 'a'));
    LibComp::mFastMatchFinder_BinTree tree(ring.bytes.data(), 65536, 16384, 3, 500);
    // The tree is still empty here. Byte 0 holds the same letter, but it was not entered and could
    // not be offered anyway.
    EXPECT_EQ(tree.findMatches(0, 1, 100, ring.out.data()), 0);
    // a run: the previous position matches up to the limit, and every length names it
    EXPECT_EQ(tree.findMatches(0, 2, 100, ring.out.data()), 100);
    for (int k = 1; k <= 100; ++k)
        EXPECT_EQ(ring.out[k], 1u) << k;
    // Positions 1 and 2 both match for 100 bytes now; the nearer one has to be reported.
    EXPECT_EQ(tree.findMatches(0, 3, 100, ring.out.data()), 100);
    EXPECT_EQ(ring.out[100], 2u);
}

TEST(FastMatchFinder, ThreeByteRepeatWithADifferentFourByteHash)
{
    LibComp::mCodecTestRing ring(65536);
    // "xyz" stands at 10 and again at 18, followed by '1' and '2', so the repeat ends after
    // exactly three bytes.
    ring.put(10, {'x', 'y', 'z', '1', 'q', 'q', 'q', 'q', 'x', 'y', 'z', '2'});
    LibComp::mFastMatchFinder_BinTree tree(ring.bytes.data(), 65536, 16384, 3, 500);
    for (uint32_t p = 10; p < 18; ++p)
        tree.findMatches(0, p, 50, nullptr);
    EXPECT_EQ(tree.findMatches(0, 18, 50, ring.out.data()), 3);
    EXPECT_EQ(ring.out[1], 10u);
    EXPECT_EQ(ring.out[3], 10u);
    // without the three-byte table (fast parse) the repeat is not found
    LibComp::mFastMatchFinder_BinTree fast(ring.bytes.data(), 65536, 16384, 4, 500);
    for (uint32_t p = 10; p < 18; ++p)
        fast.findMatches(0, p, 50, nullptr);
    EXPECT_EQ(fast.findMatches(0, 18, 50, ring.out.data()), 0);
}

TEST(FastMatchFinder, GuardDistanceEndsUsability)
{
    const uint32_t length = 32768, guard = 16384;
    LibComp::mCodecTestRing ring(length);
    const std::vector<uint8_t> word = {'w', 'o', 'r', 'd', '!', '?'};
    struct Case
    {
        uint32_t distance;
        int found;
    };
    // usable while curp < source + buffer_length - guard
    for (const Case& c : {Case{length - guard, 0}, Case{length - guard - 1, 6}}) {
        LibComp::mCodecTestRing r(length);
        // The limit is 32768 - 16384 = 16384. With source 100, curp 16484 is already too far and
        // curp 16483 is the last usable one.
        const uint32_t source = 100, curp = source + c.distance;
        r.put(source, word);
        r.put(curp, word);
        LibComp::mFastMatchFinder_BinTree tree(r.bytes.data(), length, guard, 3, 500);
        tree.findMatches(0, source, 6, nullptr);
        EXPECT_EQ(tree.findMatches(0, curp, 6, r.out.data()), c.found) << c.distance;
        LibComp::mFastMatchFinder_HashTable chain(r.bytes.data(), length, guard, 4);
        chain.findMatches(0, source, 6, r.out.data());
        EXPECT_EQ(chain.findMatches(0, curp, 6, r.out.data()), c.found) << c.distance;
    }
}

TEST(FastMatchFinder, HashChainVisitsAtMostThirtyCandidates)
{
    LibComp::mCodecTestRing ring(65536);
    // 40 copies of "abcd" + a varying byte, then one that matches the oldest copy longest
    for (uint32_t i = 0; i < 40; ++i)
        ring.put(1 + i * 8, {'a', 'b', 'c', 'd', uint8_t(i == 0 ? 'Z' : 'a' + i % 20), '.', '.', '.'});
    // All 8 bytes equal the copy at position 1. The other 39 copies have a fifth byte from 'a' to
    // 't' and match for 4 bytes.
    ring.put(400, {'a', 'b', 'c', 'd', 'Z', '.', '.', '.'});
    LibComp::mFastMatchFinder_HashTable chain(ring.bytes.data(), 65536, 16384, 4);
    for (uint32_t p = 1; p < 400; ++p)
        chain.findMatches(0, p, 8, nullptr);
    // Going back from the newest copy at 313 in steps of 8, thirty copies end at 81, so position 1
    // is not reached.
    EXPECT_EQ(chain.findMatches(0, 400, 8, ring.out.data()), 4);
    LibComp::mFastMatchFinder_BinTree tree(ring.bytes.data(), 65536, 16384, 3, 500);
    for (uint32_t p = 1; p < 400; ++p)
        tree.findMatches(0, p, 8, nullptr);
    // A depth of 500 exceeds the 40 copies, so the tree can get to the oldest one.
    EXPECT_EQ(tree.findMatches(0, 400, 8, ring.out.data()), 8);
    EXPECT_EQ(ring.out[8], 1u);
}

TEST(FastMatchFinder, RebaseKeepsDistancesOfPositionsInUse)
{
    const uint32_t length = 32768;
    LibComp::mCodecTestRing ring(length);
    LibComp::mFastMatchFinder_BinTree tree(ring.bytes.data(), length, 16384, 3, 500);
    const std::vector<uint8_t> word = {'k', 'e', 'e', 'p', '-', '1'};
    ring.put(100, word);
    ring.put(50, word);
    ring.put(5000, word);
    tree.findMatches(0, 100, 6, nullptr);                   // first pass: older than the rebase amount
    tree.findMatches(2 * length, 2 * length + 50, 6, nullptr); // third pass
    // The amount is 65536 - 32768 = 32768: position 100 lies below it and becomes empty, while
    // 65586 becomes 32818, still ring index 50.
    tree.rebase(2 * length, length);                        // lowers every position by one ring length
    EXPECT_EQ(tree.findMatches(length, length + 5000, 6, ring.out.data()), 6);
    EXPECT_EQ(ring.out[6], length + 50);
}

} // namespace
