#pragma once
// How a save replaces a file: the new content grows in a temporary file beside the file the
// user's path names and is renamed over it when complete. A path that is a symbolic link names
// the file the link leads to, so the link stays a link; the new file keeps the permission bits
// of the one it replaces, and a file that did not exist gets those the umask gives.

#include <string>

#include "base/FileLock.h"

namespace FileReplacement
{
// The folder part of a path ("." for a bare name, "/" for a file of the root).
std::string folderOf(const std::string& path);
// The file a save to path replaces: the end of its chain of symbolic links (relative links read
// from the link's folder), with the folder's own links resolved. Empty when the chain loops.
std::string target(const std::string& path);
// The n-th name a save of target tries for its temporary file.
std::string temporaryName(const std::string& target, int n);
// A new temporary file beside the target, open for reading and writing, created as any new file
// is (the umask applies) and held by hold; -1 when none can be made. The name goes to temporary.
int createBeside(const std::string& target, std::string& temporary, FileLock& hold);
// Whether a file that an earlier version named target.N while it saved is such an unfinished
// save (those names are not this program's alone, so the content decides).
using LegacyTemporaryCheck = bool (*)(const std::string& path);
// Removes the temporary files beside target that saves of target left and no live save holds:
// target.saving-N, and target.N where the check (none: never) takes it as an unfinished save.
// Other files, and the temporaries of other targets, stay.
void removeAbandonedTemporaries(const std::string& target, LegacyTemporaryCheck legacyCheck);
// Why a save may not replace the target: empty when there is no such file or the save's user may
// write it. The new content is renamed over the target, which only the folder's permissions
// govern: without this, a file the user had made read-only was replaced all the same. The kernel
// lets a privileged user (root) write any file; such a user is held to the write bits, so a file
// that no one may write stays read-only for every user.
std::string writeRefusal(const std::string& target);
// Gives the temporary file the permission bits of the target, when the target exists; false when
// they cannot be given.
bool keepPermissions(int descriptor, const std::string& target);
bool keepPermissions(const std::string& temporary, const std::string& target);
} // namespace FileReplacement
