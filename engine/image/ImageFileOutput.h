#pragma once
// The file an image encoder writes. The new image grows beside the file the path names and
// replaces it only once it is whole, as a project save replaces its file (FileReplacement): a
// full disk, a vanished folder, a killed process or an encoder that fails half way leave the old
// image as it was and nothing beside it. Every write, seek and the close are checked, since the
// encoders' own file writers leave a failed flush at the close unseen.
//
// The new content is an unnamed file of the target's folder while it is written, so that a
// process killed meanwhile leaves nothing; it gets a name beside the target only for the rename
// over it. Where the file system has no unnamed files, it is written under that name from the
// start, held by a lock, and the next save of the same target removes what a killed one left.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/FileLock.h"

class ImageFileOutput
{
public:
    // Makes the new content's file (readable too: encoders read back what they wrote); isOpen
    // tells whether it could, after an error line when not. A path that names a folder, lies in
    // a missing folder or names a file no one may write is refused.
    explicit ImageFileOutput(const std::string& path);
    // A file never finished goes; the target stays as it was.
    ~ImageFileOutput();
    ImageFileOutput(const ImageFileOutput&) = delete;
    ImageFileOutput& operator=(const ImageFileOutput&) = delete;

    bool isOpen() const { return descriptor >= 0; }
    // False once anything failed; later calls do nothing.
    bool write(const void* data, size_t length);
    // Reads back what was written (some encoders do); the bytes read, 0 on failure.
    size_t read(void* data, size_t length);
    bool seek(int64_t offset, int whence);
    int64_t tell() const { return position; }
    bool failed() const { return broken; }
    // Puts the new content on the disk and in place of the target, with the permission bits of
    // the file it replaces; false, with the target as it was and nothing left beside it, when
    // any step failed.
    bool finish();

private:
    void fail(const char* what);
    void refuse(const std::string& reason);
    bool openBeside();
    bool nameBeside();
    void discard();

    std::string path;
    std::string target;
    std::string temporary; // empty while the content has no name
    FileLock hold;
    int descriptor = -1;
    int64_t position = 0;
    bool broken = false;
};
