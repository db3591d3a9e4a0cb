// A small plug-in for the driver's own tests: it reports every call of the host on the console,
// starts the engine library with its own message thread, and on the document event asks the
// engine's message loop for work from inside the host's loop, so that one run shows both loops
// serving at once.
#include <string>

#include "PluginEntry.h"
#include "api/zizuza.h"
#include "c4d.h"

namespace {

constexpr Int32 kSampleCommand = 1000001;
constexpr Int32 kSampleMessages = 1000002;

bool gEngineStarted = false;

void say(const std::string& line)
{
    GePrint(String("sample: " + line));
}

class SampleCommand : public CommandData
{
public:
    Bool Execute(BaseDocument* doc) override
    {
        say("command on " + (doc ? doc->GetDocumentName().GetString().GetStdString() : std::string("no document")));
        return true;
    }
};

class SampleMessages : public MessageData
{
public:
    Int32 GetTimer() override { return 100; }
    Bool CoreMessage(Int32 id, const BaseContainer& bc) override
    {
        if (id != EVMSG_DOCUMENTRECALCULATED)
            return true;
        BaseDocument* doc = GetActiveDocument();
        Int32 objects = 0;
        for (BaseObject* op = doc ? doc->GetFirstObject() : nullptr; op; op = op->GetNext())
            ++objects;
        say("document event, " + std::to_string(objects) + " top objects");
        // Waits for the engine's message thread while the host's loop is in this call.
        if (gEngineStarted)
            say(Zizuza::ApiProjectManager::resetProject() ? "engine loop answered" : "engine loop refused");
        return true;
    }
};

} // namespace

Bool PluginStart()
{
    say("PluginStart");
#ifdef SAMPLE_FAIL_START
    say("refusing to start");
    return false;
#else
    const char* error = nullptr;
    gEngineStarted = Zizuza::apiMode_Shared_start("hostsample", true, &error);
    say(gEngineStarted ? "engine started" : std::string("engine did not start: ") + (error ? error : ""));
    return RegisterCommandPlugin(kSampleCommand, GeLoadString(10001), 0, nullptr, String("Sample"), new SampleCommand()) &&
           RegisterMessagePlugin(kSampleMessages, String(), 0, new SampleMessages());
#endif
}

void PluginEnd()
{
    say("PluginEnd");
}

Bool PluginMessage(Int32 id, void* data)
{
    switch (id)
    {
    case C4DPL_INIT_SYS:
    {
        GeResource resource;
        say("message 1");
        return resource.Init();
    }
    case C4DPL_BUILDMENU: say("message 1001188"); return false;
    case C4DPL_COMMANDLINEARGS:
    {
        auto* args = static_cast<C4DPL_CommandLineArgs*>(data);
        for (Int32 i = 0; args && i < args->argc; ++i)
            if (args->argv[i] && std::string(args->argv[i]) == "-sample")
            {
                say("took -sample");
                args->argv[i] = nullptr;
            }
        say("message 1002");
        return false;
    }
    case C4DPL_ENDACTIVITY:
        if (gEngineStarted)
            Zizuza::apiMode_Shared_exit();
        gEngineStarted = false;
        say("message 1001");
        return false;
    default: return false;
    }
}
