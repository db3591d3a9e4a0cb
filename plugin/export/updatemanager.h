// The send thread: the plug-in's one background worker. Its loop wakes every 10 ms, starts the
// interactive render that the message hub asked for (the controller's whole export, away from
// the main thread) and runs the asynchronous change flushes the live update asks for. It also
// holds the state of the incremental object pass: one link table per mesh group and the nodes
// each group's regeneration made.
//
// The flags cross threads: they are atomics. A pass (check or regeneration) takes `busy` by
// compare-exchange, so two passes never run at once, and a render start waits while one runs.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "ObjectLinker.h"
#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"

class SendThread : public C4DThread
{
public:
    SendThread();
    // Stops the loop and joins the thread before the members go.
    ~SendThread() override;

    void Main() override;
    const Char* GetThreadName() override { return "SendThread"; }

    // Stores the request and raises it; a request still waiting is replaced.
    void StartRender(BaseDocument* doc, BaseDocument* copy, Int32 mode);
    // No start waiting, no pass running, no flush waiting.
    bool isFree() const;
    // The loop ends at its next turn.
    void stop() { running.store(0); }
    // Asks the loop for an asynchronous flush.
    void requestFlush() { flushRequested.store(1); }

    // Takes `busy` for one pass; false while another pass holds it.
    bool beginPass();
    void endPass() { busy.store(0); }

    // Every group's state back to 2 and its node list forgotten (the nodes stay in the engine).
    void resetValues();
    // Empties the eight link tables.
    void resetObjectLinks();
    BaseDocument* getDoc() const { return document; }
    // 1 outside a final render when doc is not the pass's document.
    Int32 needFixOp(BaseDocument* doc) const;
    // The object of the first link of groups 0 to 7 that holds the mesh.
    BaseObject* getC4DbyZizuza(Zizuza::ApiNode* meshNode);
    Int32 getTriCount() const;
    bool meshesUpdated() const { return false; }

    // The object pass of the live update. Until it is built the scene's movable objects stay in
    // the placeholders of the first export: the check finds no work.
    Int32 checkObjectsNEW(BaseDocument* doc, Int32 full, Int32 motionBlur);
    Bool GenerateObjectsNEW(BaseDocument* doc, Int32 perObject, Int32 motionBlur, Int32 update);

    // Destroys the node only when the snapshot (of the root graph's nodes of its type) holds
    // it, so a node the engine already deleted is never touched.
    static void deleteNode(Zizuza::ApiNodeArray& snapshot, Zizuza::ApiNode* node);

    Int32 groupState[MESH_GROUP_COUNT] = {};
    std::vector<Zizuza::ApiNode*> groupNodes[MESH_GROUP_COUNT];
    ObjectLinker linkers[MESH_GROUP_COUNT];
    // Render starts the loop ran; read by tests and the statistics.
    std::atomic<Int32> startsServed {0};
    std::atomic<Int32> flushesServed {0};

private:
    void serveStart();
    void serveFlush();

    std::mutex requestMutex;
    BaseDocument* document = nullptr;
    BaseDocument* documentCopy = nullptr;
    Int32 startMode = 0;
    std::atomic<Int32> startRequested {0};
    std::atomic<Int32> running {0};
    std::atomic<Int32> busy {0};
    std::atomic<Int32> flushRequested {0};
};

// True for a null node, and for a scatter node, layer map or group that leads to no mesh.
bool hasNullMeshNode(Zizuza::ApiNode* node);

extern SendThread* sendThread;
