#include "lua/LuaApiRegistry.h"

#include "app/AppTestSupport.h"
#include "app/ResourceData.h"

namespace luaApiRegistryTest
{

TEST(LuaApiRegistry, TheScriptGraphHelpIsAddedOnceHoweverOftenTheLibraryStarts)
{
    std::string errorText;
    ASSERT_TRUE(zizuzaApp().start("client", errorText)) << errorText;
    const ResourceSlotData& help = resourceSlots[ResourceSlot::scriptGraphHelp];
    ASSERT_GT(help.byteCount, 0);
    const std::string expected(reinterpret_cast<const char*>(help.data), size_t(help.byteCount));
    zizuzaApp().stop();
    ASSERT_TRUE(zizuzaApp().start("client", errorText)) << errorText;
    zizuzaApp().stop();

    const std::string* documentation = LuaApiRegistry::instance().documentation("scriptgraph");
    ASSERT_NE(documentation, nullptr);
    EXPECT_EQ(*documentation, expected);
}

} // namespace luaApiRegistryTest
