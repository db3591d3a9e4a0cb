/*
 * Makes, links, copies and destroys the nodes of a scene and counts their changes. allocNode picks
 * the facade for a type, fills the node's record and enters it in the registry, where links find
 * it by slot and generation. insertAfter and unlink keep the lists, their change order and the
 * holder's counters in step. A change reported to bumpDirty goes on to bumpHDirty, which climbs to
 * the root. A copy is made as a whole tree first and its links are redirected afterwards;
 * destruction empties a node before its slot and memory go.
 */
#include "C4DAtom.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>

#include "AliasTrans.h"
#include "BaseDocument.h"
#include "BaseMaterial.h"
#include "BaseTag.h"
#include "CustomDataTypes.h"
#include "DocumentRecord.h"
#include "DynamicDescription.h"
#include "HostIds.h"
#include "HairObject.h"
#include "HostState.h"
#include "LayerObject.h"
#include "LayerShader.h"
#include "NodeData.h"
#include "NodeInternals.h"
#include "ParticleObject.h"
#include "PluginRegistry.h"
#include "PolygonObject.h"
#include "RenderData.h"
#include "SelectionTag.h"
#include "SplineObject.h"
#include "TFDFluidContainer.h"
#include "UVWTag.h"
#include "VertexMapTag.h"
#include "XPEmitterObject.h"

// Every node made as the facade its kind needs; the facades add no data, so the classes below
// only open their protected constructors to the factory.
class NodeFactory
{
public:
    static C4DAtom* make(NodeKind kind);
    static void setRecord(C4DAtom* a, NodeRecord* r) { a->rec_ = r; }
};

namespace {

struct MadeDocument final : BaseDocument {};
struct MadeObject final : BaseObject {};
struct MadePointObject final : PointObject {};
struct MadePolygonObject final : PolygonObject {};
struct MadeSplineObject final : SplineObject {};
struct MadeLineObject final : LineObject {};
struct MadeHairObject final : HairObject {};
struct MadeParticleObject final : ParticleObject {};
struct MadeXPEmitterObject final : XPEmitterObject {};
struct MadeFluidContainer final : tfd::TFDFluidContainer {};
struct MadeTag final : BaseTag {};
struct MadeTextureTag final : TextureTag {};
struct MadeUVWTag final : UVWTag {};
struct MadeSelectionTag final : SelectionTag {};
struct MadeVertexMapTag final : VertexMapTag {};
struct MadeMaterial final : Material {};
struct MadeShader final : BaseShader {};
struct MadeLayerShader final : LayerShader {};
struct MadeRenderData final : RenderData {};
struct MadeVideoPost final : BaseVideoPost {};
struct MadeSceneHook final : BaseSceneHook {};
struct MadeLayer final : LayerObject {};
struct MadeMultipass final : MultipassObject {};
struct MadeOther final : BaseList2D {};

// One row of the table: a type, the facade it needs and the name a fresh node starts with. The
// lookups take the first row that matches.
struct HostType
{
    Int32 type;
    NodeKind kind;
    const char* name;
};

// The host's own types.
const HostType kHostTypes[] = {
    {Opolygon, NodeKind::PolygonObject, "Polygon"},
    {Ospline, NodeKind::SplineObject, "Spline"},
    {Oline, NodeKind::LineObject, "Line"},
    {Olight, NodeKind::Object, "Light"},
    {Ocamera, NodeKind::Object, "Camera"},
    {Osky, NodeKind::Object, "Sky"},
    {Obackground, NodeKind::Object, "Background"},
    {Oforeground, NodeKind::Object, "Foreground"},
    {Oparticle, NodeKind::ParticleObject, "Emitter"},
    {Ohair, NodeKind::HairObject, "Hair"},
    {Omgcloner, NodeKind::Object, "Cloner"},
    {Omgmatrix, NodeKind::Object, "Matrix"},
    {Omgfracture, NodeKind::Object, "Fracture"},
    {Omgplain, NodeKind::Object, "Plain"},
    {Oxpemitter, NodeKind::XPEmitterObject, "xpEmitter"},
    {Otfdcontainer, NodeKind::FluidContainer, "Fluid Container"},
    {Oinstance, NodeKind::Object, "Instance"},
    {Onull, NodeKind::Object, "Null"},
    {Ocube, NodeKind::Object, "Cube"},
    {Osphere, NodeKind::Object, "Sphere"},
    {Ocylinder, NodeKind::Object, "Cylinder"},
    {Oplane, NodeKind::Object, "Plane"},
    {Odisc, NodeKind::Object, "Disc"},
    {Ttexture, NodeKind::TextureTag, "Texture"},
    {Tdisplay, NodeKind::Tag, "Display"},
    {Tphong, NodeKind::Tag, "Phong"},
    {Tuvw, NodeKind::UVWTag, "UVW"},
    {Tpolygonselection, NodeKind::SelectionTag, "Polygon Selection"},
    {Tvertexmap, NodeKind::VertexMapTag, "Vertex Map"},
    {Tparticle, NodeKind::Tag, "Particle"},
    {Thairmaterial, NodeKind::Tag, "Hair Material"},
    {Tmgmograph, NodeKind::Tag, "MoGraph"},
    {Ttargetexpression, NodeKind::Tag, "Target"},
    {Tsunexpression, NodeKind::Tag, "Sun"},
    {Mmaterial, NodeKind::Material, "Mat"},
    {Mhair, NodeKind::Material, "Hair Material"},
    {Xbitmap, NodeKind::Shader, "Bitmap"},
    {Xlayer, NodeKind::LayerShader, "Layer"},
    {Xcolor, NodeKind::Shader, "Color"},
    {Xgradient, NodeKind::Shader, "Gradient"},
    {Xfalloff, NodeKind::Shader, "Falloff"},
    {Xfusion, NodeKind::Shader, "Fusion"},
    {Xposterizer, NodeKind::Shader, "Posterizer"},
    {Xcolorizer, NodeKind::Shader, "Colorizer"},
    {Xnoise, NodeKind::Shader, "Noise"},
    {Xfilter, NodeKind::Shader, "Filter"},
    {Xmgcolor, NodeKind::Shader, "Color Shader"},
    {Xmgmulti, NodeKind::Shader, "Multi Shader"},
    {Xmultiply, NodeKind::Shader, "Multiply"},
    {Dbase, NodeKind::Document, "Document"},
    {Rbase, NodeKind::RenderData, "My Render Setting"},
    {Olayer, NodeKind::Layer, "Layer"},
    {Multipass, NodeKind::Multipass, "Multi-Pass"},
};

// Plug-in nodes get the plain facade of their family, not a special one such as SelectionTag.
// Kinds that end as Other are refused by knownType.
NodeKind kindOfPlugin(PluginKind k)
{
    switch (k)
    {
    case PluginKind::Object: return NodeKind::Object;
    case PluginKind::Tag: return NodeKind::Tag;
    case PluginKind::Material: return NodeKind::Material;
    case PluginKind::Shader: return NodeKind::Shader;
    case PluginKind::VideoPost: return NodeKind::VideoPost;
    case PluginKind::SceneHook: return NodeKind::SceneHook;
    default: return NodeKind::Other;
    }
}

// More than IsInstanceOf hangs on this: allocNode makes an ObjectRecord only for kinds that give
// Obase, and BaseObject::Alloc and BaseTag::Alloc refuse types of another family. A new object
// kind therefore has to be listed here. Kinds without a family give 0.
Int32 baseTypeOf(NodeKind k)
{
    switch (k)
    {
    case NodeKind::Object:
    case NodeKind::PointObject:
    case NodeKind::PolygonObject:
    case NodeKind::SplineObject:
    case NodeKind::LineObject:
    case NodeKind::HairObject:
    case NodeKind::ParticleObject:
    case NodeKind::XPEmitterObject:
    case NodeKind::FluidContainer: return Obase;
    case NodeKind::Tag:
    case NodeKind::TextureTag:
    case NodeKind::UVWTag:
    case NodeKind::SelectionTag:
    case NodeKind::VertexMapTag: return Tbase;
    case NodeKind::Material: return Mbase;
    case NodeKind::Shader:
    case NodeKind::LayerShader: return Xbase;
    case NodeKind::VideoPost: return VPbase;
    case NodeKind::SceneHook: return SHbase;
    default: return 0;
    }
}

// Slots of live nodes; a freed node's slot gets a new generation, so old links miss it.
class NodeRegistry
{
public:
    static NodeRegistry& get()
    {
        static NodeRegistry r;
        return r;
    }
    LinkTarget add(C4DAtom* a)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        UInt32 slot;
        if (!free_.empty())
        {
            slot = free_.back();
            free_.pop_back();
        }
        else
        {
            // Slot numbers start at 1 because 0 stands for no target; slot n lives at slots_[n -
            // 1].
            slots_.push_back({nullptr, 0});
            slot = UInt32(slots_.size());
        }
        Slot& s = slots_[slot - 1];
        s.atom = a;
        // The first node gets slot 1, generation 1. Freeing it makes the generation 2, and the
        // next node in that slot gets 3, so a link that still holds {1, 1} finds nothing.
        ++s.generation;
        return {slot, s.generation};
    }
    void remove(const LinkTarget& t)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The generation check turns a second removal of the same target into a no-op; otherwise
        // the slot would enter free_ twice and be given to two nodes.
        if (t.slot == 0 || t.slot > slots_.size() || slots_[t.slot - 1].generation != t.generation)
            return;
        slots_[t.slot - 1].atom = nullptr;
        ++slots_[t.slot - 1].generation;
        free_.push_back(t.slot);
    }
    C4DAtom* resolve(const LinkTarget& t)
    {
        // An empty link (no layer, no material) names no slot: nothing to look up.
        if (t.slot == 0)
            return nullptr;
        // The lock covers the table lookup only; it does not keep the returned node alive once the
        // call is over.
        std::lock_guard<std::mutex> lock(mutex_);
        if (t.slot > slots_.size())
            return nullptr;
        const Slot& s = slots_[t.slot - 1];
        return s.generation == t.generation ? s.atom : nullptr;
    }

private:
    struct Slot
    {
        C4DAtom* atom;
        UInt32 generation;
    };
    std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<UInt32> free_;
};

// The seed is fixed, so each run draws the same sequence. Zero is drawn again and so is never
// handed out; the lock keeps two threads from sharing the generator's state.
UInt64 newGuid()
{
    static std::mutex m;
    static std::mt19937_64 gen(0x5A5A1234ABCDull);
    std::lock_guard<std::mutex> lock(m);
    UInt64 g = 0;
    while (g == 0)
        g = gen();
    return g;
}

Int32 bitSlot(Int32 flag)
{
    for (Int32 i = 1; i < 8; ++i)
        if (flag == (1 << i))
            return i;
    return -1;
}

NodeRecord& rec(const C4DAtom* a)
{
    return a->Record();
}

} // namespace

NodeRecord::NodeRecord() = default;
NodeRecord::~NodeRecord() = default;

// The order is part of the contract: copyTree pairs the lists of source and copy by index, which
// works because both have the same type. The children are not among them, so callers that want the
// whole tree add them.
std::vector<ListHead*> branchesOf(NodeRecord& r)
{
    std::vector<ListHead*> out {&r.tags, &r.shaders, &r.videoPosts, &r.multipasses};
    if (r.document)
        for (ListHead* l : {&r.document->objects, &r.document->materials, &r.document->renderData, &r.document->layers, &r.document->sceneHooks})
            out.push_back(l);
    return out;
}

C4DAtom* NodeFactory::make(NodeKind kind)
{
    switch (kind)
    {
    case NodeKind::Document: return new MadeDocument();
    case NodeKind::Object: return new MadeObject();
    case NodeKind::PointObject: return new MadePointObject();
    case NodeKind::PolygonObject: return new MadePolygonObject();
    case NodeKind::SplineObject: return new MadeSplineObject();
    case NodeKind::LineObject: return new MadeLineObject();
    case NodeKind::HairObject: return new MadeHairObject();
    case NodeKind::ParticleObject: return new MadeParticleObject();
    case NodeKind::XPEmitterObject: return new MadeXPEmitterObject();
    case NodeKind::FluidContainer: return new MadeFluidContainer();
    case NodeKind::Tag: return new MadeTag();
    case NodeKind::TextureTag: return new MadeTextureTag();
    case NodeKind::UVWTag: return new MadeUVWTag();
    case NodeKind::SelectionTag: return new MadeSelectionTag();
    case NodeKind::VertexMapTag: return new MadeVertexMapTag();
    case NodeKind::Material: return new MadeMaterial();
    case NodeKind::Shader: return new MadeShader();
    case NodeKind::LayerShader: return new MadeLayerShader();
    case NodeKind::RenderData: return new MadeRenderData();
    case NodeKind::VideoPost: return new MadeVideoPost();
    case NodeKind::SceneHook: return new MadeSceneHook();
    case NodeKind::Layer: return new MadeLayer();
    case NodeKind::Multipass: return new MadeMultipass();
    case NodeKind::Other: return new MadeOther();
    }
    return nullptr;
}

C4DAtom::C4DAtom() : rec_(new NodeRecord()) {}

// Frees the record alone. Child nodes, caches and node data must be gone by then, which
// destroyDetached sees to before it deletes a node.
C4DAtom::~C4DAtom()
{
    delete rec_;
}

namespace hostnodes {

Int32 baseTypeOfKind(NodeKind kind)
{
    return baseTypeOf(kind);
}

// The host's table is asked first, so it decides the kind even if a plug-in has the same type. An
// unknown type gives Other, whose base type is 0, and BaseObject::Alloc and BaseTag::Alloc then
// refuse it.
NodeKind kindOfType(Int32 type)
{
    for (const HostType& t : kHostTypes)
        if (t.type == type)
            return t.kind;
    if (const PluginEntry* p = FindPlugin(type))
        return kindOfPlugin(p->kind);
    return NodeKind::Other;
}

const char* hostTypeName(Int32 type)
{
    for (const HostType& t : kHostTypes)
        if (t.type == type)
            return t.name;
    return nullptr;
}

static bool knownType(Int32 type)
{
    if (hostTypeName(type))
        return true;
    const PluginEntry* p = FindPlugin(type);
    return p && p->alloc && kindOfPlugin(p->kind) != NodeKind::Other;
}

// Gives a node that sits in no list yet, or null when the type is unknown or its plug-in fails.
// With init false the node data is made but not initialised; copyTree uses that, since CopyTo
// fills the data from the source.
C4DAtom* allocNode(Int32 type, bool init)
{
    if (!knownType(type))
        return nullptr;
    const NodeKind kind = kindOfType(type);
    C4DAtom* a = NodeFactory::make(kind);
    NodeRecord& r = rec(a);
    r.type = type;
    r.kind = kind;
    // Registered before Init runs, so that links the plug-in makes to the new node there already
    // resolve.
    r.self = NodeRegistry::get().add(a);
    r.guid = newGuid();
    for (ListHead* l : {&r.children, &r.tags, &r.shaders, &r.videoPosts, &r.multipasses})
        l->owner = a;
    // Only the children list has a parentNode. holderOf, unlink and insertAfter tell child lists
    // from branches such as tags and shaders by it.
    r.children.parentNode = static_cast<GeListNode*>(a);
    if (baseTypeOf(kind) == Obase)
        r.object = std::make_unique<ObjectRecord>();
    if (kind == NodeKind::Layer)
        r.layer = std::make_unique<LayerData>();
    if (kind == NodeKind::Document)
    {
        r.document = std::make_unique<DocumentRecord>();
        for (ListHead* l : branchesOf(r))
            l->owner = a;
    }
    if (const char* name = hostTypeName(type))
        r.name = String(name);
    if (const PluginEntry* p = FindPlugin(type))
    {
        r.plugin = p;
        r.name = p->name;
        r.nodeData = p->alloc ? p->alloc() : nullptr;
        // Set before Init, so that the plug-in finds the parameter there and can change it.
        if (p->kind == PluginKind::Tag && (p->info & TAG_EXPRESSION))
            r.data.SetData(EXPRESSION_PRIORITY, GeData(CUSTOMDATATYPE_PRIORITY, DEFAULTVALUE));
        // destroyNode also calls Free on node data whose Init returned false, so a plug-in's Free
        // has to cope with a half-made state.
        if (r.nodeData == nullptr || (init && !r.nodeData->Init(static_cast<GeListNode*>(a))))
        {
            destroyNode(a);
            return nullptr;
        }
    }
    return a;
}

C4DAtom* resolve(const LinkTarget& target)
{
    return NodeRegistry::get().resolve(target);
}

LinkTarget targetOf(const C4DAtom* node)
{
    return node ? rec(node).self : LinkTarget();
}

// Children are held by their parent node, other list members by the list's owner. A node in no
// list gives null; that includes the root of a cache, from which callers go on through
// cacheParent.
C4DAtom* holderOf(const GeListNode* node)
{
    const ListHead* l = rec(node).list;
    if (l == nullptr)
        return nullptr;
    return l->parentNode ? static_cast<C4DAtom*>(l->parentNode) : l->owner;
}

// A node counts as inside itself. The climb also leaves a cache through its generator, so an
// object in a cache is inside the generator and whatever holds that.
bool isInside(const GeListNode* node, const C4DAtom* ancestor)
{
    for (const C4DAtom* a = node; a != nullptr;)
    {
        if (a == ancestor)
            return true;
        const GeListNode* n = static_cast<const GeListNode*>(a);
        a = holderOf(n);
        if (a == nullptr && rec(n).object && rec(n).object->cacheParent)
            a = rec(n).object->cacheParent;
    }
    return false;
}

namespace {

// One counter for all nodes, so stamps from different lists can be compared; the first stamp is 1.
// Relaxed order is enough because the number itself is the only thing shared.
std::atomic<UInt64> changeCount {0};

UInt64 nextChangeStamp();

// The change order is a second chain through the same list, apart from pred and next. For a node
// that is not in it the links are null and changedFirst is another node, so nothing happens.
void leaveChangeOrder(ListHead& list, GeListNode* node)
{
    NodeRecord& r = rec(node);
    if (r.changedPred)
        rec(r.changedPred).changedNext = r.changedNext;
    else if (list.changedFirst == node)
        list.changedFirst = r.changedNext;
    if (r.changedNext)
        rec(r.changedNext).changedPred = r.changedPred;
    r.changedPred = r.changedNext = nullptr;
}

// The node's change, own or below it, puts it first in its list's change order.
void stampChange(GeListNode* node, UInt64 stamp)
{
    NodeRecord& r = rec(node);
    r.changeStamp = stamp;
    ListHead* l = r.list;
    // A node already in front needs only the new stamp, and one in no list has no order to join.
    if (l == nullptr || l->changedFirst == node)
        return;
    leaveChangeOrder(*l, node);
    r.changedNext = l->changedFirst;
    if (l->changedFirst)
        rec(l->changedFirst).changedPred = node;
    l->changedFirst = node;
}

UInt64 nextChangeStamp()
{
    return changeCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

void unlink(GeListNode* node)
{
    NodeRecord& r = rec(node);
    ListHead* l = r.list;
    if (l == nullptr)
        return;
    leaveChangeOrder(*l, node);
    // The holder is read now because holderOf goes through r.list, which is cleared below.
    C4DAtom* holder = holderOf(node);
    if (r.pred)
        rec(r.pred).next = r.next;
    else
        l->first = r.next;
    if (r.next)
        rec(r.next).pred = r.pred;
    else
        l->last = r.pred;
    r.list = nullptr;
    r.pred = r.next = nullptr;
    // Told last, when the list is whole again. A lost child counts as a change of children, a lost
    // tag or shader as a change of data.
    if (holder)
        bumpDirty(holder, l->parentNode ? DIRTYFLAGS_CHILDREN : DIRTYFLAGS_DATA);
}

void insertAfter(ListHead& list, GeListNode* node, GeListNode* pred)
{
    // Leaving the old place first lets a node move within one list. It must come before list.first
    // and pred's next are read, since it may change both. pred has to be null or another node of
    // this list.
    unlink(node);
    NodeRecord& r = rec(node);
    r.list = &list;
    r.pred = pred;
    r.next = pred ? rec(pred).next : list.first;
    if (r.next)
        rec(r.next).pred = node;
    else
        list.last = node;
    if (pred)
        rec(pred).next = node;
    else
        list.first = node;
    // bumpDirty below starts at the holder and does not touch the node itself, so the node enters
    // the change order here.
    stampChange(node, nextChangeStamp());
    if (C4DAtom* holder = holderOf(node))
        bumpDirty(holder, list.parentNode ? DIRTYFLAGS_CHILDREN : DIRTYFLAGS_DATA);
}

void insertLast(ListHead& list, GeListNode* node)
{
    // A node that is already last cannot be its own predecessor, so its pred is used: in the list
    // A, B, inserting B last puts it after A again.
    insertAfter(list, node, list.last == node ? rec(node).pred : list.last);
}

// What a change of one kind on this node counts as, hierarchically.
static Int32 hierarchicalKind(const NodeRecord& r, Int32 kind)
{
    if (kind == DIRTYFLAGS_MATRIX)
        return HDIRTYFLAGS_OBJECT_MATRIX;
    if (kind == DIRTYFLAGS_CHILDREN)
        return HDIRTYFLAGS_OBJECT_HIERARCHY | HDIRTYFLAGS_OBJECT;
    // Matrix and children changes were sorted out above whatever the node is; the other kinds go
    // by family. Materials, layers and documents fall through to HDIRTYFLAGS_OBJECT.
    if (baseTypeOf(r.kind) == Tbase)
        return HDIRTYFLAGS_TAG;
    if (baseTypeOf(r.kind) == Xbase)
        return HDIRTYFLAGS_SHADER;
    return HDIRTYFLAGS_OBJECT;
}

void bumpHDirty(C4DAtom* node, Int32 hkinds)
{
    // One stamp for the whole climb, so the node and its holders show the same change.
    const UInt64 stamp = nextChangeStamp();
    for (C4DAtom* a = node; a != nullptr;)
    {
        NodeRecord& r = rec(a);
        stampChange(static_cast<GeListNode*>(a), stamp);
        for (Int32 i = 1; i < 8; ++i)
            if (hkinds & (1 << i))
                ++r.hdirty[size_t(i)];
        const GeListNode* n = static_cast<const GeListNode*>(a);
        C4DAtom* up = holderOf(n);
        // The climb leaves a cache through its generator. It raises the generator's hdirty
        // counters but not its dirty ones, so a change inside a cache does not make CheckCache ask
        // for a rebuild.
        if (up == nullptr && r.object && r.object->cacheParent)
            up = r.object->cacheParent;
        a = up;
    }
}

// Counts each kind once on this node, then passes the hierarchical kinds up. Data and matrix
// together on an object raise two dirty counters by one, dirtyAny by one, and send
// HDIRTYFLAGS_OBJECT and HDIRTYFLAGS_OBJECT_MATRIX up the tree.
void bumpDirty(C4DAtom* node, Int32 kinds)
{
    if (node == nullptr)
        return;
    NodeRecord& r = rec(node);
    Int32 hkinds = 0;
    for (Int32 i = 1; i < 8; ++i)
        if (kinds & (1 << i))
        {
            ++r.dirty[size_t(i)];
            hkinds |= hierarchicalKind(r, 1 << i);
        }
    ++r.dirtyAny;
    if (r.document)
        r.document->changed = true;
    bumpHDirty(node, hkinds);
}

// Deletes a node that has left every list, with everything it holds.
static void destroyDetached(C4DAtom* node)
{
    // Works from the inside out: listed nodes, caches, undo and views, node data, registry slot,
    // memory. Each listed node is unlinked before it is destroyed, which moves l->first on and
    // ends the loop.
    NodeRecord& r = rec(node);
    std::vector<ListHead*> lists = branchesOf(r);
    lists.push_back(&r.children);
    for (ListHead* l : lists)
        while (l->first)
        {
            GeListNode* n = l->first;
            unlink(n);
            rec(n).undoOwned = false;
            destroyDetached(n);
        }
    if (r.object)
    {
        for (C4DAtom* c : {r.object->cache, r.object->deformCache})
            if (c)
            {
                rec(c).object->cacheParent = nullptr;
                destroyDetached(c);
            }
        r.object->cache = r.object->deformCache = nullptr;
    }
    if (r.document)
    {
        r.document->undo.clear();
        r.document->draws.clear();
    }
    if (r.nodeData)
    {
        // The node is still registered and its record intact during Free, but its lists and caches
        // are already empty.
        r.nodeData->Free(static_cast<GeListNode*>(node));
        delete r.nodeData;
        r.nodeData = nullptr;
    }
    // The slot goes before the memory, so that links resolve to null and not to a deleted node.
    NodeRegistry::get().remove(r.self);
    delete node;
}

void destroyNode(C4DAtom* node)
{
    if (node == nullptr)
        return;
    // Destroys at once, even a node the undo owns; freeNode is the call that respects undoOwned.
    // Unlinking first lets the old holder count the change.
    unlink(static_cast<GeListNode*>(node));
    rec(node).undoOwned = false;
    destroyDetached(node);
}

void freeNode(C4DAtom* node)
{
    if (node == nullptr)
        return;
    // The undo still needs this node, so it only leaves its list and stays alive.
    if (rec(node).undoOwned)
    {
        unlink(static_cast<GeListNode*>(node));
        return;
    }
    if (rec(node).kind == NodeKind::Document)
    {
        // A document still in the host's list leaves it first.
        BaseDocument* doc = static_cast<BaseDocument*>(node);
        if (rec(node).list)
        {
            KillDocument(doc);
            return;
        }
    }
    destroyNode(node);
}

// Copies one node and, unless the flags say otherwise, what it holds; records original to copy.
static C4DAtom* copyTree(C4DAtom* src, COPYFLAGS flags, AliasTrans* trans, std::vector<std::pair<LinkTarget, C4DAtom*>>& made, bool& failed)
{
    // Every copy made is noted in made, in the order of copying, for the later redirection of
    // links. Once failed is set the copying stops, and the part made so far is returned for the
    // caller to destroy.
    NodeRecord& s = rec(src);
    C4DAtom* dst = allocNode(s.type, false);
    if (dst == nullptr)
    {
        failed = true;
        return nullptr;
    }
    NodeRecord& d = rec(dst);
    made.emplace_back(s.self, dst);
    // The copy keeps the guid of its source in place of the new one from allocNode; its registry
    // target stays its own.
    d.guid = s.guid;
    d.name = s.name;
    d.data = s.data;
    d.userData = s.userData;
    if (s.dynamicDescription)
        d.dynamicDescription = std::make_unique<DynamicDescription>(*s.dynamicDescription);
    d.uniqueIds = s.uniqueIds;
    d.bits = s.bits;
    d.nbits = s.nbits;
    d.state = s.state ? s.state->clone() : nullptr;
    d.animators = s.animators;
    if (s.object)
    {
        d.object->ml = s.object->ml;
        d.object->renderMode = s.object->renderMode;
        d.object->editorMode = s.object->editorMode;
        d.object->layer = s.object->layer;
        d.object->points = s.object->points;
        d.object->polygons = s.object->polygons;
        d.object->segments = s.object->segments;
        // A cache hangs in no list, so it is copied on its own and tied to the copied generator by
        // cacheParent.
        if (s.object->cache)
            if (C4DAtom* cc = copyTree(s.object->cache, COPYFLAGS_0, trans, made, failed))
            {
                d.object->cache = cc;
                rec(cc).object->cacheParent = dst;
            }
        if (s.object->deformCache)
            if (C4DAtom* cc = copyTree(s.object->deformCache, COPYFLAGS_0, trans, made, failed))
            {
                d.object->deformCache = cc;
                rec(cc).object->cacheParent = dst;
            }
    }
    if (s.layer)
        *d.layer = *s.layer;
    if (s.document)
    {
        // Views and undo history are not copied here; cloneNode builds new views once the cameras
        // have their copies.
        DocumentRecord& sd = *s.document;
        DocumentRecord& dd = *d.document;
        dd.time = sd.time;
        dd.minTime = sd.minTime;
        dd.maxTime = sd.maxTime;
        dd.fps = sd.fps;
        dd.path = sd.path;
        dd.name = sd.name;
    }
    if (s.nodeData)
    {
        if (!s.nodeData->CopyTo(d.nodeData, static_cast<GeListNode*>(src), static_cast<GeListNode*>(dst), flags, trans))
            failed = true;
    }
    if (failed)
        return dst;
    const std::vector<ListHead*> sb = branchesOf(s);
    const std::vector<ListHead*> db = branchesOf(d);
    // The flags hold for the top node only; everything below is copied with COPYFLAGS_0. With
    // COPYFLAGS_NO_HIERARCHY an object loses its children, but its tags come with all they hold. A
    // part whose copy failed midway is still inserted, so that destroying the top frees it too.
    if (!(flags & COPYFLAGS_NO_BRANCHES))
        for (size_t i = 0; i < sb.size() && !failed; ++i)
            for (GeListNode* n = sb[i]->first; n && !failed; n = rec(n).next)
                if (C4DAtom* c = copyTree(n, COPYFLAGS_0, trans, made, failed))
                    insertLast(*db[i], static_cast<GeListNode*>(c));
    if (!(flags & COPYFLAGS_NO_HIERARCHY))
        for (GeListNode* n = s.children.first; n && !failed; n = rec(n).next)
            if (C4DAtom* c = copyTree(n, COPYFLAGS_0, trans, made, failed))
                insertLast(d.children, static_cast<GeListNode*>(c));
    return dst;
}

// Every link held anywhere in the tree of a node.
static void forEachLinkIn(C4DAtom* node, const std::function<void(BaseLink&)>& visit)
{
    // Caches are visited as well, since copyTree copies them and their links need the same
    // redirection.
    NodeRecord& r = rec(node);
    r.data.ForEachLink(visit);
    r.userData.ForEachLink(visit);
    std::vector<ListHead*> lists = branchesOf(r);
    lists.push_back(&r.children);
    for (ListHead* l : lists)
        for (GeListNode* n = l->first; n; n = rec(n).next)
            forEachLinkIn(n, visit);
    if (r.object)
        for (C4DAtom* c : {r.object->cache, r.object->deformCache})
            if (c)
                forEachLinkIn(c, visit);
}

C4DAtom* cloneNode(C4DAtom* node, COPYFLAGS flags, AliasTrans* trans)
{
    if (node == nullptr)
        return nullptr;
    // Links are redirected only after the whole tree exists, because a link may name a node that
    // is copied later than its holder.
    std::vector<std::pair<LinkTarget, C4DAtom*>> made;
    bool failed = false;
    C4DAtom* copy = copyTree(node, flags, trans, made, failed);
    if (failed)
    {
        if (copy)
            destroyNode(copy);
        return nullptr;
    }
    // Links among the copied nodes point at the copies.
    std::map<std::pair<UInt32, UInt32>, LinkTarget> map;
    // If a tag links to a cube and both were copied, the copied tag gets the cube's copy. A link
    // to a node outside the tree is not in the map and keeps its target.
    for (const auto& m : made)
        map[{m.first.slot, m.first.generation}] = rec(m.second).self;
    forEachLinkIn(copy, [&map](BaseLink& l) {
        const auto it = map.find({l.GetTarget().slot, l.GetTarget().generation});
        if (it != map.end())
            l.SetTarget(it->second);
    });
    if (rec(node).document)
    {
        // Views and their cameras, and the active states, follow the copy.
        DocumentRecord& sd = *rec(node).document;
        DocumentRecord& dd = *rec(copy).document;
        BaseDocument* doc = static_cast<BaseDocument*>(copy);
        dd.draws.clear();
        for (const auto& bd : sd.draws)
        {
            auto view = std::make_unique<BaseDraw>(doc);
            // The camera is looked up like any link: a view whose camera was not copied, or that
            // has none, gets no camera set.
            BaseObject* cam = bd->GetSceneCamera(static_cast<BaseDocument*>(node));
            const auto it = cam ? map.find({rec(cam).self.slot, rec(cam).self.generation}) : map.end();
            if (it != map.end())
                view->SetSceneCamera(static_cast<BaseObject*>(resolve(it->second)));
            dd.draws.push_back(std::move(view));
        }
    }
    if (trans)
    {
        // Filled only after success, so trans gets no pairs from here for a copy that was thrown
        // away.
        for (const auto& m : made)
            trans->Remember(m.first, rec(m.second).self);
        trans->RememberRoot(rec(copy).self);
    }
    return copy;
}

// Like cloneNode, but links keep their old targets, even those between copied nodes, and a
// document gets no views. The caller gets the pairs of original and copy to work with; on failure
// they are cleared along with the copy.
C4DAtom* snapshotNode(C4DAtom* node, COPYFLAGS flags, std::vector<std::pair<LinkTarget, C4DAtom*>>& copies)
{
    copies.clear();
    if (node == nullptr)
        return nullptr;
    bool failed = false;
    C4DAtom* copy = copyTree(node, flags, nullptr, copies, failed);
    if (failed)
    {
        if (copy)
            destroyNode(copy);
        copies.clear();
        return nullptr;
    }
    return copy;
}

// The heads stay with their nodes, owner and parentNode included; only the contents change places.
// The list pointer of each moved node must follow, or holderOf would still name the old holder.
static void swapLists(ListHead& a, ListHead& b)
{
    std::swap(a.first, b.first);
    std::swap(a.last, b.last);
    std::swap(a.changedFirst, b.changedFirst);
    for (GeListNode* n = a.first; n; n = rec(n).next)
        rec(n).list = &a;
    for (GeListNode* n = b.first; n; n = rec(n).next)
        rec(n).list = &b;
}

// Exchanges what two nodes of the same type contain. Their registry targets, guids, bits, caches
// and places in lists stay, so links to either node go on naming it.
void swapContent(C4DAtom* a, C4DAtom* b, bool withChildren, bool withBranches)
{
    NodeRecord& x = rec(a);
    NodeRecord& y = rec(b);
    std::swap(x.name, y.name);
    std::swap(x.data, y.data);
    std::swap(x.userData, y.userData);
    std::swap(x.dynamicDescription, y.dynamicDescription);
    std::swap(x.uniqueIds, y.uniqueIds);
    std::swap(x.nodeData, y.nodeData);
    std::swap(x.state, y.state);
    std::swap(x.animators, y.animators);
    if (withBranches)
    {
        swapLists(x.tags, y.tags);
        swapLists(x.shaders, y.shaders);
        swapLists(x.videoPosts, y.videoPosts);
        swapLists(x.multipasses, y.multipasses);
    }
    if (withChildren)
        swapLists(x.children, y.children);
    if (x.object && y.object)
    {
        std::swap(x.object->ml, y.object->ml);
        std::swap(x.object->renderMode, y.object->renderMode);
        std::swap(x.object->editorMode, y.object->editorMode);
        std::swap(x.object->layer, y.object->layer);
        std::swap(x.object->points, y.object->points);
        std::swap(x.object->polygons, y.object->polygons);
        std::swap(x.object->segments, y.object->segments);
    }
    if (x.layer && y.layer)
        std::swap(*x.layer, *y.layer);
    // Only a is reported as changed. The data change also makes CheckCache true for a generator
    // whose cache was up to date, which matters because the caches were not swapped.
    bumpDirty(a, DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX | (withChildren ? DIRTYFLAGS_CHILDREN : 0));
}

} // namespace hostnodes

using namespace hostnodes;

Int32 C4DAtom::GetType() const
{
    return rec_->type;
}

Bool C4DAtom::IsInstanceOf(Int32 type) const
{
    // The test for 0 is needed because documents, layers and render settings have the base type 0
    // and would otherwise all match type 0.
    if (type == rec_->type || (type != 0 && type == baseTypeOf(rec_->kind)))
        return true;
    return rec_->nodeData && rec_->nodeData->IsInstanceOf(static_cast<const GeListNode*>(this), type);
}

Bool C4DAtom::GetParameter(const DescID& id, GeData& data, DESCFLAGS_GET flags)
{
    if (rec_->nodeData)
    {
        // The node data gets a copy of the flags and claims the parameter by setting
        // DESCFLAGS_GET_PARAM_GET in it; its return value is not looked at. Unclaimed ids go on to
        // the name, the user data and the container.
        DESCFLAGS_GET f = flags;
        rec_->nodeData->GetDParameter(static_cast<GeListNode*>(this), id, data, f);
        if (f & DESCFLAGS_GET_PARAM_GET)
            return true;
    }
    const Int32 first = id[0].id;
    if (first == ID_BASELIST_NAME && id.GetDepth() == 1)
    {
        data = GeData(rec_->name);
        return true;
    }
    if (first == ID_USERDATA && id.GetDepth() >= 2)
    {
        const GeData* d = rec_->userData.GetDataPointer(id[1].id);
        if (d == nullptr)
            return false;
        data = *d;
        return true;
    }
    const GeData* d = rec_->data.GetDataPointer(first);
    if (d == nullptr)
        return false;
    if (id.GetDepth() >= 2 && d->GetType() == GeData::DA_VECTOR_ID)
    {
        // The x, y or z level of a vector parameter.
        const Vector64 v = d->GetVector();
        const Int32 sub = id[1].id;
        // For a stored (1,2,3), level 1000 gives 1 and 1001 gives 2; any other level gives z, here
        // 3.
        data = GeData(sub == 1000 ? v.x : (sub == 1001 ? v.y : v.z));
        return true;
    }
    data = *d;
    return true;
}

Bool C4DAtom::SetParameter(const DescID& id, const GeData& data, DESCFLAGS_SET flags)
{
    if (rec_->nodeData)
    {
        DESCFLAGS_SET f = flags;
        rec_->nodeData->SetDParameter(static_cast<GeListNode*>(this), id, data, f);
        if (f & DESCFLAGS_SET_PARAM_SET)
        {
            bumpDirty(this, DIRTYFLAGS_DATA);
            return true;
        }
    }
    const Int32 first = id[0].id;
    if (first == ID_BASELIST_NAME && id.GetDepth() == 1)
        rec_->name = data.GetString();
    else if (first == ID_USERDATA && id.GetDepth() >= 2)
        rec_->userData.SetData(id[1].id, data);
    else if (id.GetDepth() >= 2 && rec_->data.GetDataPointer(first) && rec_->data.GetData(first).GetType() == GeData::DA_VECTOR_ID)
    {
        // Reads the vector, replaces one part and stores it whole: 5 at level 1001 turns (1,2,3)
        // into (1,5,3). Without a stored vector a deeper id falls to the last branch, which stores
        // the value under the first level.
        Vector64 v = rec_->data.GetVector(first);
        const Int32 sub = id[1].id;
        (sub == 1000 ? v.x : (sub == 1001 ? v.y : v.z)) = data.GetFloat();
        rec_->data.SetVector(first, v);
    }
    else
        rec_->data.SetData(first, data);
    bumpDirty(this, DIRTYFLAGS_DATA);
    return true;
}

Bool C4DAtom::Message(Int32 type, void* data)
{
    // Counted before the node data sees the message, so its handler already finds the raised
    // counters.
    if (type == MSG_UPDATE)
        bumpDirty(this, DIRTYFLAGS_DATA);
    if (rec_->nodeData)
        return rec_->nodeData->Message(static_cast<GeListNode*>(this), type, data);
    return hostTypeMessage(this, type, data);
}

C4DAtom* C4DAtom::GetClone(COPYFLAGS flags, AliasTrans* trans)
{
    return cloneNode(this, flags, trans);
}

Bool C4DAtom::CopyTo(C4DAtom* dst, COPYFLAGS flags, AliasTrans* trans)
{
    if (dst == nullptr || dst->GetType() != GetType() || dst == this)
        return false;
    // The clone is complete before dst is touched, so a failed copy leaves dst as it was.
    C4DAtom* copy = cloneNode(this, flags, trans);
    if (copy == nullptr)
        return false;
    // dst keeps who it is and where it sits and takes the copy's content; the copy then holds
    // dst's old content and goes.
    swapContent(dst, copy, !(flags & COPYFLAGS_NO_HIERARCHY));
    // swapContent leaves guids alone, so the source's is set here.
    rec(dst).guid = rec_->guid;
    destroyNode(copy);
    return true;
}

UInt32 C4DAtom::GetDirty(DIRTYFLAGS flags) const
{
    // dirtyAny rises once per bumpDirty call, however many kinds the call names. With flags the
    // counters are added up: data 3 and matrix 2 give 5. Compare results with an earlier one; the
    // number alone says little.
    if (flags == DIRTYFLAGS_0)
        return rec_->dirtyAny;
    UInt32 sum = 0;
    for (Int32 i = 1; i < 8; ++i)
        if (Int32(flags) & (1 << i))
            sum += rec_->dirty[size_t(i)];
    return sum;
}

void C4DAtom::SetDirty(DIRTYFLAGS flags)
{
    // A call without flags counts as a data change, so that it is not lost.
    bumpDirty(this, flags == DIRTYFLAGS_0 ? DIRTYFLAGS_DATA : Int32(flags));
}

UInt32 C4DAtom::GetHDirty(HDIRTYFLAGS flags) const
{
    UInt32 sum = 0;
    for (Int32 i = 1; i < 8; ++i)
        if (Int32(flags) & (1 << i))
            sum += rec_->hdirty[size_t(i)];
    // bumpHDirty only climbs, so nodes below a moved parent are not told. Their own count of 1 and
    // a parent's matrix count of 4 make 5 here, and the sum changes when the parent moves.
    if (Int32(flags) & HDIRTYFLAGS_OBJECT_MATRIX)
    {
        // A parent's move moves this node too.
        for (C4DAtom* up = holderOf(static_cast<const GeListNode*>(this)); up; up = holderOf(static_cast<const GeListNode*>(up)))
            sum += rec(up).dirty[size_t(bitSlot(DIRTYFLAGS_MATRIX))];
    }
    return sum;
}

void C4DAtom::SetHDirty(HDIRTYFLAGS flags)
{
    // Raises the hierarchical counters from here to the root and leaves the dirty counters alone,
    // so IsDirty does not notice it.
    bumpHDirty(this, Int32(flags));
}

UInt64 C4DAtom::GetHDirtyStamp() const
{
    // The stamp of the latest change at or below this node; of two nodes, the one with the higher
    // stamp changed later.
    return rec_->changeStamp;
}
