/*
 * Checks the values a RegularAnimator writes at given times, its time span and sample counts, and
 * the scene file text it dumps and reads back. Tests build an animator from a pattern and a
 * period, give it values and apply it to an AttributeValue at chosen times. Refusals are checked
 * through the log as well, because a refused element yields just a null pointer. The last test
 * covers SetTrueAnimator through the attribute it drives.
 */
#include "nodes/RegularAnimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "nodes/AttributeIds.h"
#include "nodes/AttributeInfo.h"
#include "nodes/NodesTestSupport.h"

namespace regularAnimatorTest
{
using Zizuza::Matrix;
using Zizuza::Vec2;
using Zizuza::Vec3;

template <typename T>
RefPtr<ConstRefArray<T>> arrayOf(std::initializer_list<T> values)
{
    return RefPtr<ConstRefArray<T>>(new ConstRefArray<T>(values.begin(), values.size()));
}

// Applies the animator to a new float attribute whose default is -1. No test expects -1, so an
// animator that writes nothing cannot pass for one that wrote a result.
float floatAt(RegularAnimator& animator, float time)
{
    static const AttributeInfo info = AttributeInfo::makeFloat(A_VALUE, "", -1.0f);
    AttributeValue value(&info);
    animator.apply(time, value);
    return value.getFloat();
}

std::string dumped(const RegularAnimator& animator, unsigned id, const std::string& indent)
{
    std::ostringstream out;
    animator.dump(out, id, indent);
    return out.str();
}

// With n pattern times, sample i lies at pattern[i % n] + period * (i / n), in whole-number
// division. Times between two samples blend their values in proportion.
TEST(RegularAnimator, InterpolatesFloatsOverRepeatingPattern)
{
    struct Case
    {
        std::vector<float> pattern;
        float period;
        std::initializer_list<float> values;
        float time;
        float expected;
    };
    const Case cases[] = {
        // times {0, 1} with the default period 2: samples at 0, 1, 2, 3, ...
        {{0, 1}, 0, {10, 20, 30}, 1.5f, 25},
        {{0, 1}, 0, {10, 20, 30}, 7, 30},  // holds the last value after the end
        {{0, 1}, 0, {10, 20, 30}, -3, 10}, // and the first before the start
        {{0, 1}, 0, {10, 20, 30}, 0.5f, 15},
        {{0, 1}, 0, {10, 20, 30}, 1, 20},
        {{0}, 1, {0, 10, 20, 40}, 2.25f, 25}, // between samples 2 and 3 at 0.25
        {{0, 0.5f}, 2, {0, 10, 20}, 1.25f, 15}, // 0.5 -> 2 is one step of length 1.5
        {{}, -4, {5, 7}, 0.5f, 6},              // empty pattern {0}, period 1
    };
    // Worked through for pattern {0, 0.5} with period 2: the samples lie at 0, 0.5 and 2, so time
    // 1.25 is (1.25 - 0.5) / 1.5 = 0.5 of the way from 10 to 20, which gives 15.
    for (const Case& c : cases)
    {
        RegularAnimator animator(c.pattern, c.period);
        animator.setValues(arrayOf<float>(c.values));
        EXPECT_FLOAT_EQ(floatAt(animator, c.time), c.expected) << "time " << c.time;
    }
    // NaN is not above 0, so the default rule applies: length 1 plus 1 gives 2.
    RegularAnimator defaulted(std::vector<float>{0, 1}, std::nanf(""));
    EXPECT_EQ(defaulted.period(), 2.0f);
}

// Some steps switch over instead of blending. Bools and texts change halfway, while a step that
// starts from an all-zero matrix still holds it at 0.99 and has moved on by 0.9995.
TEST(RegularAnimator, StepsBoolsTextsAndZeroMatrices)
{
    RegularAnimator animator(std::vector<float>{0}, 1);
    const AttributeInfo boolInfo = AttributeInfo::makeBool(A_VALUE, "", false);
    AttributeValue flag(&boolInfo);
    animator.setValues(arrayOf<bool>({false, true}));
    animator.apply(0.49f, flag);
    EXPECT_FALSE(flag.getBool());
    animator.apply(0.5f, flag);
    EXPECT_TRUE(flag.getBool());

    const AttributeInfo textInfo = AttributeInfo::makeString(A_TEXT, "", "");
    AttributeValue text(&textInfo);
    const char* texts[] = {"first", "second"};
    animator.setValues(copyStringArray(texts, 2));
    animator.apply(0.4f, text);
    EXPECT_STREQ(text.getString(), "first");
    animator.apply(0.6f, text);
    EXPECT_STREQ(text.getString(), "second");

    const AttributeInfo matrixInfo(A_TRANSFORM, AT_MATRIX, false, "");
    AttributeValue matrix(&matrixInfo);
    const Matrix<float> zero{};
    const Matrix<float> moved{{{1, 0, 0, 4}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    animator.setValues(arrayOf<Matrix<float>>({zero, moved}));
    animator.apply(0.99f, matrix);
    EXPECT_EQ(matrix.getMatrix(), zero);
    animator.apply(0.9995f, matrix);
    EXPECT_EQ(matrix.getMatrix(), moved);
    // Neither matrix is zero now, so the step blends: the w of the first row goes from 0 to 4 and
    // is 2 halfway.
    const Matrix<float> identity = Matrix<float>::identity();
    animator.setValues(arrayOf<Matrix<float>>({identity, moved}));
    animator.apply(0.5f, matrix);
    EXPECT_FLOAT_EQ(matrix.getMatrix().m[0].w, 2.0f);
}

// Six values at three samples per element make two elements, {0, 10, 20} and {100, 200, 300}. The
// span therefore ends at the third sample, time 2, not at the sixth. Time 1.5 lies midway between
// samples 1 and 2 of both series, hence 15 and 250.
TEST(RegularAnimator, AnimatesArraysPerElement)
{
    NodesTestLog log;
    const AttributeInfo arrayInfo(A_VERTICES, AT_FLOAT, true, "");
    AttributeValue value(&arrayInfo);
    RegularAnimator animator(std::vector<float>{0}, 1);
    animator.setArrayValues(arrayOf<float>({0, 10, 20, 100, 200, 300}), 3);
    EXPECT_EQ(animator.timeSpan().y, 2.0f);
    animator.apply(1.5f, value);
    const auto result = value.getFloatArray();
    ASSERT_EQ(result->size(), 2u);
    EXPECT_FLOAT_EQ((*result)[0], 15);
    EXPECT_FLOAT_EQ((*result)[1], 250);

    // A refused call logs a line and leaves the earlier count of 3 in force.
    animator.setArrayValues(arrayOf<float>({1, 2}), 0);
    EXPECT_TRUE(log.contains("array data added with zero time samples"));
    EXPECT_EQ(animator.timesPerElement(), 3u);

    // One value per sample has no elements: the array value is left alone.
    RegularAnimator perSample(std::vector<float>{0}, 1);
    perSample.setValues(arrayOf<float>({7, 8}));
    perSample.apply(1, value);
    EXPECT_EQ(value.getFloatArray()->size(), 2u);

    RegularAnimator empty(std::vector<float>{0}, 1);
    AttributeValue untouched(&arrayInfo);
    empty.apply(0, untouched);
    EXPECT_TRUE(log.contains("Wrong type of refArray in AttributeAnimator"));
}

// The constructor accepts patterns that readRegularAnimator refuses, so apply has to cope with
// them. Repeated times give a step of length 0, where a plain division could yield 0 / 0. With a
// period of 1e-30, time 1e30 divided by the period is 1e60, beyond the range of float.
TEST(RegularAnimator, DegenerateTimesNeverGiveNaN)
{
    RegularAnimator repeated(std::vector<float>{0, 0, 1}, 0);
    repeated.setValues(arrayOf<float>({1, 2, 3}));
    RegularAnimator unsorted(std::vector<float>{5, 0}, 0);
    unsorted.setValues(arrayOf<float>({1, 2, 3}));
    RegularAnimator tinyPeriod(std::vector<float>{0, 1e-30f}, 1e-30f);
    tinyPeriod.setValues(arrayOf<float>({1, 2, 3}));
    const float inf = std::numeric_limits<float>::infinity();
    for (RegularAnimator* animator : {&repeated, &unsorted, &tinyPeriod})
        for (float time : {0.0f, 0.5f, 1.0f, 1e30f, inf, -inf, std::nanf("")})
        {
            // NaN fails both comparisons, so this one check catches it along with values
            // extrapolated past the ends and an attribute left at its default of -1.
            const float v = floatAt(*animator, time);
            EXPECT_TRUE(v >= 1 && v <= 3) << "time " << time << " gave " << v;
        }
    EXPECT_EQ(floatAt(tinyPeriod, 1e30f), 3);
}

// The six samples lie at 0 to 5. The count is that of steps, not of samples including both ends: 0
// to 4 touches five samples and gives 4. An interval wholly outside the span gives 1, and one of
// zero length inside it gives 0.
TEST(RegularAnimator, CountsSamplesInIntervals)
{
    RegularAnimator animator(std::vector<float>{0, 1}, 0);
    animator.setValues(arrayOf<float>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(animator.timeSpan().x, 0);
    EXPECT_EQ(animator.timeSpan().y, 5);
    struct Case
    {
        float a, b;
        int expected;
    };
    for (const Case& c : {Case{0, 4, 4}, Case{-5, -1, 1}, Case{6, 9, 1}, Case{0.5f, 0.5f, 0}})
        EXPECT_EQ(animator.sampleCount(Vec2<float>{c.a, c.b}), c.expected) << c.a << ".." << c.b;
    RegularAnimator single(std::vector<float>{0}, 0.5f);
    single.setValues(arrayOf<float>({0, 1, 2, 3, 4}));
    EXPECT_EQ(single.sampleCount(Vec2<float>{0, 2}), 4);
}

// The numtimes attribute appears for array values and is left out with one value per sample. An
// animator without values still dumps an element, with dataType 0 and no text.
TEST(RegularAnimator, DumpsAnimElement)
{
    RegularAnimator animator(std::vector<float>{0, 1}, 2);
    animator.setValues(arrayOf<float>({1, 2}));
    EXPECT_EQ(dumped(animator, 7, "  "),
              "  <anim id='7' type='regular' dataType='6' period='2' pattern='0 1'>1 2</anim>\n");

    RegularAnimator perElement(std::vector<float>{0.25f}, 0.5f);
    perElement.setArrayValues(arrayOf<Vec3<float>>({{1, 2, 3}, {4, 5, 6}}), 2);
    EXPECT_EQ(dumped(perElement, 3, ""),
              "<anim id='3' type='regular' dataType='8' period='0.5' numtimes='2' pattern='0.25'>1 2 3 4 5 6</anim>\n");

    RegularAnimator texts(std::vector<float>{0}, 1);
    // An inner quote is first doubled and then escaped for XML, so the quote before x turns into
    // two entities. The quotes that enclose each text stay unescaped.
    const char* items[] = {"a b", "say \"x\" & <y>"};
    texts.setValues(copyStringArray(items, 2));
    EXPECT_EQ(dumped(texts, 1, ""), "<anim id='1' type='regular' dataType='10' period='1' pattern='0'>\"a b\" "
                                    "\"say &quot;&quot;x&quot;&quot; &amp; &lt;y&gt;\"</anim>\n");

    RegularAnimator noValues(std::vector<float>{}, 0);
    EXPECT_EQ(dumped(noValues, 0, ""), "<anim id='0' type='regular' dataType='0' period='1' pattern='0'></anim>\n");
}

// Input need not be in the dumped form: the unquoted a comes back in quotes, and of thirteen
// matrix numbers twelve make one matrix while the thirteenth is dropped.
TEST(RegularAnimator, ReadsWhatItDumps)
{
    struct Case
    {
        const char* dataType;
        const char* numTimes;
        const char* values;
        const char* text; // what the read animator dumps
    };
    const Case cases[] = {
        {"1", nullptr, "0 1 1", "dataType='1' period='0.5' pattern='0 0.25'>0 1 1</anim>"},
        {"6", nullptr, "1.5 -2 3e-07", "dataType='6' period='0.5' pattern='0 0.25'>1.5 -2 3e-07</anim>"},
        {"7", "2", "1 2 3 4", "dataType='7' period='0.5' numtimes='2' pattern='0 0.25'>1 2 3 4</anim>"},
        {"9", nullptr, "1 2 3 4", "dataType='9' period='0.5' pattern='0 0.25'>1 2 3 4</anim>"},
        {"13", nullptr, "1 0 0 0 0 1 0 0 0 0 1 0 5", "dataType='13' period='0.5' pattern='0 0.25'>1 0 0 0 0 1 0 0 0 0 1 0</anim>"},
        {"10", nullptr, "a \"b \"\"c\"\"\"", "dataType='10' period='0.5' pattern='0 0.25'>\"a\" \"b &quot;&quot;c&quot;&quot;\"</anim>"},
    };
    for (const Case& c : cases)
    {
        AnimElementText element;
        element.type = "regular";
        element.period = "0.5";
        element.pattern = "0 0.25";
        element.dataType = c.dataType;
        element.numTimes = c.numTimes;
        element.values = c.values;
        const RefPtr<RegularAnimator> animator = readRegularAnimator(element);
        ASSERT_TRUE(animator) << c.dataType;
        EXPECT_EQ(dumped(*animator, 4, ""), std::string("<anim id='4' type='regular' ") + c.text + "\n");
    }
}

// All cases share the values 1 2 3 4, which is why 5 samples per element are too many. With
// pattern 1e30 2e30 and period 0, the default rule adds 1 to a length so large that float rounding
// loses it, so the period is not longer than the pattern.
TEST(RegularAnimator, RefusesUnusableAnimElements)
{
    struct Case
    {
        AnimElementText element;
        const char* line;
    };
    auto element = [](const char* type, const char* period, const char* pattern, const char* dataType,
                      const char* numTimes) {
        AnimElementText e;
        e.type = type;
        e.period = period;
        e.pattern = pattern;
        e.dataType = dataType;
        e.numTimes = numTimes;
        e.values = "1 2 3 4";
        return e;
    };
    const Case cases[] = {
        {element(nullptr, "1", "0", "6", nullptr), "Unknown animator type '(null)'"},
        {element("alembic", "1", "0", "6", nullptr), "Unknown animator type 'alembic'"},
        {element("regular", "3", "0 2 1", "6", nullptr), "not in strictly ascending order"},
        {element("regular", "3", "0 1 1", "6", nullptr), "not in strictly ascending order"},
        {element("regular", "3", "0 nan", "6", nullptr), "not a finite number"},
        {element("regular", "inf", "0 1", "6", nullptr), "period is not a finite number"},
        {element("regular", "1", "0 1", "6", nullptr), "period is not longer than the pattern"},
        {element("regular", "0", "1e30 2e30", "6", nullptr), "period is not longer than the pattern"},
        {element("regular", "0", "0", "2", nullptr), "Unsupported animation data type '2'"},
        {element("regular", "0", "0", nullptr, nullptr), "Unsupported animation data type '(null)'"},
        {element("regular", "0", "0", "6", "-1"), "Invalid number of animation samples per element '-1'"},
        {element("regular", "0", "0", "6", "5"), "5 samples per element but only 4 values"},
    };
    for (const Case& c : cases)
    {
        // A new log for each case keeps an earlier case's line from satisfying a later one.
        NodesTestLog log;
        EXPECT_FALSE(readRegularAnimator(c.element)) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    // No period selects the default rule.
    AnimElementText plain = element("regular", nullptr, "0 1", "6", nullptr);
    const RefPtr<RegularAnimator> animator = readRegularAnimator(plain);
    ASSERT_TRUE(animator);
    EXPECT_EQ(animator->period(), 2.0f);
}

// Setting the animator on the attribute is enough for getBool to return true over the default
// false; the test makes no apply call itself.
TEST(SetTrueAnimator, SetsTrueAndReportsItsSpan)
{
    const AttributeInfo info = AttributeInfo::makeBool(A_TIME, "", false);
    AttributeValue value(&info);
    RefPtr<SetTrueAnimator> animator(new SetTrueAnimator(Vec2<float>{1, 5}));
    value.setAnimator(animator.get(), 0);
    EXPECT_TRUE(value.getBool());
    EXPECT_EQ(animator->timeSpan().x, 1);
    EXPECT_EQ(animator->timeSpan().y, 5);
    EXPECT_EQ(animator->sampleCount(Vec2<float>{0, 100}), 1);
    std::ostringstream out;
    animator->dump(out, 1, "  ");
    EXPECT_TRUE(out.str().empty());
}
} // namespace regularAnimatorTest
