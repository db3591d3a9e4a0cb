#include "HostGeneral.h"

#include "BaseList2D.h"
#include "HostState.h"

void GePrint(const String& text)
{
    HostState::get().console(text.GetStdString());
}

void GeConsoleOut(const String& text)
{
    HostState::get().console(text.GetStdString());
}

void StatusSetText(const String& text)
{
    HostState::get().status(text.GetStdString());
}

void StatusClear()
{
    HostState::get().status(std::string());
}

void StatusSetSpin()
{
    HostState::get().record("StatusSetSpin");
}

void StatusSetBar(Int32 percent)
{
    HostState::get().record("StatusSetBar", {percent});
}

Int32 GeGetCurrentOS()
{
    return HostState::get().os;
}

Int32 GeGetVersionType()
{
    return HostState::get().versionType;
}

Int32 GetC4DVersion()
{
    return HostState::get().release * 1000;
}

Bool GeGetScreenDimensions(Int32 x, Int32 y, Bool wholeScreen, ScreenDimensions* dims)
{
    if (dims == nullptr)
        return false;
    dims->sx1 = 0;
    dims->sy1 = 0;
    dims->sx2 = HostState::get().screenWidth;
    dims->sy2 = HostState::get().screenHeight;
    return true;
}

Bool GeExecuteFile(const Filename& path)
{
    HostState::get().record("GeExecuteFile", {}, path.GetString().GetStdString());
    return true;
}

Bool FindInManager(BaseList2D* node)
{
    if (node == nullptr || !HostState::get().requireMainThread("FindInManager"))
        return false;
    HostState::get().record("FindInManager", {}, node->GetName().GetStdString());
    return true;
}

BaseContainer* GetWorldContainerInstance()
{
    return &HostState::get().worldPreferences;
}

BaseContainer* GetWorldPluginData(Int32 id)
{
    auto& data = HostState::get().worldPluginData;
    const auto it = data.find(id);
    return it == data.end() || it->second.GetDataCount() == 0 ? nullptr : &it->second;
}

Bool SetWorldPluginData(Int32 id, const BaseContainer& bc, Bool add)
{
    auto& data = HostState::get().worldPluginData;
    if (add)
        data[id].MergeContainer(bc);
    else
        data[id] = bc;
    return true;
}

Bool GeIsMainThread()
{
    return HostState::get().isMainThread();
}

void GeShowMouse(Int32 pointer)
{
    if (HostState::get().requireMainThread("GeShowMouse"))
        HostState::get().record("GeShowMouse", {pointer});
}

Int32 HostPointerShape()
{
    const auto shown = HostState::get().recorded("GeShowMouse");
    return shown.empty() ? 2 : Int32(shown.back().args.at(0));
}
