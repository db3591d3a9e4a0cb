/*
 * Tests the component base class through a small editor widget and a Lua module that exists only
 * here. The module's functions create and update editors, read both their property set and their
 * JUCE side, and play the user's input. Most tests run a script through the fixture's run and
 * compare everything it printed, or its error, with one expected text. A static counter of living
 * editors shows whether a finished run deleted its components.
 */
#include "lua/LuaComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <lua.hpp>

#include <thread>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaTestSupport.h"
#include "lua/LuaValueConversion.h"

namespace luaComponentTest
{
using luaTest::RecordingListener;

// Must agree with the name table: 14 gives the TEXT_EDITOR and NEW_TEXT_EDITOR that the tests
// expect.
constexpr int32_t textEditorType = 14;
// Scripts print the event numbers, so 13 and 2 turn up again in the expected texts.
constexpr int32_t valueChange = 13;
constexpr int32_t mouseDown = 2;

class TestEditorProperties : public LuaComponentProperties
{
public:
    TestEditorProperties() : LuaComponentProperties(textEditorType)
    {
        add("text", Property(true, "The text.", LuaValue(""), true));
        add("values", Property(true, "Some numbers.", LuaValueArray(0, LuaValue::INTEGER), true));
        // Not bindable, and off by default, so only a test that asks for it gets a report during
        // applyProperties.
        add("echo", Property(true, "Reports the text to its binding when applied.", LuaValue(false), false));
    }
};

// A text editor as a widget class builds one: a label as its JUCE side, "text" and "values"
// bindable, the text "reject" not acceptable. The user's input is played by the test module.
class TestEditor : public LuaComponent, public juce::Label
{
public:
    // Counts constructions minus destructions over the whole process, so a test that expects 0
    // also relies on earlier editors being gone.
    static int alive;

    explicit TestEditor(LuaApiContext* context) : LuaComponent(context, std::make_unique<TestEditorProperties>())
    {
        ++alive;
    }
    ~TestEditor() override { --alive; }

    bool applyProperties() override
    {
        const std::string text = LuaComponent::properties().get("text").value().getString();
        // Nothing is sent to label listeners: a value set by the script must not look like user
        // input.
        setText(juce::String::fromUTF8(text.c_str()), juce::dontSendNotification);
        // This makes an update report back to the binding that may have caused it, the loop that
        // the test with echo = true exercises.
        if (LuaComponent::properties().get("echo").value().getBool())
            notifyBinding("text");
        // The verdict comes last, so a refused text is already in the label; the update test
        // expects to see it there.
        return text != "reject";
    }

    void userTyped(const std::string& text)
    {
        // The property is written first because both the binding and the event callback may read
        // it: the callback must find the new text, not the old one.
        LuaComponent::properties().get("text").setValue(LuaValue(text));
        notifyBinding("text");
        fireEvent(valueChange);
    }

    // The same order as for typed text, but through the array setter, so array properties take the
    // binding path too.
    void userEnteredValues(const LuaValueArray& values)
    {
        LuaComponent::properties().get("values").setArrayValue(values);
        notifyBinding("values");
        fireEvent(valueChange);
    }
};
int TestEditor::alive = 0;

// A component without a JUCE side.
class Bare : public LuaComponent
{
public:
    // Type 2 makes the default name NEW_BUTTON, which the expected error line contains; the null
    // context means that no script is involved.
    Bare() : LuaComponent(nullptr, std::make_unique<LuaComponentProperties>(2)) {}
    bool applyProperties() override { return true; }
};

// Narrows a checked component to the test widget. luaL_error does not return, so callers can use
// the result without a null test.
TestEditor* checkEditor(lua_State* L, int index)
{
    auto* editor = dynamic_cast<TestEditor*>(luaCheckComponent(L, index));
    if (editor == nullptr)
        luaL_error(L, "not a test editor");
    return editor;
}

// As the gui module's create: the table fills a default set, the component takes it.
int create(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    // Starts from the defaults, so keys that the script's table leaves out get their default
    // values.
    TestEditorProperties values;
    luaReadProperties(L, 1, values);
    auto editor = std::make_unique<TestEditor>(context);
    if (!editor->updateProperties(values))
        luaL_error(L, "invalid component properties");
    // Ownership passes on only here, after the update was accepted; until then the unique_ptr
    // holds the editor and a refused one never reaches the script.
    luaPushComponent(L, editor.release());
    return 1;
}

int update(lua_State* L)
{
    LuaComponent* component = luaCheckComponent(L, 1);
    // Starts from a copy of the current state, so keys missing from the table keep their values.
    // The component itself changes only in updateProperties.
    LuaProperties values = component->properties();
    luaReadProperties(L, 2, values);
    // A refusal is returned as false instead of being raised as in create, so a script can go on
    // and look at what was kept.
    lua_pushboolean(L, component->updateProperties(values));
    return 1;
}

int property(lua_State* L)
{
    const LuaProperties::Property& entry = luaCheckComponent(L, 1)->properties().get(luaL_checkstring(L, 2));
    // An entry holds either one value or an array, and each kind has its own accessor and push
    // function.
    if (entry.isArray())
        luaPushValueArray(L, entry.arrayValue());
    else
        luaPushValue(L, entry.value());
    return 1;
}

// What the JUCE side shows: text, name, enablement and tooltip.
int shown(lua_State* L)
{
    TestEditor* editor = checkEditor(L, 1);
    luaPushString(L, editor->getText());
    luaPushString(L, editor->getName());
    // Qualified because both bases have an isEnabled; this one asks the label, not the property
    // set.
    lua_pushboolean(L, editor->juce::Label::isEnabled());
    luaPushString(L, editor->getTooltip());
    return 4;
}

int same(lua_State* L)
{
    // Compares the C++ pointers behind the two handles, so it does not depend on how Lua compares
    // the handles themselves.
    lua_pushboolean(L, luaCheckComponent(L, 1) == luaCheckComponent(L, 2));
    return 1;
}

// User input arrives from the toolkit; the gui call that waited raises what a callback left.
int type(lua_State* L)
{
    // Input first, then the raise: an error of a binding callback is only kept while userTyped
    // runs, and without the second call the script would never see it.
    checkEditor(L, 1)->userTyped(luaL_checkstring(L, 2));
    LuaApiContext::get(L)->raisePendingCallbackError();
    return 0;
}

int enterValues(lua_State* L)
{
    // Argument 1 is the editor, so the array has one slot less than there are arguments. For
    // (editor, 7, 8, 9) the top is 4, the size 3, and indices 2 to 4 fill slots 0 to 2.
    LuaValueArray values(size_t(lua_gettop(L) - 1), LuaValue::INTEGER);
    for (int index = 2; index <= lua_gettop(L); ++index)
        values.set(size_t(index - 2), LuaValue(int32_t(luaL_checkinteger(L, index))));
    checkEditor(L, 1)->userEnteredValues(values);
    LuaApiContext::get(L)->raisePendingCallbackError();
    return 0;
}

// A mouse button pressed on the editor, delivered by the message loop while the script waits.
int postClick(lua_State* L)
{
    TestEditor* editor = checkEditor(L, 1);
    const int x = int(luaL_checkinteger(L, 2));
    const int y = int(luaL_checkinteger(L, 3));
    // Only queues the click, so the callback runs later, inside wait. The lambda holds a plain
    // pointer: the editor must still exist when the message is delivered, so a script has to wait
    // before its run ends.
    juce::MessageManager::callAsync([editor, x, y] { editor->fireMouseEvent(mouseDown, x, y, 0.0f, 0.0f); });
    return 0;
}

int wait(lua_State* L)
{
    // When a mouse callback fails, this call raises its error and the push below is not reached;
    // "waited" in the output therefore proves a normal end.
    LuaApiContext::get(L)->runNestedMessageLoop(int(luaL_checkinteger(L, 1)));
    lua_pushstring(L, "waited");
    return 1;
}

// The initializer is run for its effect: it registers the module during static initialization,
// before the tests start, so that scripts find zizuza.componenttest. The int only gives the lambda
// a variable to initialize.
const int testModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("componenttest", "Functions of the component tests.");
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"create", create}, {"update", update},           {"property", property}, {"shown", shown},
        {"same", same},     {"type", type},               {"enterValues", enterValues},
        {"postClick", postClick}, {"wait", wait},
    };
    for (const auto& [name, function] : functions)
        registry.addFunction("componenttest", name, function);
    return 0;
}();

class LuaComponentTest : public appTest::StartedAppTest
{
protected:
    // What the run printed, or its error.
    static std::string run(const std::string& text)
    {
        // Declared before the script, so it is destroyed after it and can still take output while
        // the script is torn down.
        RecordingListener listener;
        LuaScript script("local t, gui = zizuza.componenttest, zizuza.gui\n" + text, LuaApiContext::STANDALONE, "",
                         &listener);
        return luaTest::printedOrError(script, listener);
    }
};

TEST_F(LuaComponentTest, TheBasePropertiesAndTheirDefaults)
{
    EXPECT_STREQ(componentTypeName(0), "INVALID_COMPONENT");
    EXPECT_STREQ(componentTypeName(15), "WINDOW");
    // 15 is the last valid number, so 16 and -1 check both ends of the range test.
    EXPECT_STREQ(componentTypeName(16), "UNKNOWN_COMPONENT");
    EXPECT_STREQ(componentTypeName(-1), "UNKNOWN_COMPONENT");
    const LuaComponentProperties documentation(LuaComponentProperties::documentationType);
    EXPECT_EQ(documentation.get("type").value().getInt(), -1);
    EXPECT_STREQ(documentation.get("name").value().getString(), "");
    EXPECT_EQ(documentation.map().size(), 10u);
    const LuaComponentProperties slider(11);
    EXPECT_FALSE(slider.get("type").isWritable());
    EXPECT_TRUE(slider.get("enable").isBindable());
    EXPECT_FALSE(slider.get("width").isBindable());

    // The printed values are separated by a space, so the empty tooltip leaves "tooltip " with a
    // trailing space in the expected text.
    EXPECT_EQ(run(R"(
        local editor = t.create({})
        for _, key in ipairs({'type', 'name', 'enable', 'x', 'y', 'width', 'height', 'tooltip'}) do
            print(key, t.property(editor, key))
        end
        print(t.property(editor, 'callback'), t.property(editor, 'mouseCallback'))
        print(editor)
    )"),
              "type 14\nname NEW_TEXT_EDITOR\nenable true\nx 0\ny 0\nwidth 100\nheight 20\ntooltip \n"
              "nil nil\nNEW_TEXT_EDITOR (TEXT_EDITOR)");
}

TEST_F(LuaComponentTest, TheJuceSideSizesAndTheMessageThread)
{
    {
        // Built with no context, so the three notifications at the end of this block must return
        // without calling anything.
        TestEditor editor(nullptr);
        editor.setWidth(30);
        editor.setHeight(40);
        EXPECT_EQ(editor.width(), 30);
        EXPECT_EQ(editor.height(), 40);
        EXPECT_EQ(editor.component(), static_cast<juce::Component*>(&editor));
        // The default callback is an empty function reference, which reads as LUA_NOREF.
        EXPECT_EQ(editor.callbackRef(), LUA_NOREF);
        // Without a script nothing is called.
        editor.fireEvent(valueChange);
        editor.fireMouseEvent(mouseDown, 1, 2, 0.0f, 0.0f);
        editor.notifyBinding("text");
    }
    // The counts below are totals over the log, so lines from earlier work have to go first.
    appTest::logLines().clear();
    Bare bare;
    EXPECT_EQ(bare.component(), nullptr);
    EXPECT_EQ(appTest::countLinesContaining("LuaComponent NEW_BUTTON is not a Component."), 1);
    EXPECT_EQ(appTest::countLinesContaining("only be created by the juce message thread"), 0);
    // Building a component on another thread is reported but not prevented. The join makes sure
    // that the line is written before it is counted.
    std::thread([] { const Bare elsewhere; }).join();
    EXPECT_EQ(appTest::countLinesContaining("Lua components should only be created by the juce message thread."), 1);
}

TEST_F(LuaComponentTest, UpdatesApplyTheWholeStateAndKeepRejectedValues)
{
    // The given type 3 is ignored because "type" is not writable, so 14 is printed. The update is
    // refused, yet its text and enablement stay. The empty tooltip reaches the property but not
    // the label, which keeps showing "tip".
    EXPECT_EQ(run(R"(
        local editor = t.create({name = 'first', text = 'hello', tooltip = 'tip', type = 3})
        print(t.property(editor, 'type'), t.shown(editor))
        print(t.update(editor, {enable = false, tooltip = '', text = 'reject'}))
        print(t.property(editor, 'text'), t.shown(editor))
        print(t.property(editor, 'tooltip') == '')
        print(pcall(t.create, {text = 'reject'}))
    )"),
              "14 hello first true tip\n"
              "false\n"
              "reject reject first false tip\n"
              "true\n"
              "false invalid component properties");
    EXPECT_EQ(TestEditor::alive, 0) << "a refused component is not handed out, and the run deleted the rest";
}

TEST_F(LuaComponentTest, EventCallbacksGetTheComponentAndTheirErrorsArePrinted)
{
    // The callback already reads "abc" from the property, since the input is stored before the
    // event fires. After the update the new function fails, but its error is only printed, so the
    // script reaches "goes on".
    EXPECT_EQ(run(R"(
        local editor
        editor = t.create({name = 'ed', callback = function(component, event)
            print(t.property(component, 'text'), event, t.same(component, editor))
        end})
        t.type(editor, 'abc')
        t.update(editor, {callback = function() error('boom') end})
        t.type(editor, 'def')
        print('goes on')
    )"),
              "abc 13 true\n"
              "Error raised in callback:\n"
              "s:8: boom\n"
              "goes on");
}

TEST_F(LuaComponentTest, AFailingMouseCallbackEndsTheWaitingCall)
{
    // The click is delivered inside t.wait. The first callback's error ends that wait, and pcall
    // receives it; level 0 keeps the position out of the text. The second callback succeeds, so
    // the last wait runs to its end and returns "waited".
    EXPECT_EQ(run(R"(
        local editor = t.create({mouseCallback = function(component, event, x, y, wheelX, wheelY)
            print(t.property(component, 'name'), event, x, y, wheelX, wheelY)
            error('mouse failed', 0)
        end})
        t.postClick(editor, 3, 4)
        print(pcall(t.wait, 10000))
        t.update(editor, {mouseCallback = function(_, event, x, y) print('clicked', x, y) end})
        t.postClick(editor, 5, 6)
        print(t.wait(200))
    )"),
              "NEW_TEXT_EDITOR 2 3 4 0 0\n"
              "false mouse failed\n"
              "clicked 5 6\n"
              "waited");
}

TEST_F(LuaComponentTest, BindingsWorkBothWays)
{
    // The bound key is not stored in the table itself, so rawget finds nil while a normal read
    // gives the editor's text. The script's own assignments do not call the callback; typed input
    // does, and data.title is already new by then. Assigning 5 to the text key leaves the editor's
    // text alone, though the table then reads 5.
    EXPECT_EQ(run(R"(
        local editor = t.create({text = 'start'})
        local data = gui.createPropertyTable()
        gui.bind(editor, 'text', data, 'title', function(key, value)
            print('callback', key, value, data.title)
        end)
        print(data.title, rawget(data, 'title'))
        data.title = 'from script'
        print(t.shown(editor))
        data.title = 5
        print(t.property(editor, 'text'), data.title)
        t.type(editor, 'typed')
        print(data.title)

        local other = gui.createPropertyTable()
        editor:bind('values', other, 'numbers')
        other.numbers = {4, 5}
        print(#t.property(editor, 'values'), other.untouched)
        t.enterValues(editor, 7, 8, 9)
        print(#other.numbers, other.numbers[3])
        data.numbers = {1}
        print(#t.property(editor, 'values'), #other.numbers)
    )"),
              "start nil\n"
              "from script NEW_TEXT_EDITOR true \n"
              "from script 5\n"
              "callback title typed typed\n"
              "typed\n"
              "2 nil\n"
              "3 9\n"
              "1 3");
}

TEST_F(LuaComponentTest, EachDataKeyAndEachPropertyIsBoundOnce)
{
    const std::string setUp = R"(
        local first, second = t.create({}), t.create({})
        local data = gui.createPropertyTable()
        gui.bind(first, 'text', data, 'title')
    )";
    // Data keys are shared by all property tables of a run: the first case uses a fresh table and
    // "title" is still taken. In the second the key is new but the property is already bound, and
    // the message names the key all the same.
    const std::pair<const char*, const char*> cases[] = {
        {"gui.bind(second, 'text', gui.createPropertyTable(), 'title')",
         "error: s:6: duplicate binding for data key \"title\""},
        {"gui.bind(first, 'text', data, 'other')", "error: s:6: duplicate binding for data key \"other\""},
        {"gui.bind(second, 'width', data, 'w')", "error: s:6: property \"width\" isn't bindable"},
        {"gui.bind(second, 'nope', data, 'n')", "error: s:6: property \"nope\" doesn't exist"},
        {"gui.bind(second, 'text', {}, 'n')",
         "error: s:6: bad argument #3 to 'bind' (expect table created by zizuza.gui.createPropertyTable)"},
        {"gui.bind(second, 'text', setmetatable({}, {}), 'n')",
         "error: s:6: bad argument #3 to 'bind' (expect table created by zizuza.gui.createPropertyTable)"},
        {"pcall(gui.bind, first, 'text', data, 'other'); t.type(first, 'y'); print(data.title, data.other)",
         "y nil"},
        // A refused binding leaves nothing behind: the property and the key are free.
        {"pcall(gui.bind, second, 'text', data, 'title'); gui.bind(second, 'text', data, 'free');"
         "t.type(second, 'x'); print(data.free, data.title)",
         "x "},
    };
    // Each case is a run of its own, so a binding made by one cannot make the next one fail.
    for (const auto& [text, result] : cases)
        EXPECT_EQ(run(setUp + text), result) << text;
}

TEST_F(LuaComponentTest, AFailingBindingCallbackEndsTheRunningCall)
{
    // data.title is "new" although the callback failed, because the value is stored before the
    // callback is called. With the table's hidden entry removed or replaced, reads and writes of a
    // bound key raise an argument error, and the refused write leaves "enable" true.
    EXPECT_EQ(run(R"(
        local editor = t.create({})
        local data = gui.createPropertyTable()
        gui.bind(editor, 'text', data, 'title', function() error('bound failed', 0) end)
        print(pcall(t.type, editor, 'new'))
        print(data.title)
        gui.bind(editor, 'enable', data, 'on', 42)
        rawset(data, '__zizuza.shadow', nil)
        print(pcall(function() return data.on end))
        print(pcall(function() data.on = false end))
        rawset(data, '__zizuza.shadow', 7)
        print(pcall(function() return data.on end))
        print(t.property(editor, 'enable'))
    )"),
              "false bound failed\n"
              "new\n"
              "false s:10: bad argument #1 to '__index' (expect table created by zizuza.gui.createPropertyTable)\n"
              "false s:11: bad argument #1 to '__newindex' (expect table created by zizuza.gui.createPropertyTable)\n"
              "false s:13: bad argument #1 to '__index' (expect table created by zizuza.gui.createPropertyTable)\n"
              "true");
}

TEST_F(LuaComponentTest, ABindingCallbackThatAssignsItsOwnKeyIsNotCalledAgain)
{
    // The editor reports "text" to its binding while it applies its properties, as several
    // widgets do, so the callback's own assignment comes back to it.
    EXPECT_EQ(run(R"(
        local editor = t.create({echo = true})
        local data = gui.createPropertyTable()
        local calls = 0
        gui.bind(editor, 'text', data, 'title', function(key, value)
            calls = calls + 1
            data.title = value .. '!'
        end)
        t.type(editor, 'a')
        print(calls, data.title, t.property(editor, 'text'))
        t.type(editor, 'b')
        print(calls, data.title)
    )"),
              "1 a! a!\n"
              "2 b!");
}

TEST_F(LuaComponentTest, TheRunDeletesEveryComponent)
{
    // Five editors are dropped at once and a sixth is held by a binding as well, so both kinds
    // must be gone afterwards.
    EXPECT_EQ(run(R"(
        for i = 1, 5 do t.create({name = 'c' .. i}) end
        local data = gui.createPropertyTable()
        gui.bind(t.create({}), 'text', data, 'title')
        print(collectgarbage('count') > 0)
    )"),
              "true");
    // Checked after run has returned, because its local script object is destroyed there.
    EXPECT_EQ(TestEditor::alive, 0);
}

} // namespace luaComponentTest
