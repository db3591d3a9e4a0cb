/*
 * Checks index lookups against hand-worked tables on three fixed samplings, one of each kind, that
 * are built once and shared by the tests. Every table row goes through the TimeSampling lookups
 * and again through ISampleSelector, so both routes must agree on the index. Further tests cover
 * reads with no sample or a single one, clamping, time lists that the constructor must refuse, and
 * the default sampling.
 */
#include "AbcException.h"
#include "TimeSampling.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace timeSamplingTest {

using namespace AbcReader;

// Five samples of each kind.
// uniform: 1, 1.5, 2, 2.5, 3; cyclic: 1, 1.25, 2, 2.25, 3; acyclic: 0, 0.1, 0.5, 2, 4.
const TimeSampling& sampling(const std::string& kind)
{
    static const TimeSampling uniform(TimeSamplingType(1, 0.5), {1.0});
    // Two times per cycle of length 1: sample 3 is the second time of the second cycle, 1.25 + 1 *
    // 1.0 = 2.25.
    static const TimeSampling cyclic(TimeSamplingType(2, 1.0), {1.0, 1.25});
    static const TimeSampling acyclic(TimeSamplingType::acyclic(), {0.0, 0.1, 0.5, 2.0, 4.0});
    // Any name other than "uniform" and "cyclic" gives the acyclic sampling.
    return kind == "uniform" ? uniform : kind == "cyclic" ? cyclic : acyclic;
}

struct IndexCase
{
    const char* kind;
    const char* what;
    double time;
    index_t floor;
    index_t ceil;
    index_t near;
};

// Offsets of 5e-6 and 9e-6 lie inside the tolerance of 1e-5 and count as on the sample; 2e-5 lies
// outside, so ceil moves on to 3. The uniform time 2.25 is 0.25 away from both 2 and 2.5, and the
// tie goes to the later.
const IndexCase kIndexCases[] = {
    {"uniform", "on", 2.0, 2, 2, 2},
    {"uniform", "within below", 2.0 - 5e-6, 2, 2, 2},
    {"uniform", "within above", 2.0 + 5e-6, 2, 2, 2},
    {"uniform", "just outside", 2.0 + 2e-5, 2, 3, 2},
    {"uniform", "between, nearer the later", 2.4, 2, 3, 3},
    {"uniform", "halfway", 2.25, 2, 3, 3},
    {"uniform", "before", -7.0, 0, 0, 0},
    {"uniform", "after", 9.0, 4, 4, 4},
    {"cyclic", "on the second cycle", 2.25, 3, 3, 3},
    {"cyclic", "within below", 2.0 - 5e-6, 2, 2, 2},
    {"cyclic", "between cycles", 1.5, 1, 2, 1},
    {"cyclic", "before", 0.0, 0, 0, 0},
    {"cyclic", "after", 3.5, 4, 4, 4},
    {"acyclic", "on", 0.5, 2, 2, 2},
    {"acyclic", "within above", 0.1 + 9e-6, 1, 1, 1},
    {"acyclic", "between, nearer the earlier", 2.9, 3, 4, 3},
    {"acyclic", "before", -1.0, 0, 0, 0},
    {"acyclic", "after", 4.5, 4, 4, 4},
};

TEST(TimeSampling, FloorCeilAndNearIndicesOfEveryKind)
{
    for (const IndexCase& c : kIndexCases)
    {
        const TimeSampling& s = sampling(c.kind);
        const std::string where = std::string(c.kind) + " " + c.what;
        const auto floor = s.getFloorIndex(c.time, 5);
        const auto ceil = s.getCeilIndex(c.time, 5);
        const auto near = s.getNearIndex(c.time, 5);
        EXPECT_EQ(floor.first, c.floor) << where;
        EXPECT_EQ(ceil.first, c.ceil) << where;
        EXPECT_EQ(near.first, c.near) << where;
        // The returned time is that of the sample, not the one asked for, so it compares exactly
        // even when the request is a little off the sample.
        EXPECT_EQ(floor.second, s.getSampleTime(c.floor)) << where;
        EXPECT_EQ(ceil.second, s.getSampleTime(c.ceil)) << where;
        EXPECT_EQ(ISampleSelector(c.time, ISampleSelector::kFloorIndex).getIndex(s, 5), c.floor) << where;
        EXPECT_EQ(ISampleSelector(c.time, ISampleSelector::kCeilIndex).getIndex(s, 5), c.ceil) << where;
        EXPECT_EQ(ISampleSelector(c.time).getIndex(s, 5), c.near) << where;
    }
}

TEST(TimeSampling, NoSamplesIsAnErrorForEveryKind)
{
    for (const char* kind : {"uniform", "cyclic", "acyclic"})
    {
        EXPECT_THROW(sampling(kind).getFloorIndex(1.0, 0), Exception) << kind;
        EXPECT_THROW(sampling(kind).getCeilIndex(1.0, 0), Exception) << kind;
        EXPECT_THROW(sampling(kind).getNearIndex(1.0, 0), Exception) << kind;
        EXPECT_THROW(ISampleSelector(index_t(0)).getIndex(sampling(kind), 0), Exception) << kind;
    }
}

TEST(TimeSampling, OneSampleAnswersItselfAndIndicesClamp)
{
    const TimeSampling& s = sampling("acyclic");
    // With one sample only the first time, 0, counts; among five, 3.0 would lie halfway between 2
    // and 4 and give index 4.
    EXPECT_EQ(s.getNearIndex(3.0, 1).first, 0);
    EXPECT_EQ(ISampleSelector(index_t(7)).getIndex(s, 5), 4);
    EXPECT_EQ(ISampleSelector(index_t(2)).getIndex(s, 5), 2);
    EXPECT_EQ(ISampleSelector(0).getIndex(s, 5), 0);
    EXPECT_EQ(ISampleSelector(size_t(3)).getIndex(s, 5), 3);
    // An acyclic sampling knows no time past its last one: more samples change nothing.
    EXPECT_EQ(s.getFloorIndex(100.0, 50).first, 4);
    EXPECT_THROW(s.getSampleTime(5), Exception);
    // Index 5 is the second time of the third cycle: 1.25 + 2 * 1.0. A cyclic sampling goes on
    // past its stored times.
    EXPECT_EQ(sampling("cyclic").getSampleTime(5), 3.25);
}

TEST(TimeSampling, TimesThatDoNotFitTheirKindAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In a cycle of length 1 a stored time of 1.0 would fall on the first time of the next cycle,
    // 0 + 1, so the times would no longer be strictly increasing.
    const struct
    {
        const char* what;
        TimeSamplingType type;
        std::vector<double> times;
    } cases[] = {
        {"no times", TimeSamplingType::acyclic(), {}},
        {"unordered", TimeSamplingType::acyclic(), {0.0, 2.0, 1.0}},
        {"repeated", TimeSamplingType::acyclic(), {1.0, 1.0}},
        {"not a number", TimeSamplingType::acyclic(), {0.0, nan}},
        {"zero period", TimeSamplingType(1, 0.0), {0.0}},
        {"negative period", TimeSamplingType(1, -1.0), {0.0}},
        {"cycle shorter than its times", TimeSamplingType(2, 1.0), {0.0, 1.0}},
        {"count differs from the type", TimeSamplingType(3, 1.0), {0.0, 0.5}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(TimeSampling(c.type, c.times), Exception) << c.what;
}

TEST(TimeSampling, IdentityIsUniformFromZero)
{
    const TimeSampling identity;
    EXPECT_TRUE(identity.getTimeSamplingType().isUniform());
    EXPECT_EQ(identity.getSampleTime(3), 3.0);
    EXPECT_EQ(identity.getNearIndex(1.4, 10).first, 1);
}

} // namespace timeSamplingTest
