/*
 * The single test only reads the registry and never starts the registration itself, so it can pass
 * only when the node module's static initializer has run in the test program before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/LuaApiRegistry.h"

namespace luaNodeModuleTest
{
TEST(LuaNodeModule, RegistersEveryFunctionWithItsDocumentation)
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    const std::vector<std::string> functions = registry.functionNames("node");
    // 9 item, 21 pin, 16 attribute and 8 animator functions. Adding or removing one changes this
    // number.
    EXPECT_EQ(functions.size(), 54u);
    for (const std::string& name : functions)
    {
        const LuaFunctionDoc& doc = registry.functionDoc("node", name.c_str());
        EXPECT_NE(doc.function, nullptr) << name;
        EXPECT_FALSE(doc.description.empty()) << name;
        EXPECT_FALSE(doc.params.empty()) << name;
    }
    const LuaFunctionDoc& arrayAnimator = registry.functionDoc("node", "setArrayAnimator");
    // Stops the test on a wrong count, because back() on an empty list is undefined.
    ASSERT_EQ(arrayAnimator.params.size(), 7u);
    EXPECT_EQ(arrayAnimator.params.back().name, "evaluate");
    // Expected in alphabetical order, not in the order of registration, which begins with
    // PROPS_NODE_ITEM.
    EXPECT_EQ(registry.propertiesNames("node"),
              (std::vector<std::string>{"PROPS_ATTRIBUTE_INFO", "PROPS_NODE_INFO", "PROPS_NODE_ITEM", "PROPS_PIN_INFO"}));
    EXPECT_EQ(registry.variableNames("node"), std::vector<std::string>{"nodeType"});
    EXPECT_EQ(registry.functionDoc("node", "setPinValue").description,
              "Sets the value attribute of a connected node through the pin. This means that the value is clamped in "
              "the range of the pin (if applicable).");
}
} // namespace luaNodeModuleTest
