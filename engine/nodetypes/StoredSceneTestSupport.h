#pragma once
// Test helpers for items stored by older versions: a scene read at a given version, built with
// the catalogue's types and then converted as a scene reader converts it.

#include <memory>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace storedSceneTest
{

using Matrix = Zizuza::Matrix<float>;

class StoredSceneTest : public liveGraphTest::LiveGraphTest
{
protected:
    std::unique_ptr<RootNodeGraph> scene = std::make_unique<RootNodeGraph>();

    void TearDown() override
    {
        scene.reset();
        LiveGraphTest::TearDown();
    }

    // Empties the scene; items created afterwards carry the version.
    void storeAt(uint32_t version) { scene->init(version, false); }
    Node* create(NodeType type) { return scene->createNode(type, 0, "", false, true, {0, 0}); }
    void convert() { scene->convertAndEvaluate(false); }
};

inline void expectNearMatrix(const Matrix& actual, const Matrix& expected, float tolerance = 1e-5f)
{
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " column " << c;
}

} // namespace storedSceneTest
