#include "geometry/scene/InstanceSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace instanceSamplesTest
{
using Matrix = InstanceSamples::Matrix;

std::vector<Matrix> samplesAlongX(size_t count, float start)
{
    std::vector<Matrix> out;
    for (size_t i = 0; i < count; ++i)
    {
        Matrix m = Matrix::identity();
        m.m[0].w = start + float(i);
        out.push_back(m);
    }
    return out;
}

void expectHolds(const InstanceSamples& samples, const std::vector<Matrix>& expected)
{
    ASSERT_EQ(samples.size(), expected.size());
    EXPECT_EQ(samples.empty(), expected.empty());
    EXPECT_EQ(size_t(samples.end() - samples.begin()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::memcmp(&samples[i], &expected[i], sizeof(Matrix)), 0) << i;
    EXPECT_EQ(samples.toVector().size(), expected.size());
}

bool heldInPlace(const InstanceSamples& samples)
{
    const auto* at = reinterpret_cast<const char*>(samples.data());
    const auto* self = reinterpret_cast<const char*>(&samples);
    return at >= self && at < self + sizeof(samples);
}

// Every way a record's samples are set, copied and moved, between every pair of counts: a count
// of one (or none) is held in place (an instance of a large scene takes no heap chunk for it), more go to
// the heap, and each keeps its values apart from the one it came from.
TEST(InstanceSamples, KeepsEveryCountThroughCopiesAndMovesAndHoldsOneInPlace)
{
    const size_t counts[] = {0, 1, 2, 5};
    for (size_t from : counts)
        for (size_t onto : counts)
        {
            SCOPED_TRACE(std::to_string(from) + " onto " + std::to_string(onto));
            const std::vector<Matrix> source = samplesAlongX(from, 1.0f);
            const std::vector<Matrix> target = samplesAlongX(onto, 20.0f);

            InstanceSamples original(source);
            expectHolds(original, source);
            EXPECT_EQ(heldInPlace(original), from <= 1);

            InstanceSamples copied(target);
            copied = original;
            expectHolds(copied, source);
            EXPECT_EQ(heldInPlace(copied), from <= 1);
            if (from > 1)
            {
                EXPECT_NE(copied.data(), original.data()) << "a copy has its own samples";
            }

            InstanceSamples moved(target);
            moved = std::move(copied);
            expectHolds(moved, source);
            expectHolds(copied, {});

            InstanceSamples constructed(std::move(moved));
            expectHolds(constructed, source);
            expectHolds(moved, {});

            InstanceSamples reassigned(source);
            reassigned.assign(target);
            expectHolds(reassigned, target);
            InstanceSamples& same = reassigned;
            reassigned = same;
            expectHolds(reassigned, target);

            expectHolds(original, source);
        }
}
} // namespace instanceSamplesTest
