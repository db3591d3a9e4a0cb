// Texture paths for a document, whole text files, help pages, PNG pass files and frame
// numbers in image file names.
#pragma once

#include "c4d.h"

constexpr Int kTextFileLimit = 40000;

// Where the texture is found for doc (null: the active document); empty when nowhere. A file of
// the host's preset library is copied once into the document's (or the start-up folder's) "tex".
String correctFilePath(BaseDocument* doc, const Filename& path);
// The file's first kTextFileLimit bytes as UTF-8, a character cut at the limit left out; text
// stays as it was when the file cannot be opened.
void readTextFile(String path, String& text);
// The image of the plug-in's "res" folder, the caller's to free; null when it does not load.
BaseBitmap* loadResourceImage(const char* name);
// Asks the core message hub for the help page; topic must outlive the message.
Bool callHelpFor(const char* topic);
// The help pages ship in the plug-in folder: its "manual" folder holds the PDF manual and the
// pages of the help window ("manual/html").
Filename helpPagePath(const String& page);
Filename manualPdfPath();
// What the user is told of a help file that is not there (also a console line).
String missingHelpText(const Filename& path);
// Opens the PDF manual in the system's viewer; a missing manual is said, and false.
Bool openManualPdf();
// An 8-bit RGB copy of source, fully opaque when bits asks for alpha; the host's image result.
Int32 SavePngWithAlpha(BaseBitmap* source, const String& path, Int32 format, SAVEBIT bits);
// The last run of decimal digits and, in position, the index of its first digit; empty with
// position untouched when there is none.
String findNumberString(String& text, Int32& position);
