// The module "file": file system queries and changes, textual path handling, file-name
// templates and checksums. Paths that touch the file system must be absolute; scene scripts
// write only inside their project's folder and read (contents and entries alike) only where the
// sandbox lets them (LuaPathAccess).
#include <lua.hpp>

#include <juce_core/juce_core.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/FileName.h"
#include "base/Utf8Text.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaPathAccess.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaScriptManager.h"
#include "lua/LuaSystemProperties.h"
#include "lua/LuaValueConversion.h"
#include "lua/api/LuaModuleDeclaration.h"
#include "render/FileNameTemplate.h"

namespace luaFileModule
{
namespace fs = std::filesystem;
// The module, its properties and its functions have to be registered under the same name.
constexpr const char* moduleName = "file";

// Raises a Lua error when the path is refused, so callers go on only with a path they may use.
// Queries ask for READ, creating and the destination of a copy for WRITE. Removing and moving ask
// for ENTRY, since they act on a link itself and not on its destination.
std::string checkAbsolutePath(lua_State* L, int index, LuaPathAccess access)
{
    return luaCheckFileName(L, index, access).toString();
}

// Converts explicitly from UTF-8, because a juce::String made directly from a char pointer takes
// the bytes as ASCII.
juce::File juceFile(const std::string& path)
{
    return juce::File(utf8ToJuceString(path.c_str()));
}

std::string specialLocation(juce::File::SpecialLocationType type)
{
    return juce::File::getSpecialLocation(type).getFullPathName().toStdString();
}

int getSpecialDirectories(lua_State* L)
{
    // The paths are kept in named strings, so that the pointers handed over below stay valid until
    // the table has been pushed.
    const std::string home = specialLocation(juce::File::userHomeDirectory);
    const std::string documents = specialLocation(juce::File::userDocumentsDirectory);
    const std::string desktop = specialLocation(juce::File::userDesktopDirectory);
    const std::string temp = specialLocation(juce::File::tempDirectory);
    const std::string executable = specialLocation(juce::File::currentExecutableFile);
    const std::string scripts = LuaScriptManager::scriptsDirectory().toString();
    luaPushProperties(L, LuaSpecialDirectories(home.c_str(), documents.c_str(), desktop.c_str(), temp.c_str(),
                                               executable.c_str(), scripts.c_str()));
    return 1;
}

int isAbsolute(lua_State* L)
{
    // Looks at the text alone. No access check is needed, and a relative path is a normal argument
    // with the answer false.
    lua_pushboolean(L, FileName(luaL_checkstring(L, 1)).isAbsolute());
    return 1;
}

int exists(lua_State* L)
{
    // The overload with an error code answers false where the other would throw, so no exception
    // leaves a function that Lua calls. The same form is used throughout this module.
    std::error_code error;
    lua_pushboolean(L, fs::exists(checkAbsolutePath(L, 1, LuaPathAccess::READ), error));
    return 1;
}

int isDirectory(lua_State* L)
{
    std::error_code error;
    // Follows links, so a link to a folder counts as a directory.
    lua_pushboolean(L, fs::is_directory(checkAbsolutePath(L, 1, LuaPathAccess::READ), error));
    return 1;
}

int getFileSize(lua_State* L)
{
    const std::string path = checkAbsolutePath(L, 1, LuaPathAccess::READ);
    std::error_code error;
    // Something that isn't a regular file, such as a folder, gets the value that file_size returns
    // on failure, so one test below covers both.
    const uintmax_t size = fs::is_regular_file(path, error) ? fs::file_size(path, error) : uintmax_t(-1);
    if (error || size == uintmax_t(-1))
        luaL_error(L, "path to non-existing file.");
    // A Lua number holds whole numbers exactly up to 2^53, far beyond the size of real files.
    lua_pushnumber(L, lua_Number(size));
    return 1;
}

int hasWriteAccess(lua_State* L)
{
    // This only asks, hence READ. The answer comes from the file system's permissions and doesn't
    // tell a scene script whether the sandbox would let it write there.
    lua_pushboolean(L, juceFile(checkAbsolutePath(L, 1, LuaPathAccess::READ)).hasWriteAccess());
    return 1;
}

int isHidden(lua_State* L)
{
    lua_pushboolean(L, juceFile(checkAbsolutePath(L, 1, LuaPathAccess::READ)).isHidden());
    return 1;
}

int getLinkTarget(lua_State* L)
{
    luaPushString(L, juceFile(checkAbsolutePath(L, 1, LuaPathAccess::READ)).getLinkedTarget().getFullPathName());
    return 1;
}

// The script gets two values, the success flag and the message, which is empty on success.
int pushResult(lua_State* L, const juce::Result& result)
{
    lua_pushboolean(L, result.wasOk());
    luaPushString(L, result.getErrorMessage());
    return 2;
}

int createFile(lua_State* L)
{
    const std::string path = checkAbsolutePath(L, 1, LuaPathAccess::WRITE);
    return pushResult(L, juceFile(path).create());
}

int createDirectory(lua_State* L)
{
    const std::string path = checkAbsolutePath(L, 1, LuaPathAccess::WRITE);
    return pushResult(L, juceFile(path).createDirectory());
}

// A link is removed as itself, never through it; so is every link below a removed folder.
int remove(lua_State* L)
{
    const std::string path = checkAbsolutePath(L, 1, LuaPathAccess::ENTRY);
    std::error_code error;
    // Removing something that doesn't exist is no error, so it answers true. After a failure part
    // of a folder may already be gone.
    fs::remove_all(path, error);
    lua_pushboolean(L, !error);
    return 1;
}

bool entryExists(const std::string& path)
{
    struct stat entry;
    // lstat doesn't follow a link, so a link whose destination is missing still exists here, where
    // fs::exists would deny it. Moving relies on that, since such a link can be renamed like any
    // other entry.
    return ::lstat(path.c_str(), &entry) == 0;
}

// Two names of one file or folder, as the file system sees it (case, links, hard links).
bool sameEntry(const std::string& a, const std::string& b)
{
    std::error_code error;
    // Equal texts are enough even if nothing exists at the path. The file system is asked only for
    // different texts, and it answers false when one of the two is missing.
    return a == b || fs::equivalent(a, b, error);
}

// Whether one of the two lies inside the other: moving or copying a folder into itself, or
// replacing a folder that holds the source, would lose data.
bool nested(const std::string& a, const std::string& b)
{
    std::error_code error;
    // weakly_canonical resolves the part of a path that exists and keeps the rest, so a
    // destination still to be created can be compared. The slash at the end makes whole names
    // match: /p/ab/ doesn't begin with /p/a/, but /p/a/x/ does.
    const std::string first = fs::weakly_canonical(a, error).string() + "/";
    const std::string second = fs::weakly_canonical(b, error).string() + "/";
    return !error && (first.compare(0, second.size(), second) == 0 || second.compare(0, first.size(), first) == 0);
}

// Follows links, unlike entryStatus; TreeCopy uses both to recognise a link that leads to a
// folder.
bool isFolder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// The status describes a link itself. When nothing is found, exists is false and the status is all
// zero, so callers look at exists before they read the mode.
struct stat entryStatus(const std::string& path, bool& exists)
{
    struct stat entry {};
    exists = ::lstat(path.c_str(), &entry) == 0;
    return entry;
}

// Makes way for a new entry at the path: a file or a link there goes (a link itself, never
// what it points to); a folder stays only when the new entry is a folder too.
bool clearWayFor(const std::string& path, bool folder)
{
    bool exists = false;
    const struct stat entry = entryStatus(path, exists);
    if (!exists)
        return true;
    // A folder in the way is never deleted. For a new folder its contents stay and the copy is
    // merged into it; for a new file or link the copy fails.
    if (S_ISDIR(entry.st_mode))
        return folder;
    return ::unlink(path.c_str()) == 0;
}

// Copies the link's text unchanged, so a relative link is resolved from its new place afterwards.
bool copyLink(const std::string& source, const std::string& destination)
{
    std::error_code error;
    const fs::path target = fs::read_symlink(source, error);
    // The source is read before the way is cleared: if that fails, the destination still has what
    // was there.
    if (error || !clearWayFor(destination, false))
        return false;
    // Creating a link fails when the name is taken, which is why the way had to be cleared.
    fs::create_symlink(target, destination, error);
    return !error;
}

// A folder is copied with everything below it; links inside it are copied as links, so a link
// cycle is copied as it is instead of without end. Nothing that already lies below the
// destination is followed: a link in the way is replaced by the copy, never written through,
// and a scene script's copy writes each entry only where the write check lets it.
class TreeCopy
{
public:
    explicit TreeCopy(lua_State* state) : L(state) {}

    // Copies the entry the script named. Unlike the entries below it, a link to a file is followed
    // here and the file's content is copied; a link to a folder is copied as a link.
    bool copy(const std::string& source, const std::string& destination)
    {
        // A file never replaces a folder at this level, nor a folder a file.
        if (entryExists(destination) && isFolder(source) != isFolder(destination))
            return false;
        bool exists = false;
        const struct stat entry = entryStatus(source, exists);
        if (exists && S_ISLNK(entry.st_mode) && isFolder(source))
            return copyLink(source, destination);
        if (!isFolder(source))
        {
            // Charged before the first byte is written, so that the budget is consulted ahead of
            // the work.
            chargeCopyOf(source);
            std::error_code error;
            fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
            return !error;
        }
        // The destination itself was judged where it resolves; below it nothing is followed.
        std::error_code error;
        // An existing folder is no error, and the copy is merged into it. Only the last part of
        // the path is created, so a missing parent makes the copy fail.
        fs::create_directory(destination, error);
        return !error && copyFolderContents(source, destination);
    }

private:
    lua_State* L;

    // A copy writes the source's whole length, the files inside a copied folder too.
    void chargeCopyOf(const std::string& source) const
    {
        // Has its own error code, so a size that can't be read doesn't decide the result of the
        // copy; copy_file reports its own failure.
        std::error_code error;
        const uintmax_t size = fs::file_size(source, error);
        if (LuaApiContext* context = LuaApiContext::get(L); context != nullptr && !error)
            context->chargeFileBytes(L, uint64_t(size));
    }

    // The check of the script's arguments judged only the two paths it named, so entries found
    // below them are asked about one by one. Scripts outside the sandbox pass at once.
    bool mayWriteEntry(const std::string& path) const
    {
        return !LuaSandbox::isSandboxed(L) || LuaSandbox::isWritablePath(path, false);
    }

    bool copyFolderContents(const std::string& source, const std::string& destination)
    {
        std::error_code error;
        bool copied = true;
        // Advancing with an error code ends the loop on a failure as well as at the end of the
        // folder; the return below tells the two apart.
        for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error))
        {
            const std::string from = it->path().string();
            const std::string to = destination + "/" + it->path().filename().string();
            // A refused entry ends this folder at once, and what was copied before it stays. Other
            // failures only mark the result.
            if (!mayWriteEntry(to))
                return false;
            // The call stands on the left of the operator so that it still runs after an earlier
            // entry has failed. With the operands exchanged, the first failure would skip all
            // remaining entries.
            copied = copyEntryBelow(from, to) && copied;
        }
        return copied && !error;
    }

    // Chooses by the entry's own status, so links are recognised before anything could follow
    // them. copyFolderContents calls this for each entry, and a folder leads back to it, one level
    // deeper.
    bool copyEntryBelow(const std::string& source, const std::string& destination)
    {
        bool exists = false;
        const struct stat entry = entryStatus(source, exists);
        if (!exists)
            return false;
        if (S_ISLNK(entry.st_mode))
            return copyLink(source, destination);
        if (S_ISDIR(entry.st_mode))
        {
            std::error_code error;
            // A file or link with the folder's name is unlinked, while an existing folder stays
            // and receives the contents. create_directory then accepts either situation.
            if (!clearWayFor(destination, true))
                return false;
            fs::create_directory(destination, error);
            return !error && copyFolderContents(source, destination);
        }
        // Devices and pipes have no content to copy, and reading one may never end.
        if (!S_ISREG(entry.st_mode) || !clearWayFor(destination, false))
            return false;
        chargeCopyOf(source);
        std::error_code error;
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
        return !error;
    }
};

// Tries the cheapest way first: a rename, then a rename after removing what blocks the
// destination, and a copy with removal of the source only between file systems.
bool moveEntry(lua_State* L, const std::string& source, const std::string& destination)
{
    std::error_code error;
    fs::rename(source, destination, error);
    if (!error)
        return true;
    // Kept apart because the calls below reuse the error code and would overwrite the reason.
    const std::errc reason = std::errc(error.value());
    if (reason == std::errc::directory_not_empty || reason == std::errc::file_exists ||
        reason == std::errc::is_a_directory || reason == std::errc::not_a_directory)
    {
        // A file, link or empty folder at the destination is replaced; a folder with contents
        // is kept, since replacing it would delete what nobody asked to move.
        if (!fs::remove(destination, error) || error)
            return false;
        // Second attempt, now that the destination is free. If it fails as well, the source is
        // still at its old place, but the entry that was replaced is gone.
        fs::rename(source, destination, error);
        return !error;
    }
    // The source may be removed only after a complete copy. If any entry failed, the source stays
    // whole and the partial copy is left at the destination.
    if (reason != std::errc::cross_device_link || !TreeCopy(L).copy(source, destination))
        return false;
    fs::remove_all(source, error);
    return !error;
}

int move(lua_State* L)
{
    // ENTRY for both paths: a rename works on the names themselves, so a link is moved as a link
    // and what it points to stays where it is.
    const std::string source = checkAbsolutePath(L, 1, LuaPathAccess::ENTRY);
    const std::string destination = checkAbsolutePath(L, 2, LuaPathAccess::ENTRY);
    // One entry under two names needs no move; the replacing fallback must never see it.
    if (source == destination || (entryExists(source) && sameEntry(source, destination)))
        lua_pushboolean(L, true);
    else
        lua_pushboolean(L, entryExists(source) && !nested(source, destination) && moveEntry(L, source, destination));
    return 1;
}

int copy(lua_State* L)
{
    const std::string source = checkAbsolutePath(L, 1, LuaPathAccess::READ);
    const std::string destination = checkAbsolutePath(L, 2, LuaPathAccess::WRITE);
    std::error_code error;
    // Follows links, so copying a link without a destination answers false, while move accepts
    // one. Two names of the same entry count as a finished copy; opening one file as source and
    // destination could destroy its content.
    if (!fs::exists(source, error))
        lua_pushboolean(L, false);
    else if (sameEntry(source, destination))
        lua_pushboolean(L, true);
    else
        lua_pushboolean(L, !nested(source, destination) && TreeCopy(L).copy(source, destination));
    return 1;
}

// The options of one listing, unchanged while listFolder calls itself. listDirectory makes sure
// that files or dirs is set, since otherwise nothing could be listed.
struct ListingRequest
{
    bool files = false;
    bool dirs = false;
    bool noHidden = false;
    bool recursive = false;
    // Trimmed and without empty entries. If none is left, as for an empty pattern, no name matches
    // and the listing is empty.
    juce::StringArray wildcards;
};

bool matchesWildcards(const ListingRequest& request, const juce::String& name)
{
    // One matching pattern is enough. Upper and lower case are told apart only where file names on
    // the platform do so.
    for (const juce::String& wildcard : request.wildcards)
        if (name.matchesWildcard(wildcard, !juce::File::areFileNamesCaseSensitive()))
            return true;
    return false;
}

using FolderIdentity = std::pair<dev_t, ino_t>;

// Device and inode number name a folder whatever path leads to it. stat follows links, so a link
// and the folder it points to have the same identity, which is what lets listFolder notice a loop.
bool folderIdentity(const fs::path& folder, FolderIdentity& identity)
{
    struct stat entry;
    if (::stat(folder.c_str(), &entry) != 0)
        return false;
    identity = {entry.st_dev, entry.st_ino};
    return true;
}

// Folders are entered through links too, but never one that is already being listed further
// up: a link back to an enclosing folder ends there instead of looping. A scene script does not
// enter a link that leads out of the folders it may read.
void listFolder(lua_State* L, const ListingRequest& request, const fs::path& folder,
                std::set<FolderIdentity>& enclosing, int table, int& count)
{
    // An error ends the listing of this folder without a message; the script gets the paths found
    // so far.
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // Hidden here means a leading dot. A skipped folder isn't entered either, so nothing below
        // it is listed.
        if (request.noHidden && !name.empty() && name[0] == '.')
            continue;
        // Separate from the loop's error code, so that an entry whose kind can't be told doesn't
        // end the loop. A link with a missing destination is no directory and is therefore listed
        // with the files.
        std::error_code kindError;
        const bool isDir = it->is_directory(kindError);
        if ((isDir ? request.dirs : request.files) && matchesWildcards(request, utf8ToJuceString(name.c_str())))
        {
            luaPushString(L, it->path().string());
            // count is shared by all levels of the recursion, so the array has no gaps. A folder's
            // own path comes before the paths found in it.
            lua_rawseti(L, table, ++count);
        }
        // Entering doesn't depend on the pattern: with *.png a folder named textures isn't listed,
        // but its images are. The insertion is the last condition, so the set receives only
        // folders that are really entered.
        FolderIdentity identity;
        if (isDir && request.recursive && folderIdentity(it->path(), identity) &&
            LuaSandbox::mayRead(L, it->path().string()) && enclosing.insert(identity).second)
        {
            listFolder(L, request, it->path(), enclosing, table, count);
            // Taking the folder out again keeps the set to the chain of folders above the current
            // one. Two links side by side to the same folder are therefore both listed; only a
            // link back up the chain is left out.
            enclosing.erase(identity);
        }
    }
}

int listDirectory(lua_State* L)
{
    const std::string path = checkAbsolutePath(L, 1, LuaPathAccess::READ);
    // The four flags are required and must be real booleans: a missing one or nil raises an error
    // instead of counting as false.
    for (int index = 2; index <= 5; ++index)
        luaL_checktype(L, index, LUA_TBOOLEAN);
    ListingRequest request;
    request.files = lua_toboolean(L, 2);
    request.dirs = lua_toboolean(L, 3);
    request.noHidden = lua_toboolean(L, 4);
    request.recursive = lua_toboolean(L, 5);
    const char* pattern = lua_gettop(L) >= 6 ? luaL_checkstring(L, 6) : "*";
    if (!request.files && !request.dirs)
        luaL_error(L, "either dirs or files must be true");
    // Semicolons and commas separate patterns, and quotes keep one that contains them together.
    // "*.png; *.jpg" gives two patterns, the second without its space after the trim.
    request.wildcards.addTokens(utf8ToJuceString(pattern), ";,", "\"'");
    request.wildcards.trim();
    request.wildcards.removeEmptyStrings();
    lua_newtable(L);
    std::set<FolderIdentity> enclosing;
    FolderIdentity identity;
    // The starting folder counts as entered, so a link inside that leads back to it isn't
    // followed.
    if (folderIdentity(path, identity))
        enclosing.insert(identity);
    int count = 0;
    // The new table is on top, so lua_gettop gives its absolute index, which stays right while
    // paths are pushed above it.
    listFolder(L, request, path, enclosing, lua_gettop(L), count);
    return 1;
}

int getFileName(lua_State* L)
{
    luaPushString(L, FileName(luaL_checkstring(L, 1)).fileName());
    return 1;
}

int getFileNameWithoutExtension(lua_State* L)
{
    const FileName name(luaL_checkstring(L, 1));
    const std::string leaf = name.fileName();
    // Cuts as many characters from the end as the suffix has. With its dot, the suffix of shot.png
    // has 4 of the 8 characters, which leaves shot.
    luaPushString(L, leaf.substr(0, leaf.size() - name.suffix().size()));
    return 1;
}

int getFileExtension(lua_State* L)
{
    luaPushString(L, FileName(luaL_checkstring(L, 1)).suffix(true));
    return 1;
}

int getParentDirectory(lua_State* L)
{
    luaPushString(L, FileName(luaL_checkstring(L, 1)).parentDirectoryString());
    return 1;
}

int join(lua_State* L)
{
    const int count = lua_gettop(L);
    // No arguments give an empty text, which leaves a first path to start from below.
    if (count == 0)
    {
        lua_pushliteral(L, "");
        return 1;
    }
    FileName joined(luaL_checkstring(L, 1));
    for (int index = 2; index <= count; ++index)
        joined.append(FileName(luaL_checkstring(L, index)));
    luaPushString(L, joined.toString());
    return 1;
}

// Numbers count as text because Lua converts them, so a table with the key 1 offers a value for
// the placeholder letter 1.
bool isText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

int resolveTemplate(lua_State* L)
{
    const char* pattern = luaL_checkstring(L, 1);
    if (!lua_istable(L, 2))
        luaL_error(L, "expecting a table with resolution strings");
    std::map<char, std::string> values;
    // lua_next expects the previous key on top of the stack; nil starts the traversal.
    lua_pushnil(L);
    while (lua_next(L, 2) != 0)
    {
        if (!isText(L, -2) || !isText(L, -1))
            luaL_error(L, "expecting a table with resolution strings");
        // A copy of the key: converting the key itself would break the traversal.
        lua_pushvalue(L, -2);
        const std::string key = lua_tostring(L, -1);
        // Only the first character of a key counts, so name stands for n. If two keys share it,
        // the one visited later wins, and Lua doesn't define that order. With the copied key on
        // top, the value is at -2.
        if (!key.empty())
            values[key[0]] = lua_tostring(L, -2);
        // Removes the copy and the value and leaves the original key for the next step.
        lua_pop(L, 2);
    }
    luaPushString(L, FileNameTemplate(pattern, std::move(values)).resolve());
    return 1;
}

// Closes the file on return from checksum. unique_ptr doesn't call it for a null pointer, so a
// failed fopen needs no special case.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Streams the file through zlib's CRC-32 in blocks, so a large file needs no room of its size.
// Each block is work done for the script: a scene script's checksum ends with its run's time
// budgets (the message thread's slice among them) however long the file is.
int checksum(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    const std::string path = checkAbsolutePath(L, 1, LuaPathAccess::READ);
    std::error_code error;
    if (!fs::exists(path, error))
        luaL_error(L, "\"%s\" doesn't exist.", path.c_str());
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    // This call returns zlib's starting value, which is also the result for an empty file.
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<unsigned char> block(1 << 16);
    // A file that couldn't be opened skips the loop, so fread doesn't get a null pointer, and ends
    // in the same message as a read error.
    bool failed = file == nullptr;
    while (!failed)
    {
        // Charged ahead of each read, so the budget can stop the script between two blocks. A file
        // of 100000 bytes is charged twice, for 65536 and for 34464 bytes.
        if (context != nullptr)
            context->chargeInstructions(L, 1);
        const size_t got = std::fread(block.data(), 1, block.size(), file.get());
        crc = crc32(crc, block.data(), uInt(got));
        // A short block means either the end of the file or a read error, and only ferror tells
        // which. If the size is an exact multiple of the block, one more read returns 0 bytes and
        // leaves the checksum as it is.
        failed = std::ferror(file.get()) != 0;
        if (got < block.size())
            break;
    }
    if (failed)
        luaL_error(L, "failed to read \"%s\"", path.c_str());
    // uLong may have 64 bits, but the checksum has 32. A Lua number represents all of them
    // exactly, so large values don't turn negative.
    lua_pushnumber(L, lua_Number(uint32_t(crc)));
    return 1;
}

// Has to be defined above the constant registered, whose initialisation already copies it into the
// declarations; within one source file such objects are initialised from top to bottom.
const LuaArgDoc absolutePath{"path", "string", "Absolute path."};

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName, "Provides file system functionality.");
    // Registered with empty paths; getSpecialDirectories fills in the real ones on each call.
    registry.addProperties(moduleName, "PROPS_SPECIAL_DIRECTORIES",
                           "Table with the absolute path's to special directories on the user's system",
                           new LuaSpecialDirectories("", "", "", "", "", ""));
    // An entry gives the name scripts call, the function, its help text, the arguments and the
    // results. The declarations don't check anything here: each function tests its own arguments,
    // so a change there needs the matching change in this table.
    luaDeclareFunctions(
        moduleName,
        {
            {"getSpecialDirectories",
             getSpecialDirectories,
             "Returns the absolute paths of special directories on the user's system.",
             {},
             {{"PROPS_SPECIAL_DIRECTORIES", "table", "The special directories."}}},
            {"isAbsolute",
             isAbsolute,
             "Checks if a path is absolute.",
             {{"path", "string", "A path."}},
             {{"absolute", "boolean", "true if the path is absolute."}}},
            {"exists",
             exists,
             "Checks if a file or a directory exists.",
             {absolutePath},
             {{"exists", "boolean", "true if something exists at the path."}}},
            {"isDirectory",
             isDirectory,
             "Checks if a path is a directory.",
             {absolutePath},
             {{"isDirectory", "boolean", "true if a directory exists at the path."}}},
            {"getFileSize",
             getFileSize,
             "Returns the size of a file in bytes.",
             {absolutePath},
             {{"size", "number", "Size of the file in bytes."}}},
            {"hasWriteAccess",
             hasWriteAccess,
             "Checks if a file can be written. For a path that doesn't exist, the answer is that of its nearest "
             "existing parent directory.",
             {absolutePath},
             {{"writable", "boolean", "true if the path is writable."}}},
            {"isHidden",
             isHidden,
             "Checks if a file is a hidden file (platform specific).",
             {absolutePath},
             {{"hidden", "boolean", "true if the file is hidden."}}},
            {"getLinkTarget",
             getLinkTarget,
             "Returns the destination of a symbolic link, or the path itself if it isn't a link.",
             {absolutePath},
             {{"target", "string", "Absolute path of the link's destination."}}},
            {"createFile",
             createFile,
             "Creates an empty file and its missing parent directories. Succeeds if something already exists at "
             "the path.",
             {absolutePath},
             {{"result", "boolean", "true on success."}}},
            {"createDirectory",
             createDirectory,
             "Creates a directory and its missing parent directories.",
             {absolutePath},
             {{"result", "boolean", "true on success."}}},
            {"remove",
             remove,
             "Deletes a file, or a directory with everything below it. A symbolic link is deleted itself, not "
             "its destination.",
             {absolutePath},
             {{"result", "boolean", "true if everything was deleted (or nothing existed)."}}},
            {"move",
             move,
             "Moves a file or a directory, replacing what is at the destination.",
             {{"src", "string", "Absolute path of the source."}, {"dst", "string", "Absolute destination path."}},
             {{"result", "boolean", "true on success."}}},
            {"copy",
             copy,
             "Copies a file or a directory with its contents, replacing what is at the destination.",
             {{"src", "string", "Absolute path of the source."}, {"dst", "string", "Absolute destination path."}},
             {{"result", "boolean", "true on success."}}},
            {"listDirectory",
             listDirectory,
             "Lists the content of a directory.",
             {absolutePath,
              {"files", "boolean", "true to list files."},
              {"dirs", "boolean", "true to list directories."},
              {"noHidden", "boolean", "true to leave out hidden files and directories."},
              {"recursive", "boolean", "true to list sub directories too."},
              {"pattern", "string",
               "(optional) Wildcard pattern, several separated by ';' or ',' (as in *.png;*.jpg). Default: *"}},
             {{"content", "table", "Array of the absolute paths found."}}},
            {"getFileName",
             getFileName,
             "Returns the file name of a path.",
             {{"path", "string", "A path."}},
             {{"fileName", "string", "The last part of the path."}}},
            {"getFileNameWithoutExtension",
             getFileNameWithoutExtension,
             "Returns the file name of a path without its extension.",
             {{"path", "string", "A path."}},
             {{"fileName", "string", "The last part of the path without its extension."}}},
            {"getFileExtension",
             getFileExtension,
             "Returns the extension of a path in lower case, the dot included.",
             {{"path", "string", "A path."}},
             {{"extension", "string", "The extension, or an empty string."}}},
            {"getParentDirectory",
             getParentDirectory,
             "Returns the parent directory of a path.",
             {{"path", "string", "A path."}},
             {{"parent", "string", "The path without its last part."}}},
            {"join",
             join,
             "Joins paths. An absolute path replaces what was joined before it.",
             {{"path", "string", "The first path."}, {"...", "string", "(optional) Further paths."}},
             {{"joined", "string", "The joined path."}}},
            {"resolveTemplate",
             resolveTemplate,
             "Creates a filename from a template with embedded placeholders. Placeholders are single letters "
             "prefixed with a % sign. When the placeholder cannot be resolved, it's kept in the string. You can "
             "freely choose the placeholders but some of them are reserved:\n   %e - maps to the file extension\n"
             "   %t - maps to a timestamp in hh_mm_ss format\n    % - maps to the percentage sign",
             {{"template", "string", "The template."},
              {"resolver", "table", "Table mapping placeholder letters to their strings."}},
             {{"string", "string", "The resolved file name."}}},
            {"checksum",
             checksum,
             "Returns the CRC-32 checksum of a file's content (as zlib and PNG compute it).",
             {absolutePath},
             {{"hash", "number", "The checksum, 0 to 4294967295."}}},
        });
    return 0;
}

// Its initialisation registers the module at program start, after the constants above it; the
// value is not used.
const int registered = registerModule();
} // namespace luaFileModule
