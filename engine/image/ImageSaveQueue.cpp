#include "image/ImageSaveQueue.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>

#include <OpenEXR/ImfThreading.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "base/FileLock.h"
#include "base/FileName.h"
#include "base/MainWindow.h"
#include "base/ThreadStop.h"
#include "base/ToolkitDisplay.h"
#include "image/ImageSaveJob.h"
#include "image/ImageSavingIcon.h"

namespace imageSaveQueueDetail
{
constexpr int statusMilliseconds = 5000;

// The pool's unit of work for one job. The file lock, taken on the requesting thread, tells
// cooperating processes that the file is busy until the save starts.
class JuceImageSaveJob : public juce::ThreadPoolJob
{
public:
    JuceImageSaveJob(const RefPtr<ImageSaveJob>& saveJob, bool createdFile)
        : juce::ThreadPoolJob(juce::String(saveJob->fileName)), job(saveJob), madeEmptyFile(createdFile)
    {
        lock.lockForReading(FileName(job->fileName));
    }

    JobStatus runJob() override;

    const RefPtr<ImageSaveJob>& saveJob() const { return job; }
    bool hasRun() const { return ran.load(); }

    // Message thread: the status bar icon, up while the save is pending, on the window that was
    // the main window when the save was queued.
    void showIcon()
    {
        window = mainWindow();
        if (window == nullptr)
            return;
        icon = std::make_unique<ImageSavingIcon>(juce::String(job->fileName));
        window->addStatusItem(icon.get(), false);
    }
    // A window that went meanwhile took its bar with it: only the one still registered is told.
    void dropIcon()
    {
        if (icon && window != nullptr && window == mainWindow())
            window->removeStatusItem(icon.get());
        icon.reset();
        window = nullptr;
    }
    ~JuceImageSaveJob() override { dropIcon(); }
    // A file this queue made for a save that never produced it is removed again.
    void removeEmptyFile() const
    {
        if (madeEmptyFile)
            FileName(job->fileName).toJuceFile().deleteFile();
    }

private:
    RefPtr<ImageSaveJob> job;
    FileLock lock;
    bool madeEmptyFile;
    MainWindow* window = nullptr;
    std::unique_ptr<ImageSavingIcon> icon;
    std::atomic<bool> ran{false};
};

struct IdentityOrder
{
    bool operator()(const RefPtr<ImageSaveJob>& a, const RefPtr<ImageSaveJob>& b) const { return a.get() < b.get(); }
};

// Touched only on the message thread, apart from the pool itself.
struct QueueState
{
    JoiningThreadPool savePool;
    std::multiset<RefPtr<ImageSaveJob>, IdentityOrder> pendingSaves;
    std::map<JuceImageSaveJob*, std::unique_ptr<JuceImageSaveJob>> liveJobs;
    juce::AlertWindow* saveWaitWindow = nullptr;
    // What the waiting window shows; the window keeps no readable copy.
    juce::String waitWindowText;
};

QueueState& state()
{
    static QueueState queue;
    return queue;
}

juce::String pendingText()
{
    const QueueState& queue = state();
    if (queue.pendingSaves.size() == 1)
        return "saving " + juce::String((*queue.pendingSaves.begin())->fileName) + "...";
    return "saving " + juce::String(int(queue.pendingSaves.size())) + " images...";
}

void showStatus(const juce::String& text)
{
    if (MainWindow* window = mainWindow())
        window->showStatusMessage(text, statusMilliseconds);
}

void forget(JuceImageSaveJob* finished)
{
    QueueState& queue = state();
    queue.pendingSaves.erase(finished->saveJob());
    queue.liveJobs.erase(finished);
    if (!queue.saveWaitWindow)
        return;
    if (queue.pendingSaves.empty())
    {
        queue.saveWaitWindow->exitModalState(0);
        return;
    }
    queue.waitWindowText = pendingText();
    queue.saveWaitWindow->setMessage(queue.waitWindowText);
}

class ImageSavedMessage : public juce::CallbackMessage
{
public:
    ImageSavedMessage(JuceImageSaveJob* finishedJob, bool saved) : job(finishedJob), succeeded(saved) {}

    void messageCallback() override
    {
        QueueState& queue = state();
        if (queue.liveJobs.count(job) == 0)
            return;
        // The pool still holds the job for a moment after runJob returns.
        if (queue.savePool)
            queue.savePool->waitForJobToFinish(job, -1);
        const juce::String name(job->saveJob()->fileName);
        showStatus(succeeded ? "Saved " + name : "Saving " + name + " failed");
        job->dropIcon();
        forget(job);
    }

private:
    JuceImageSaveJob* job;
    bool succeeded;
};

juce::ThreadPoolJob::JobStatus JuceImageSaveJob::runJob()
{
    lock.release();
    const bool succeeded = job->save();
    if (!succeeded)
        removeEmptyFile();
    ran = true;
    (new ImageSavedMessage(this, succeeded))->post();
    return jobHasFinished;
}

bool onMessageThread()
{
    const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages && messages->isThisTheMessageThread();
}
} // namespace imageSaveQueueDetail

using namespace imageSaveQueueDetail;

void startImageSaveQueue(int threadCount)
{
    QueueState& queue = state();
    const int threads = std::max(1, threadCount);
    if (queue.savePool)
        stopImageSaveQueue();
    queue.savePool = makeJoiningThreadPool(threads);
    Imf::setGlobalThreadCount(threads);
}

void stopImageSaveQueue()
{
    QueueState& queue = state();
    if (!queue.savePool)
        return;
    // Waits for running saves and the pool's threads; queued saves are taken off it unstarted.
    queue.savePool.reset();
    for (auto it = queue.liveJobs.begin(); it != queue.liveJobs.end();)
    {
        // Saves that ran have a message on its way, which finishes them.
        if (it->first->hasRun())
        {
            ++it;
            continue;
        }
        it->first->removeEmptyFile();
        queue.pendingSaves.erase(it->first->saveJob());
        it = queue.liveJobs.erase(it);
    }
}

bool imageSaveQueueRunning()
{
    return state().savePool != nullptr;
}

bool queueImageSave(const RefPtr<ImageSaveJob>& job)
{
    if (!job)
        return false;
    QueueState& queue = state();
    if (!queue.savePool || !onMessageThread())
        return job->save();
    const juce::File target = FileName(job->fileName).toJuceFile();
    const bool existed = target.existsAsFile();
    if (target == juce::File() || (!existed && !target.create().wasOk()))
        return false;
    auto poolJob = std::make_unique<JuceImageSaveJob>(job, !existed);
    JuceImageSaveJob* raw = poolJob.get();
    raw->showIcon();
    showStatus("Saving image...");
    queue.liveJobs.emplace(raw, std::move(poolJob));
    queue.pendingSaves.insert(job);
    queue.savePool->addJob(raw, false);
    return true;
}

int pendingImageSaveCount()
{
    return int(state().pendingSaves.size());
}

void waitForPendingImageSaves()
{
    QueueState& queue = state();
    if (queue.saveWaitWindow || queue.pendingSaves.empty())
        return;
    if (!toolkitDisplay::connected())
    {
        // No display to show the window on (a save opens none): the saves are waited for all
        // the same.
        while (!queue.pendingSaves.empty())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return;
    }
    auto window = std::make_unique<juce::AlertWindow>("Saving images", "", juce::MessageBoxIconType::InfoIcon);
    queue.waitWindowText = pendingText();
    window->setMessage(queue.waitWindowText);
    queue.saveWaitWindow = window.get();
    window->runModalLoop();
    queue.saveWaitWindow = nullptr;
    queue.waitWindowText.clear();
}

juce::String imageSaveWaitText()
{
    return state().waitWindowText;
}
