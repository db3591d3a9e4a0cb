/*
 * Lets a test drive a navigator through real pins and read the outcome back from them. A test
 * calls startWith() once to build the nodes and attach the flush counter, then place() to set the
 * pins, then navigator(), whose constructor takes its up vector from those pins. TearDown()
 * detaches the counter before the base fixture goes down.
 */
#pragma once
// Test helpers of the camera navigators: a live graph with a camera node, a render target that
// renders a stand-in render target node (a resolution pin, nothing else) and scene bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/TestNodeTypeIds.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "render/CameraNavigator.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"

namespace cameraNavigatorTest
{

using Vec3 = Zizuza::Vec3<float>;

constexpr NodeType navigatorRenderTarget = NodeType(testNodeTypeIds::NAVIGATOR_RENDER_TARGET);

inline void registerNavigatorRenderTarget()
{
    // Static, so that calling this for every test builds the pin table and the node info once per
    // process.
    static const NodePinInfo pins[] = {
        NodePinInfo::makeIntPin(P_RESOLUTION, "Resolution", "", NT_INT,
                                IntRangeInfo().setVec2(1024, 1024, 1, 65536, 0, 1, 65536)),
    };
    static const NodeInfo info(navigatorRenderTarget, PT_RENDERTARGET, "", "Navigator render target", 0, 0,
                               createNodeOfClass<liveGraphTest::TestNode>, pins, 1, nullptr, 0);
}

inline bool isFiniteVector(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The tolerance applies to each component by itself, not to the distance between the points.
inline void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline float distance(const Vec3& a, const Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class CameraNavigation : public liveGraphTest::LiveGraphTest
{
protected:
    Node* camera = nullptr;
    Node* renderTargetNode = nullptr;
    RenderEngine engine;
    // Declared after the engine it refers to, so it is constructed later and destroyed first.
    RenderTarget renderTarget{engine};
    int flushes = 0;

    // Counts into the fixture's own counter, which makes it possible to test how often an
    // operation flushes.
    struct FlushCounter : UpdateObserver
    {
        int* count;
        explicit FlushCounter(int* target) : count(target) {}
        void update() override { ++*count; }
    };
    std::unique_ptr<FlushCounter> flushCounter;

    // The ASSERT macros return from this helper only, not from the test that called it, so a
    // failure can leave the later members null.
    void startWith(NodeType cameraType)
    {
        registerNavigatorRenderTarget();
        camera = root->createNode(cameraType, 0, "", false, true, {0, 0});
        ASSERT_NE(camera, nullptr);
        camera->evaluate(false);
        renderTargetNode = root->createNode(navigatorRenderTarget, 0, "", false, true, {0, 0});
        ASSERT_NE(renderTargetNode, nullptr);
        renderTarget.setRenderTargetNode(renderTargetNode);
        flushCounter = std::make_unique<FlushCounter>(&flushes);
        changes().addUpdateObserver(flushCounter.get());
    }

    void TearDown() override
    {
        // The counter is missing when startWith() was not called or returned early. It must be
        // unregistered while it still exists, as the fixture's members are destroyed only after
        // TearDown().
        if (flushCounter)
            changes().removeUpdateObserver(flushCounter.get());
        LiveGraphTest::TearDown();
    }

    // Does not touch the up vector of a navigator created earlier, so tests create a new one after
    // placing the camera.
    void place(const Vec3& position, const Vec3& target, const Vec3& up)
    {
        camera->pin(P_POSITION).writeFloat3(position, 3);
        camera->pin(P_TARGET).writeFloat3(target, 3);
        camera->pin(P_UP).writeFloat3(up, 3);
    }

    Vec3 position() { return camera->pin(P_POSITION).readFloat3(); }
    Vec3 target() { return camera->pin(P_TARGET).readFloat3(); }
    Vec3 up() { return camera->pin(P_UP).readFloat3(); }

    // Makes a new navigator on each call; a test that needs the navigation up to carry over
    // between operations has to hold on to one.
    RefPtr<CameraNavigator> navigator() { return CameraNavigator::create(camera); }
};

} // namespace cameraNavigatorTest
