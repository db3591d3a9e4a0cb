// The texture search folders: every folder below the preferences' texture paths and below the
// active document's "tex" folder.
#pragma once

#include "c4d.h"

// Appends folder + "/" + name of every folder below folder, parents before their children, in
// the host's browse order; folder itself is not appended. A folder met again through a link
// is not entered twice.
void getSubDirs(GeDynamicArray<String>& list, const String& folder);
// Refills the preferences' project texture folder list with the folders below the active
// document's "tex" folder; a document never saved has none.
void getProjectSubDirs();
// Refills the preferences' texture folder list with each non-empty texture path and the
// folders below it.
void getallSubDirs();
