#include "testing/HostScenarios.h"

#include <map>

#include "testing/HostSession.h"

namespace {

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
        {"commands", "calls every registered command once, in registration order",
         [](HostSession& s) {
             for (const PluginEntry* p : PluginsOfKind(PluginKind::Command))
             {
                 s.callCommand(p->id);
                 s.runPending();
             }
             return true;
         }},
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
