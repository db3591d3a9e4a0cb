// The module "gui": script components made from property tables, script windows shown modally
// inside the script's call, the message loop run on request, and property tables bound to
// component properties. A property table keeps its data in a second, "shadow" table under a raw
// field, so that every read and write of a data key passes through the table's metamethods.
//
// Errors of mouse and binding callbacks are kept by the context while the toolkit runs; every
// function here that may have run such a callback raises them once the toolkit has returned.
#include <juce_gui_basics/juce_gui_basics.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "base/ToolkitDisplay.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaBinding.h"
#include "lua/LuaChecks.h"
#include "lua/LuaComponent.h"
#include "lua/LuaComponentProperties.h"
#include "lua/LuaValueConversion.h"
#include "lua/api/LuaModuleDeclaration.h"
#include "lua/gui/LuaButtonDialogProperties.h"
#include "lua/gui/LuaComponentKinds.h"
#include "lua/gui/LuaDialogProperties.h"
#include "lua/gui/LuaFileDialogProperties.h"
#include "lua/gui/LuaBitmapProperties.h"
#include "lua/gui/LuaButtonProperties.h"
#include "lua/gui/LuaCheckBoxProperties.h"
#include "lua/gui/LuaColourSwatchProperties.h"
#include "lua/gui/LuaComboBoxProperties.h"
#include "lua/gui/LuaGroupProperties.h"
#include "lua/gui/LuaLabelProperties.h"
#include "lua/gui/LuaNumericBoxProperties.h"
#include "lua/gui/LuaPanelStackProperties.h"
#include "lua/gui/LuaTableProperties.h"
#include "lua/gui/LuaProgressBarProperties.h"
#include "lua/gui/LuaSliderProperties.h"
#include "lua/gui/LuaTabsProperties.h"
#include "lua/gui/LuaTextEditorProperties.h"
#include "lua/gui/LuaWindow.h"
#include "lua/gui/LuaWindowProperties.h"

namespace luaGuiModule {

// The registry name of the one metatable that all property tables of a Lua state share.
constexpr const char* propertyTableMetatable = "zizuza.gui.prop.table";
constexpr const char* notAPropertyTable = "expect table created by zizuza.gui.createPropertyTable";

// Pushes the shadow table of the property table at the index; false, with nothing pushed, when
// the script removed it or replaced it by something else.
bool pushShadow(lua_State* L, int table)
{
    // The read has to be raw: on a table without its shadow an ordinary read would call
    // propertyTableIndex, which calls this function again, without end. The key is pushed before
    // the table is used, so the index must be a positive one; -1 would by then mean the key.
    lua_pushstring(L, LuaApiContext::shadowKey);
    lua_rawget(L, table);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// A table whose shadow the script removed or replaced is refused on every access: its data
// are gone, and a silent nil would hide that.
int propertyTableIndex(lua_State* L)
{
    // A raw read needs a real table, so the type is tested before the shadow is looked for.
    // luaL_argerror does not return, and below this line the shadow is on top of the stack.
    if (!lua_istable(L, 1) || !pushShadow(L, 1))
        luaL_argerror(L, 1, notAPropertyTable);
    // The key is copied above the shadow and replaced by its value there. A key that was never
    // written gives nil.
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

// Reads the value at the index into the copy's entry; false when it does not convert.
bool readIntoProperty(lua_State* L, int index, LuaProperties::Property& property)
{
    // The property itself decides what is accepted: its present type, not that of the script's
    // value, chooses the conversion.
    if (property.isArray())
    {
        // The conversion works on a copy, so an array that fails halfway leaves the property's own
        // elements untouched.
        LuaValueArray array = property.arrayValue();
        if (!luaReadValueArray(L, index, array.type(), array))
            return false;
        property.setArrayValue(array);
        return true;
    }
    // nil takes a picture away: "no image" is the empty value of an image property, and a
    // script has no other way to write it.
    if (property.value().type() == LuaValue::IMAGE && lua_isnil(L, index))
    {
        property.setValue(LuaValue(LuaValue::IMAGE));
        return true;
    }
    // Copied for its type as much as for its value, since luaReadValue converts to the type it
    // finds in its argument.
    LuaValue value = property.value();
    if (!luaReadValue(L, index, value))
        return false;
    property.setValue(value);
    return true;
}

// Runs on every write of a data key, the second and later ones too, because the value goes to the
// shadow and the outer table never holds the key. The value is stored first and then passed on to
// the component bound to that key, if there is one.
int propertyTableNewIndex(lua_State* L)
{
    if (!lua_istable(L, 1) || !pushShadow(L, 1))
        luaL_argerror(L, 1, notAPropertyTable);
    // Key and value are copied above the shadow, which then lies third from the top. lua_rawset
    // takes both copies off, and the pop removes the shadow, so the arguments are again at 1 to 3.
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    LuaApiContext* context = LuaApiContext::get(L);
    // The test is for a true string, not for something that converts to one: a value written under
    // the number 1 is stored, but does not reach a binding whose data key is "1".
    if (lua_type(L, 2) != LUA_TSTRING || context == nullptr)
        return 0;
    const RefPtr<LuaBinding> binding = context->findBinding(lua_tostring(L, 2));
    if (!binding)
        return 0;
    // updateProperties takes a whole set, so the present one is copied, a single entry is changed,
    // and the component sees the new value only through that call.
    LuaProperties copy = binding->componentProperties();
    // A value of another type leaves the component as it was; the shadow keeps it all the same.
    if (readIntoProperty(L, 3, copy.get(binding->propertyName())))
        binding->component()->updateProperties(copy);
    context->raisePendingCallbackError();
    return 0;
}

// The field "type" of the table at the index into an INTEGER value that holds the default.
void luaReadTypeField(lua_State* L, int index, LuaValue& value)
{
    // lua_getfield raises a less helpful error on most values that are not tables, so the argument
    // is tested first.
    if (!lua_istable(L, index))
        luaL_error(L, "Expecting a table.");
    // This pushes the field, after which a negative index would point at something else; callers
    // pass a positive one.
    lua_getfield(L, index, "type");
    if (!luaReadValue(L, -1, value))
    {
        // Taken while the field is still on top of the stack, for use in the message.
        const char* found = luaL_typename(L, -1);
        LuaApiContext::get(L)->error("Expected %s for key \"%s\" but got %s instead.", lua_typename(L, LUA_TNUMBER),
                                     "type", found);
    }
    // Removes the field again, so callers find their arguments where they were.
    lua_pop(L, 1);
}

// Windows and dialogs place themselves on a display; without one (a render node, the command
// line client) the toolkit would dereference the missing display.
void checkDisplay(LuaApiContext& context, const char* what)
{
    // The order matters: the desktop is asked for its displays only when the connection has
    // succeeded.
    if (!toolkitDisplay::connect() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        context.error("can't open a %s: there is no display", what);
}

// Goes from the number in "type" to a kind, from the kind to its default properties, from those
// and the table to the final values, and only then to a component. A component that refuses its
// values never reaches the script.
int guiCreate(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    LuaValue type(int32_t(1));
    luaReadTypeField(L, lua_gettop(L), type);
    // The kind supplies both factories used below, so the properties and the component made from
    // one number always belong together.
    const LuaComponentKinds::Kind* kind = LuaComponentKinds::find(type.getInt());
    if (kind == nullptr)
        context->error("invalid component type %d", type.getInt());
    // Only a window needs a display at this point. The other kinds can be made without one.
    if (type.getInt() == LuaComponentKinds::WINDOW)
        checkDisplay(*context, "window");
    // The set starts with the kind's defaults and the table is read over them, so a script need
    // only name what differs.
    std::unique_ptr<LuaComponentProperties> values = kind->makeProperties();
    luaReadProperties(L, 1, *values);
    std::unique_ptr<LuaComponent> component = kind->makeComponent(context);
    // A refusal is an error here, whereas guiUpdateProperties returns false for it. A group with 2
    // rows and 2 columns but 3 children, for instance, ends in this message.
    if (!component->updateProperties(*values))
        context->error("invalid component properties");
    // From here on the component belongs to the Lua side, which is why the pointer is released
    // rather than lent.
    luaPushComponent(L, component.release());
    return 1;
}

// Compares identity: two Lua values for the same component are equal, two components with the same
// property values are not.
int guiEqual(lua_State* L)
{
    lua_pushboolean(L, luaCheckComponent(L, 1) == luaCheckComponent(L, 2));
    return 1;
}

// Starts from the component's present values, so keys that the table leaves out keep them. Being
// refused is reported as false and does not raise an error.
int guiUpdateProperties(lua_State* L)
{
    LuaComponent* component = luaCheckComponent(L, 1);
    LuaProperties values = component->properties();
    luaReadProperties(L, 2, values);
    const bool accepted = component->updateProperties(values);
    // Comes before the result is pushed: when a callback failed during the update, the script gets
    // that error in place of the boolean.
    LuaApiContext::get(L)->raisePendingCallbackError();
    lua_pushboolean(L, accepted);
    return 1;
}

void pushProperty(lua_State* L, const LuaProperties::Property& property)
{
    if (property.isArray())
        luaPushValueArray(L, property.arrayValue());
    else
        luaPushValue(L, property.value());
}

// Looks in the metatable first and in the properties second, so g:updateProperties finds the
// function while g.rows, for which the metatable has nothing, goes on to the property. A function
// therefore hides a property of the same name.
int luaComponentIndex(lua_State* L)
{
    LuaComponent* component = luaCheckComponent(L, 1);
    lua_getmetatable(L, 1);
    lua_pushvalue(L, 2);
    // Raw, so that the search ends at the metatable's own entries.
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))
        return 1;
    // Takes off the nil and the metatable.
    lua_pop(L, 2);
    const std::string key = luaL_checkstring(L, 2);
    const LuaProperties& properties = component->properties();
    // An unknown name reads as nil, as it would in a plain table.
    if (!properties.has(key))
        return 0;
    pushProperty(L, properties.get(key));
    return 1;
}

// Assignments to unknown names, and values that do not convert, are dropped silently. Writing to a
// read-only property is an error.
int luaComponentNewIndex(lua_State* L)
{
    LuaComponent* component = luaCheckComponent(L, 1);
    // lua_tostring gives a null pointer for keys of other types, and a std::string cannot be built
    // from that, so the type is tested first.
    const int keyType = lua_type(L, 2);
    if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER)
        return 0;
    const std::string key = lua_tostring(L, 2);
    LuaProperties copy = component->properties();
    if (!copy.has(key))
        return 0;
    LuaApiContext* context = LuaApiContext::get(L);
    // Tested before the value is read, so a read-only property raises the error whatever the
    // script tried to assign.
    if (!copy.get(key).isWritable())
        context->error("\"%s\" property is read-only", key.c_str());
    if (!readIntoProperty(L, 3, copy.get(key)))
        return 0;
    component->updateProperties(copy);
    context->raisePendingCallbackError();
    return 0;
}

int guiGetProperties(lua_State* L)
{
    luaPushProperties(L, luaCheckComponent(L, 1)->properties());
    return 1;
}

// luaCheckComponent lets every kind of component through; the cast narrows that to windows.
// Callers use the result without a null test, because the error does not return.
LuaWindow* checkWindow(lua_State* L, int index)
{
    auto* window = dynamic_cast<LuaWindow*>(luaCheckComponent(L, index));
    if (window == nullptr)
        LuaApiContext::get(L)->error("wrong component type.");
    return window;
}

// Blocks until the window is closed and then returns what the script gave to closeWindow. The
// values travel in a table in the Lua registry: guiCloseWindow makes it and hands its reference to
// the window, show() returns that reference, and this function unpacks the table and frees the
// reference.
int guiShowWindow(lua_State* L)
{
    LuaWindow* window = checkWindow(L, 1);
    LuaApiContext* context = LuaApiContext::get(L);
    if (window->isVisible())
        context->error("window is already visible");
    const int results = window->show();
    context->checkKillRequest();
    if (context->hasPendingCallbackError())
    {
        // Raising the error leaves the function, so the reference is freed first; otherwise the
        // table would stay in the registry. luaL_unref ignores LUA_NOREF, so no test is needed for
        // a close without values.
        luaL_unref(L, LUA_REGISTRYINDEX, results);
        context->raisePendingCallbackError();
    }
    // With the stack empty, the table pushed next is certain to be at index 1, which the calls
    // below rely on.
    lua_settop(L, 0);
    // closeWindow was called with the window alone, so there is nothing to return.
    if (results == LUA_NOREF)
        return 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, results);
    // The table now lies on the stack, which keeps it from being collected, so the reference can
    // go.
    luaL_unref(L, LUA_REGISTRYINDEX, results);
    // The count is stored because the length of a table with nil in it is not reliable. After
    // closeWindow(w, 1, nil, 3), "n" is 3 and the script receives 1, nil and 3.
    lua_getfield(L, 1, "n");
    const int count = int(lua_tointeger(L, -1));
    lua_pop(L, 1);
    // Lua guarantees a C function only a small number of free slots, and the script decides how
    // many values are pushed here.
    luaL_checkstack(L, count, "too many results");
    for (int i = 1; i <= count; ++i)
        lua_rawgeti(L, 1, i);
    lua_remove(L, 1);
    return count;
}

// The other half of guiShowWindow: packs the values after the window into a table and gives the
// window a reference to it.
int guiCloseWindow(lua_State* L)
{
    LuaWindow* window = checkWindow(L, 1);
    if (!window->isVisible())
        LuaApiContext::get(L)->error("window is not visible");
    // The window itself is the first argument and is not counted.
    const int count = lua_gettop(L) - 1;
    int results = LUA_NOREF;
    if (count > 0)
    {
        // Room for the values in the array part and for the one named field, "n".
        lua_createtable(L, count, 1);
        for (int i = 1; i <= count; ++i)
        {
            // Shifted by one to step over the window: value 1 is argument 2.
            lua_pushvalue(L, i + 1);
            lua_rawseti(L, -2, i);
        }
        lua_pushinteger(L, count);
        lua_setfield(L, -2, "n");
        // luaL_ref pops the table and returns the integer under which the registry now holds it.
        // Whoever receives this number has to free it.
        results = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    window->close(results);
    return 0;
}

int guiDispatchGuiEvents(lua_State* L)
{
    // A fraction of a millisecond is cut off: 12.7 becomes 12.
    const int timeout = int(luaL_checknumber(L, 1));
    LuaApiContext::get(L)->runNestedMessageLoop(timeout);
    return 0;
}

int guiUpdateStatus(lua_State* L)
{
    const std::string message = luaL_checkstring(L, 1);
    // Decided by the number of arguments, not by their values, so leaving the progress out is
    // allowed while an explicit nil counts as given and is refused by luaL_checknumber.
    const bool hasProgress = lua_gettop(L) >= 2;
    const float progress = hasProgress ? float(luaL_checknumber(L, 2)) : 0.0f;
    LuaApiContext::get(L)->updateStatus(message, hasProgress, progress);
    return 0;
}

// A dialog of the table's "type" filled from the table, shown, and returned with its results.
int guiShowDialog(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    // The default is neither of the two dialog types, so a table without a type cannot open one by
    // accident.
    LuaValue type(int32_t(-1));
    luaReadTypeField(L, 1, type);
    std::unique_ptr<LuaDialogProperties> dialog;
    // The numbers are those declared for "dialogType" in declareComponentFunctions; the two places
    // have to be changed together.
    if (type.getInt() == 1)
        dialog = std::make_unique<LuaButtonDialogProperties>();
    else if (type.getInt() == 2)
        dialog = std::make_unique<LuaFileDialogProperties>();
    else
        context->error("Invalid type for dialog.");
    // An invalid type is reported first, with or without a display.
    checkDisplay(*context, "dialog");
    luaReadProperties(L, 1, *dialog);
    // The dialog object holds both the settings read from the table and the results of showing it,
    // so pushing its properties afterwards returns the two in one table.
    dialog->show(context);
    context->checkKillRequest();
    context->raisePendingCallbackError();
    luaPushProperties(L, *dialog);
    return 1;
}

// Each call makes an outer table and a shadow of its own; the metatable is shared.
int guiCreatePropertyTable(lua_State* L)
{
    lua_newtable(L);
    lua_pushstring(L, LuaApiContext::shadowKey);
    lua_newtable(L);
    // The raw write puts the shadow into the outer table itself. It is to remain the only entry
    // there, since a key present in the outer table would be read and written without the
    // metamethods.
    lua_rawset(L, -3);
    // Returns 0 and pushes the existing metatable from the second call on, so the two functions
    // are set only once in each Lua state.
    if (luaL_newmetatable(L, propertyTableMetatable) != 0)
    {
        lua_pushcfunction(L, propertyTableIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, propertyTableNewIndex);
        lua_setfield(L, -2, "__newindex");
    }
    lua_setmetatable(L, -2);
    return 1;
}

// Leaves the stack as it found it when the table is accepted. lua_getmetatable pushes nothing when
// there is no metatable, so the pop belongs inside the branch.
void checkPropertyTable(lua_State* L, int index)
{
    bool valid = lua_getmetatable(L, index) != 0;
    if (valid)
    {
        lua_pop(L, 1);
        valid = pushShadow(L, index);
        if (valid)
            lua_pop(L, 1);
    }
    if (!valid)
        luaL_argerror(L, index, notAPropertyTable);
}

// Checks all arguments first, then creates the registry references, then the binding, and last
// copies the property's value into the table. The order means that no reference exists yet when an
// argument is refused.
int guiBind(lua_State* L)
{
    LuaComponent* component = luaCheckComponent(L, 1);
    const std::string propertyName = luaL_checkstring(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    const std::string dataKey = luaL_checkstring(L, 4);
    checkPropertyTable(L, 3);
    LuaApiContext* context = LuaApiContext::get(L);
    LuaProperties& properties = component->properties();
    if (!properties.has(propertyName))
        context->error("property \"%s\" doesn't exist", propertyName.c_str());
    if (!properties.get(propertyName).isBindable())
        context->error("property \"%s\" isn't bindable", propertyName.c_str());
    // An omitted callback is nil: its reference resolves to nil and nothing is ever called.
    lua_settop(L, 5);
    lua_pushvalue(L, 3);
    // The binding outlives this call, so the table and the callback are held through the registry,
    // where the collector does not take them.
    const int tableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, 5);
    const int callbackRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // A binding that is accepted takes over both references. When it is refused nobody else would
    // free them, so that is done here, before the error leaves the function.
    if (!context->addBinding(component, propertyName, tableRef, dataKey, callbackRef))
    {
        luaL_unref(L, LUA_REGISTRYINDEX, tableRef);
        luaL_unref(L, LUA_REGISTRYINDEX, callbackRef);
        context->error("duplicate binding for data key \"%s\"", dataKey.c_str());
    }
    // The table starts with the property's current value; the callback is not called for it.
    lua_settop(L, 3);
    // Written straight to the shadow: an ordinary write would go through propertyTableNewIndex and
    // send the value back to the component it came from. The result needs no test, as
    // checkPropertyTable has already found the shadow.
    pushShadow(L, 3);
    lua_pushlstring(L, dataKey.data(), dataKey.size());
    const LuaProperties::Property& property = properties.get(propertyName);
    if (property.isArray())
        luaPushValueArray(L, property.arrayValue());
    else
        luaPushValue(L, property.value());
    // The stack holds shadow, key and value at this point, so the shadow is at -3.
    lua_rawset(L, -3);
    lua_settop(L, 0);
    return 0;
}

struct EnumValue
{
    const char* name;
    int32_t value;
};

// Registers the enum first and then its values under the same name, which has to match in both
// calls.
void declareEnum(const char* name, const char* description, std::initializer_list<EnumValue> values)
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addEnum("gui", name, description);
    for (const EnumValue& value : values)
        registry.addEnumValue("gui", name, value.name, value.value);
}

// Holds a function instead of a finished object, so the table stays plain constant data and a
// prototype is built only when the module registers it.
struct PropertiesEntry
{
    const char* name;
    const char* description;
    LuaProperties* (*makePrototype)();
};

// Gives every class with a default constructor a function of the one type that PropertiesEntry can
// store.
template <typename Properties>
LuaProperties* prototypeOf()
{
    return new Properties();
}

// Written out because LuaComponentProperties is constructed with a type, which the template has no
// way to pass.
LuaProperties* componentPrototype()
{
    return new LuaComponentProperties(LuaComponentProperties::documentationType);
}

// In the order the documentation lists them.
const PropertiesEntry propertiesEntries[] = {
    {"PROPS_GUI_COMPONENT", "Generic properties that are valid for each component.", componentPrototype},
    {"PROPS_GUI_GROUP", "Properties for a group.", prototypeOf<LuaGroupProperties>},
    {"PROPS_GUI_TABLE", "Properties for a table.", prototypeOf<LuaTableProperties>},
    {"PROPS_GUI_WINDOW", "Properties for a window.", prototypeOf<LuaWindowProperties>},
    {"PROPS_DIALOG", "Generic properties applicable to every dialog.", prototypeOf<LuaDialogProperties>},
    {"PROPS_BUTTON_DIALOG", "Properties for a button dialog.", prototypeOf<LuaButtonDialogProperties>},
    {"PROPS_FILE_DIALOG", "Properties for a file dialog.", prototypeOf<LuaFileDialogProperties>},
    {"PROPS_GUI_TABS", "Properties for a tabbed component.", prototypeOf<LuaTabsProperties>},
    {"PROPS_GUI_PANEL_STACK", "Properties for a panel stack.", prototypeOf<LuaPanelStackProperties>},
    {"PROPS_GUI_BUTTON", "Properties for a button.", prototypeOf<LuaButtonProperties>},
    {"PROPS_GUI_CHECK_BOX", "Properties for a check box.", prototypeOf<LuaCheckBoxProperties>},
    {"PROPS_GUI_LABEL", "Properties for a label.", prototypeOf<LuaLabelProperties>},
    {"PROPS_GUI_PROGRESS_BAR", "Properties for a progress bar.", prototypeOf<LuaProgressBarProperties>},
    {"PROPS_GUI_SLIDER", "Properties for a slider.", prototypeOf<LuaSliderProperties>},
    {"PROPS_NUMERIC_BOX", "Properties for a numeric box.", prototypeOf<LuaNumericBoxProperties>},
    {"PROPS_GUI_COMBO_BOX", "Properties for a combo box.", prototypeOf<LuaComboBoxProperties>},
    {"PROPS_GUI_BITMAP", "Properties for a bitmap.", prototypeOf<LuaBitmapProperties>},
    {"PROPS_TEXT_EDITOR", "Properties for a text editor.", prototypeOf<LuaTextEditorProperties>},
    {"PROPS_GUI_COLOUR_SWATCH", "Properties for a colour swatch.", prototypeOf<LuaColourSwatchProperties>},
};

void declareComponentFunctions()
{
    using namespace LuaComponentKinds;
    // The names that scripts see are paired with the C++ constants, so the number a script passes
    // as "type" is the one guiCreate looks up with LuaComponentKinds::find.
    declareEnum("componentType", "Types of components that can be created in a gui.",
                {{"BITMAP", BITMAP}, {"BUTTON", BUTTON}, {"CHECK_BOX", CHECK_BOX}, {"COLOUR_SWATCH", COLOUR_SWATCH},
                 {"COMBO_BOX", COMBO_BOX}, {"GROUP", GROUP}, {"LABEL", LABEL}, {"NUMERIC_BOX", NUMERIC_BOX},
                 {"PANEL_STACK", PANEL_STACK}, {"PROGRESS_BAR", PROGRESS_BAR}, {"SLIDER", SLIDER}, {"TABLE", TABLE},
                 {"TABS", TABS}, {"TEXT_EDITOR", TEXT_EDITOR}, {"WINDOW", WINDOW}});
    declareEnum("eventType", "Types of events that can be fired from a gui component.",
                {{"WINDOW_SHOW", WINDOW_SHOW}, {"WINDOW_CLOSE", WINDOW_CLOSE}, {"BUTTON_CLICK", BUTTON_CLICK},
                 {"VALUE_CHANGE", VALUE_CHANGE}, {"TEXT_EDITOR_RETURN", TEXT_EDITOR_RETURN},
                 {"TABLE_ROW_SELECTION_CHANGE", TABLE_ROW_SELECTION_CHANGE},
                 {"TABLE_ROW_ORDER_CHANGE", TABLE_ROW_ORDER_CHANGE}, {"TAB_CHANGE", TAB_CHANGE},
                 {"MOUSE_MOVE", MOUSE_MOVE}, {"MOUSE_ENTER", MOUSE_ENTER}, {"MOUSE_EXIT", MOUSE_EXIT},
                 {"MOUSE_DOWN", MOUSE_DOWN}, {"MOUSE_DRAG", MOUSE_DRAG}, {"MOUSE_UP", MOUSE_UP},
                 {"MOUSE_DOUBLE_CLICK", MOUSE_DOUBLE_CLICK}, {"MOUSE_WHEEL_MOVE", MOUSE_WHEEL_MOVE}});
    const LuaArgDoc component{"component", "component", "The component to update."};
    // The names with two leading underscores are Lua's metamethods: through them ==, reading a
    // field and assigning to a field of a component arrive at guiEqual, luaComponentIndex and
    // luaComponentNewIndex.
    luaDeclareFunctions(
        "gui",
        {{"create", guiCreate, "Creates a GUI component.",
          {{"PROPS_GUI_COMPONENT", "table", "Table with component properties, at least type should be specified."}},
          {{"component", "component", "The freshly created component."}}},
         {"__eq", guiEqual, "Tests 2 components for equality (c1 == c2).",
          {{"c1", "component", ""}, {"c2", "component", ""}},
          {{"equal", "boolean", ""}}},
         {"updateProperties", guiUpdateProperties, "Updates the component's properties.",
          {component, {"PROPS_GUI_COMPONENT", "table", "Table that contains the properties to update."}},
          {{"success", "boolean", ""}}},
         {"__index", luaComponentIndex, "Fetch a property of a component.",
          {{"n1", "component", ""}, {"name", "string", ""}},
          {{"equal", "boolean", "the value, or nil if no such value"}}},
         {"__newindex", luaComponentNewIndex, "Updates a property of a component.",
          {{"n1", "component", ""}, {"name", "string", ""}, {"value", "boolean", ""}}, {}},
         {"getProperties", guiGetProperties, "Returns the component's properties.", {{"component", "component", ""}},
          {{"PROPS_GUI_COMPONENT", "table", "Table with the component's properties."}}},
         {"showWindow", guiShowWindow,
          "Makes this window visible, this function blocks until closeWindow is called on the window. Use the event "
          "callback function to react to UI events.",
          {{"window", "component", "The window to show."}},
          {{"values", "multi", "The values passed to closeWindow."}}},
         {"closeWindow", guiCloseWindow,
          "Closes the window. This function must be called in the window event callback. Calling this function makes "
          "showWindow return.",
          {{"window", "component", "The window to close."},
           {"values", "multi", "Any additional values are returned from showWindow."}},
          {}},
         {"dispatchGuiEvents", guiDispatchGuiEvents,
          "Dispatches GUI events until the given time has elapsed.Use this function while doing heavy work to make "
          "sure the GUI stays responsive.Make sure not to recursively call the caller of this function.",
          {{"timeout", "number", "time in milliseconds to dispatch messages"}}, {}},
         {"updateStatus", guiUpdateStatus,
          "Updates the status of the lua script. This will display a status bar and a status message in the "
          "statusbar of VazivuDodaro Standalone.",
          {{"message", "string", "status message"},
           {"progess", "number", "optional progress between 0 and 1, a negative value just means busy."}},
          {}}});
    // Literal numbers, compared as such in guiShowDialog.
    declareEnum("dialogType", "Types of dialogs that can be shown in the user interface.",
                {{"BUTTON_DIALOG", 1}, {"FILE_DIALOG", 2}});
    declareEnum("dialogIcon", "Types of icons displayed on dialogs",
                {{"NONE", 1}, {"QUESTION", 2}, {"WARNING", 3}, {"INFO", 4}});
    luaDeclareFunctions(
        "gui", {{"showDialog", guiShowDialog, "Shows a dialog window. This function will block until the dialog is closed.",
                 {{"PROPS_DIALOG", "table", "Properties of the dialog window, should at least contain a type."}},
                 {{"PROPS_DIALOG", "table", "Table with all the properties of the dialog including the results."}}}});
}

// The constant exists for its initialiser, which registers the module during static
// initialisation; the 0 it returns carries no meaning. The module is added first, and everything
// after it refers to it by the name "gui".
const int guiModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("gui", "Provides functionality to create user interfaces on top of Zizuza.");
    // Each prototype is created here and its pointer passed to the registry; nothing in this
    // function keeps or deletes it.
    for (const PropertiesEntry& entry : propertiesEntries)
        registry.addProperties("gui", entry.name, entry.description, entry.makePrototype());
    declareComponentFunctions();
    registry.addFunction("gui", "createPropertyTable", guiCreatePropertyTable);
    // The two numbers are the counts of arguments and results, and each of these is described by
    // three strings: name, type and text. With 0 and 1, one such triple follows.
    registry.addFunctionDoc(
        "gui", "createPropertyTable",
        "Creates a table holding data values that are bound to component's properties. When the values in this "
        "table are updated, the component is updated. When the component is updated, the values in the table are "
        "updated accordingly. The values must first be bound with a call to zizuza.gui.bind.",
        0, 1, "propertyTable", "table", "empty table that will contain data values");
    registry.addFunction("gui", "bind", guiBind);
    // Five arguments and no results, hence five triples. A new argument needs both its triple and
    // a higher count.
    registry.addFunctionDoc(
        "gui", "bind",
        "Binds a component's property to data in the property table. When a component's property and data are "
        "bound, updating the data value updates the property and updating the component updates the date value. A "
        "callback is called when the data value is updated from the user interface. This function will throw an "
        "error when the property is not bindable or doesn't exist. Initially, the value in the table get's the "
        "value of the component's property.",
        5, 0, "component", "component", "component whoes property we bind", "propertyName", "string",
        "name of the component property to bind", "propertyTable", "table", "table containing the data values",
        "dataKey", "string", "name of the data key in the property table", "callback", "function",
        "(optional) callback, called when the data in the property table is updated");
    return 0;
}();

} // namespace luaGuiModule
