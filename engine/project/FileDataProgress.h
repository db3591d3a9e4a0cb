#pragma once
// A task that loads or saves one file data item on a thread of its own and reports progress as
// the thread's status; asking the thread to exit stops the load or save at its next report.

#include <atomic>
#include <iosfwd>

#include "base/ThreadWithStatus.h"
#include "project/FileData.h"
#include "project/Package.h"

class FileDataProgress : public ThreadWithStatus
{
public:
    // A load task; the package (or none) is only held for the task's lifetime.
    FileDataProgress(const RefPtr<FileData>& data, const RefPtr<Package>& package);
    // A save task writing the content to out, which must outlive the task.
    FileDataProgress(const RefPtr<FileData>& data, std::ostream& out);
    ~FileDataProgress() override;

    void run() override;
    bool succeeded() const { return success; }
    const juce::String& statusText() const { return status; }

    // The progress callback handed to the item: false once the thread was asked to exit.
    static bool reportProgress(void* task, int32_t progress);

private:
    RefPtr<FileData> data;
    RefPtr<Package> package;
    juce::String status;
    std::ostream* output = nullptr;
    std::atomic<bool> success{false};
};
