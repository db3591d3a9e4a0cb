#pragma once
// The file an image encoder writes: every write, seek and the close are checked, and a file that
// was not written whole is removed, so that a full disk, a vanished folder or a path that names a
// folder reach the caller as a failure instead of a truncated image. The encoders' own file
// writers leave a failed flush at the close unseen.

#include <cstddef>
#include <cstdint>
#include <string>

class ImageFileOutput
{
public:
    // Creates or truncates the file (mode 0666 before the umask); isOpen tells whether it could.
    explicit ImageFileOutput(const std::string& path);
    // A file never finished is closed and removed.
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
    // Closes the file; false, with the file removed, when any step failed.
    bool finish();

private:
    void fail(const char* what);

    std::string path;
    int descriptor = -1;
    int64_t position = 0;
    bool broken = false;
};
