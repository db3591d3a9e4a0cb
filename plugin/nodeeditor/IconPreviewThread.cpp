/*
 * Renders queued node previews on a background thread that wakes, takes the id at the head of the
 * queue and has the area claim the matching box. The picture is made under the engine lock and
 * returned through finishPreview; an id stays queued while its box is in use or the engine is
 * locked elsewhere. The queue mutex guards only the list of ids and is never held during a render,
 * so boxes can be added meanwhile. The busy flag spans a whole step, which lets resetQueue wait
 * for the current one.
 */
#include "IconPreviewThread.h"

#include <algorithm>
#include <cmath>

#include "NodeGraphArea.h"
#include "core/ApiChecker.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/LiveState.h"

namespace {

constexpr Int32 kCycleMs = 100;
// 1000 waits of 25 ms bound the wait in resetQueue to about 25 seconds.
constexpr Int32 kResetWaits = 1000;
constexpr Int32 kResetWaitMs = 25;

Int32 grey(float v)
{
    // Clamping comes before the cast, which truncates: 0.5 gives 127, 2.0 gives 255 and -1.0 gives
    // 0.
    return Int32(std::clamp(255.0f * v, 0.0f, 255.0f));
}

// The engine access guard of the live controller; without a controller there is no engine
// work to serialise with.
struct EngineGuard
{
    myApiWrapper* wrapper = liveState() != nullptr ? &liveState()->apiWrapper : nullptr;
    // Initialised after wrapper, which it reads, so the two members must keep this order. The lock
    // may be refused; users must test held before touching the engine.
    bool held = wrapper == nullptr || wrapper->lock() == 1;
    ~EngineGuard()
    {
        if (wrapper != nullptr && held)
            wrapper->unlock();
    }
};

} // namespace

IconPreviewThread::~IconPreviewThread()
{
    // The loop is told to stop and then waited for, because Main uses the queue and mutex that are
    // destroyed after this body.
    running.store(false);
    End(true);
}

void IconPreviewThread::addToPreviewQueue(const cFuncBox* box)
{
    if (box == nullptr)
        return;
    std::lock_guard<std::mutex> lock(queueMutex_);
    // An id already waiting keeps its place and is not queued twice. Storing ids rather than
    // pointers means the box is looked up only when its turn comes.
    if (std::find(queue_.begin(), queue_.end(), box->id) == queue_.end())
        queue_.push_back(box->id);
}

Int32 IconPreviewThread::hasQueue() const
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    return Int32(queue_.size());
}

std::vector<Int32> IconPreviewThread::queuedIds() const
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queue_;
}

void IconPreviewThread::resetQueue()
{
    if (hasQueue() == 0)
        return;
    resetRequested.store(true);
    // The queue mutex must not be held during this wait, since step needs it to finish.
    for (Int32 i = 0; i < kResetWaits && busy.load(); ++i)
        GeSleep(kResetWaitMs);
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
}

void IconPreviewThread::Main()
{
    running.store(true);
    resetRequested.store(false);
    while (running.load() && !TestBreak())
    {
        // Sleeping at the top of the loop makes every continue below wait a full cycle instead of
        // spinning.
        GeSleep(kCycleMs);
        if (!running.load())
            break;
        // A scene export is running: this cycle renders nothing.
        if (liveState() != nullptr && liveState()->getStatus() == RENDERSTATUS_EXPORTING)
            continue;
        const bool allowed = matHandled.load() <= 0 || nodePrefs().updatePreviewsOnDrag;
        if (!allowed || hasQueue() == 0)
            continue;
        bool expected = false;
        if (!busy.compare_exchange_strong(expected, true))
            continue;
        step();
        // Cleared only after step has updated the queue, so a waiting resetQueue does not overlap
        // that update.
        busy.store(false);
    }
    running.store(false);
}

void IconPreviewThread::step()
{
    Int32 id = -1;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (!queue_.empty())
            id = queue_.front();
    }
    NodeGraphArea* a = area.load();
    PreviewJob job;
    bool inUse = false;
    // A null box with inUse false means that the box is gone, or that there is no area; done then
    // stays true and the id is dropped.
    cFuncBox* box = a != nullptr ? a->claimForPreview(id, job, inUse) : nullptr;
    bool done = true;
    if (box != nullptr)
    {
        BaseBitmap* picture = BaseBitmap::Alloc();
        if (picture != nullptr && job.edge > 0 && picture->Init(job.edge, job.edge, 24) == IMAGERESULT_OK)
        {
            EngineGuard guard;
            if (guard.held)
                generateNodePreview(job, picture);
            else
                done = false;  // the engine is busy elsewhere: try again next cycle
        }
        // Called after every successful claim, with null when the engine lock was refused. The
        // bitmap still belongs to step, which frees it right after.
        a->finishPreview(box, done ? picture : nullptr);
        BaseBitmap::Free(picture);
    }
    else if (inUse)
        done = false;  // being drawn: stays at the head of the queue
    std::lock_guard<std::mutex> lock(queueMutex_);
    // The queue was unlocked during the render and may have been cleared or refilled, so the head
    // is removed only if it is still this id.
    if (done && !queue_.empty() && queue_.front() == id)
        queue_.erase(queue_.begin());
    if (resetRequested.exchange(false))
        queue_.clear();
    if (queue_.empty())
        SpecialEventAdd(MSG_NODE_PREVIEW_DONE, 0, 0);
}

bool makeNodePreview(Zizuza::ApiNode* node, BaseBitmap* bitmap, bool isTexture, Int32 samples)
{
    if (node == nullptr || bitmap == nullptr || !itemIsValid(nullptr, node))
        return false;
    const Int32 w = bitmap->GetBw(), h = bitmap->GetBh();
    if (w <= 0 || h <= 0)
        return false;
    std::vector<uint8_t> buffer;
    try
    {
        // Four bytes per pixel, so 64 by 64 takes 16384 bytes. Widening to size_t first keeps the
        // product out of 32-bit arithmetic.
        buffer.resize(size_t(w) * 4 * size_t(h));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const bool ok = Zizuza::ApiRenderEngine::previewMaterial(node, uint32_t(w), uint32_t(h), uint32_t(samples), float(w),
                                                             isTexture ? Zizuza::PLANE : Zizuza::SPHERE, buffer.data());
    if (ok)
        for (Int32 i = 0; i < h; ++i)
            for (Int32 j = 0; j < w; ++j)
            {
                // Rows are packed without padding: at width 64, column 3 of row 2 starts at (2 *
                // 64 + 3) * 4 = 524. The fourth byte is not used.
                const uint8_t* p = &buffer[(size_t(i) * size_t(w) + size_t(j)) * 4];
                bitmap->SetPixel(j, i, p[0], p[1], p[2]);
            }
    return ok;
}

void generateNodePreview(const PreviewJob& job, BaseBitmap* bitmap)
{
    if (job.node == nullptr || bitmap == nullptr)
        return;
    // The link's item must be checked before isGraph and toGraph are called on it below.
    if (job.linkItem != nullptr && !itemIsValid(nullptr, job.linkItem))
        return;
    Zizuza::ApiNodeGraph* owner = job.linkItem != nullptr && job.linkItem->isGraph() ? job.linkItem->toGraph() : nullptr;
    // A node is looked up in the link's graph when there is one. Without a link the preview is
    // cancelled, even for a valid node.
    const bool valid = job.hasLink && (job.linkItem == nullptr ? itemIsValid(nullptr, job.node) : itemIsValid(owner, job.node));
    if (!valid)
    {
        info(String("Preview cancelled for:") + job.name + String(" node is invalid!!!!"));
        return;
    }
    const Int32 w = bitmap->GetBw(), h = bitmap->GetBh();
    auto fill = [&](Int32 r, Int32 g, Int32 b) {
        for (Int32 y = 0; y < h; ++y)
            for (Int32 x = 0; x < w; ++x)
                bitmap->SetPixel(x, y, r, g, b);
    };
    switch (job.node->type())
    {
    case NT_TEX_FLOAT:
        fill(grey(job.node->getFloat(A_VALUE)), grey(job.node->getFloat(A_VALUE)), grey(job.node->getFloat(A_VALUE)));
        return;
    case NT_TEX_RGB:
    {
        const Zizuza::Vec3<float> c = job.node->getFloat3(A_VALUE);
        fill(grey(c.x), grey(c.y), grey(c.z));
        return;
    }
    case NT_MAT_GLOSSY:
    case NT_MAT_DIFFUSE:
    case NT_MAT_SPECULAR:
    case NT_MAT_MIX:
        // Materials are shown on a sphere with 32 samples, other nodes on a plane with 8. A failed
        // render is only logged, so step does not retry it.
        if (!makeNodePreview(job.node, bitmap, false, 32))
            info(String("res=0"));
        return;
    default:
        if (!makeNodePreview(job.node, bitmap, true, 8))
            info(String("res=0"));
        return;
    }
}
