#include "shaders/ProjectionCompilers.h"

#include <gtest/gtest.h>

#include <limits>

#include "nodetypes/ProjectionNode.h"

#include "shaders/ShaderTestSupport.h"

using ProjectionCompilersTest = shaderTest::ShaderTest;
using shaderTest::N;
using shaderTest::Words;

namespace projectionCompilersTest
{
Zizuza::Matrix<float> scaleAndMove(float s, float x)
{
    return {{{s, 0, 0, x}, {0, s, 0, 0}, {0, 0, s, 0}}};
}

void expectMatrix(const Zizuza::Matrix<float>& actual, const Zizuza::Matrix<float>& expected)
{
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_FLOAT_EQ(actual.m[r].x, expected.m[r].x) << "row " << r;
        EXPECT_FLOAT_EQ(actual.m[r].y, expected.m[r].y) << "row " << r;
        EXPECT_FLOAT_EQ(actual.m[r].z, expected.m[r].z) << "row " << r;
        EXPECT_FLOAT_EQ(actual.m[r].w, expected.m[r].w) << "row " << r;
    }
}
} // namespace projectionCompilersTest

using projectionCompilersTest::expectMatrix;
using projectionCompilersTest::scaleAndMove;

TEST_F(ProjectionCompilersTest, SpaceProjectionsWriteSourceKindAndBothTransforms)
{
    struct Case
    {
        NodeType type;
        uint16_t kind;
    };
    const Case cases[] = {{NT_PROJ_SPHERICAL, 1}, {NT_PROJ_CYLINDRICAL, 2}, {NT_PROJ_PERSPECTIVE, 3},
                          {NT_PROJ_BOX, 4},       {NT_PROJ_LINEAR, N}};
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* checks = make(NT_TEX_CHECKS);
        Node* projection = put(*checks, P_PROJECTION, c.type);
        projection->pin(P_POSITION_TYPE).writeInt(PROJECTION_NORMAL_SPACE, 0);
        const size_t matrices = system.matrixCount();
        const uint16_t index = system.compileTexture(checks, N);
        // The checks entry, then its projection entry directly behind it.
        EXPECT_EQ(system.wordAt(index, 1), index + 1) << c.type;
        const Words words = shaderTest::entryWords(system, uint16_t(index + 1));
        const uint16_t projectionMatrix = c.type == NT_PROJ_LINEAR ? N : uint16_t(matrices);
        const uint16_t textureMatrix = uint16_t(c.type == NT_PROJ_LINEAR ? matrices : matrices + 1);
        EXPECT_EQ(words, (Words{4, c.kind, projectionMatrix, textureMatrix, N, N, N, N})) << c.type;
        // The projection's transform entry comes before the texture's.
        if (c.type != NT_PROJ_LINEAR)
            EXPECT_EQ(shaderTest::entryWords(system, uint16_t(index + 2)),
                      (Words{900, projectionMatrix, N, N, N, N, N, N}));
        EXPECT_EQ(system.wordAt(uint16_t(system.entryCount() - 1), 1), textureMatrix) << c.type;
        EXPECT_TRUE(faultsOf(system).empty());
    }
}

TEST_F(ProjectionCompilersTest, EmptyProjectionPinGivesTheCallersSource)
{
    ShaderSystem system;
    Node* checks = make(NT_TEX_CHECKS);
    clearPin(*checks, P_PROJECTION);
    clearPin(*checks, P_TRANSFORM);
    const uint16_t index = system.compileTexture(checks, N);
    EXPECT_EQ(shaderTest::entryWords(system, system.wordAt(index, 1)), (Words{1, N, N, N, N, N, N, N}));
}

TEST_F(ProjectionCompilersTest, MeshUvSetsFollowTheirValueNode)
{
    ShaderSystem system;
    Node* first = make(NT_TEX_IMAGE);
    Node* second = make(NT_TEX_IMAGE);
    Node* uv = make(NT_PROJ_UVW);
    clearPin(*first, P_TRANSFORM);
    first->pin(P_PROJECTION).connectTo(uv, 0);
    second->pin(P_PROJECTION).connectTo(uv, 0);
    ASSERT_EQ(held(*second, P_PROJECTION), uv);
    const uint16_t a = system.wordAt(system.compileTexture(first, N), 4);
    const uint16_t b = system.wordAt(system.compileTexture(second, N), 4);
    ASSERT_NE(a, b) << "each texture has a projection entry of its own";
    EXPECT_EQ(shaderTest::entryWords(system, a), (Words{2, N, N, N, N, N, N, N}));
    EXPECT_EQ(system.wordAt(b, 0), 2);

    Node* uvSet = held(*uv, P_UV_SET);
    const size_t entries = system.entryCount();
    struct Edit
    {
        int32_t value;
        uint16_t source;
    };
    for (const Edit& edit : {Edit{3, 257}, Edit{2, 256}, Edit{1, 2}, Edit{7, 257}})
    {
        setValue(*uvSet, [&](AttributeValue& value) { value.setInt(edit.value); });
        system.update(5);
        EXPECT_EQ(system.wordAt(a, 0), edit.source) << edit.value;
        EXPECT_EQ(system.wordAt(b, 0), edit.source) << edit.value;
    }
    EXPECT_EQ(system.entryCount(), entries) << "no recompile";
}

TEST_F(ProjectionCompilersTest, SharedSphericalProjectionKeepsEachTexturesTransform)
{
    ShaderSystem system;
    Node* first = make(NT_TEX_CHECKS);
    Node* second = make(NT_TEX_CHECKS);
    Node* sphere = make(NT_PROJ_SPHERICAL);
    first->pin(P_PROJECTION).connectTo(sphere, 0);
    second->pin(P_PROJECTION).connectTo(sphere, 0);
    ASSERT_EQ(held(*second, P_PROJECTION), sphere);
    const uint16_t a = system.wordAt(system.compileTexture(first, N), 1);
    const uint16_t b = system.wordAt(system.compileTexture(second, N), 1);
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(system.wordAt(a, w), system.wordAt(b, w)) << w;
    EXPECT_NE(system.wordAt(a, 3), system.wordAt(b, 3));

    setValue(*held(*sphere, P_POSITION_TYPE), [](AttributeValue& value) { value.setInt(PROJECTION_WORLD_SPACE); });
    system.update(2);
    EXPECT_EQ(system.wordAt(a, 0), PROJECTION_WORLD_SPACE);
    EXPECT_EQ(system.wordAt(b, 0), PROJECTION_WORLD_SPACE);
}

TEST_F(ProjectionCompilersTest, TransformsAreStoredInvertedAndKeptCurrent)
{
    ShaderSystem system;
    Node* first = make(NT_TEX_CHECKS);
    Node* second = make(NT_TEX_CHECKS);
    clearPin(*first, P_PROJECTION);
    clearPin(*second, P_PROJECTION);
    Node* transform = make(NT_TRANSFORM_VALUE);
    first->pin(P_TRANSFORM).connectTo(transform, 0);
    second->pin(P_TRANSFORM).connectTo(transform, 0);
    ASSERT_EQ(held(*second, P_TRANSFORM), transform);
    first->pin(P_TRANSFORM).writeMatrix(scaleAndMove(2.0f, 1.0f), 0);

    const size_t matrices = system.matrixCount();
    const uint16_t a = system.wordAt(system.compileTexture(first, N), 1);
    const uint16_t b = system.wordAt(system.compileTexture(second, N), 1);
    EXPECT_EQ(system.matrixCount(), matrices + 1) << "one matrix per transform node";
    EXPECT_EQ(system.wordAt(a, 3), system.wordAt(b, 3));
    expectMatrix(system.matrixAt(system.wordAt(a, 3)), scaleAndMove(0.5f, -0.5f));

    const size_t entries = system.entryCount();
    first->pin(P_TRANSFORM).writeMatrix(scaleAndMove(4.0f, 0.0f), 2);
    system.update(4);
    expectMatrix(system.matrixAt(system.wordAt(a, 3)), scaleAndMove(0.25f, 0.0f));
    EXPECT_EQ(system.entryCount(), entries);
}

TEST_F(ProjectionCompilersTest, SingularTransformsStoreTheIdentityWithOneLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Zizuza::Matrix<float> cases[] = {
        scaleAndMove(0.0f, 1.0f),
        {{{1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 1, 0}}},
        scaleAndMove(1.0f, nan),
        scaleAndMove(1e-30f, 0.0f),
    };
    for (const Zizuza::Matrix<float>& m : cases)
    {
        shaderTest::LogLineCount lines("cannot be inverted");
        expectMatrix(invertedTransform(m, nullptr), Zizuza::Matrix<float>::identity());
        EXPECT_EQ(lines.count(), 1);
    }
    shaderTest::LogLineCount lines("cannot be inverted");
    expectMatrix(invertedTransform(Zizuza::Matrix<float>::identity(), nullptr), Zizuza::Matrix<float>::identity());
    EXPECT_EQ(lines.count(), 0);
}
