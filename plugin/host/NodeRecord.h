// The one record behind every node facade (C4DAtom and the classes derived from it, which add
// no data of their own). Internal to the host.
#pragma once

#include <array>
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
struct LayerData;
class DocumentUndo;

// Which facade class a node is made as.
enum class NodeKind : Int32 { Document, Object, PointObject, PolygonObject, Tag, TextureTag, Material, Shader, RenderData, VideoPost, SceneHook, Layer, Other };

// A list of nodes: the children of a node, or one of the branches (tags, shaders, the
// document's objects ...) of its owner.
struct ListHead
{
    GeListNode* first = nullptr;
    GeListNode* last = nullptr;
    GeListNode* parentNode = nullptr;  // set for a child list
    C4DAtom* owner = nullptr;          // the node the list belongs to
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
    ListHead children;
    ListHead tags;
    ListHead shaders;
    ListHead videoPosts;

    NodeData* nodeData = nullptr;  // owned
    const PluginEntry* plugin = nullptr;
    bool undoOwned = false;

    std::unique_ptr<ObjectRecord> object;
    std::unique_ptr<DocumentRecord> document;
    std::unique_ptr<LayerData> layer;
};

// The branches a node carries, in the order clones and files take them.
std::vector<ListHead*> branchesOf(NodeRecord& r);
