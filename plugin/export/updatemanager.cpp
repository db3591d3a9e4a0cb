#include "updatemanager.h"

#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "export/ExportState.h"

SendThread* sendThread = nullptr;

namespace {

// The loop's turn.
constexpr Int32 kTurnMilliseconds = 10;

} // namespace

SendThread::SendThread()
{
    for (Int32& state : groupState)
        state = 2;
}

SendThread::~SendThread()
{
    stop();
    End(true);
}

void SendThread::Main()
{
    running.store(1);
    for (Int32& state : groupState)
        state = 2;
    while (running.load() && !TestBreak())
    {
        GeSleep(kTurnMilliseconds);
        if (!running.load())
            break;
        serveStart();
        serveFlush();
    }
}

void SendThread::serveStart()
{
    ExportState* live = exportState();
    if (!startRequested.load() || busy.load() || live == nullptr || live->exportBusy.load())
        return;
    BaseDocument* doc = nullptr;
    BaseDocument* copy = nullptr;
    Int32 mode = 0;
    {
        std::lock_guard<std::mutex> guard(requestMutex);
        if (documentCopy == nullptr)
            return;
        doc = document;
        copy = documentCopy;
        mode = startMode;
        // Busy before the request is taken, so nobody sees the start taken and the export
        // not yet running.
        live->exportBusy.store(1);
        startRequested.store(0);
    }
    (void)mode;
    startsServed.fetch_add(1);
    live->SendAndStartRender(doc, copy, 0, nullptr);
    live->setInteractive(1);
}

void SendThread::serveFlush()
{
    if (!flushRequested.load())
        return;
    // A flush the engine refuses stays asked for and is tried again next turn.
    if (!ApiAsyncUpdate(false, String("SendThread callUpdate")))
        return;
    flushRequested.store(0);
    flushesServed.fetch_add(1);
    SpecialEventAdd(MSG_ZIZUZA_REFRESH_VIEW, 1, 0);
}

void SendThread::StartRender(BaseDocument* doc, BaseDocument* copy, Int32 mode)
{
    std::lock_guard<std::mutex> guard(requestMutex);
    startMode = mode;
    document = doc;
    documentCopy = copy;
    startRequested.store(1);
}

bool SendThread::isFree() const
{
    return !startRequested.load() && !busy.load() && !flushRequested.load();
}

bool SendThread::beginPass()
{
    Int32 expected = 0;
    return busy.compare_exchange_strong(expected, 1);
}

void SendThread::resetValues()
{
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
    {
        groupState[g] = 2;
        groupNodes[g].clear();
        placedGroups[g] = PlacedGroup();
        bindings[g].valid = false;
    }
}

void SendThread::resetObjectLinks()
{
    for (ObjectLinker& linker : linkers)
        linker.reset();
    sharedMeshes.clear();
    for (auto& scatters : sharedScatters)
        scatters.clear();
    for (PlacedGroup& placed : placedGroups)
        placed = PlacedGroup();
    for (GroupBinding& binding : bindings)
        binding.valid = false;
    walkSteps.clear();
}

Int32 SendThread::needFixOp(BaseDocument* doc) const
{
    ExportState* live = exportState();
    if (live != nullptr && live->finalRenderActive.load())
        return 0;
    return doc != document ? 1 : 0;
}

BaseObject* SendThread::getC4DbyZizuza(Zizuza::ApiNode* meshNode)
{
    // A mesh that several objects share names none of them: a pick then asks the host's view.
    if (sharedMeshes.usersOf(meshNode) >= 2)
        return nullptr;
    for (ObjectLinker& linker : linkers)
        if (BaseObject* op = linker.getC4DbyZizuza(meshNode))
            return op;
    return nullptr;
}

Int32 SendThread::getTriCount() const
{
    Int32 total = 0;
    for (const ObjectLinker& linker : linkers)
        total += linker.triangleTotal();
    return total;
}

SendThread::NodeSnapshot SendThread::snapshotOf(const Zizuza::ApiNodeArray& nodes)
{
    NodeSnapshot snapshot;
    snapshot.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        snapshot.insert(nodes.get(i));
    return snapshot;
}

void SendThread::deleteNode(NodeSnapshot& snapshot, const KeptNode& node)
{
    const auto found = snapshot.find(node.get());
    if (found == snapshot.end() || !node.names(*found))
        return;
    node->destroy();
    snapshot.erase(found);
}

bool hasNullMeshNode(Zizuza::ApiNode* node)
{
    if (node == nullptr)
        return true;
    switch (node->type())
    {
    case NT_GEO_MESH:
        return false;
    case NT_OBJECTLAYER_MAP:
    case NT_GEO_SCATTER:
        return hasNullMeshNode(node->connectedNode(P_GEOMETRY));
    case NT_GEO_GROUP:
    {
        const Int32 pins = node->getInt(A_PIN_COUNT);
        for (Int32 i = 0; i < pins; ++i)
            if (hasNullMeshNode(node->connectedNodeIx(unsigned(i))))
                return true;
        return false;
    }
    default:
        return false;
    }
}
