#pragma once
// The file data an item holds, as the node system sees it: a shared record that keeps a set of
// the items using it. The project layer's FileData implements it; the node system only takes
// and drops references and registers users.

#include "nodes/RefCounter.h"

// Second base of the node types that hold file data; they are told through it when the data
// changes.
class ItemFileData;

class FileDataObserver
{
public:
    virtual ~FileDataObserver() = default;
    // A newer item replaced oldItem (the file was loaded again): switch over to newItem.
    virtual void fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem) = 0;
};

class ItemFileData : public RefCounter
{
public:
    virtual void addUser(FileDataObserver* user) = 0;
    virtual void removeUser(FileDataObserver* user) = 0;
};
