/*
 * Holds the list of everything plug-ins register and answers lookups in it. Each Register function
 * fills a PluginEntry and passes it to add, which checks it, takes ownership of its data, logs it
 * and appends it. The Find and Plugins functions hand out pointers into that list, valid until
 * UnregisterAllPlugins. CallCommand uses the list to run a command by id, apart from deleting the
 * active objects, which is done here.
 */
#include "PluginRegistry.h"

#include <memory>
#include <mutex>
#include <vector>

#include "BaseBitmap.h"
#include "BaseDocument.h"
#include "BaseObject.h"
#include "HostGeneral.h"
#include "HostIds.h"
#include "HostState.h"

void hostAddSceneHooksToAllDocuments();

namespace {

std::vector<std::unique_ptr<PluginEntry>>& entries()
{
    // Entries are held by pointer so that their addresses stay the same when the vector grows;
    // node records and callers keep such addresses.
    static std::vector<std::unique_ptr<PluginEntry>> list;
    return list;
}

} // namespace

const char* PluginKindName(PluginKind k)
{
    switch (k)
    {
    case PluginKind::Command: return "command";
    case PluginKind::Message: return "message plug-in";
    case PluginKind::SceneHook: return "scene hook";
    case PluginKind::VideoPost: return "video post";
    case PluginKind::Material: return "material";
    case PluginKind::Tag: return "tag";
    case PluginKind::Shader: return "shader";
    case PluginKind::Object: return "object";
    case PluginKind::CustomGui: return "custom GUI";
    case PluginKind::PrefsPage: return "preferences page";
    case PluginKind::Library: return "library";
    case PluginKind::Icon: return "icon";
    }
    return "plug-in";
}

namespace {

// Icons and libraries have ids of their own; everything else shares one id space.
bool taken(Int32 id, PluginKind kind)
{
    for (const auto& e : entries())
    {
        const bool ownSpace = kind == PluginKind::Icon || kind == PluginKind::Library || kind == PluginKind::CustomGui;
        const bool otherOwnSpace = e->kind == PluginKind::Icon || e->kind == PluginKind::Library || e->kind == PluginKind::CustomGui;
        // If either side has its own id space, only an entry of the same kind clashes. An icon
        // 1000 and a command 1000 can both exist, while a tag 1000 and a command 1000 cannot.
        if (e->id == id && (ownSpace || otherOwnSpace ? e->kind == kind : true))
            return true;
    }
    return false;
}

// The entry gets its own bitmap, which add or UnregisterAllPlugins frees; the caller's icon stays
// the caller's.
BaseBitmap* copyOf(BaseBitmap* bmp)
{
    return bmp ? bmp->GetClone() : nullptr;
}

Bool add(PluginEntry e)
{
    if (!HostState::get().requireMainThread("a registration"))
        return false;
    const bool needsAlloc = e.kind == PluginKind::SceneHook || e.kind == PluginKind::VideoPost || e.kind == PluginKind::Material ||
                            e.kind == PluginKind::Tag || e.kind == PluginKind::Shader || e.kind == PluginKind::Object;
    std::string problem;
    // Custom GUIs may repeat an id; FindPluginOfKind then returns the one registered first. Only
    // the first problem found is reported, so a duplicate id hides a missing allocator.
    if (taken(e.id, e.kind) && e.kind != PluginKind::CustomGui)
        problem = "the id is registered already";
    else if (needsAlloc && e.alloc == nullptr)
        problem = "no allocator";
    else if (e.kind == PluginKind::Command && e.command == nullptr)
        problem = "no command";
    else if (e.kind == PluginKind::Message && e.message == nullptr)
        problem = "no message data";
    if (!problem.empty())
    {
        HostState::get().console(std::string("Registering the ") + PluginKindName(e.kind) + " " + std::to_string(e.id) + " failed: " + problem);
        // The host owns what it was handed, registered or not.
        delete e.command;
        // Relies on the pointers a kind does not use being null, since deleting null does nothing.
        // The library pointer is not deleted here or in UnregisterAllPlugins, so a library must
        // outlive its entry.
        delete e.message;
        delete e.customGui;
        BaseBitmap::Free(e.icon);
        return false;
    }
    // Logged before the move below, which takes the name out of e.
    HostState::get().record("Register", {Int64(e.kind), e.id, e.info}, e.name.GetStdString());
    const bool hook = e.kind == PluginKind::SceneHook;
    entries().push_back(std::make_unique<PluginEntry>(std::move(e)));
    // Must follow the push, so that a lookup made while hooks are added to the documents already
    // finds the new entry.
    if (hook)
        hostAddSceneHooksToAllDocuments();
    return true;
}

} // namespace

Bool RegisterCommandPlugin(Int32 id, const String& str, Int32 info, BaseBitmap* icon, const String& help, CommandData* dat)
{
    PluginEntry e;
    e.kind = PluginKind::Command, e.id = id, e.name = str, e.info = info, e.icon = copyOf(icon), e.help = help, e.command = dat;
    return add(std::move(e));
}

Bool RegisterMessagePlugin(Int32 id, const String& str, Int32 info, MessageData* dat)
{
    PluginEntry e;
    e.kind = PluginKind::Message, e.id = id, e.name = str, e.info = info, e.message = dat;
    return add(std::move(e));
}

namespace {
// The shared path of the six node kinds, the ones add requires an allocator for. Kinds whose
// Register function takes no priority or icon pass 0 or null.
Bool addNodePlugin(PluginKind kind, Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, BaseBitmap* icon,
                   Int32 disklevel, Int32 priority)
{
    PluginEntry e;
    e.kind = kind, e.id = id, e.name = str, e.info = info, e.alloc = g, e.description = description;
    e.icon = copyOf(icon), e.diskLevel = disklevel, e.priority = priority;
    return add(std::move(e));
}
} // namespace

// Here priority comes before disklevel, while RegisterVideoPostPlugin has them the other way
// round. Both are Int32, so swapped arguments would compile unnoticed.
Bool RegisterSceneHookPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, Int32 priority, Int32 disklevel)
{
    return addNodePlugin(PluginKind::SceneHook, id, str, info, g, String(), nullptr, disklevel, priority);
}

Bool RegisterVideoPostPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, Int32 disklevel, Int32 priority)
{
    return addNodePlugin(PluginKind::VideoPost, id, str, info, g, description, nullptr, disklevel, priority);
}

Bool RegisterMaterialPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, Int32 disklevel)
{
    return addNodePlugin(PluginKind::Material, id, str, info, g, description, nullptr, disklevel, 0);
}

Bool RegisterTagPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, BaseBitmap* icon, Int32 disklevel)
{
    return addNodePlugin(PluginKind::Tag, id, str, info, g, description, icon, disklevel, 0);
}

Bool RegisterShaderPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, Int32 disklevel)
{
    return addNodePlugin(PluginKind::Shader, id, str, info, g, description, nullptr, disklevel, 0);
}

Bool RegisterObjectPlugin(Int32 id, const String& str, Int32 info, DataAllocator* g, const String& description, BaseBitmap* icon, Int32 disklevel)
{
    return addNodePlugin(PluginKind::Object, id, str, info, g, description, icon, disklevel, 0);
}

Bool RegisterCustomGuiPlugin(const String& str, Int32 info, CustomGuiData* dat)
{
    PluginEntry e;
    // The id comes from the data itself, as the caller passes none.
    e.kind = PluginKind::CustomGui, e.id = dat ? dat->GetId() : 0, e.name = str, e.info = info, e.customGui = dat;
    return add(std::move(e));
}

Bool InstallLibrary(Int32 id, C4DLibrary* lib, Int32 version, Int32 size)
{
    if (lib == nullptr)
        return false;
    // Written before add runs, so the library carries these values even when its id is refused.
    lib->id = id;
    lib->version = version;
    lib->size = size;
    PluginEntry e;
    // Library entries reuse two fields: info holds the version and priority holds the size.
    e.kind = PluginKind::Library, e.id = id, e.info = version, e.priority = size, e.library = lib;
    return add(std::move(e));
}

namespace {
void baseCustomGuiSlot() {}
} // namespace

void FillBaseCustomGui(BaseCustomGuiLib& lib)
{
    // Each slot gets the address of a function that does nothing, so a test of a slot for null
    // finds it filled.
    for (void*& slot : lib.functions)
        slot = reinterpret_cast<void*>(&baseCustomGuiSlot);
}

Bool RegisterIcon(Int32 id, BaseBitmap* bmp, Int32 x, Int32 y, Int32 w, Int32 h)
{
    // Tested here because add does not check for a missing icon.
    if (bmp == nullptr)
        return false;
    PluginEntry e;
    e.kind = PluginKind::Icon, e.id = id, e.icon = copyOf(bmp);
    return add(std::move(e));
}

Bool AddUserPreviewScene(const Filename& file, Int32 id, String* name)
{
    // The call is only recorded; no entry joins the plug-in list.
    HostState::get().record("AddUserPreviewScene", {id}, file.GetString().GetStdString());
    return true;
}

Bool PrefsDialogObject::Register(Int32 id, DataAllocator* g, const String& str, const char* desc, Int32 parentid, Int32 sortid)
{
    PluginEntry e;
    e.kind = PluginKind::PrefsPage, e.id = id, e.name = str, e.alloc = g, e.description = String(desc ? desc : "");
    e.parentId = parentid, e.sortId = sortid;
    return add(std::move(e));
}

// Searches just the kinds that share one id space. Since add refuses duplicates there, at most one
// entry can match; the other kinds need FindPluginOfKind.
const PluginEntry* FindPlugin(Int32 id)
{
    for (const auto& e : entries())
        if (e->id == id && e->kind != PluginKind::Icon && e->kind != PluginKind::Library && e->kind != PluginKind::CustomGui)
            return e.get();
    return nullptr;
}

const PluginEntry* FindPluginOfKind(Int32 id, PluginKind kind)
{
    for (const auto& e : entries())
        if (e->id == id && e->kind == kind)
            return e.get();
    return nullptr;
}

std::vector<const PluginEntry*> PluginsOfKind(PluginKind kind)
{
    std::vector<const PluginEntry*> out;
    for (const auto& e : entries())
        if (e->kind == kind)
            out.push_back(e.get());
    return out;
}

std::vector<const PluginEntry*> PluginsInRegistrationOrder()
{
    std::vector<const PluginEntry*> out;
    for (const auto& e : entries())
        out.push_back(e.get());
    return out;
}

void UnregisterAllPlugins()
{
    // The entries hold raw pointers, so what they own is deleted before the list is cleared. After
    // this, a PluginEntry pointer kept from a lookup dangles.
    for (auto& e : entries())
    {
        delete e->command;
        delete e->message;
        delete e->customGui;
        BaseBitmap::Free(e->icon);
    }
    entries().clear();
}

namespace {

// The topmost active objects below first: an active object's children go with it.
void collectActiveObjects(BaseObject* first, std::vector<BaseObject*>& found)
{
    for (BaseObject* op = first; op != nullptr; op = op->GetNext())
    {
        // If A is active with an active child B, and C is inactive with an active child D, the
        // result is A and D. Listing B as well would free it a second time after A.
        if (op->GetBit(BIT_ACTIVE))
            found.push_back(op);
        else
            collectActiveObjects(op->GetDown(), found);
    }
}

void deleteActiveObjects()
{
    BaseDocument* doc = GetActiveDocument();
    if (doc == nullptr)
        return;
    // Collected in full before anything is freed, because freeing an object takes it out of the
    // list that the walk follows.
    std::vector<BaseObject*> active;
    collectActiveObjects(doc->GetFirstObject(), active);
    // Leaves before StartUndo, so that a call with nothing selected adds no empty undo step.
    if (active.empty())
        return;
    doc->StartUndo();
    for (BaseObject* op : active)
    {
        // The undo step must take the object first: a node held by an undo step only leaves its
        // list when freed, and so can come back.
        doc->AddUndo(UNDOTYPE_DELETE, op);
        BaseObject::Free(op);
    }
    doc->EndUndo();
    EventAdd();
}

} // namespace

void CallCommand(Int32 id, Int32 subid)
{
    if (!HostState::get().requireMainThread("CallCommand"))
        return;
    // Recorded before the lookup, so calls with an unknown id are in the record too.
    HostState::get().record("CallCommand", {id, subid});
    // Handled ahead of the list, so a plug-in command registered under this id would not be
    // reached from here.
    if (id == CMD_DELETE_ACTIVE_OBJECTS)
    {
        deleteActiveObjects();
        return;
    }
    const PluginEntry* p = FindPluginOfKind(id, PluginKind::Command);
    if (p == nullptr || p->command == nullptr)
        return;
    // A subid of 0 means the command itself, so a plug-in never receives 0 through ExecuteSubID
    // from here.
    if (subid != 0)
        p->command->ExecuteSubID(GetActiveDocument(), subid);
    else
        p->command->Execute(GetActiveDocument());
}
