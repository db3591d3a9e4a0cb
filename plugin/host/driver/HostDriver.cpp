// Loads a plug-in build into the host stand-in and acts as a user: message 1, PluginStart, the
// menu (1001188), the command line (1002), a document made active ('drcl'), a scenario, the end
// of activity (1001) and PluginEnd. The host's console goes to standard output, and at the end
// how many questions the run asked ("host: N questions asked"), then every dialog that asked or
// told something, with its text.
//
//   hostdriver --plugin PATH [--release N] [--scene NAME | --load FILE] [--scenario NAME]
//              [--root DIR] [-- host arguments]
//
// Exit status: 0 done, 1 the plug-in did not start, 2 it could not be loaded or the document not
// made, 3 the run broke a host rule, 4 the scenario failed.
#include <tclap/CmdLine.h>

#include <algorithm>
#include <iostream>

#include "testing/HostScenarios.h"
#include "testing/HostSession.h"
#include "testing/SceneBuilder.h"

int main(int argc, char** argv)
{
    // Everything after "--" belongs to the host's own command line.
    std::vector<std::string> hostArgs;
    int ownArgc = argc;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--")
        {
            hostArgs.assign(argv + i + 1, argv + argc);
            ownArgc = i;
            break;
        }
    std::string scenes, scenarios;
    for (const std::string& s : NamedScenes())
        scenes += (scenes.empty() ? "" : ", ") + s;
    for (const auto& s : HostScenarioList())
        scenarios += (scenarios.empty() ? "" : "; ") + s.first + ": " + s.second;

    TCLAP::CmdLine cmd("Loads a host plug-in into the host stand-in and acts as a user.", ' ', "1");
    TCLAP::ValueArg<std::string> plugin("", "plugin", "the plug-in library to load", true, "", "PATH", cmd);
    TCLAP::ValueArg<int> release("", "release", "the host release the plug-in was built for (14 to 17)", false, 17, "N", cmd);
    TCLAP::ValueArg<std::string> scene("", "scene", "a named scene to open: " + scenes, false, "empty", "NAME", cmd);
    TCLAP::ValueArg<std::string> load("", "load", "a document file of the host stand-in to open instead", false, "", "FILE", cmd);
    TCLAP::ValueArg<std::string> scenario("", "scenario", "what to do: " + scenarios, false, "none", "NAME", cmd);
    // The display is named here: the host reads no environment variable.
    TCLAP::ValueArg<std::string> show("", "show", "show dialogs in real windows on this X display (e.g. :1)", false, "", "DISPLAY", cmd);
    TCLAP::ValueArg<std::string> root("", "root", "the sandbox folder of the run (a temporary one by default)", false, "", "DIR", cmd);
    try
    {
        cmd.parse(ownArgc, argv);
    }
    catch (const TCLAP::ArgException& e)
    {
        std::cerr << "error: " << e.error() << " for " << e.argId() << std::endl;
        return 2;
    }
    if (release.getValue() < 14 || release.getValue() > 17)
    {
        std::cerr << "error: --release takes 14 to 17" << std::endl;
        return 2;
    }
    const HostScenario* run = FindHostScenario(scenario.getValue());
    if (run == nullptr)
    {
        std::cerr << "error: no scenario named " << scenario.getValue() << std::endl;
        return 2;
    }

    HostSessionOptions options;
    options.virtualClock = false;
    options.release = release.getValue();
    options.root = root.getValue();
    options.echoConsole = true;
    options.showDisplay = show.getValue();
    HostSession session(options);
    std::string error;
    if (!session.loadPlugin(plugin.getValue(), &error))
        return 2;
    if (!session.start())
    {
        session.unload();
        return 1;
    }
    session.buildMenu();
    session.commandLine(hostArgs);
    BaseDocument* doc = load.getValue().empty() ? session.openScene(scene.getValue()) : session.load(Filename(String(load.getValue())));
    if (doc == nullptr)
    {
        GePrint(String("No document: ") + String(load.getValue().empty() ? "no scene named " + scene.getValue() : "cannot load " + load.getValue()));
        session.endActivity();
        session.unload();
        return 2;
    }
    session.postCore(EVMSG_DOCUMENTRECALCULATED);
    session.runPending();
    const bool scenarioOk = (*run)(session);
    session.runPending();
    session.endActivity();
    session.unload();
    // What the run asked the user: how many questions (the plug-in asks them for engine errors,
    // so a clean session asks none), then every dialog that asked or told something.
    const auto asked = session.questions();
    std::cout << "host: " << std::count_if(asked.begin(), asked.end(), [](const auto& q) { return q.first == "QuestionDialog"; })
              << " questions asked" << std::endl;
    for (const auto& q : asked)
        std::cout << "host: " << q.first << " asked " << q.second << std::endl;
    if (!session.violations().empty())
        return 3;
    return scenarioOk ? 0 : 4;
}
