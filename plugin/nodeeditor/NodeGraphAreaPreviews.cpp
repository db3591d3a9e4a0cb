// The graph area's previews: what a queued box's preview is made from, handed to the preview
// thread, and the picture it gives back.
#include "NodeGraphArea.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"

void NodeGraphArea::assignToPreview(cFuncBox* box)
{
    if (box == nullptr || !box->showPreview || !box->previewVisible || box->name == String(kTempMaterialName) || !previewThread)
        return;
    // A link the manager no longer holds is not followed.
    MatLink* link = box->matLink != nullptr && matManager != nullptr && matManager->matLinkIsValid(box->matLink) ? box->matLink : nullptr;
    // The job is a copy of what the preview is made from, so claimForPreview can hand it on
    // without reading these fields again. A zoom of 1.5 and a preview size of 32 give an edge of
    // 48.
    PreviewJob job;
    job.node = box->apiNode;
    job.hasLink = link != nullptr;
    job.linkItem = link != nullptr ? link->graph : nullptr;
    job.edge = Int32(box->zoom * box->previewSize);
    job.name = box->name;
    {
        std::lock_guard<std::mutex> lock(boxesMutex_);
        // Queueing a box again replaces its earlier job. The job is stored before the box is
        // queued, so that a claim finds it.
        jobs_[box->id] = job;
    }
    previewThread->setArea(this);
    previewThread->addToPreviewQueue(box);
}

void NodeGraphArea::refreshPreviews()
{
    for (cFuncBox* b : boxes)
        assignToPreview(b);
}

// A returned box is claimed until finishPreview releases it. On null no claim is held, and inUse
// tells a box already claimed from one that is gone or has no job.
cFuncBox* NodeGraphArea::claimForPreview(Int32 id, PreviewJob& job, bool& inUse)
{
    std::lock_guard<std::mutex> lock(boxesMutex_);
    cFuncBox* box = nullptr;
    for (cFuncBox* b : boxes)
        if (b->id == id)
            box = b;
    inUse = false;
    if (box == nullptr)
        return nullptr;
    if (!box->claimPreview())
    {
        inUse = true;
        return nullptr;
    }
    box->previewDirty.store(0);
    auto it = jobs_.find(id);
    if (it == jobs_.end())
    {
        box->releasePreview();
        return nullptr;
    }
    job = it->second;
    return box;
}

void NodeGraphArea::finishPreview(cFuncBox* box, const BaseBitmap* picture)
{
    if (picture != nullptr && box->previewBitmap != nullptr)
    {
        picture->CopyTo(box->previewBitmap);
        // Raised only once a picture has been copied.
        box->previewVersion.fetch_add(1);
    }
    box->releasePreview();
}
