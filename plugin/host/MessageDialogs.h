// The host's small modal dialogs. Headless, each is recorded with its text and takes the next
// answer a session scripted; without one it closes as cancelled (a message box just closes).
// Main thread only.
#pragma once

#include "String.h"

enum : Int32 { GEMB_OK = 0, GEMB_OKCANCEL = 1, GEMB_YESNOCANCEL = 3, GEMB_YESNO = 4 };
enum : Int32 { GEMB_R_OK = 1, GEMB_R_CANCEL = 2, GEMB_R_YES = 6, GEMB_R_NO = 7 };

void MessageDialog(const String& text);
Bool QuestionDialog(const String& text);
// On acceptance text becomes the answer's text.
Bool RenameDialog(String* text);
Int32 GeOutString(const String& text, Int32 flags);
