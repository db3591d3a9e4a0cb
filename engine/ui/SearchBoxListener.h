#pragma once
// What a search box reports: the entry the user chose, or that the search was left without a
// choice. The box never acts on an entry itself; its listener decides (typically activating the
// entry and hiding the box).

#include "nodes/RefCounter.h"
#include "ui/SearchIndexEntry.h"

class SearchBoxListener
{
public:
    // The box holds the entry for the length of the call, so the listener may clear the index or
    // hide or delete the box meanwhile.
    virtual void searchResultChosen(RefPtr<SearchIndexEntry> entry) = 0;
    // Escape, Return without a selected row, or the keyboard focus left the text field.
    virtual void searchDismissed() = 0;

protected:
    // Implementers are never deleted through this interface.
    ~SearchBoxListener() = default;
};
