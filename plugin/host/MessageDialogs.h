// The host's small modal dialogs. Headless, each is recorded with its text and takes the next
// answer a session scripted; without one it closes as cancelled (a message box just closes).
// Main thread only.
#pragma once

#include "String.h"

class BaseContainer;
class GeDialog;

enum : Int32 { GEMB_OK = 0, GEMB_OKCANCEL = 1, GEMB_YESNOCANCEL = 3, GEMB_YESNO = 4 };
enum : Int32 { GEMB_R_OK = 1, GEMB_R_CANCEL = 2, GEMB_R_YES = 6, GEMB_R_NO = 7 };

void MessageDialog(const String& text);
Bool QuestionDialog(const String& text);
// On acceptance text becomes the answer's text.
Bool RenameDialog(String* text);
Int32 GeOutString(const String& text, Int32 flags);

// The pointer's position, for a popup shown where the pointer is.
enum : Int32 { MOUSEPOS = 0x7fffffff };
// A popup menu: entries are texts under their ids, sub-menus containers whose entry 1 is their
// title. Recorded as a question of kind "ShowPopupMenu" whose text lists the offered entries in
// order ("id text" a line, sub-menu entries after their title); the answer is the id the
// session scripted (the answer's text), 0 when none was scripted or the script names an id the
// menu does not offer (a cancelled menu). Stand-in choice of the parent (recorded only).
Int32 ShowPopupMenu(GeDialog* parent, Int32 screenx, Int32 screeny, const BaseContainer& menu, Int32 flags = 0);
