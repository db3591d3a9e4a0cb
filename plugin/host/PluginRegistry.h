// Registration of the plug-in's classes with the host, and the host's record of them.
#pragma once

#include <vector>

#include "NodeData.h"
#include "String.h"

class BaseDocument;
class BaseBitmap;

class CommandData
{
public:
    virtual ~CommandData() = default;
    virtual Bool Execute(BaseDocument* doc) { return true; }
    virtual Bool ExecuteSubID(BaseDocument* doc, Int32 subid) { return true; }
    virtual Bool ExecuteOptionID(BaseDocument* doc, Int32 plugid, Int32 subid) { return true; }
    // 0x40000000: enabled.
    virtual Int32 GetState(BaseDocument* doc) { return 0x40000000; }
    virtual Bool GetSubContainer(BaseDocument* doc, BaseContainer& submenu) { return false; }
    // secret points to the host's restore record; its first int is the layout sub-id.
    virtual Bool RestoreLayout(void* secret) { return false; }
    virtual String GetScriptName() { return String(); }
    virtual Bool Message(Int32 type, void* data) { return false; }
};

// The record of RestoreLayout.
struct RestoreLayoutSecret
{
    Int32 subid = 0;
    void* data = nullptr;
};

class MessageData
{
public:
    virtual ~MessageData() = default;
    // Milliseconds between the timer ticks of CoreMessage; 0: no timer.
    virtual Int32 GetTimer() { return 0; }
    virtual Bool CoreMessage(Int32 id, const BaseContainer& bc) { return true; }
};

class iCustomGui;

// One property a custom GUI takes from descriptions: its kind, container id and resource name;
// a list of them ends with an entry of kind 0.
struct CustomProperty
{
    Int32 type = 0;
    Int32 id = 0;
    const char* ident = nullptr;
};

// A custom GUI plug-in. A dialog that adds a gadget of the GUI's id gets the GUI Alloc makes
// from the gadget's settings; when the dialog goes, the host hands it to Free (both arguments
// the GUI). The resource calls serve descriptions and are kept as registered.
class CustomGuiData
{
public:
    virtual ~CustomGuiData() = default;
    virtual Int32 GetId() { return 0; }
    virtual iCustomGui* Alloc(const BaseContainer& settings) { return nullptr; }
    virtual void Free(iCustomGui* dialog, void* object);
    virtual const char* GetResourceSym() { return nullptr; }
    virtual CustomProperty* GetProperties() { return nullptr; }
    // The data types the GUI shows: table points at them, the count is returned.
    virtual Int32 GetResourceDataType(Int32*& table)
    {
        table = nullptr;
        return 0;
    }
    virtual Bool GetDefaultProperties(BaseContainer* properties) { return true; }
};

// Function tables that plug-ins publish for one another.
struct C4DLibrary
{
    Int32 id = 0;
    Int32 version = 0;
    Int32 size = 0;
};

enum class PluginKind : Int32 { Command, Message, SceneHook, VideoPost, Material, Tag, Shader, Object, CustomGui, PrefsPage, Library, Icon };

struct PluginEntry
{
    PluginKind kind = PluginKind::Command;
    Int32 id = 0;
    String name;
    Int32 info = 0;
    DataAllocator* alloc = nullptr;
    String description;
    Int32 diskLevel = 0;
    Int32 priority = 0;
    Int32 parentId = 0;
    Int32 sortId = 0;
    String help;
    String iconName;
    CommandData* command = nullptr;   // owned by the host from registration on
    MessageData* message = nullptr;   // owned by the host from registration on
    CustomGuiData* customGui = nullptr;  // owned by the host from registration on
    C4DLibrary* library = nullptr;
    BaseBitmap* icon = nullptr;       // a copy the host owns
};

// Each answers false (with a console line) when the id is registered already or a needed
// class is missing.
Bool RegisterCommandPlugin(Int32 id, const String& str, Int32 info, BaseBitmap* icon, const String& help, CommandData* dat);
Bool RegisterMessagePlugin(Int32 id, const String& str, Int32 info, MessageData* dat);
Bool RegisterSceneHookPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, Int32 priority, Int32 disklevel);
Bool RegisterVideoPostPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, Int32 disklevel, Int32 priority);
Bool RegisterMaterialPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, Int32 disklevel);
Bool RegisterTagPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, BaseBitmap* icon, Int32 disklevel);
Bool RegisterShaderPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, Int32 disklevel);
Bool RegisterObjectPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, BaseBitmap* icon, Int32 disklevel);
Bool RegisterCustomGuiPlugin(const String& str, Int32 info, CustomGuiData* dat);
Bool InstallLibrary(Int32 id, C4DLibrary* lib, Int32 version, Int32 size);

// The function block every custom GUI's library starts with (520 bytes, as plug-ins install
// it). Stand-in choice: the host fills the slots but calls none of them; GUIs reach the host
// through their registration.
struct BaseCustomGuiLib : public C4DLibrary
{
    void* functions[63] = {};
};
static_assert(sizeof(BaseCustomGuiLib) == 520, "the block plug-ins install");
void FillBaseCustomGui(BaseCustomGuiLib& lib);
Bool RegisterIcon(Int32 id, BaseBitmap* bmp, Int32 x = 0, Int32 y = 0, Int32 w = -1, Int32 h = -1);
// Stand-in choice: the preview scene is recorded; the host renders no previews of its own.
Bool AddUserPreviewScene(const Filename& file, Int32 id, String* name);

class PrefsDialogObject
{
public:
    static Bool Register(Int32 id, DataAllocator* g, const String& str, const char* desc, Int32 parentid, Int32 sortid);
};

// Host side: lookups and the plug-in's end.
const PluginEntry* FindPlugin(Int32 id);
const PluginEntry* FindPluginOfKind(Int32 id, PluginKind kind);
// In registration order.
std::vector<const PluginEntry*> PluginsOfKind(PluginKind kind);
std::vector<const PluginEntry*> PluginsInRegistrationOrder();
// "command", "tag", "shader" ...
const char* PluginKindName(PluginKind kind);
// Frees what the host took over from the plug-in (commands, message data, icons) and forgets
// every registration; before the plug-in's code is unloaded.
void UnregisterAllPlugins();

// Runs a registered command (its ExecuteSubID when subid is not 0) on the active document, or
// records one of the host's own commands. On the main thread.
void CallCommand(Int32 id, Int32 subid = 0);
