#include "import/AlembicTransformReader.h"

#include <gtest/gtest.h>

#include "import/AbcImportTestSupport.h"

namespace alembicTransformReaderTest
{
using namespace abcImportTest;

struct Transforms
{
    IArchive archive;
    AlembicTransformReader reader;

    Transforms(MemoryArchive& builder, float scale, const std::vector<std::string>& names)
        : archive(builder.archive()), reader(scale)
    {
        for (const std::string& name : names)
            reader.addSchema(IXformSchema(IObject(archive.getTop(), name)));
    }
    Zizuza::Matrix<float> at(float time, size_t index = 0) const
    {
        std::vector<Zizuza::Matrix<float>> matrices;
        reader.evaluateMatrices(time, matrices);
        return matrices.at(index);
    }
};

TEST(AlembicTransformReader, ConstantTransformsKeepAnEmptyRangeAndScaleTheirTranslation)
{
    MemoryArchive builder;
    addXform(builder.top(), "t", {{{kTranslateOperation, {100, 0, -50}}}});
    // Centimetres: a translation of 100 units is one metre.
    Transforms transforms(builder, 0.01f, {"t"});
    const Zizuza::Vec2<float> span = transforms.reader.timeSpan();
    EXPECT_FALSE(span.x < span.y);
    const Zizuza::Matrix<float> m = transforms.at(0.0f);
    EXPECT_FLOAT_EQ(m.m[0].w, 1.0f);
    EXPECT_FLOAT_EQ(m.m[2].w, -0.5f);
    EXPECT_FLOAT_EQ(m.m[0].x, 1.0f);
}

TEST(AlembicTransformReader, SamplesAreBlendedByChannelOrByComponent)
{
    MemoryArchive builder;
    const uint32_t ts = addSampling(builder, {0.0, 1.0});
    addXform(builder.top(), "same ops", {{{kRotateZOperation, {0}}}, {{kRotateZOperation, {90}}}}, ts);
    addXform(builder.top(), "other ops",
             {{{kTranslateOperation, {0, 0, 0}}}, {{kTranslateOperation, {2, 0, 0}}, {kScaleOperation, {1, 1, 1}}}}, ts);
    Transforms transforms(builder, 1.0f, {"same ops", "other ops"});
    EXPECT_EQ(transforms.reader.timeSpan().y, 1.0f);
    // Per channel: half way is a turn of 45 degrees, not a blend of two matrices.
    const Zizuza::Matrix<float> half = transforms.at(0.5f, 0);
    EXPECT_NEAR(half.m[0].x, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(half.m[1].x, std::sqrt(0.5f), 1e-6);
    // A quarter of the way weighs the first sample three times the second: 22.5 degrees, where
    // the half way's equal weights and equal sine and cosine cannot tell the samples apart.
    const Zizuza::Matrix<float> quarter = transforms.at(0.25f, 0);
    EXPECT_NEAR(quarter.m[0].x, std::cos(0.125f * 3.14159265f), 1e-6);
    EXPECT_NEAR(quarter.m[1].x, std::sin(0.125f * 3.14159265f), 1e-6);
    // Operation lists that differ blend component by component.
    EXPECT_FLOAT_EQ(transforms.at(0.25f, 1).m[0].w, 0.5f);
    // On a sample the sample's matrix stands unchanged.
    EXPECT_FLOAT_EQ(transforms.at(1.0f, 1).m[0].w, 2.0f);
}

TEST(AlembicTransformReader, HiddenObjectsGetTheZeroMatrix)
{
    MemoryArchive builder;
    MemoryObject& t = addXform(builder.top(), "t", {{{kTranslateOperation, {1, 2, 3}}}});
    addVisibility(t, {1, 0, 1}, addSampling(builder, {0.0, 1.0, 2.0}));
    Transforms transforms(builder, 1.0f, {"t"});
    EXPECT_EQ(transforms.reader.timeSpan().y, 2.0f) << "visibility alone animates";
    EXPECT_FLOAT_EQ(transforms.at(0.0f).m[1].w, 2.0f);
    const Zizuza::Matrix<float> hidden = transforms.at(1.1f);
    for (const auto& row : hidden.m)
        EXPECT_TRUE(row.x == 0 && row.y == 0 && row.z == 0 && row.w == 0);
    EXPECT_FLOAT_EQ(transforms.at(2.0f).m[1].w, 2.0f);
}

TEST(AlembicTransformReader, MotionStepsFollowSamplesAndTurns)
{
    const struct
    {
        const char* what;
        double second;
        float t0, t1;
        int steps;
    } cases[] = {
        {"a quarter turn over one sample step", 90, 0.0f, 1.0f, 4},
        {"one step without a turn", 0, 0.0f, 1.0f, 1},
        {"half a step", 0, 0.0f, 0.5f, 1},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        const uint32_t ts = addSampling(builder, {0.0, 1.0});
        addXform(builder.top(), "t", {{{kRotateYOperation, {0}}}, {{kRotateYOperation, {c.second}}}}, ts);
        Transforms transforms(builder, 1.0f, {"t"});
        EXPECT_EQ(transforms.reader.sampleCount({c.t0, c.t1}), c.steps) << c.what;
    }
}

TEST(AlembicTransformReader, AnimatorWritesOneMatrixPerSchema)
{
    MemoryArchive builder;
    addXform(builder.top(), "a", {{{kTranslateOperation, {1, 0, 0}}}});
    addXform(builder.top(), "b", {{{kTranslateOperation, {2, 0, 0}}}});
    Transforms transforms(builder, 1.0f, {"a", "b"});
    const AttributeInfo info(A_TRANSFORMS, AT_MATRIX, true, "");
    AttributeValue value(&info);
    transforms.reader.apply(0.0f, value);
    const auto matrices = value.getMatrixArray();
    ASSERT_EQ(matrices->size(), 2u);
    EXPECT_EQ((*matrices)[1].m[0].w, 2.0f);
}
} // namespace alembicTransformReaderTest
