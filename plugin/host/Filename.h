// A file or folder path of the host, '/' separated.
#pragma once

#include "String.h"

enum FILESELECTTYPE : Int32 { FILESELECTTYPE_ANYTHING = 0, FILESELECTTYPE_IMAGES = 1, FILESELECTTYPE_SCENES = 2 };
enum FILESELECT : Int32 { FILESELECT_LOAD = 0, FILESELECT_SAVE = 1, FILESELECT_DIRECTORY = 2 };

class Filename
{
public:
    Filename() = default;
    Filename(const String& path) : path_(path) {}
    Filename(const char* path) : path_(path) {}

    const String& GetString() const { return path_; }
    void SetString(const String& path) { path_ = path; }
    Bool Content() const { return path_.Content(); }
    // The last part of the path, and everything before it without the separator.
    Filename GetFile() const;
    Filename GetDirectory() const;
    String GetFileString() const { return GetFile().GetString(); }
    // The suffix without its point; empty when the last part has none.
    String GetSuffix() const;
    Bool CheckSuffix(const String& suffix) const;
    void SetSuffix(const String& suffix);
    void ClearSuffix();
    // Joins with one '/' between.
    Filename operator+(const Filename& part) const;
    Filename& operator+=(const Filename& part) { return *this = *this + part; }
    bool operator==(const Filename& o) const { return path_ == o.path_; }
    bool operator!=(const Filename& o) const { return path_ != o.path_; }

    // Asks the user for a file; headless, the next answer the session scripted (see
    // MessageDialogs.h). False when the user cancelled or nobody answered.
    Bool FileSelect(FILESELECTTYPE type, FILESELECT flags, const String& title, const String& force_suffix = String());

private:
    String path_;
};
