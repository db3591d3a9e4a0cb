// The node editor's preview thread: renders the preview pictures of queued boxes through the
// engine, one box per 100 ms cycle, and posts core message 18065 when its queue runs empty.
// Boxes are queued by id; the thread works on copies of what it needs and hands the finished
// picture back to the box under the box's preview hand-off flag.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "NodeBox.h"

class NodeGraphArea;

enum : Int32 { MSG_NODE_PREVIEW_DONE = 18065 };

class IconPreviewThread : public C4DThread
{
public:
    ~IconPreviewThread() override;
    void Main() override;
    const Char* GetThreadName() override { return "IconPreviewThread"; }

    // Main thread.
    void addToPreviewQueue(const cFuncBox* box);
    Int32 hasQueue() const;
    // Drops the queue after the current preview (bounded wait for it).
    void resetQueue();
    bool isBusy() const { return busy.load(); }
    void stop() { running.store(false); }
    void setArea(NodeGraphArea* a) { area.store(a); }
    bool isRunningLoop() const { return running.load(); }
    // Ids in queue order, for the area and tests.
    std::vector<Int32> queuedIds() const;

private:
    void step();

    std::atomic<bool> running {false};
    std::atomic<bool> resetRequested {false};
    std::atomic<bool> busy {false};
    std::atomic<NodeGraphArea*> area {nullptr};
    mutable std::mutex queueMutex_;
    std::vector<Int32> queue_;
};

// What the preview of a box is made from, copied on the preview thread under the area's lock.
struct PreviewJob
{
    KeptNode node;
    KeptApiItem linkItem;  // the material link's engine item, null without one
    bool hasLink = false;
    Int32 edge = 0;                       // pixels
    String name;
};

// Renders the engine node into the bitmap: a plane when isTexture, else a sphere; true when the
// engine rendered. Preview thread or main thread, under the engine access guard.
bool makeNodePreview(Zizuza::ApiNode* node, BaseBitmap* bitmap, bool isTexture, Int32 samples);
// Fills the bitmap for the job (flat colour for value nodes, an engine render otherwise).
void generateNodePreview(const PreviewJob& job, BaseBitmap* bitmap);
