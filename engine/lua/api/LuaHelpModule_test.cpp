/*
 * Tests the help module from scripts: queries against modules that the engine registers itself,
 * the printed help text, refused calls, and additions made by scripts. The fixture stores the
 * module in a global that the later snippets of a test use, so each snippet can stay short. The
 * last test also starts a second script, because additions live in the shared registry and not in
 * the script that made them.
 */
#include <string>

#include "lua/LuaApiRegistry.h"
#include "lua/api/LuaApiTestSupport.h"

namespace luaHelpModuleTest
{
class LuaHelpModuleTest : public luaApiTest::ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // The alias has its own name because the global help is already a function, which the
        // tests below call. Empty output means that the assignment raised no error.
        ASSERT_EQ(run("help_ = zizuza.help"), "");
    }
};

// Covers the query functions with one or more snippets each. The expected texts come from the
// declarations of other modules, so a change to one of those descriptions shows up here.
TEST_F(LuaHelpModuleTest, AnswersFromTheRegistry)
{
    const struct
    {
        const char* code;
        // The values as print joins them. For PROPS_ATTR_INFO, "number 4 false" means elements of
        // type number, a default array of length 4, and no write access.
        const char* printed;
    } cases[] = {
        {"print(table.concat(help_.functions('help'), ' '))",
         "addFunction addFunctionDoc addModule constantDoc constants functionDoc functions help modules properties "
         "propertiesDoc"},
        {"print(help_.modules().vec)",
         "Provides functionality for operations on 3D vectors. 3D vectors are stored and handled as 3D arrays."},
        {"print(help_.constants('matrix')[1], #help_.constants('matrix'))", "rotationOrder 1"},
        {"print(table.concat(help_.properties('apiinfo'), ' '))",
         "PROPS_ATTR_INFO PROPS_GRAPH_INFO PROPS_NODE_INFO PROPS_PIN_INFO PROPS_SYSTEM_INFO"},
        {"local d = help_.functionDoc('vec', 'add') print(d.module, d.name, d.description, #d.params, #d.returns, "
         "d.params[2].name, d.params[2].type, d.returns[1].name)",
         "vec add Adds 2 vectors. 2 1 vec1 vec sum"},
        {"local d = help_.constantDoc('matrix', 'rotationOrder') print(d.description, d.values.ROT_YZX)",
         "Rotation orders for matrix rotations. 3"},
        {"local p = help_.propertiesDoc('util', 'PROPS_C_ARRAY') local l = p.properties.length "
         "print(p.description, l.type, l.writable, l.defaultValue, l.description, p.properties.ptr.type)",
         "Table wrapping a C-Array. number true 0 Lenght of the array (number of elements). userdata"},
        {"local p = help_.propertiesDoc('apiinfo', 'PROPS_NODE_INFO') local c = p.properties.attributeCount "
         "print(p.description, c.type, c.writable, c.defaultValue, c.description, p.properties.category.type)",
         "Table with info about a node type. number false 0 The number of attributes for nodes of this type. string"},
        {"local p = help_.propertiesDoc('apiinfo', 'PROPS_ATTR_INFO').properties.defaultInts "
         "print(p.type, #p.defaultValue, p.writable)",
         "number 4 false"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(run(entry.code), entry.printed);
    }
}

TEST_F(LuaHelpModuleTest, HelpPrintsTheTextOfNativeFunctionsOnly)
{
    const std::string vecAdd = run("help(zizuza.vec.add)");
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // text and leaves the rest open.
    EXPECT_EQ(vecAdd.rfind("add\n\nAdds 2 vectors.\n\n\t@par\tvec0           \tvec       \tfirst vector.\n", 0), 0u)
        << vecAdd;
    EXPECT_NE(vecAdd.find("\t@ret\tsum            \tvec       \tvec0 + vec1\n"), std::string::npos) << vecAdd;
    // Takes what follows the last line break, which is the usage line.
    EXPECT_EQ(vecAdd.substr(vecAdd.rfind('\n') + 1), "usage: sum = add(vec0, vec1)");
    // The global print is the common module's function.
    const std::string print = run("help(print)");
    EXPECT_EQ(print.substr(print.rfind('\n') + 1), "usage: print(value)");
    // A function written in Lua is skipped without output, whereas the native but unregistered one
    // below gets a text saying that there is no help.
    EXPECT_EQ(run("help(function() end)"), "");
    setGlobal("unregistered", [](lua_State*) { return 0; });
    EXPECT_EQ(run("help(unregistered)"), "No help available");
    // The last argument decides, so the leading 1 is ignored; six characters cover the name and
    // the blank line after it.
    EXPECT_EQ(run("help(1, zizuza.help.help)").substr(0, 6), "help\n\n");
}

// The last case leaves out the description of an argument, which raises while the list is read,
// before anything is merged.
TEST_F(LuaHelpModuleTest, RefusedQueriesAndDocumentation)
{
    const struct
    {
        const char* code;
        const char* message;
    } cases[] = {
        {"help_.functions('nosuchmodule')", "no documentation found for zizuza.nosuchmodule"},
        {"help_.properties({})", "bad argument #1"},
        {"help_.functionDoc('vec', 'nosuch')", "no documentation found for zizuza.vec.nosuch"},
        {"help_.constantDoc('vec', 'nosuch')", "no documentation found for zizuza.vec.nosuch"},
        {"help_.propertiesDoc('apiinfo', 'PROPS_NONE')", "no documentation found for zizuza.apiinfo.PROPS_NONE"},
        {"help_.addFunctionDoc('vec', 'add', 'd', 1, {})", "expecting a table with argument parameters"},
        {"help_.addFunctionDoc('vec', 'add', 'd', {}, nil)", "expecting a table with return parameters"},
        {"help_.addFunctionDoc('nomodule', 'f', 'd', {}, {})",
         "attempt to add documentation to function f which belongs to nonexistent module nomodule"},
        {"help_.addFunctionDoc('vec', 'nosuch', 'd', {}, {})", "Function nosuch wasn't added to module vec"},
        {"help_.addFunctionDoc('vec', 'add', 'd', {{name = 'a', type = 'number'}}, {})", "bad argument"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        const std::string result = run(entry.code);
        // The result must start as an error, and the message may stand anywhere after that, since
        // the script position comes in between.
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        EXPECT_NE(result.find(entry.message), std::string::npos) << result;
    }
}

// What scripts add stays for later scripts; a function without code raises an error there.
TEST_F(LuaHelpModuleTest, ScriptsDocumentTheirOwnModules)
{
    // Documents the same function twice: the second description replaces the first, and the
    // parameter list still has one entry instead of two.
    EXPECT_EQ(run("help_.addModule('luahelptest', 'Test module of the help tests.') "
                  "help_.addFunction('luahelptest', 'f') "
                  "local entry = {{name = 'count', type = 'number', description = 'How many.'}} "
                  "help_.addFunctionDoc('luahelptest', 'f', 'Does f.', entry, {}) "
                  "help_.addFunctionDoc('luahelptest', 'f', 'Does f again.', entry, {}) "
                  "local d = help_.functionDoc('luahelptest', 'f') "
                  "print(d.description, #d.params, d.params[1].name, d.params[1].description, #d.returns)"),
              "Does f again. 1 count How many. 0");
    // Adding an existing module again must not change its description.
    EXPECT_EQ(run("help_.addModule('vec', 'Another description.') print(help_.modules().vec)"),
              "Provides functionality for operations on 3D vectors. 3D vectors are stored and handled as 3D arrays.");
    // Adding an existing function again must not remove its code: the third component is still 3 +
    // 1 = 4.
    EXPECT_EQ(run("help_.addFunction('vec', 'add') print(zizuza.vec.add({1, 2, 3}, {1, 1, 1})[3])"), "4");
    // The entry exists with documentation but holds no function.
    EXPECT_FALSE(LuaApiRegistry::instance().functionDoc("luahelptest", "f").function);

    luaTest::RecordingListener listener;
    LuaScript later("zizuza.luahelptest.f(1)", "", &listener, nullptr);
    EXPECT_EQ(luaTest::printedOrError(later, listener), "error: s:1: function luahelptest.f has no implementation");
}
} // namespace luaHelpModuleTest
