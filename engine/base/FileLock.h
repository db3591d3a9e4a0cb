#pragma once
// Keeps a file open under a shared advisory lock while the engine reads it, so that
// cooperating processes that want to write it see it as busy. The lock belongs to this open
// file alone: closing another descriptor of the same file (another FileLock, or any code
// that opens and closes the file) leaves it in place.

class FileName;

class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the file read-only and takes a shared lock on all of it without waiting; false
    // when the name is relative, the file cannot be opened or a writer holds it. A file held
    // before is released first.
    bool lockForReading(const FileName& name);
    void release();
    bool isLocked() const { return mDescriptor >= 0; }

    // Whether an exclusive lock on the whole file would be granted now; true for a missing file.
    static bool canLockForWriting(const FileName& name);

private:
    int mDescriptor = -1;
};
