// Named runs of user actions that the driver plays between the document event and the end of
// activity. Plug-in tests add their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

class HostSession;

// False when the scenario failed; it writes why to the console.
using HostScenario = std::function<bool(HostSession&)>;

void RegisterHostScenario(const std::string& name, const std::string& about, HostScenario scenario);
const HostScenario* FindHostScenario(const std::string& name);
// Names and what they do, in registration order.
std::vector<std::pair<std::string, std::string>> HostScenarioList();
