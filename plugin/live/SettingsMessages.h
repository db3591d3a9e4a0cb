// The settings dialog on the live controller's side: opening and freeing the one dialog, and
// the core messages of the dialog that the controller's message hub answers (devices, kernel
// switch, showing and closing the dialog, factory reset, the settings clipboard and the copy
// into the video-post renderers). Main thread.
#pragma once

#include "c4d.h"

class SettingsDialog;

// The one settings dialog, null while none exists.
extern SettingsDialog* setDlg;

// Command 1031195 and the hub: makes the dialog when there is none, opens it and fills it with
// the render settings, the preferences, the log mask, the render priority and, once the engine
// runs, the device rows.
Bool openSettingsDialog();
// Stops the dialog's events and frees it; nothing when there is none.
void closeSettingsDialog();

// What the hub does with the settings dialog's core messages; it owns one of these.
class SettingsMessages
{
public:
    // True when the message is one of the settings dialog's (and was answered).
    bool coreMessage(Int32 id, const BaseContainer& msg);

    // The scene's render settings as "Copy" took them; empty until the first copy.
    BaseContainer settingsClipboard;

private:
    void switchKernel(Int32 kernel, Int32 infoChannelType);
    void copyToVideoPosts();
};
