#include "testing/HostScenarios.h"

#include <map>

#include "testing/HostSession.h"
#include "testing/SketchDialog.h"

namespace {

std::string numbersText(std::initializer_list<Int64> numbers)
{
    std::string out;
    for (Int64 n : numbers)
        out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}

// The sketch dialog in a real window: its shot from the display, then a drag by whoever works
// the display (a person, or a test with xdotool), reported in area pixels.
bool sketchWindow(HostSession& s)
{
    hosttest::SketchDialog dialog;
    if (!dialog.Open(DLG_TYPE_ASYNC, 0, -1, -1, 360, 200))
        return false;
    if (dialog.HostWindowId() == 0)
    {
        GePrint(String("sketch: no window; the driver shows dialogs with --show"));
        return false;
    }
    if (!s.runUntil([&] { return dialog.HostWindowMapped(); }, 60000))
    {
        GePrint(String("sketch: the window was not mapped"));
        return false;
    }
    if (!dialog.HostSaveWindowPng(s.root() + Filename("sketch-window.png")))
        return false;
    const HostRect area = dialog.HostGadgetRect(105);
    GePrint(String("sketch: window " + numbersText({Int64(dialog.HostWindowId()), area.x, area.y, area.w, area.h})));
    if (!s.runUntil([&] { return dialog.area.releases > 0; }, 60000) || dialog.area.dragged.empty())
    {
        GePrint(String("sketch: no drag in the user area"));
        return false;
    }
    GePrint(String("sketch: dragged to " + numbersText({dialog.area.dragged.back().first, dialog.area.dragged.back().second})));
    return dialog.Close();
}

struct Entry
{
    std::string name;
    std::string about;
    HostScenario run;
};

std::vector<Entry>& scenarios()
{
    static std::vector<Entry> list = {
        {"none", "nothing between the document event and the end", [](HostSession&) { return true; }},
        {"idle", "runs the host's main loop for one second of host time",
         [](HostSession& s) {
             s.runFor(1000);
             return true;
         }},
        {"plugins", "as idle, then a console line for every registration in its order: \"registered\", the kind, the id, \"info\" and the flags",
         [](HostSession& s) {
             s.runFor(1000);
             for (const PluginEntry* p : PluginsInRegistrationOrder())
                 GeConsoleOut(String(("registered " + std::string(PluginKindName(p->kind)) + " " + std::to_string(p->id) + " info " +
                                      std::to_string(p->info)).c_str()));
             return true;
         }},
        {"commands", "calls every registered command once, in registration order",
         [](HostSession& s) {
             for (const PluginEntry* p : PluginsOfKind(PluginKind::Command))
             {
                 s.callCommand(p->id);
                 s.runPending();
             }
             return true;
         }},
        {"sketch-window", "shows a sketch dialog in a real window (with --show), saves its shot as sketch-window.png in the sandbox and waits up to a minute for a drag in its user area",
         sketchWindow},
    };
    return list;
}

} // namespace

void RegisterHostScenario(const std::string& name, const std::string& about, HostScenario scenario)
{
    for (Entry& e : scenarios())
        if (e.name == name)
        {
            e.about = about;
            e.run = std::move(scenario);
            return;
        }
    scenarios().push_back({name, about, std::move(scenario)});
}

const HostScenario* FindHostScenario(const std::string& name)
{
    for (const Entry& e : scenarios())
        if (e.name == name)
            return &e.run;
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> HostScenarioList()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const Entry& e : scenarios())
        out.emplace_back(e.name, e.about);
    return out;
}
