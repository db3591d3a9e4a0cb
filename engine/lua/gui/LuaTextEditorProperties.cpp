/*
 * Sets a text editor's starting state: a single line that reads "Text..." until a script or the
 * user changes it.
 */
#include "lua/gui/LuaTextEditorProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaTextEditorProperties::LuaTextEditorProperties() : LuaComponentProperties(LuaComponentKinds::TEXT_EDITOR)
{
    add("multiline", Property(true, "true if the text editor is multiline.", LuaValue(false), false));
    add("text", Property(true, "Content of the text editor.", LuaValue("Text..."), true));
}
