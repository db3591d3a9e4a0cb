// The render priority of the engine: its range, and the per-device flag that makes a device
// follow it.
#include "render/RenderEngine.h"

#include "app/AppTestSupport.h"

#include <gtest/gtest.h>

TEST(RenderEngineTest, PriorityAboveHighIsRefusedAndKept)
{
    RenderEngine* engine = RenderEngine::instance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(RenderEngine::instance(), engine);
    appTest::logLines().clear();
    Log::addCallback(appTest::collectLine);
    engine->setRenderPriority(RenderEngine::PRIORITY_MEDIUM);
    EXPECT_EQ(engine->renderPriority(), 1u);
    for (std::uint32_t invalid : {3u, 0xFFFFFFFFu})
    {
        engine->setRenderPriority(invalid);
        EXPECT_EQ(engine->renderPriority(), 1u) << invalid;
    }
    engine->setRenderPriority(RenderEngine::PRIORITY_LOW);
    EXPECT_EQ(engine->renderPriority(), 0u);
    engine->setRenderPriority(RenderEngine::PRIORITY_HIGH);
    Log::removeCallback(appTest::collectLine);
    EXPECT_EQ(appTest::logLines().size(), 2u);
    EXPECT_EQ(appTest::countLinesContaining("Invalid render priority specified!"), 2);
}

TEST(RenderEngineTest, DevicesOutOfRangeIgnoreThePriorityFlag)
{
    RenderEngine* engine = RenderEngine::instance();
    const std::uint32_t beyond = engine->deviceCount();
    EXPECT_EQ(engine->device(beyond), nullptr);
    engine->setDeviceUsesPriority(beyond, true);
    EXPECT_FALSE(engine->deviceUsesPriority(beyond));
}

TEST(RenderEngineTest, LaunchesReadThePriorityWithoutCreatingTheEngine)
{
    RenderEngine::destroyInstance();
    EXPECT_EQ(RenderEngine::currentRenderPriority(), RenderEngine::PRIORITY_HIGH);
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_LOW);
    EXPECT_EQ(RenderEngine::currentRenderPriority(), RenderEngine::PRIORITY_LOW);
    RenderEngine::destroyInstance();
    EXPECT_EQ(RenderEngine::currentRenderPriority(), RenderEngine::PRIORITY_HIGH);
}
