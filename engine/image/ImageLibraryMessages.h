#pragma once
// The image library and the libtiff it reads TIFF files with report what they find odd in a
// file (libtiff: every tag it does not know, dozens for each file our own writer makes) on
// stderr unless the process gives them somewhere else to write. Their lines go to our log
// instead, as debugging lines (with the prefix "imageLib"), and never to stderr. Routed when the
// library loads; routing again changes nothing.

void routeImageLibraryMessages();

// Debug builds write the lines to the log, other builds drop them unless asked.
void setImageLibraryMessagesLogged(bool logged);
