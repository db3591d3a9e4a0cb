#include "api/ApiItemTestSupport.h"

#include <cmath>

namespace apiItemTest
{
using Zizuza::ApiArray;
using Zizuza::ApiItem;
using Zizuza::ApiTimeSampling;
using Zizuza::Matrix;
using Zizuza::Vec3;

class ApiItemAnimationTest : public ApiItemNodesTest
{
protected:
    float valueAt(float time)
    {
        root->updateTime(time, false);
        return values->getFloat(A_VALUE);
    }
};

TEST_F(ApiItemAnimationTest, FloatAnimationInterpolatesOverTimeUpdates)
{
    const float times[] = {0.0f, 1.0f};
    const float samples[] = {10.0f, 20.0f, 30.0f};
    values->setAnim(A_VALUE, ApiTimeSampling(times, 2, 4.0f), samples, 3, false);
    EXPECT_EQ(10.0f, values->getFloat(A_VALUE)); // applied at once, also without evaluation
    const struct
    {
        float time;
        float value;
    } cases[] = {{-1.0f, 10.0f}, {0.0f, 10.0f}, {0.5f, 15.0f}, {1.0f, 20.0f}, {2.5f, 25.0f}, {4.0f, 30.0f},
                 {9.0f, 30.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.value, valueAt(c.time)) << c.time;
    values->clearAnim(A_VALUE);
    EXPECT_EQ(30.0f, valueAt(0.0f)); // the last animated value stays
}

TEST_F(ApiItemAnimationTest, PerElementVertexAnimation)
{
    const float times[] = {0.0f, 1.0f};
    // Two vertices, two samples each, grouped per vertex.
    const Vec3<float> vertices[] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {0, 8, 0}};
    mesh->set(A_CONSTANT_TOPOLOGY, true, false);
    mesh->setAnim(A_VERTICES, ApiTimeSampling(times, 2, 0.0f), 2, vertices, 4, true);
    root->updateTime(0.5f, false);
    ApiArray<Vec3<float>> view = mesh->getFloat3Array(A_VERTICES);
    ASSERT_EQ(2u, view.size);
    EXPECT_EQ((Vec3<float>{1, 0, 0}), view.data[0]);
    EXPECT_EQ((Vec3<float>{0, 6, 0}), view.data[1]);
    // A plain write stands until the next time update.
    const Vec3<float> flat[] = {{9, 9, 9}};
    mesh->set(A_VERTICES, flat, 1, false);
    EXPECT_EQ(1u, mesh->getFloat3Array(A_VERTICES).size);
    root->updateTime(1.0f, false);
    view = mesh->getFloat3Array(A_VERTICES);
    ASSERT_EQ(2u, view.size);
    EXPECT_EQ((Vec3<float>{0, 8, 0}), view.data[1]);
}

TEST_F(ApiItemAnimationTest, DefaultPatternAndPerElementFormsOnSingleValues)
{
    // No sample times and no period: sample index i lies at time i.
    const float samples[] = {10.0f, 20.0f, 30.0f};
    values->setAnim(A_VALUE, ApiTimeSampling(nullptr, 0, -1.0f), samples, 3, false);
    EXPECT_FLOAT_EQ(25.0f, valueAt(1.5f));
    // numTimes 0 is the single-value form.
    values->setAnim(A_VALUE, ApiTimeSampling(nullptr, 0, 0.0f), 0, samples, 3, false);
    EXPECT_FLOAT_EQ(15.0f, valueAt(0.5f));
    // On a single attribute the per-element form is installed all the same; numTimes sets the end.
    const float pattern[] = {0, 1, 2, 3, 4, 5};
    const float six[] = {1, 2, 3, 4, 5, 6};
    values->setAnim(A_VALUE, ApiTimeSampling(pattern, 6, 10.0f), 2, six, 6, false);
    EXPECT_EQ((Zizuza::TimeSpan{0.0f, 1.0f}), root->animationTimeSpan());
    EXPECT_FLOAT_EQ(1.5f, valueAt(0.5f));
}

TEST_F(ApiItemAnimationTest, PerElementCountsCutTheValues)
{
    const float ten[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    mesh->setAnim(A_HAIR_THICKNESS, ApiTimeSampling(), 3, ten, 10, false);
    EXPECT_EQ(3u, mesh->getFloatArray(A_HAIR_THICKNESS).size);
    mesh->setAnim(A_HAIR_THICKNESS, ApiTimeSampling(), 3, ten, 2, false);
    EXPECT_EQ(0u, mesh->getFloatArray(A_HAIR_THICKNESS).size);
}

TEST_F(ApiItemAnimationTest, BoolsSwitchAtTheMidpointAndZeroMatricesLate)
{
    const float times[] = {0.0f, 1.0f};
    const bool switches[] = {false, true};
    values->setAnim(A_CAN_WRAP_X, ApiTimeSampling(times, 2, 0.0f), switches, 2, false);
    root->updateTime(0.49f, false);
    EXPECT_FALSE(values->getBool(A_CAN_WRAP_X));
    root->updateTime(0.5f, false);
    EXPECT_TRUE(values->getBool(A_CAN_WRAP_X));

    const Matrix<float> zero{};
    const Matrix<float> scaled{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}}};
    const Matrix<float> matrices[] = {Matrix<float>::identity(), zero, scaled};
    values->setAnim(A_TRANSFORM, ApiTimeSampling(times, 2, 0.0f), matrices, 3, false);
    root->updateTime(0.5f, false);
    EXPECT_EQ(Matrix<float>::identity(), values->getMatrix(A_TRANSFORM));
    root->updateTime(0.9995f, false);
    EXPECT_EQ(zero, values->getMatrix(A_TRANSFORM));
    const Matrix<float> interpolated[] = {Matrix<float>::identity(), scaled};
    values->setAnim(A_TRANSFORM, ApiTimeSampling(times, 2, 0.0f), interpolated, 2, false);
    root->updateTime(0.5f, false);
    EXPECT_EQ(1.5f, values->getMatrix(A_TRANSFORM).m[1].y);
}

TEST_F(ApiItemAnimationTest, RootTimeSpanFollowsSetAndClear)
{
    const float first[] = {0.0f, 1.0f};
    const float second[] = {0.5f, 3.0f};
    const float samples[] = {1.0f, 2.0f};
    values->setAnim(A_VALUE, ApiTimeSampling(first, 2, 0.0f), samples, 2, false);
    const bool switches[] = {false, true};
    mesh->setAnim(A_RELOAD, ApiTimeSampling(second, 2, 0.0f), switches, 2, false);
    EXPECT_EQ((Zizuza::TimeSpan{0.0f, 3.0f}), root->animationTimeSpan());
    mesh->clearAnim("reload");
    EXPECT_EQ((Zizuza::TimeSpan{0.0f, 1.0f}), root->animationTimeSpan());
    values->clearAnimIx(5);
    EXPECT_EQ((Zizuza::TimeSpan{0.0f, 0.0f}), root->animationTimeSpan());
}

TEST_F(ApiItemAnimationTest, UnorderedOrTooLongSamplingsAreRefused)
{
    const float samples[] = {1.0f, 2.0f, 3.0f};
    const float unordered[] = {0.0f, 1.0f, 0.5f};
    const float repeated[] = {0.0f, 1.0f, 1.0f};
    const float twoPeriods[] = {0.0f, 2.0f};
    const ApiTimeSampling refused[] = {ApiTimeSampling(unordered, 3, 0.0f), ApiTimeSampling(repeated, 3, 0.0f),
                                       ApiTimeSampling(twoPeriods, 2, 2.0f), ApiTimeSampling(nullptr, 2, 1.0f)};
    for (const ApiTimeSampling& sampling : refused)
    {
        log.clear();
        values->setAnim(A_VALUE, sampling, samples, 3, false);
        EXPECT_EQ(0.5f, values->getFloat(A_VALUE));
        ASSERT_EQ(1u, lines().size()) << ::testing::PrintToString(lines());
        EXPECT_EQ(0u, lines()[0].rfind("Refusing the animation of attribute A_VALUE (185) of node 'Values'", 0))
            << lines()[0];
    }
    EXPECT_EQ((Zizuza::TimeSpan{0.0f, 0.0f}), root->animationTimeSpan());
}

TEST_F(ApiItemAnimationTest, EmptyValueListWritesNothingAndReadsAsAbsent)
{
    const float times[] = {0.0f, 1.0f};
    values->setAnim(A_VALUE, ApiTimeSampling(times, 2, 0.0f), static_cast<const float*>(nullptr), 0, false);
    mesh->setAnim(A_VERTICES, ApiTimeSampling(times, 2, 0.0f), 2, static_cast<const Vec3<float>*>(nullptr), 0,
                  false);
    const Vec3<float> kept[] = {{1, 2, 3}};
    mesh->set(A_VERTICES, kept, 1, false);
    root->updateTime(0.5f, false);
    EXPECT_EQ(0.5f, values->getFloat(A_VALUE));
    EXPECT_EQ(1u, mesh->getFloat3Array(A_VERTICES).size);
    ApiTimeSampling sampling(times, 2, 1.0f);
    ApiArray<float> view;
    values->getAnim(A_VALUE, sampling, view);
    EXPECT_EQ(nullptr, sampling.sampleTimes);
    EXPECT_EQ(0u, view.size);
}

TEST_F(ApiItemAnimationTest, ReadingGivesTheStoredAnimation)
{
    ApiTimeSampling sampling;
    ApiArray<float> view;
    size_t numTimes = 9;
    values->getAnim(A_VALUE, sampling, numTimes, view);
    EXPECT_EQ(nullptr, sampling.sampleTimes);
    EXPECT_EQ(0u, sampling.sampleCount);
    EXPECT_EQ(0.0f, sampling.period);
    EXPECT_EQ(nullptr, view.data);
    EXPECT_EQ(0u, numTimes);

    const float pattern[] = {0.0f, 0.5f, 1.0f};
    const float samples[] = {1.0f, 2.0f, 3.0f};
    values->setAnim(A_VALUE, ApiTimeSampling(pattern, 3, 0.0f), samples, 3, false);
    values->getAnimIx(5, sampling, view);
    EXPECT_EQ(2.0f, sampling.period);
    ASSERT_EQ(3u, view.size);
    EXPECT_NE(samples, view.data);
    EXPECT_EQ(3.0f, view.data[2]);
    ApiArray<float> again;
    values->getAnim("value", sampling, again);
    EXPECT_EQ(view.data, again.data);

    values->setAnim(A_VALUE, ApiTimeSampling(), samples, 3, false);
    values->getAnim(A_VALUE, sampling, view);
    ASSERT_EQ(1u, sampling.sampleCount);
    EXPECT_EQ(0.0f, sampling.sampleTimes[0]);
    EXPECT_EQ(1.0f, sampling.period);
    values->clearAnim(A_VALUE);
    values->getAnim(A_VALUE, sampling, view);
    EXPECT_EQ(0u, view.size);
}

TEST_F(ApiItemAnimationTest, ReadingPerElementAnimations)
{
    const float ten[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    mesh->setAnim(A_HAIR_THICKNESS, ApiTimeSampling(), 3, ten, 10, false);
    ApiTimeSampling sampling;
    ApiArray<float> view;
    size_t numTimes = 0;
    mesh->getAnim(A_HAIR_THICKNESS, sampling, numTimes, view);
    EXPECT_EQ(10u, view.size);
    EXPECT_EQ(3u, numTimes);
    ApiArray<float> plain;
    mesh->getAnim(A_HAIR_THICKNESS, sampling, plain);
    EXPECT_EQ(view.data, plain.data);
    EXPECT_EQ(10u, plain.size);
}

TEST_F(ApiItemAnimationTest, ReadingAnotherElementTypeGivesNothing)
{
    const Vec3<float> colors[] = {{1, 0, 0}, {0, 1, 0}};
    values->setAnim(A_COLOR, ApiTimeSampling(), colors, 2, false);
    LogFlags::apiNodeSystem = 1;
    ApiTimeSampling sampling;
    ApiArray<float> view;
    values->getAnim(A_COLOR, sampling, view);
    EXPECT_EQ(0u, view.size);
    ASSERT_EQ(1u, lines().size()) << ::testing::PrintToString(lines());
    EXPECT_EQ(0u, lines()[0].rfind("type of attribute A_COLOR (28) of node 'Values'", 0)) << lines()[0];
    ApiArray<Vec3<float>> colorView;
    values->getAnim(A_COLOR, sampling, colorView);
    EXPECT_EQ(2u, colorView.size);
}

TEST_F(ApiItemAnimationTest, MissingAttributeLines)
{
    const float samples[] = {1.0f};
    values->setAnim(A_VERTICES, ApiTimeSampling(), samples, 1, false);
    EXPECT_EQ(std::vector<std::string>{"Tried to access attribute via invalid ID A_VERTICES (190)"}, lines());
    log.clear();
    LogFlags::apiNodeSystem = 1;
    values->setAnim(A_VERTICES, ApiTimeSampling(), samples, 1, false);
    ASSERT_EQ(3u, lines().size()) << ::testing::PrintToString(lines());
    EXPECT_EQ(0u, lines()[0].rfind("setting animation of attribute A_VERTICES (190) of node 'Values'", 0));
    EXPECT_NE(std::string::npos, lines()[0].find(" to float array 0x")) << lines()[0];
    EXPECT_NE(std::string::npos, lines()[1].find("doesn't have an attribute A_VERTICES (190)"));
    EXPECT_EQ("Tried to access attribute via invalid ID A_VERTICES (190)", lines()[2]);
    log.clear();
    values->clearAnim(A_VALUE); // no animation: nothing changes
    EXPECT_FALSE(values->isDirtyAttr(A_VALUE));
}
} // namespace apiItemTest
