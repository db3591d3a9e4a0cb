#include "geometry/scene/MatrixSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace matrixSamplesTest
{
using Matrix = MatrixSamples::Matrix;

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

void expectHolds(const MatrixSamples& samples, const std::vector<Matrix>& expected)
{
    ASSERT_EQ(samples.size(), expected.size());
    EXPECT_EQ(samples.empty(), expected.empty());
    EXPECT_EQ(size_t(samples.end() - samples.begin()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::memcmp(&samples[i], &expected[i], sizeof(Matrix)), 0) << i;
    EXPECT_EQ(samples.toVector().size(), expected.size());
}

bool heldInPlace(const MatrixSamples& samples)
{
    const auto* at = reinterpret_cast<const char*>(samples.data());
    const auto* self = reinterpret_cast<const char*>(&samples);
    return at >= self && at < self + sizeof(samples);
}

// Every way a record's samples are set, copied and moved, between every pair of counts: a count
// of one (or none) is held in place (an instance of a large scene takes no heap chunk for it), more go to
// the heap, and each keeps its values apart from the one it came from.
TEST(MatrixSamples, KeepsEveryCountThroughCopiesAndMovesAndHoldsOneInPlace)
{
    const size_t counts[] = {0, 1, 2, 5};
    for (size_t from : counts)
        for (size_t onto : counts)
        {
            SCOPED_TRACE(std::to_string(from) + " onto " + std::to_string(onto));
            const std::vector<Matrix> source = samplesAlongX(from, 1.0f);
            const std::vector<Matrix> target = samplesAlongX(onto, 20.0f);

            MatrixSamples original(source);
            expectHolds(original, source);
            EXPECT_EQ(heldInPlace(original), from <= 1);

            MatrixSamples copied(target);
            copied = original;
            expectHolds(copied, source);
            EXPECT_EQ(heldInPlace(copied), from <= 1);
            if (from > 1)
            {
                EXPECT_NE(copied.data(), original.data()) << "a copy has its own samples";
            }

            MatrixSamples moved(target);
            moved = std::move(copied);
            expectHolds(moved, source);
            expectHolds(copied, {});

            MatrixSamples constructed(std::move(moved));
            expectHolds(constructed, source);
            expectHolds(moved, {});

            MatrixSamples reassigned(source);
            reassigned.assign(target);
            expectHolds(reassigned, target);
            MatrixSamples& same = reassigned;
            reassigned = same;
            expectHolds(reassigned, target);

            expectHolds(original, source);
        }
}
// Samples added one by one after a copy of any count keep every earlier one: a copied block has
// the room the growth counts on.
TEST(MatrixSamples, SamplesAddedAfterACopyOfAnyCountKeepEveryEarlierOne)
{
    for (const size_t copiedCount : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u})
    {
        SCOPED_TRACE(copiedCount);
        const std::vector<Matrix> copiedSamples = samplesAlongX(copiedCount, 1.0f);
        MatrixSamples samples(copiedSamples);
        std::vector<Matrix> expected = copiedSamples;
        for (const Matrix& added : samplesAlongX(11, 50.0f))
        {
            samples.push_back(added);
            expected.push_back(added);
            expectHolds(samples, expected);
        }
        EXPECT_EQ(std::memcmp(&samples.back(), &expected.back(), sizeof(Matrix)), 0);
    }
}
} // namespace matrixSamplesTest
