// The plug-in's entry: registration at load, the host's plug-in messages, the end. It sits above
// every other folder, registers the plug-ins of each and puts in place the hooks by which a
// lower folder reaches a higher one.
#pragma once

#include <string>
#include <vector>

#include "c4d.h"

Bool PluginStart();
Bool PluginMessage(Int32 id, void* data);
void PluginEnd();
void EnhanceMainMenu();
#if HOST_RELEASE >= 15
// True on a client host (GeGetVersionType answers 8); R14 has no such test.
Bool IsClient();
// Only a client host has the preferences page; elsewhere it is skipped, which is no failure.
Bool registerPrefsOnClients();
#endif
// Takes "-exportDRUX PATH" out of the host's arguments; the last path wins.
void takeExportSwitch(C4DPL_CommandLineArgs& args);
// The registrations PluginStart calls, in its order (this build's release).
std::vector<std::string> pluginRegistrationNames();
