// The live controller's side of the help window and the texture manager: the core messages
// that open them, point the help at a page and free them once they closed.
#pragma once

#include "c4d.h"

class HelpDialog;
class TextureDialog;

extern HelpDialog* helpDlg;
extern TextureDialog* textureDlg;

// True when the message is one of these windows' (18010, 18011, 18036, 18028, 18037); answer
// is then the hub's result: false for an 18011 that changed nothing.
bool toolWindowMessage(Int32 id, const BaseContainer& msg, Bool& answer);
// Frees both windows (at the plug-in's shutdown).
void closeToolWindows();
