/*
 * Puts the plug-in's small commands in front of the host from one constant table: each row holds
 * an id, texts, an icon name and a function that makes the command object. registerCommands walks
 * the table once, and the host later calls Execute on the objects made there. Some commands do
 * their work directly, such as creating objects or materials, while others only post a message for
 * the hub to act on later. Those that steer the live render ask liveState() afresh on each run, so
 * they can be registered before a controller exists.
 */
#include "Commands.h"

#include "CoreMessages.h"
#include "FileHelpers.h"
#include "MaterialHousekeeping.h"
#include "ObjectCreation.h"
#include "api/zizuza.h"
#include "core/LiveState.h"

namespace {

// The help page the help command opens; the hub reads it through the message's address.
constexpr const char* kIntroPage = "intro.html";
constexpr Int32 kKiteDbNameString = 10060;

class CreateObjectCommand : public CommandData
{
public:
    explicit CreateObjectCommand(const char* keyword) : keyword_(keyword) {}
    Bool Execute(BaseDocument*) override
    {
        createZizuzaObjects(String(keyword_));
        return true;
    }

private:
    // Only the pointer is kept, so the text must outlive the command; the keyword arrays below
    // have static storage.
    const char* keyword_;
};

class CreateMaterialCommand : public CommandData
{
public:
    explicit CreateMaterialCommand(const char* keyword) : keyword_(keyword) {}
    Bool Execute(BaseDocument*) override
    {
        createMaterials(String(keyword_));
        return true;
    }

private:
    const char* keyword_;
};

// Execute returns before anything has happened: the hub gets the message when the host next
// handles its queue.
class PostMessageCommand : public CommandData
{
public:
    PostMessageCommand(Int32 message, const void* p1) : message_(message), p1_(p1) {}
    Bool Execute(BaseDocument*) override
    {
        // The pointer travels as a plain number, so what it points to must still exist when the
        // hub reads it. The help page is a string literal, which lives as long as the plug-in; a
        // local buffer would be gone by then.
        SpecialEventAdd(message_, UInt(reinterpret_cast<uintptr_t>(p1_)), 0);
        return true;
    }

private:
    Int32 message_;
    const void* p1_;
};

// The engine's material database browser, over the project's root graph.
class OpenKITEDBCommand : public CommandData
{
public:
    Bool Execute(BaseDocument*) override
    {
        LiveState* live = liveState();
        // Unlike pause and stop, which report success without a controller, this command returns
        // false.
        if (live == nullptr)
            return false;
        if (live->finalRenderActive.load())
        {
            MessageDialog(String("You can't use the KiteDb while Zizuza is rendering in Picture Viewer!"));
            return false;
        }
        // Without a root graph no browser opens, yet the command still reports success.
        if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
            root->showDbWindow(nullptr, nullptr, true);
        return true;
    }
};

class PauseRenderCommand : public CommandData
{
public:
    Bool Execute(BaseDocument*) override
    {
        LiveState* live = liveState();
        // The direction comes from the engine's own state, not from a flag kept here, so a pause
        // made elsewhere is respected. While rendering, the first press passes 1 and pauses; the
        // next finds the engine paused, passes 0 and continues. Before the interface is ready a
        // press does nothing.
        if (live != nullptr && live->interfaceReady.load())
            live->PauseRender(Zizuza::ApiRenderEngine::isRenderingPaused() ? 0 : 1);
        return true;
    }
};

// One class serves two table rows: false stops the render, true stops and resets it.
class StopRenderCommand : public CommandData
{
public:
    explicit StopRenderCommand(bool reset) : reset_(reset) {}
    Bool Execute(BaseDocument*) override
    {
        if (LiveState* live = liveState())
            reset_ ? live->StopAndResetRender() : live->StopRender();
        return true;
    }

private:
    bool reset_;
};

class RemoveUnusedMaterialsCommand : public CommandData
{
public:
    Bool Execute(BaseDocument*) override
    {
        removeUnusedMaterials();
        return true;
    }
};

// Null until the plug-in's entry sets it, and null again after it is taken away; the command
// checks it on each run.
CollectionTimingTest collectionTimingTest = nullptr;

class CollectionTestCommand : public CommandData
{
public:
    Bool Execute(BaseDocument*) override
    {
        if (collectionTimingTest != nullptr)
            collectionTimingTest(100000);
        return true;
    }
};

struct HiddenCommandRow
{
    Int32 id;
    const char* name;  // null: the plug-in's string 10060
    const char* help;
    const char* icon;
    // Called during registration, so the constant table itself holds no command objects.
    CommandData* (*make)();
};

// The keyword is a template argument so that each instance is a plain function without parameters,
// as the make field needs. A string literal can't be such an argument, hence the named arrays
// below.
template <const char* Keyword>
CommandData* objectCommand()
{
    return new CreateObjectCommand(Keyword);
}
template <const char* Keyword>
CommandData* materialCommand()
{
    return new CreateMaterialCommand(Keyword);
}

constexpr char kKeywordCamera[] = "camera", kKeywordEnv[] = "env", kKeywordEnv2[] = "env2", kKeywordArea[] = "arealight", kKeywordTarget[] = "tarealight",
               kKeywordIes[] = "ieslight", kKeywordFog[] = "fogvolume";
constexpr char kKeywordDiffuse[] = "diffuse", kKeywordGlossy[] = "glossy", kKeywordSpecular[] = "specular", kKeywordMix[] = "mix";

// The row order is the registration order, and the test command must stay last because
// registerCommands reports the last row's result. The casts in the lambdas give them the exact
// return type that make expects.
const HiddenCommandRow kCommands[] = {
    {ID_CMD_DAYLIGHT, "Zizuza Daylight", "Create Zizuza Daylight", "dayLghtCmd.png", [] { return static_cast<CommandData*>(new CreateDayLightCommand()); }},
    {ID_CMD_AREALIGHT, "Zizuza Arealight", "Create Zizuza Arealight", "ALghtCmd.png", objectCommand<kKeywordArea>},
    {ID_CMD_CAMERA, "Zizuza Camera", "Create Zizuza Camera", "camCmd.png", objectCommand<kKeywordCamera>},
    {ID_CMD_TEXTURE_ENVIRONMENT, "Texture Environment", "Create Texture Environment", "envGryCmd.png", objectCommand<kKeywordEnv>},
    {ID_CMD_HDRI_ENVIRONMENT, "Hdri Environment", "Create Hdri Environment", "envHdrCmd.png", objectCommand<kKeywordEnv2>},
    {ID_CMD_TARGET_AREALIGHT, "Zizuza Targetted Arealight", "Zizuza Targetted Arealight", "ALghtTCmd.png", objectCommand<kKeywordTarget>},
    {ID_CMD_IES_LIGHT, "Zizuza Ies Light", "Zizuza Ies Light", "ALghtICmd.png", objectCommand<kKeywordIes>},
    {ID_CMD_KITEDB, nullptr, "Zizuza KiteDB Editor", "ktdb.png", [] { return static_cast<CommandData*>(new OpenKITEDBCommand()); }},
    {ID_CMD_NODE_EDITOR, "Zizuza Node Editor", "Open Node Editor", "ngCmd.png",
     [] { return static_cast<CommandData*>(new PostMessageCommand(MSG_ZIZUZA_NODE_EDITOR, nullptr)); }},
    {ID_CMD_TEXTURE_MANAGER, "Zizuza Texture Manager", "Zizuza Texture Manager", "texture_man.png",
     [] { return static_cast<CommandData*>(new PostMessageCommand(MSG_ZIZUZA_TEXTURE_MANAGER, nullptr)); }},
    {ID_CMD_DIFFUSE_MATERIAL, "Zizuza Diffuse Material", "Diffuse Material", "difmat.png", materialCommand<kKeywordDiffuse>},
    {ID_CMD_GLOSSY_MATERIAL, "Zizuza Glossy Material", "Glossy Material", "glsmat.png", materialCommand<kKeywordGlossy>},
    {ID_CMD_SPECULAR_MATERIAL, "Zizuza Specular Material", "Specular Material", "spcmat.png", materialCommand<kKeywordSpecular>},
    {ID_CMD_MIX_MATERIAL, "Zizuza Mix Material", "Mix Material", "mixmat.png", materialCommand<kKeywordMix>},
    {ID_CMD_FOG_VOLUME, "Zizuza Fog Volume", "Zizuza Fog Volume", "fogvol.png", objectCommand<kKeywordFog>},
    {ID_CMD_START_RENDER, "Start Zizuza Render", "Start Zizuza Render", "sendCmd.png",
     [] { return static_cast<CommandData*>(new PostMessageCommand(MSG_ZIZUZA_START_RENDER, nullptr)); }},
    {ID_CMD_HELP, "Zizuza Help", "Opens Interactive Help Window", "helpWCmd.png",
     [] { return static_cast<CommandData*>(new PostMessageCommand(MSG_ZIZUZA_OPEN_HELP, kIntroPage)); }},
    {ID_CMD_REMOVE_UNUSED_MATERIALS, "Remove Unused Materials", "Remove Unused Materials", "remMats1.png",
     [] { return static_cast<CommandData*>(new RemoveUnusedMaterialsCommand()); }},
    {ID_CMD_PAUSE_RENDER, "Pause Zizuza Render", "Pause Zizuza Render", "pauseCmd.png", [] { return static_cast<CommandData*>(new PauseRenderCommand()); }},
    {ID_CMD_STOP_RENDER, "Stop Zizuza Render", "Stop Zizuza Render", "stopCmd.png", [] { return static_cast<CommandData*>(new StopRenderCommand(false)); }},
    {ID_CMD_STOP_RESET_RENDER, "Stop&Reset Zizuza Render", "Stop&Reset Zizuza Render", "resetCmd.png",
     [] { return static_cast<CommandData*>(new StopRenderCommand(true)); }},
    {ID_ZIZUZA_TEST_PLUGIN, "Test", "Test", "testCmd.png", [] { return static_cast<CommandData*>(new CollectionTestCommand()); }},
};

} // namespace

Bool CreateDayLightCommand::Execute(BaseDocument*)
{
    createZizuzaObjects(String("daylight"));
    return true;
}

Bool CreateDayLightCommand::ExecuteSubID(BaseDocument*, Int32 subid)
{
    // Other sub-ids, such as 7, print nothing and still return true; none of them creates a
    // daylight.
    if (subid == 1000)
        GeOutString(String("Hello"), 0);
    else if (subid == 1001)
        GeOutString(String("World"), 0);
    return true;
}

void setCollectionTimingTest(CollectionTimingTest test)
{
    collectionTimingTest = test;
}

void registerCommands()
{
    Bool registered = true;
    for (const HiddenCommandRow& row : kCommands)
    {
        // The one row without a name gets it here, since a resource string can only be loaded at
        // run time.
        const String name = row.name != nullptr ? String(row.name) : GeLoadString(kKiteDbNameString);
        BaseBitmap* icon = loadResourceImage(row.icon);
        // Each pass overwrites the result, so a refused row neither ends the loop nor is
        // remembered: if the camera is refused and the test command accepted, nothing is printed.
        registered = RegisterCommandPlugin(row.id, name, kHiddenCommandInfo, icon, String(row.help), row.make());
        // The bitmap is freed on each pass, whether or not the host accepted the command.
        BaseBitmap::Free(icon);
    }
    if (!registered)
        GeConsoleOut(String("Register ID_ZIZUZA_TEST_PLUGIN ERROR!!!!"));
}
