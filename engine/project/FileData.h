#pragma once
// Reference-counted content of a file that items use, on disk or inside a package. Image,
// text, scatter and archive data derive from it.

#include <mutex>
#include <set>

#include "nodes/ItemFileData.h"
#include "project/FileReference.h"

class FileData : public ItemFileData
{
public:
    explicit FileData(const FileReference& fileLocation) : location(fileLocation) {}

    const FileReference& fileLocation() const { return location; }
    void setLocation(const FileReference& fileLocation) { location = fileLocation; }

    void addUser(FileDataObserver* user) override;
    void removeUser(FileDataObserver* user);
    bool hasUser(FileDataObserver* user) const;

private:
    FileReference location;
    mutable std::mutex usersMutex;
    std::set<FileDataObserver*> users;
};
