#pragma once
// Reference-counted content of a file that items use, on disk or inside a package. Image,
// text, scatter and archive data derive from it.

#include <mutex>
#include <set>

#include "nodes/RefCounter.h"
#include "project/FileReference.h"

// Second base of the node types that hold file data; they are told through it when the data
// changes.
class FileDataObserver
{
public:
    virtual ~FileDataObserver() = default;
};

class FileData : public RefCounter
{
public:
    explicit FileData(const FileReference& fileLocation) : location(fileLocation) {}

    const FileReference& fileLocation() const { return location; }
    void setLocation(const FileReference& fileLocation) { location = fileLocation; }

    void addUser(FileDataObserver* user);
    void removeUser(FileDataObserver* user);
    bool hasUser(FileDataObserver* user) const;

private:
    FileReference location;
    mutable std::mutex usersMutex;
    std::set<FileDataObserver*> users;
};
