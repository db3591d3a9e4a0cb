#include "shaders/ShaderAppend.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "nodes/NodesTestSupport.h"

namespace shaderAppendTest
{
struct Arrays
{
    uint64_t level = 1;
    TrackedArray<ShaderNode> program{&level};
    TrackedArray<float> floats{&level};
    TrackedArray<Zizuza::Vec4<float>> colours{&level};
    TrackedArray<Zizuza::Matrix<float>> matrices{&level};
    TrackedArray<float> tables{&level};
};

struct Case
{
    const char* what;
    // Fills the array so that the next append would get `position`.
    std::function<void(Arrays&, size_t position)> fillTo;
    std::function<uint16_t(Arrays&, AppendLimitLog&)> append;
    std::function<size_t(const Arrays&)> length;
};

const float block[tableBlockLength] = {1.0f};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"program", [](Arrays& a, size_t n) { a.program.write().resize(n); },
         [](Arrays& a, AppendLimitLog& log) { return appendEntry(a.program, log); },
         [](const Arrays& a) { return a.program.size(); }},
        {"floats", [](Arrays& a, size_t n) { a.floats.write().resize(n); },
         [](Arrays& a, AppendLimitLog& log) { return appendFloat(a.floats, 2.0f, log); },
         [](const Arrays& a) { return a.floats.size(); }},
        {"colours", [](Arrays& a, size_t n) { a.colours.write().resize(n); },
         [](Arrays& a, AppendLimitLog& log) { return appendVec4(a.colours, {1, 2, 3, 4}, log); },
         [](const Arrays& a) { return a.colours.size(); }},
        {"matrices", [](Arrays& a, size_t n) { a.matrices.write().resize(n); },
         [](Arrays& a, AppendLimitLog& log) { return appendMatrix(a.matrices, Zizuza::Matrix<float>::identity(), log); },
         [](const Arrays& a) { return a.matrices.size(); }},
        {"table blocks", [](Arrays& a, size_t n) { a.tables.write().resize(n * tableBlockLength); },
         [](Arrays& a, AppendLimitLog& log) { return appendTableBlock(a.tables, block, log); },
         [](const Arrays& a) { return a.tables.size() / tableBlockLength; }},
    };
    return all;
}
} // namespace shaderAppendTest

using namespace shaderAppendTest;

TEST(ShaderAppend, PositionsUpTo65533AreHandedOutAndLaterOnesRefusedWithOneLinePerPass)
{
    NodesTestLog log;
    for (const Case& c : cases())
    {
        Arrays arrays;
        AppendLimitLog limit;
        c.fillTo(arrays, 65533);
        arrays.level = 2;
        EXPECT_EQ(c.append(arrays, limit), 65533) << c.what;
        EXPECT_EQ(c.length(arrays), 65534u) << c.what;
        EXPECT_TRUE(log.lines().empty()) << c.what;

        arrays.level = 3;
        EXPECT_EQ(c.append(arrays, limit), noneOperand) << c.what;
        EXPECT_EQ(c.append(arrays, limit), noneOperand) << c.what;
        EXPECT_EQ(c.length(arrays), 65534u) << c.what;
        EXPECT_EQ(log.count(), 1u) << c.what;
        EXPECT_TRUE(log.contains("beyond 65533")) << c.what;
        EXPECT_TRUE(limit.hasRefused()) << c.what;

        limit.beginPass();
        EXPECT_EQ(c.append(arrays, limit), noneOperand) << c.what;
        EXPECT_EQ(log.count(), 2u) << c.what;
        log.clear();
    }
}

TEST(ShaderAppend, AppendsGoThroughCopyOnWriteAndFillTheirValues)
{
    Arrays arrays;
    AppendLimitLog limit;
    EXPECT_EQ(appendEntry(arrays.program, limit), 0);
    EXPECT_TRUE((*arrays.program.get())[0].isBlank());
    const RefPtr<RefVector<ShaderNode>> held = arrays.program.data;

    arrays.level = 2;
    EXPECT_EQ(appendEntry(arrays.program, limit), 1);
    EXPECT_EQ(held->size(), 1u);
    EXPECT_EQ(arrays.program.level, 2u);
    EXPECT_EQ(arrays.program.size(), 2u);

    EXPECT_EQ(appendFloat(arrays.floats, 0.5f, limit), 0);
    EXPECT_EQ(appendFloat(arrays.floats, 1.5f, limit), 1);
    EXPECT_EQ((*arrays.floats.get())[1], 1.5f);

    float values[tableBlockLength];
    for (size_t i = 0; i < tableBlockLength; ++i)
        values[i] = float(i);
    EXPECT_EQ(appendTableBlock(arrays.tables, values, limit), 0);
    EXPECT_EQ(appendTableBlock(arrays.tables, values, limit), 1);
    ASSERT_EQ(arrays.tables.size(), 2 * tableBlockLength);
    EXPECT_EQ((*arrays.tables.get())[tableBlockLength + 255], 255.0f);
    EXPECT_FALSE(limit.hasRefused());
}
