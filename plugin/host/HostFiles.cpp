/*
 * Gives the host its file calls on top of std::filesystem and C streams, with a gate in front of
 * the calls that change the disk. One helper turns names into paths and maps preset names into the
 * preset folder. The gate resolves links in both the target and the sandbox root, compares the two
 * and prints a refusal to the console; existence tests, reads and folder listings do not pass
 * through it. BaseFile holds a C stream between calls and BrowseFiles a sorted snapshot of a
 * folder, so each keeps its own position.
 */
#include "HostFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "HostIds.h"
#include "HostState.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPresetScheme[] = "preset://";

fs::path toPath(const Filename& f)
{
    const std::string raw = f.GetString().GetStdString();
    const Filename& presets = HostState::get().presetFolder;
    if (presets.Content() && raw.rfind(kPresetScheme, 0) == 0)
        return fs::path(presets.GetString().GetStdString()) / raw.substr(sizeof kPresetScheme - 1);
    return fs::path(raw);
}

// The path with symbolic links of its existing part resolved, so that a link inside the
// sandbox cannot lead a write out of it.
fs::path resolved(const fs::path& p)
{
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::absolute(p).lexically_normal() : r;
}

bool below(const fs::path& p, const fs::path& root)
{
    // Compares whole path components, not text: against /tmp/box, /tmp/box/a gives a, while
    // /tmp/box2 gives ../box2 and fails. An empty result means there is no relative path; the root
    // itself gives a single dot, which passes.
    const fs::path rel = p.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

void refuse(const char* what, const std::string& why)
{
    HostState::get().console(std::string(what) + " refused: " + why);
}

} // namespace

bool HostFiles::writeAllowed(const Filename& path, const char* what)
{
    const std::string raw = path.GetString().GetStdString();
    const Filename& root = HostState::get().sandboxRoot;
    if (!root.Content())
    {
        refuse(what, raw + " (the host has no sandbox root)");
        return false;
    }
    if (raw.empty())
    {
        refuse(what, "an empty path");
        return false;
    }
    // Both sides are resolved alike, or a root that is itself reached through a link would not
    // match its own files.
    const fs::path r = resolved(toPath(root));
    const fs::path p = resolved(toPath(path));
    if (p != r && !below(p, r))
    {
        refuse(what, raw + " lies outside the host's sandbox " + r.string());
        return false;
    }
    return true;
}

bool HostFiles::writeFileAtomically(const Filename& path, const std::vector<char>& bytes)
{
    if (!writeAllowed(path, "Writing"))
        return false;
    const fs::path target = toPath(path);
    fs::path temp = target;
    // The temporary file sits in the target's folder so that the rename stays within one file
    // system and can replace the target in one step.
    temp += ".tmp-write";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Bytes may still sit in the stream's buffer after write, so a full disk may show up only
        // at the flush.
        if (!out.flush())
        {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec)
        fs::remove(temp, ec);
    return !ec;
}

Filename GeGetC4DPath(Int32 whichPath)
{
    HostState& host = HostState::get();
    switch (whichPath)
    {
    case C4D_PATH_PREFS: return host.prefsFolder;
    case C4D_PATH_STARTUPWRITE: return host.startupWriteFolder;
    default: return Filename();
    }
}

Filename GeGetPluginPath()
{
    return HostState::get().pluginFolder;
}

Bool GeFExist(const Filename& name, Bool isdir)
{
    std::error_code ec;
    const fs::path p = toPath(name);
    return name.Content() && (isdir ? fs::is_directory(p, ec) : fs::is_regular_file(p, ec));
}

Bool GeFKill(const Filename& name, Int32 flags)
{
    const std::string raw = name.GetString().GetStdString();
    const bool recursive = (flags & GE_FKILL_RECURSIVE) != 0;
    // A relative path depends on the process's current folder, so a recursive delete insists on an
    // absolute one before anything else is looked at.
    if (recursive && (raw.empty() || !toPath(name).is_absolute()))
    {
        refuse("Recursive delete", raw.empty() ? "an empty path" : raw + " is not an absolute path");
        return false;
    }
    if (!HostFiles::writeAllowed(name, "Delete"))
        return false;
    // writeAllowed accepts the root itself, so the root needs a test of its own here.
    if (resolved(toPath(name)) == resolved(toPath(HostState::get().sandboxRoot)))
    {
        refuse("Delete", "the sandbox root itself");
        return false;
    }
    std::error_code ec;
    const fs::path p = toPath(name);
    // symlink_status looks at a link, not through it: a link to another folder of the sandbox is
    // removed as a link, and the folder stays.
    if (!fs::exists(fs::symlink_status(p, ec)))
        return false;
    if (fs::is_directory(fs::symlink_status(p, ec)))
    {
        if (recursive)
            return fs::remove_all(p, ec) > 0 && !ec;
        // Without the recursive flag a folder needs the directory flag, and remove then succeeds
        // only if the folder is empty.
        if (!(flags & GE_FKILL_DIRECTORY))
            return false;
    }
    return fs::remove(p, ec) && !ec;
}

Bool GeFCopyFile(const Filename& source, const Filename& dest, Int32 flags)
{
    if (!HostFiles::writeAllowed(dest, "Copy"))
        return false;
    std::error_code ec;
    const fs::copy_options options = (flags & GE_FCOPY_OVERWRITE) ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    if (!fs::is_regular_file(toPath(source), ec))
        return false;
    return fs::copy_file(toPath(source), toPath(dest), options, ec) && !ec;
}

Bool GeFMove(const Filename& source, const Filename& dest)
{
    // A move takes the file away from its old place, so the source has to lie in the sandbox as
    // well.
    if (!HostFiles::writeAllowed(source, "Move") || !HostFiles::writeAllowed(dest, "Move"))
        return false;
    std::error_code ec;
    fs::rename(toPath(source), toPath(dest), ec);
    return !ec;
}

Bool GeFCreateDir(const Filename& name)
{
    if (!HostFiles::writeAllowed(name, "Creating a folder"))
        return false;
    std::error_code ec;
    fs::create_directories(toPath(name), ec);
    // create_directories gives false for a folder that is there already, so success is judged by
    // whether the folder exists afterwards.
    return !ec && fs::is_directory(toPath(name), ec);
}

Bool GenerateTexturePath(const Filename& docpath, const Filename& srcname, const Filename& suggestedfolder, Filename* dstname,
                         void* netRenderService, void* thread)
{
    if (dstname == nullptr)
        return false;
    *dstname = Filename();
    if (!srcname.Content())
        return false;
    if (toPath(srcname).is_absolute() && GeFExist(srcname))
    {
        *dstname = srcname;
        return true;
    }
    const Filename file = srcname.GetFile();
    std::vector<Filename> folders;
    if (suggestedfolder.Content())
        folders.push_back(suggestedfolder);
    if (docpath.Content())
    {
        folders.push_back(docpath + Filename("tex"));
        folders.push_back(docpath);
    }
    for (const Filename& f : HostState::get().textureFolders)
        folders.push_back(f);
    // For sub/wood.png, a document in /d and no suggested folder, the tries begin with
    // /d/tex/sub/wood.png, /d/tex/wood.png, /d/sub/wood.png and /d/wood.png. For an absolute name
    // the first candidate of each pair is empty and passed over.
    const bool relative = !toPath(srcname).is_absolute();
    for (const Filename& folder : folders)
    {
        // A relative name keeps its own folders below the search folder first.
        for (const Filename& candidate : {relative ? folder + srcname : Filename(), folder + file})
            if (candidate.Content() && GeFExist(candidate))
            {
                *dstname = candidate;
                return true;
            }
    }
    return false;
}

void BrowseFiles::Init(const Filename& directory, Int32 flags)
{
    entries_.clear();
    index_ = -1;
    std::error_code ec;
    for (fs::directory_iterator it(toPath(directory), ec), end; !ec && it != end; it.increment(ec))
    {
        // Kept apart from the loop's error code, so that an entry whose size cannot be read is
        // listed with 0 and does not end the listing.
        std::error_code e2;
        const bool dir = it->is_directory(e2);
        const Int64 size = dir ? 0 : Int64(it->file_size(e2));
        entries_.push_back({it->path().filename().string(), dir, e2 ? 0 : size});
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

Bool BrowseFiles::GetNext()
{
    // At the end the index stays on the last entry, which the getters go on describing.
    if (index_ + 1 >= Int64(entries_.size()))
        return false;
    ++index_;
    return true;
}

Filename BrowseFiles::GetFilename() const
{
    return index_ >= 0 ? Filename(String(entries_[size_t(index_)].name)) : Filename();
}

Bool BrowseFiles::IsDir() const
{
    return index_ >= 0 && entries_[size_t(index_)].dir;
}

Int64 BrowseFiles::GetSize() const
{
    return index_ >= 0 ? entries_[size_t(index_)].size : 0;
}

BaseFile::~BaseFile()
{
    Close();
}

Bool BaseFile::Open(const Filename& name, FILEOPEN mode, FILEDIALOG error_dialog, BYTEORDER order, Int32 type, Int32 creator)
{
    Close();
    error_ = FILEERROR_NONE;
    const char* how = mode == FILEOPEN_READ ? "rb" : mode == FILEOPEN_WRITE ? "wb" : mode == FILEOPEN_APPEND ? "ab" : "r+b";
    // Has to come before fopen, since opening with "wb" already creates or empties the file.
    if (mode != FILEOPEN_READ && !HostFiles::writeAllowed(name, "Writing"))
    {
        error_ = FILEERROR_OPEN;
        return false;
    }
    file_ = std::fopen(toPath(name).c_str(), how);
    if (file_ == nullptr)
        error_ = FILEERROR_OPEN;
    return file_ != nullptr;
}

Bool BaseFile::Close()
{
    if (file_ == nullptr)
        return true;
    // fclose gives up the stream even when it fails, so the pointer is dropped either way.
    const bool ok = std::fclose(static_cast<FILE*>(file_)) == 0;
    file_ = nullptr;
    return ok;
}

Int BaseFile::ReadBytes(void* data, Int len, Bool just_try)
{
    if (file_ == nullptr || data == nullptr || len <= 0)
        return 0;
    const size_t n = std::fread(data, 1, size_t(len), static_cast<FILE*>(file_));
    // Asking a 3 byte file for 10 bytes returns 3 and records FILEERROR_READ; with just_try it
    // only returns 3. A recorded error stays until the next Open.
    if (Int(n) < len && !just_try)
        error_ = FILEERROR_READ;
    return Int(n);
}

Bool BaseFile::WriteBytes(const void* data, Int len)
{
    if (file_ == nullptr || len < 0 || (len > 0 && data == nullptr))
        return false;
    const bool ok = std::fwrite(data, 1, size_t(len), static_cast<FILE*>(file_)) == size_t(len);
    if (!ok)
        error_ = FILEERROR_WRITE;
    return ok;
}

Int64 BaseFile::GetLength() const
{
    if (file_ == nullptr)
        return 0;
    FILE* f = static_cast<FILE*>(file_);
    // The size is found by seeking to the end, so the old position is noted first and put back for
    // the next read or write.
    const long here = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return size;
}

Int64 BaseFile::GetPosition() const
{
    return file_ ? Int64(std::ftell(static_cast<FILE*>(file_))) : 0;
}

Bool BaseFile::Seek(Int64 pos, FILESEEK mode)
{
    return file_ && std::fseek(static_cast<FILE*>(file_), long(pos), mode == FILESEEK_START ? SEEK_SET : SEEK_CUR) == 0;
}
