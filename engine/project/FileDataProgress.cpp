/*
 * Runs one load or save of a file data item on a thread of its own, with a status text. The
 * constructor used decides the direction, and run passes reportProgress to the item, which carries
 * progress out and the wish to stop back in.
 */
#include "project/FileDataProgress.h"

#include "base/Utf8Text.h"

namespace fileDataProgressDetail
{
juce::String statusFor(const char* verb, const FileData& data)
{
    return juce::String(verb) + " " + utf8ToJuceString(data.reference().file.fileName().c_str())
           + utf8ToJuceString("\xE2\x80\xA6");
}
} // namespace fileDataProgressDetail

FileDataProgress::FileDataProgress(const RefPtr<FileData>& fileData, const RefPtr<Package>& heldPackage)
    : ThreadWithStatus("FileDataProgress"), data(fileData), package(heldPackage),
      status(fileDataProgressDetail::statusFor("Loading", *fileData))
{
}

FileDataProgress::FileDataProgress(const RefPtr<FileData>& fileData, std::ostream& out)
    : ThreadWithStatus("FileDataProgress"), data(fileData),
      status(fileDataProgressDetail::statusFor("Saving", *fileData)), output(&out)
{
}

FileDataProgress::~FileDataProgress()
{
    // run uses this object's members, so the thread has to end before they are destroyed.
    stopThread(-1);
}

void FileDataProgress::run()
{
    if (output)
        success = data->saveContent(*output, &FileDataProgress::reportProgress, this);
    else
    {
        // A load has no result of its own: whether the item is valid is asked separately.
        data->loadContent(&FileDataProgress::reportProgress, this);
        success = true;
    }
    clearStatus();
}

bool FileDataProgress::reportProgress(void* task, int32_t progress)
{
    auto* self = static_cast<FileDataProgress*>(task);
    // A stop request takes effect only when the item next reports progress and heeds the false
    // answer.
    if (self->threadShouldExit())
        return false;
    self->setStatus(self->status, progress);
    return true;
}
