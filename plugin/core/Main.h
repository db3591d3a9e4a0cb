// The plug-in's entry: registration at load, the host's plug-in messages, the end.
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
// The info flags this host release's build registers the tag with, for the tags whose flags
// differ by release (the camera and object tags); 0 for any other id.
Int32 generationTagFlags(Int32 tagId);
// Takes "-exportDRUX PATH" out of the host's arguments; the last path wins.
void takeExportSwitch(C4DPL_CommandLineArgs& args);
// The registrations PluginStart calls, in its order (this build's release).
std::vector<std::string> pluginRegistrationNames();
// Whether the camera blur's clone list follows the links of tag 1028270 (not on R14).
Bool cloneListFollowsCharacterTags();
