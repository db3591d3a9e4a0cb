#include "project/FileData.h"

void FileData::addUser(FileDataObserver* user)
{
    std::lock_guard<std::mutex> guard(usersMutex);
    users.insert(user);
}

void FileData::removeUser(FileDataObserver* user)
{
    std::lock_guard<std::mutex> guard(usersMutex);
    users.erase(user);
}

bool FileData::hasUser(FileDataObserver* user) const
{
    std::lock_guard<std::mutex> guard(usersMutex);
    return users.count(user) != 0;
}
