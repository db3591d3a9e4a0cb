#pragma once
// The user interface's share of the application start and stop: it gives the node system the
// graph editor's box measure for its layouts and the file choosers the toolkit's dialogs, and
// creates the render target manager, which follows replaced items in the viewport. The stop
// takes all of them back.

void startUserInterface();
void stopUserInterface();
