/*
 * Writes a document's nodes as nested memory blocks and builds a new document from them. Links are
 * stored as positions in a depth-first walk: saving numbers the tree before it writes, and loading
 * counts nodes in the same order as it reads them. As a link may point to a node further on in the
 * file, loading gives it a provisional target and replaces that in one walk once the tree stands.
 * Fields carry no names in the file, so the writing and reading halves must keep the same order. A
 * broken block fails the whole load, while a node of an unregistered type is merely passed over.
 */
#include "DocumentFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <vector>

#include "BaseDocument.h"
#include "BaseDraw.h"
#include "DocumentRecord.h"
#include "DynamicDescription.h"
#include "HostIds.h"
#include "HostState.h"
#include "HyperFile.h"
#include "LayerObject.h"
#include "NodeData.h"
#include "NodeInternals.h"
#include "PolygonObject.h"
#include "RenderData.h"

using namespace hostnodes;

namespace {

constexpr Int32 kDocumentIdent = HostFourCC("ZDOC");
// LoadDocument accepts this very number and no other, so a change to what is written, or to its
// order, needs a new one.
constexpr Int32 kVersion = 1;
// Marks a link target whose slot is a file index plus one instead of a live slot. No live node may
// carry this generation, or its links would be taken for provisional ones.
constexpr UInt32 kPendingGeneration = 0xFFFFFFFFu;
// Lists read from a file are bounded so that a crafted count cannot run on for ever.
constexpr Int32 kMaxListLength = 1 << 22;

// Branches first, children last. Numbering, writing and reading all go by this order, and a stored
// link is nothing but a position in it. The pointers lead into the record and hold only as long as
// it does.
std::vector<ListHead*> listsOf(NodeRecord& r)
{
    std::vector<ListHead*> lists = branchesOf(r);
    lists.push_back(&r.children);
    return lists;
}

void number(C4DAtom* node, std::map<std::pair<UInt32, UInt32>, Int32>& index)
{
    const LinkTarget t = node->Record().self;
    // The right side is evaluated before the map makes the new entry, so the size is the count so
    // far: the document gets 0, the first node in its lists 1.
    index[{t.slot, t.generation}] = Int32(index.size());
    for (ListHead* l : listsOf(node->Record()))
        for (GeListNode* n = l->first; n; n = n->GetNext())
            number(n, index);
}

// Builds the node's block in memory, nested nodes included, and adds type and block to out only
// when all of it succeeded. As the block is one piece, a reader can take it whole before it knows
// whether it can make the type.
bool writeNode(C4DAtom* node, HyperFile& out)
{
    NodeRecord& r = node->Record();
    HyperFile hf;
    hf.HostOpenWriteMemory();
    // Each memory file encodes links by itself, so the mapping is handed on at every nesting.
    hf.linkIndexOf = out.linkIndexOf;
    bool ok = hf.WriteString(r.name) && hf.WriteInt64(Int64(r.guid)) && hf.WriteContainer(r.data) && hf.WriteContainer(r.userData) &&
              hf.WriteInt32(r.bits);
    const Int32 userCount = r.dynamicDescription ? r.dynamicDescription->GetCount() : 0;
    ok = ok && hf.WriteInt32(userCount);
    for (Int32 i = 0; ok && i < userCount; ++i)
    {
        DescID id;
        const BaseContainer* bc = nullptr;
        r.dynamicDescription->GetIndex(i, id, &bc);
        // Only the second level of the id is kept; readHeader puts ID_USERDATA in front of it
        // again.
        ok = hf.WriteInt32(id[1].id) && hf.WriteContainer(*bc);
    }
    ok = ok && hf.WriteInt32(Int32(r.uniqueIds.size()));
    for (const auto& u : r.uniqueIds)
        ok = ok && hf.WriteInt32(u.first) && hf.WriteMemory(u.second.data(), Int(u.second.size()));
    // What only some kinds have goes into a block of its own, so that a reader without the
    // node's type can pass over it and still read the node's lists.
    HyperFile spec;
    spec.HostOpenWriteMemory();
    spec.linkIndexOf = out.linkIndexOf;
    if (r.object)
    {
        // The record holds a bare target; wrapped in a BaseLink it is written as an index like
        // other links.
        BaseLink layer;
        layer.SetTarget(r.object->layer);
        // Points, polygons and segments go out as raw memory, so the layout of their structs is
        // part of the file format.
        ok = ok && spec.WriteMatrix(r.object->ml) && spec.WriteInt32(r.object->renderMode) && spec.WriteInt32(r.object->editorMode) &&
             spec.WriteGeData(GeData(layer)) && spec.WriteMemory(r.object->points.data(), Int(r.object->points.size() * sizeof(Vector64))) &&
             spec.WriteMemory(r.object->polygons.data(), Int(r.object->polygons.size() * sizeof(CPolygon))) &&
             spec.WriteMemory(r.object->segments.data(), Int(r.object->segments.size() * sizeof(Segment)));
    }
    if (r.layer)
        ok = ok && spec.WriteBool(r.layer->render) && spec.WriteBool(r.layer->view) && spec.WriteVector(r.layer->color);
    if (r.nodeData)
    {
        // The plug-in writes into a file of its own, so that one reading back less than it wrote
        // cannot shift what follows in the block.
        HyperFile own;
        own.HostOpenWriteMemory();
        own.linkIndexOf = out.linkIndexOf;
        ok = ok && r.nodeData->Write(static_cast<GeListNode*>(node), &own) && spec.WriteMemory(own.HostBytes().data(), Int(own.HostBytes().size()));
    }
    // A kind with saved state writes a fresh one where the node has none yet, because
    // readKindBlock reads a state whenever the kind calls for one.
    if (std::unique_ptr<HostNodeState> fresh = savedStateFor(r.kind))
        ok = ok && (r.state ? r.state : fresh)->write(spec);
    ok = ok && hf.WriteMemory(spec.HostBytes().data(), Int(spec.HostBytes().size()));
    for (ListHead* l : listsOf(r))
    {
        Int32 count = 0;
        for (GeListNode* n = l->first; n; n = n->GetNext())
            ++count;
        ok = ok && hf.WriteInt32(count);
        for (GeListNode* n = l->first; ok && n; n = n->GetNext())
            ok = writeNode(n, hf);
    }
    return ok && out.WriteInt32(node->GetType()) && out.WriteMemory(hf.HostBytes().data(), Int(hf.HostBytes().size()));
}

struct Reader
{
    std::vector<C4DAtom*> byIndex;  // null where a node was left out
    // Once false, the whole load is given up. A null node while this is still true only means that
    // the node was left out.
    bool ok = true;
};

// Reads one node into a new node (null when its type is unknown); its index is taken in any
// case, so that links keep their numbering.
C4DAtom* readNode(HyperFile& in, Reader& reader, Int32 depth);

// Fills the node's lists from the file, or reads the same bytes into nothing when node is null.
// False means a count out of range or a child that could not be read.
bool readLists(HyperFile& hf, C4DAtom* node, Reader& reader, Int32 depth)
{
    NodeRecord* r = node ? &node->Record() : nullptr;
    const std::vector<ListHead*> lists = r ? listsOf(*r) : std::vector<ListHead*>();
    // A node that is not a document has three branches and its children; one left out has its
    // lists in the file all the same, and they are read into nothing.
    const size_t listCount = r ? lists.size() : 4;
    for (size_t i = 0; i < listCount; ++i)
    {
        Int32 count = 0;
        if (!hf.ReadInt32(&count) || count < 0 || count > kMaxListLength)
            return false;
        for (Int32 k = 0; k < count; ++k)
        {
            // The child and every node it holds take the indices from here on.
            const size_t firstIndex = reader.byIndex.size();
            C4DAtom* child = readNode(hf, reader, depth + 1);
            if (!reader.ok)
                return false;
            if (child && r)
                insertLast(*lists[i], static_cast<GeListNode*>(child));
            else if (child)
            {
                // Dropped with what it holds: links to any of them point nowhere, as links to a
                // node left out do.
                destroyNode(child);
                // If the left-out parent has index 5, its child 6 and the grandchild 7, firstIndex
                // is 6 and the entries 6 and 7 become null.
                std::fill(reader.byIndex.begin() + std::ptrdiff_t(firstIndex), reader.byIndex.end(), nullptr);
            }
        }
    }
    return true;
}

// What every node's block begins with, whatever its kind.
struct NodeHeader
{
    String name;
    Int64 guid = 0;
    BaseContainer data, userData;
    Int32 bits = 0;
    std::unique_ptr<DynamicDescription> userDescription;
    std::vector<std::pair<Int32, std::vector<char>>> uniqueIds;
};

// Reads into a struct apart from any node, so that the same bytes are used up whether or not the
// type could be made.
bool readHeader(HyperFile& hf, NodeHeader& h)
{
    Int32 userCount = 0, uniqueCount = 0;
    bool ok = hf.ReadString(&h.name) && hf.ReadInt64(&h.guid) && hf.ReadContainer(&h.data, true) && hf.ReadContainer(&h.userData, true) &&
              hf.ReadInt32(&h.bits) && hf.ReadInt32(&userCount) && userCount >= 0 && userCount <= kMaxListLength;
    for (Int32 i = 0; ok && i < userCount; ++i)
    {
        Int32 id = 0;
        BaseContainer bc;
        ok = hf.ReadInt32(&id) && hf.ReadContainer(&bc, true);
        // Made with the first entry only: a node without user data entries keeps a null
        // description, for which writeNode writes a count of 0.
        if (!h.userDescription)
            h.userDescription = std::make_unique<DynamicDescription>();
        h.userDescription->Set(DescID(DescLevel(ID_USERDATA, DTYPE_SUBCONTAINER, 0), DescLevel(id)), bc, nullptr);
    }
    ok = ok && hf.ReadInt32(&uniqueCount) && uniqueCount >= 0 && uniqueCount <= kMaxListLength;
    for (Int32 i = 0; ok && i < uniqueCount; ++i)
    {
        Int32 app = 0;
        void* block = nullptr;
        Int n = 0;
        ok = hf.ReadInt32(&app) && hf.ReadMemory(&block, &n);
        if (ok)
            h.uniqueIds.emplace_back(app, std::vector<char>(static_cast<char*>(block), static_cast<char*>(block) + n));
        // The bytes were copied above, so the block goes in any case; free accepts the null left
        // by a failed read.
        std::free(block);
    }
    return ok;
}

// Can be used once per header: the description and the unique ids are moved out of it.
void applyHeader(NodeRecord& r, NodeHeader& h)
{
    r.name = h.name;
    r.guid = UInt64(h.guid);
    r.data = h.data;
    r.userData = h.userData;
    r.bits = h.bits;
    r.dynamicDescription = std::move(h.userDescription);
    r.uniqueIds = std::move(h.uniqueIds);
}

// The block of what the node's kind holds beyond the header: an object's matrix, modes, layer
// and geometry, a layer's switches, a plug-in type's own data, the saved state of host types.
bool readKindBlock(HyperFile& hf, const HyperFile& in, C4DAtom* node)
{
    NodeRecord& r = node->Record();
    std::vector<char> specBytes;
    bool ok = HostReadArray(hf, specBytes);
    HyperFile spec;
    spec.HostOpenReadMemory(specBytes);
    spec.linkTargetOf = in.linkTargetOf;
    // The parts come in the order writeNode put them: object, layer, plug-in data, state. Which of
    // them to expect is judged by what the newly made node has, not by anything in the file.
    if (ok && r.object)
    {
        GeData layer;
        ok = spec.ReadMatrix(&r.object->ml) && spec.ReadInt32(&r.object->renderMode) && spec.ReadInt32(&r.object->editorMode) &&
             spec.ReadGeData(&layer) && HostReadArray(spec, r.object->points) && HostReadArray(spec, r.object->polygons) &&
             HostReadArray(spec, r.object->segments);
        // Still a provisional target; the walk in LoadDocument replaces it.
        if (ok && layer.GetBaseLink())
            r.object->layer = layer.GetBaseLink()->GetTarget();
    }
    if (ok && r.layer)
        ok = spec.ReadBool(&r.layer->render) && spec.ReadBool(&r.layer->view) && spec.ReadVector(&r.layer->color);
    if (ok && r.nodeData)
    {
        std::vector<char> own;
        ok = HostReadArray(spec, own);
        if (ok)
        {
            HyperFile ownFile;
            ownFile.HostOpenReadMemory(own);
            ownFile.linkTargetOf = in.linkTargetOf;
            ok = r.nodeData->Read(static_cast<GeListNode*>(node), &ownFile, 0);
        }
    }
    if (ok)
        if (std::unique_ptr<HostNodeState> state = savedStateFor(r.kind))
        {
            ok = state->read(spec);
            r.state = std::move(state);
        }
    return ok;
}

C4DAtom* readNode(HyperFile& in, Reader& reader, Int32 depth)
{
    Int32 type = 0;
    void* mem = nullptr;
    Int size = 0;
    // Limits the recursion, and with it the stack a nested file can use. Top-level nodes come in
    // at depth 0, so a node at depth 257 fails the load.
    if (depth > 256 || !in.ReadInt32(&type) || !in.ReadMemory(&mem, &size))
    {
        reader.ok = false;
        return nullptr;
    }
    std::vector<char> bytes(static_cast<char*>(mem), static_cast<char*>(mem) + size);
    std::free(mem);
    HyperFile hf;
    hf.HostOpenReadMemory(bytes);
    hf.linkTargetOf = in.linkTargetOf;
    const size_t myIndex = reader.byIndex.size();
    // The index is taken before anything inside the node is read, since number counts a node
    // before its lists.
    reader.byIndex.push_back(nullptr);
    // A document within a list is not built either; it is left out without the console line.
    C4DAtom* node = kindOfType(type) == NodeKind::Document ? nullptr : allocNode(type, true);
    if (node == nullptr && kindOfType(type) != NodeKind::Document)
        HostState::get().console("Loading: a node of type " + std::to_string(type) + " is left out, nothing registered makes it");
    NodeHeader header;
    // Read for a left-out node too, because its lists lie behind the header.
    if (!readHeader(hf, header))
    {
        if (node)
            destroyNode(node);
        reader.ok = false;
        return nullptr;
    }
    if (node)
    {
        reader.byIndex[myIndex] = node;
        applyHeader(node->Record(), header);
        if (!readKindBlock(hf, in, node) || !readLists(hf, node, reader, depth))
        {
            // Entries of nodes read below this one are not cleared: with ok false, LoadDocument
            // stops before it looks anything up in byIndex.
            destroyNode(node);
            reader.byIndex[myIndex] = nullptr;
            reader.ok = false;
            return nullptr;
        }
        return node;
    }
    // Left out: its own block is passed over and its children read and dropped, so that the
    // indices of the nodes after it stay.
    std::vector<char> skipped;
    if (!HostReadArray(hf, skipped) || !readLists(hf, nullptr, reader, depth))
        reader.ok = false;
    return nullptr;
}

} // namespace

Bool SaveDocument(BaseDocument* doc, const Filename& name, SAVEDOCUMENTFLAGS flags, Int32 format)
{
    if (doc == nullptr)
        return false;
    std::map<std::pair<UInt32, UInt32>, Int32> index;
    // Must come before the first write, as the document's container and the camera can already
    // hold links into the tree.
    number(doc, index);
    HyperFile hf;
    hf.linkIndexOf = [&index](const LinkTarget& t) {
        const auto it = index.find({t.slot, t.generation});
        // A target outside the saved tree becomes -1, which loads as an empty link.
        return it == index.end() ? Int32(-1) : it->second;
    };
    if (!hf.Open(kDocumentIdent, name, FILEOPEN_WRITE, FILEDIALOG_NONE))
        return false;
    DocumentRecord& d = *doc->Record().document;
    BaseLink camera;
    camera.SetLink(d.draws.empty() ? nullptr : d.draws[0]->GetSceneCamera(doc));
    const bool ok = hf.WriteInt32(kVersion) && hf.WriteContainer(doc->Record().data) && hf.WriteString(doc->Record().name) &&
                    hf.WriteTime(d.time) && hf.WriteTime(d.minTime) && hf.WriteTime(d.maxTime) && hf.WriteInt32(d.fps) &&
                    hf.WriteGeData(GeData(camera));
    bool listsOk = ok;
    // The document gets no block of its own: its branches follow its fields directly, and
    // LoadDocument goes through the same branches in turn.
    for (ListHead* l : branchesOf(doc->Record()))
    {
        Int32 count = 0;
        for (GeListNode* n = l->first; n; n = n->GetNext())
            ++count;
        listsOk = listsOk && hf.WriteInt32(count);
        for (GeListNode* n = l->first; listsOk && n; n = n->GetNext())
            listsOk = writeNode(n, hf);
    }
    // Close stands first so that the file is closed even when a write has failed.
    return hf.Close() && listsOk;
}

// Reads the tree into a new document, then mends the links, then sets camera, hooks and path. Any
// failure on the way frees the document and returns null, so the caller gets a whole document or
// none.
BaseDocument* LoadDocument(const Filename& name, SCENEFILTER loadflags, BaseThread* thread)
{
    HyperFile hf;
    Reader reader;
    reader.byIndex.push_back(nullptr);  // the document's own index
    // File index 4 becomes slot 5, and -1 wraps round to slot 0, which stands for no target.
    hf.linkTargetOf = [](Int32 i) { return LinkTarget {UInt32(i) + 1, kPendingGeneration}; };
    if (!hf.Open(kDocumentIdent, name, FILEOPEN_READ, FILEDIALOG_NONE))
        return nullptr;
    Int32 version = 0;
    BaseContainer data;
    String docName;
    BaseDocument* doc = BaseDocument::Alloc();
    DocumentRecord& d = *doc->Record().document;
    // The new document's own render data goes: the file brings its own.
    while (GeListNode* rd = d.renderData.first)
        destroyNode(rd);
    // The hooks the new document came with go as well, or those from the file would stand beside
    // them. The loop relies on destroyNode taking the node out of its list.
    while (GeListNode* hook = d.sceneHooks.first)
        destroyNode(hook);
    GeData camera;
    // Times and frame rate go straight into the new document, which is freed if a later read
    // fails.
    bool ok = hf.ReadInt32(&version) && version == kVersion && hf.ReadContainer(&data, true) && hf.ReadString(&docName) &&
              hf.ReadTime(&d.time) && hf.ReadTime(&d.minTime) && hf.ReadTime(&d.maxTime) && hf.ReadInt32(&d.fps) && hf.ReadGeData(&camera);
    const std::vector<ListHead*> lists = branchesOf(doc->Record());
    for (size_t i = 0; ok && i < lists.size(); ++i)
    {
        Int32 count = 0;
        ok = hf.ReadInt32(&count) && count >= 0 && count <= kMaxListLength;
        for (Int32 k = 0; ok && k < count; ++k)
        {
            C4DAtom* node = readNode(hf, reader, 0);
            ok = reader.ok;
            if (node)
                insertLast(*lists[i], static_cast<GeListNode*>(node));
        }
    }
    if (!ok)
    {
        HostState::get().console("Loading " + name.GetString().GetStdString() + " failed: the file is damaged");
        BaseDocument::Free(doc);
        return nullptr;
    }
    doc->Record().data = data;
    doc->Record().name = docName;
    const auto fix = [&reader](BaseLink& l) {
        const LinkTarget t = l.GetTarget();
        if (t.generation != kPendingGeneration)
            return;
        // Slot 5 looks up entry 4. Slot 0, a slot past the last node read and a node left out all
        // end as an empty link.
        C4DAtom* node = t.slot >= 1 && t.slot - 1 < reader.byIndex.size() ? reader.byIndex[t.slot - 1] : nullptr;
        l.SetTarget(node ? targetOf(node) : LinkTarget());
    };
    // Runs only after all nodes are read, so links to later nodes find their entry. It starts at
    // the document, whose own container can hold links too.
    std::function<void(C4DAtom*)> walk = [&](C4DAtom* n) {
        n->Record().data.ForEachLink(fix);
        n->Record().userData.ForEachLink(fix);
        if (n->Record().object)
        {
            BaseLink layer;
            layer.SetTarget(n->Record().object->layer);
            fix(layer);
            n->Record().object->layer = layer.GetTarget();
        }
        for (ListHead* l : listsOf(n->Record()))
            for (GeListNode* c = l->first; c; c = c->GetNext())
                walk(c);
    };
    walk(doc);
    if (BaseLink* cam = camera.GetBaseLink())
    {
        // The camera link sits in no node's container, so the walk did not reach it; it has to be
        // mended before it can be resolved.
        fix(*cam);
        C4DAtom* a = resolve(cam->GetTarget());
        // The check for an object record guards the cast, since the index comes from the file and
        // may name another kind of node.
        if (a && a->Record().object)
            doc->GetBaseDraw(0)->SetSceneCamera(static_cast<BaseObject*>(a));
    }
    // A file without render data still gives a document with one.
    if (d.renderData.first == nullptr)
        doc->InsertRenderDataLast(RenderData::Alloc());
    // Comes after the lists are read, so that hook nodes from the file are already in place.
    hostAddSceneHooks(doc);
    doc->SetDocumentPath(name.GetDirectory());
    doc->SetDocumentName(name.GetFile());
    // Set at the end, so that the loading steps above do not leave the document marked as changed.
    d.changed = false;
    return doc;
}
