/*
 * Checks the conversion of swatch colours in both directions through a script's printed text.
 */
#include "lua/gui/LuaColourSwatch.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaColourSwatchTest
{

using LuaColourSwatchTest = appTest::StartedAppTest;

TEST_F(LuaColourSwatchTest, BytesBecomeLinearChannelsAndPickedChannelsAreTruncatedToBytes)
{
    // Three bytes leave alpha at 0; 51 / 255 gives 0.2. Picking 0.999 and 0.5 gives 254.7 and
    // 127.5, cut to 254 and 127, and the bound table receives the same bytes as the callback.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local data = gui.createPropertyTable()
        local s = gui.create({type = T.COLOUR_SWATCH, colour = {255, 0, 0},
                              callback = function(c, e) print('event', e, table.concat(c.colour, ' ')) end})
        print(zizuza.widgettest.shown(s))
        s.colour = {51, 102, 255, 255}
        gui.bind(s, 'colour', data, 'c')
        print(zizuza.widgettest.shown(s))
        zizuza.widgettest.pickColour(s, 0.999, 0.5, 0)
        print(table.concat(data.c, ' '))
    )"),
              "1.000000 0.000000 0.000000 0.000000\n0.200000 0.400000 1.000000 1.000000\n"
              "event 13 254 127 0 255\n254 127 0 255");
}

} // namespace luaColourSwatchTest
