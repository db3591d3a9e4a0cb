// The render priority of the engine: its range, and the per-device flag that makes a device
// follow it.
#include "render/RenderEngine.h"

#include "app/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace renderEngineTest {

std::vector<std::string>& lines()
{
    static std::vector<std::string> captured;
    return captured;
}

void capture(const char* line)
{
    lines().emplace_back(line);
}

} // namespace renderEngineTest

using namespace renderEngineTest;

TEST(RenderEngineTest, PriorityAboveHighIsRefusedAndKept)
{
    RenderEngine* engine = RenderEngine::instance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(RenderEngine::instance(), engine);
    lines().clear();
    Log::addCallback(&capture);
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
    Log::removeCallback(&capture);
    ASSERT_EQ(lines().size(), 2u);
    for (const std::string& line : lines())
        EXPECT_NE(line.find("Invalid render priority specified!"), std::string::npos) << line;
}

TEST(RenderEngineTest, DevicesOutOfRangeIgnoreThePriorityFlag)
{
    RenderEngine* engine = RenderEngine::instance();
    const std::uint32_t beyond = engine->deviceCount();
    EXPECT_EQ(engine->device(beyond), nullptr);
    engine->setDeviceUsesPriority(beyond, true);
    EXPECT_FALSE(engine->deviceUsesPriority(beyond));
}
