/*
 * Runs the tree and the hash-chain finder through the same record, search and rebase sequences
 * over one shared ring, so both have to agree on lengths and on ROLZ indices counted back from the
 * newest node. The guard-distance test is the exception and pins down where the two differ. A
 * search records its own position as well, which is why later expectations count it as a node. The
 * last test leaves the finders aside and checks how the codec base derives a context from the two
 * preceding bytes.
 */
#include "LibComp/src/mFastCodecBase.h"
#include "LibComp/src/mRolzMatchFinder.h"

#include "LibComp/src/mCodecTestRing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {


// The tree comes first and the hash table second; the guard-distance test relies on that order
// when it indexes the result. Both read the ring through a raw pointer, so the ring has to outlive
// them, and bytes put later are visible to them.
std::vector<std::unique_ptr<LibComp::mRolzMatchFinder>> bothRolzFinders(LibComp::mCodecTestRing& ring, uint32_t length, int32_t tableSize)
{
    std::vector<std::unique_ptr<LibComp::mRolzMatchFinder>> finders;
    finders.push_back(std::make_unique<LibComp::mRolzMatchFinder_BinTree>(ring.bytes.data(), length, 16384, 256, tableSize));
    finders.push_back(
        std::make_unique<LibComp::mRolzMatchFinder_HashTable>(ring.bytes.data(), length, 16384, 256, tableSize, 50));
    return finders;
}

TEST(RolzMatchFinder, RunsMatchTheLastPositionOfTheirContext)
{
    LibComp::mCodecTestRing ring(65536);
    ring.put(0, std::vector<uint8_t>(2000, 'r'));
    for (auto& finder : bothRolzFinders(ring, 65536, 64)) {
        EXPECT_EQ(finder->findMatches(0, 'r', 10, 300, ring.out.data()), 0);
        // The source at 10 overlaps the target at 11, so a distance of one still gives a long
        // match. The bound is 256 rather than the limit of 300, which leaves a finder room to stop
        // short of the limit.
        EXPECT_GE(finder->findMatches(0, 'r', 11, 300, ring.out.data()), 256);
        EXPECT_EQ(ring.out[1], 1u);
        EXPECT_EQ(ring.out[200], 1u);
        // Position 11 became the newest node during its own search, so one node back is 10.
        EXPECT_EQ(finder->positionAt('r', 1), 10u);
        // another context sees none of them
        EXPECT_EQ(finder->findMatches(0, 's', 12, 300, ring.out.data()), 0);
    }
}

TEST(RolzMatchFinder, IndicesCountOnlyTheContextsOwnPositions)
{
    LibComp::mCodecTestRing ring(65536);
    const std::vector<uint8_t> word = {'a', 'b', 'c', 'd', 'e', 'f'};
    ring.put(100, word);
    ring.put(500, word);
    for (auto& finder : bothRolzFinders(ring, 65536, 64)) {
        // Null lengths: this call is made to record position 100, not for its matches.
        finder->findMatches(0, 7, 100, 6, nullptr);
        finder->insert(7, 200);
        finder->insert(7, 300);
        // Lies between source and target but in context 9; if numbering were shared between
        // contexts, the index expected below would be 4 instead of 3.
        finder->insert(9, 400);
        EXPECT_EQ(finder->findMatches(0, 7, 500, 6, ring.out.data()), 6);
        EXPECT_EQ(ring.out[6], 3u); // 300, 200, then 100
        EXPECT_EQ(finder->positionAt(7, 3), 100u);
        EXPECT_EQ(finder->positionAt(7, 1), 300u);
    }
}

TEST(RolzMatchFinder, ATableOfOneHoldsOnlyTheLastPosition)
{
    LibComp::mCodecTestRing ring(65536);
    const std::vector<uint8_t> word = {'o', 'n', 'e', '!'};
    ring.put(10, word);
    ring.put(20, word);
    ring.put(30, word);
    // the last context, so that a slot past the table's end would leave the allocation
    for (auto& finder : bothRolzFinders(ring, 65536, 1)) {
        finder->findMatches(0, 255, 10, 4, nullptr);
        EXPECT_EQ(finder->findMatches(0, 255, 20, 4, ring.out.data()), 0); // slot reused by 20 itself
        finder->insert(255, 30);
        EXPECT_EQ(finder->positionAt(255, 0), 30u);
    }
    // With two slots, 20 takes the slot beside 10 instead of overwriting it, so 10 is still found,
    // one node back.
    for (auto& finder : bothRolzFinders(ring, 65536, 2)) {
        finder->findMatches(0, 1, 10, 4, nullptr);
        EXPECT_EQ(finder->findMatches(0, 1, 20, 4, ring.out.data()), 4);
        EXPECT_EQ(ring.out[4], 1u);
    }
}

TEST(RolzMatchFinder, TreeStillSearchesAtTheGuardDistanceChainsDoNot)
{
    const uint32_t length = 32768, guard = 16384;
    LibComp::mCodecTestRing ring(length);
    const std::vector<uint8_t> word = {'e', 'd', 'g', 'e', '-', '9'};
    // The distance is exactly length - guard: 32768 - 16384 = 16384, which puts curp at 16484. The
    // tree still accepts a source that far back, while the chain search already rejects it.
    const uint32_t source = 100, curp = source + (length - guard);
    ring.put(source, word);
    ring.put(curp, word);
    auto finders = bothRolzFinders(ring, length, 64);
    for (auto& finder : finders)
        finder->findMatches(0, 3, source, 6, nullptr);
    EXPECT_EQ(finders[0]->findMatches(0, 3, curp, 6, ring.out.data()), 6);
    EXPECT_EQ(finders[1]->findMatches(0, 3, curp, 6, ring.out.data()), 0);
}

TEST(RolzMatchFinder, RebaseRenumbersAndKeepsIndices)
{
    const uint32_t length = 32768;
    LibComp::mCodecTestRing ring(length);
    const std::vector<uint8_t> word = {'r', 'e', 'b', 'a', 's', 'e'};
    for (auto& finder : bothRolzFinders(ring, length, 4)) {
        // wrap the context's circle several times in the third pass, then rebase by one ring
        const uint32_t start = 2 * length;
        // Ten nodes in a circle of four slots: the positions of i = 6 to 9 survive, at start + 600
        // to start + 900.
        for (uint32_t i = 0; i < 10; ++i) {
            ring.put(start + 100 * i, word);
            finder->findMatches(start, 5, start + 100 * i, 6, nullptr);
        }
        finder->rebase(start, length);
        // Rebasing lowered the stored positions by one ring length, so the node from start + 900 =
        // 66436 now stands at 33668 = length + 900. The new word continues the same spacing at
        // length + 1000.
        ring.put(length + 1000 + length, word); // ring index 1000
        EXPECT_EQ(finder->findMatches(length, 5, length + 1000, 6, ring.out.data()), 6);
        EXPECT_EQ(ring.out[6], 1u);
        EXPECT_EQ(finder->positionAt(5, 1), length + 900);
        // Three back is the oldest node a table of four can hold once the search has recorded
        // length + 1000.
        EXPECT_EQ(finder->positionAt(5, 3), length + 700);
    }
}

// Derives from the codec base to write its ring directly and to call rolzContext on chosen bytes.
class RolzContextProbe : public LibComp::mFastCodecBase
{
public:
    RolzContextProbe() : mFastCodecBase(4096, true, false) {}
    int contextAfter(uint8_t twoBack, uint8_t oneBack)
    {
        mRing[10] = twoBack;
        mRing[11] = oneBack;
        return rolzContext(12);
    }
};

TEST(RolzMatchFinder, ContextFoldsBitSixOfTheByteBeforeIntoBitSeven)
{
    RolzContextProbe probe;
    EXPECT_EQ(probe.contextAfter(0x00, 0x81), 0x81);
    // Bit 6 of 0x40, moved up to bit 7, gives 0x80, and with 0x01 that makes 0x81. 0xBF has every
    // bit but bit 6 and so adds nothing. In the last case bit 7 is already set and stays set, so
    // the bits are combined by OR, not added.
    EXPECT_EQ(probe.contextAfter(0x40, 0x01), 0x81);
    EXPECT_EQ(probe.contextAfter(0xBF, 0x01), 0x01);
    EXPECT_EQ(probe.contextAfter(0x40, 0x81), 0x81);
}

} // namespace
