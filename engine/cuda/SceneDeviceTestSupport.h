#pragma once
// Test support: a live scene graph beside one stand-in render device, for tests that compile
// scenes from nodes and render them through the device.

#include <memory>

#include "cuda/CudaRenderDevice.h"
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "geometry/scene/SceneGraphTest.h"

namespace sceneDeviceTest
{
class SceneDeviceTest : public sceneGraphTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        session.start();
    }

    void TearDown() override
    {
        session.stop();
        SceneGraphTest::TearDown();
    }

    renderDeviceTest::StandInDeviceSession session;
    std::unique_ptr<CudaRenderDevice>& device = session.device;
    renderDeviceTest::RequiredKernels requiredKernels;
};
} // namespace sceneDeviceTest
