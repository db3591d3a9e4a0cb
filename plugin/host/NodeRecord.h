// The one record behind every node facade (C4DAtom and the classes derived from it, which add
// no data of their own). Internal to the host.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "BaseContainer.h"
#include "BaseLink.h"

class C4DAtom;
class GeListNode;
class NodeData;
class DynamicDescription;
class BaseDraw;
struct PluginEntry;
struct CPolygon;
struct Segment;
struct LayerData;
class DocumentUndo;

// Which facade class a node is made as.
enum class NodeKind : Int32 {
    Document, Object, PointObject, PolygonObject, SplineObject, LineObject, HairObject, ParticleObject, XPEmitterObject,
    FluidContainer, Tag, TextureTag, UVWTag, SelectionTag, VertexMapTag, Material, Shader, LayerShader, RenderData,
    VideoPost, SceneHook, Layer, Multipass, Other
};

class HyperFile;

// What a host type keeps beyond its container (a tag's UVW coordinates, an emitter's particles,
// a cloner's MoGraph data ...): made on first use, copied with the node, and, where written,
// saved with it.
struct HostNodeState
{
    virtual ~HostNodeState() = default;
    virtual std::unique_ptr<HostNodeState> clone() const = 0;
    virtual bool write(HyperFile&) const { return true; }
    virtual bool read(HyperFile&) { return true; }
};

// A fixture's animation of one node, applied by ExecutePasses at the document's time in
// seconds: its matrix, one parameter, or the points of a point object. A deformer leaves the
// node alone and makes its deform cache instead.
struct HostAnimator
{
    enum class Kind { Matrix, Parameter, Points, Deformer };
    Kind kind = Kind::Matrix;
    Int32 parameter = 0;
    std::function<Matrix64(Float)> matrix;
    std::function<GeData(Float)> value;
    std::function<Vector64(const Vector64&, Float)> point;
    std::vector<Vector64> rest;  // the points a point animator starts from
};


// A list of nodes: the children of a node, or one of the branches (tags, shaders, the
// document's objects ...) of its owner.
struct ListHead
{
    GeListNode* first = nullptr;
    GeListNode* last = nullptr;
    GeListNode* parentNode = nullptr;  // set for a child list
    C4DAtom* owner = nullptr;          // the node the list belongs to
    // The members again, in the order of their last change (their own or below them), newest
    // first: a reader finds what changed since it last looked without passing what did not.
    GeListNode* changedFirst = nullptr;
};

struct ObjectRecord
{
    Matrix64 ml;
    Int32 renderMode = 2;  // MODE_UNDEF
    Int32 editorMode = 2;
    C4DAtom* cache = nullptr;  // owned
    C4DAtom* deformCache = nullptr;  // owned
    C4DAtom* cacheParent = nullptr;
    LinkTarget layer;
    std::vector<Vector64> points;
    std::vector<CPolygon> polygons;
    std::vector<Segment> segments;
    // What the cache and the deform cache were built from (dirty counts, time), and the dirty
    // counters at the last GetVirtualObjects, for IsDirty.
    UInt64 cacheStamp = 0;
    UInt64 deformStamp = 0;
    // The parameters the cache was built from: a generator whose parameters differ builds
    // again, whatever its dirty counts say.
    BaseContainer cacheData;
    bool cacheBuilt = false;
    bool deformBuilt = false;
    // The evaluation set BIT_GENERATOR_INPUT on the object (a test may set the bit itself:
    // the evaluation clears only what it set).
    bool generatorInput = false;
    std::array<UInt32, 8> builtDirty {};
};

struct DocumentRecord;

struct NodeRecord
{
    NodeRecord();
    ~NodeRecord();

    Int32 type = 0;
    NodeKind kind = NodeKind::Other;
    LinkTarget self;
    UInt64 guid = 0;
    String name;
    BaseContainer data;
    BaseContainer userData;
    std::unique_ptr<DynamicDescription> dynamicDescription;
    std::vector<std::pair<Int32, std::vector<char>>> uniqueIds;
    Int32 bits = 0;
    std::set<Int32> nbits;
    std::array<UInt32, 8> dirty {};   // per bit of DIRTYFLAGS (2 .. 64)
    std::array<UInt32, 8> hdirty {};  // per bit of HDIRTYFLAGS
    UInt32 dirtyAny = 0;              // every change, for GetDirty(0)

    ListHead* list = nullptr;
    GeListNode* pred = nullptr;
    GeListNode* next = nullptr;
    // The node's place in its list's change order, and the stamp of its last change (its own
    // or below it) from the host's one growing change count.
    GeListNode* changedPred = nullptr;
    GeListNode* changedNext = nullptr;
    UInt64 changeStamp = 0;
    ListHead children;
    ListHead tags;
    ListHead shaders;
    ListHead videoPosts;
    ListHead multipasses;

    NodeData* nodeData = nullptr;  // owned
    const PluginEntry* plugin = nullptr;
    bool undoOwned = false;

    std::unique_ptr<HostNodeState> state;
    std::vector<HostAnimator> animators;

    std::unique_ptr<ObjectRecord> object;
    std::unique_ptr<DocumentRecord> document;
    std::unique_ptr<LayerData> layer;
};

// The branches a node carries, in the order clones and files take them.
std::vector<ListHead*> branchesOf(NodeRecord& r);

// The node's state of type S, made on first use.
template <typename S>
S& stateOf(NodeRecord& r)
{
    if (S* s = dynamic_cast<S*>(r.state.get()))
        return *s;
    r.state = std::make_unique<S>();
    return static_cast<S&>(*r.state);
}
