/*
 * Checks the quota parsers on fixed texts and the count on the real affinity mask of the calling
 * thread.
 */
#include "base/UsableCpus.h"

#include "base/OneCpuTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(UsableCpusTest, ControlGroupQuotasCountWholeProcessorsRoundedUp)
{
    struct Case
    {
        const char* cpuMax;
        std::optional<unsigned> processors;
    };
    // Covers exact, fractional and below-one quotas, then no limit, empty text, a negative quota,
    // a word, a zero period and trailing characters.
    const Case cases[] = {
        {"max 100000\n", std::nullopt}, {"200000 100000\n", 2u}, {"150000 100000", 2u}, {"50000 100000", 1u},
        {"400000 100000", 4u},          {"", std::nullopt},      {"-1 100000", std::nullopt},
        {"abc 100000", std::nullopt},   {"100000 0", std::nullopt}, {"100000x 100000", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(usableCpus::fromCpuMax(c.cpuMax), c.processors) << '"' << c.cpuMax << '"';
    EXPECT_EQ(usableCpus::fromCfsQuota(-1, 100000), std::nullopt);
    EXPECT_EQ(usableCpus::fromCfsQuota(300000, 100000), 3u);
}

// The calling thread's mask is what a process started under taskset has.
TEST(UsableCpusTest, TheAffinityMaskBoundsTheCount)
{
    const unsigned before = usableCpus::count();
    {
        const oneCpuTest::PinnedToOneCpu oneCpu;
        ASSERT_TRUE(oneCpu.isPinned());
        EXPECT_GE(before, 1u);
        // An upper bound rather than equality, since a control group quota may hold the count
        // below the mask.
        EXPECT_LE(before, unsigned(oneCpu.allowedCount()));
        EXPECT_EQ(usableCpus::count(), 1u);
    }
    // The pin ended with its scope, so the earlier count must return.
    EXPECT_EQ(usableCpus::count(), before);
}
