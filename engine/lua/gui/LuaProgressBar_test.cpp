/*
 * Checks by script that the property keeps the number it was given while the bar shows a bounded
 * one.
 */
#include "lua/gui/LuaProgressBar.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaProgressBarTest
{

using LuaProgressBarTest = appTest::StartedAppTest;

TEST_F(LuaProgressBarTest, ProgressPastTheEndsIsAFullBarOrTheIndefiniteAnimation)
{
    // Each expected text is the property as the script reads it, then the shown number with six
    // decimals, which rounds 0.999999999 to 1.000000.
    const std::pair<const char*, const char*> cases[] = {
        {"0.25", "0.25 0.250000"}, {"1.0", "1 1.000000"}, {"1.5", "1.5 1.000000"},
        {"-0.1", "-0.1 -1.000000"}, {"0", "0 0.000000"},
    };
    for (const auto& [progress, expected] : cases)
        EXPECT_EQ(luaGuiTest::runGuiScript(std::string(R"(
            local p = gui.create({type = T.PROGRESS_BAR, text = 'busy', progress = )") + progress + R"(})
            print(string.format('%g', p.progress), zizuza.widgettest.shown(p))
        )"),
                  expected)
            << progress;
}

} // namespace luaProgressBarTest
