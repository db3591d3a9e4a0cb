// Files and folders of the host. Everything the host writes, copies, moves or deletes lies
// below the session's sandbox root; anything else is refused with a console line. Reads may
// come from anywhere. Paths of the preset library ("preset://...") name files of
// HostState::presetFolder.
#pragma once

#include <string>
#include <vector>

#include "Filename.h"

class HostFiles
{
public:
    // True when path lies below the sandbox root (symbolic links resolved); otherwise the
    // console line "<what> refused: ..." and false.
    static bool writeAllowed(const Filename& path, const char* what);
    // Writes through a temporary file beside the target, so a failed write keeps the old file.
    static bool writeFileAtomically(const Filename& path, const std::vector<char>& bytes);
};

Filename GeGetC4DPath(Int32 whichPath);
Filename GeGetPluginPath();
Bool GeFExist(const Filename& name, Bool isdir = false);
// flags GE_FKILL_RECURSIVE deletes a folder with its contents; an empty or relative path is
// refused then, as is the sandbox root itself.
Bool GeFKill(const Filename& name, Int32 flags = 0);
// flags GE_FCOPY_OVERWRITE replaces an existing target.
Bool GeFCopyFile(const Filename& source, const Filename& dest, Int32 flags);
Bool GeFMove(const Filename& source, const Filename& dest);
Bool GeFCreateDir(const Filename& name);
// The texture under the host's rules: the path itself when it exists, else its file name in
// the document folder's "tex", the document folder and the texture search folders, in that
// order. False, with an empty dstname, when it is nowhere.
Bool GenerateTexturePath(const Filename& docpath, const Filename& srcname, const Filename& suggestedfolder, Filename* dstname,
                         void* netRenderService = nullptr, void* thread = nullptr);

// The entries of a folder, sorted by name.
class BrowseFiles
{
public:
    static BrowseFiles* Alloc() { return new BrowseFiles(); }
    static void Free(BrowseFiles*& b)
    {
        delete b;
        b = nullptr;
    }
    void Init(const Filename& directory, Int32 flags);
    Bool GetNext();
    Filename GetFilename() const;
    Bool IsDir() const;
    Int64 GetSize() const;

private:
    struct Entry
    {
        std::string name;
        bool dir;
        Int64 size;
    };
    std::vector<Entry> entries_;
    Int64 index_ = -1;
};

enum FILESEEK : Int32 { FILESEEK_START = 0, FILESEEK_RELATIVE = 2 };
enum BYTEORDER : Int32 { BYTEORDER_MOTOROLA = 1, BYTEORDER_INTEL = 2 };

// A plain file of bytes. Writing goes to the file directly (inside the sandbox only).
class BaseFile
{
public:
    static BaseFile* Alloc() { return new BaseFile(); }
    static void Free(BaseFile*& f)
    {
        delete f;
        f = nullptr;
    }
    ~BaseFile();
    Bool Open(const Filename& name, FILEOPEN mode = FILEOPEN_READ, FILEDIALOG error_dialog = FILEDIALOG_IGNOREOPEN,
              BYTEORDER order = BYTEORDER_INTEL, Int32 type = 0, Int32 creator = 0);
    Bool Close();
    // The bytes read (at most len).
    Int ReadBytes(void* data, Int len, Bool just_try = false);
    Bool WriteBytes(const void* data, Int len);
    Int64 GetLength() const;
    Int64 GetPosition() const;
    Bool Seek(Int64 pos, FILESEEK mode = FILESEEK_START);
    FILEERROR GetError() const { return error_; }

private:
    void* file_ = nullptr;
    FILEERROR error_ = FILEERROR_NONE;
};
