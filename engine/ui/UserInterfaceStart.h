#pragma once
// The user interface's share of the application start and stop: it installs the application's
// look and feel as the toolkit's default before any window exists, gives the node system the
// graph editor's box measure for its layouts and the file choosers the toolkit's dialogs, and
// creates the render target manager, which follows replaced items in the viewport. The stop
// takes all of them back.

#include <memory>

class AppLookAndFeel;

// The caller keeps the look and feel until it uninstalls it at stop, after every window.
std::unique_ptr<AppLookAndFeel> installLookAndFeel();
void uninstallLookAndFeel(std::unique_ptr<AppLookAndFeel>& look);

void startUserInterface();
void stopUserInterface();
