// The plug-in side of a node: a registered type's class derives from one of these bases and
// the host calls its slots. The defaults do what the host does without a plug-in.
#pragma once

#include <vector>

#include "BaseContainer.h"
#include "DescID.h"

// Declarations are enough here because the slots take these types by pointer or reference.
class GeListNode;
class C4DAtom;
class HyperFile;
class Description;
class AliasTrans;
class BaseDocument;
class BaseObject;
class BaseTag;
class BaseMaterial;
class BaseShader;
class BaseVideoPost;
class BaseSceneHook;
class BaseList2D;
class BaseDraw;
class BaseDrawHelp;
class BaseThread;
class BaseBitmap;
class HierarchyHelp;
class PriorityList;
class EditorWindow;
class VolumeData;
class ChannelData;
class Render;
struct InitRenderStruct;
struct VideoPostStruct;
struct BranchInfo;

// Success is 0 and failures are negative, so a plain truth test on the result reads the wrong way
// round.
enum INITRENDERRESULT : Int32 { INITRENDERRESULT_OK = 0, INITRENDERRESULT_OUTOFMEMORY = -100, INITRENDERRESULT_ASSETMISSING = -101, INITRENDERRESULT_UNKNOWNERROR = -102, INITRENDERRESULT_USERBREAK = -103 };
// Here 0 is the error, unlike the execution and render results around it, where 0 means success.
enum DRAWRESULT : Int32 { DRAWRESULT_ERROR = 0, DRAWRESULT_OK = 1, DRAWRESULT_SKIP = 2 };
enum EXECUTIONRESULT : Int32 { EXECUTIONRESULT_OK = 0, EXECUTIONRESULT_USERBREAK = 1, EXECUTIONRESULT_OUTOFMEMORY = 2 };
// The values jump from 2 to 5, so they cannot index a dense table.
enum RENDERRESULT : Int32 { RENDERRESULT_OK = 0, RENDERRESULT_OUTOFMEMORY = 1, RENDERRESULT_ASSETMISSING = 2, RENDERRESULT_SAVINGFAILED = 5, RENDERRESULT_USERBREAK = 6, RENDERRESULT_GICACHEMISSING = 7 };
enum DRAWPASS : Int32 { DRAWPASS_OBJECT = 0, DRAWPASS_BOX = 1, DRAWPASS_HANDLES = 2, DRAWPASS_HIGHLIGHTS = 3, DRAWPASS_XRAY = 4 };
// These are bits to combine and test with a mask: animation and expression together are 2 + 4 = 6.
enum EXECUTIONFLAGS : Int32 { EXECUTIONFLAGS_0 = 0, EXECUTIONFLAGS_ANIMATION = 2, EXECUTIONFLAGS_EXPRESSION = 4, EXECUTIONFLAGS_CACHEBUILDING = 8 };
enum GETBRANCHINFO : Int32 { GETBRANCHINFO_0 = 0 };

// Every slot has a default, so a plug-in class overrides just those it needs. An override has to
// match the signature exactly, const included, or it becomes a separate function that a call
// through the base never reaches; the override keyword makes the compiler check this.
class NodeData
{
public:
    // Virtual because objects are handled as NodeData pointers, and deleting one that way must run
    // the derived destructor.
    virtual ~NodeData() = default;
    virtual Bool Init(GeListNode* node) { return true; }
    // Separate from the destructor: this slot still receives the node, which the destructor does
    // not.
    virtual void Free(GeListNode* node) {}
    virtual Bool Read(GeListNode* node, HyperFile* hf, Int32 level) { return true; }
    virtual Bool Write(GeListNode* node, HyperFile* hf) { return true; }
    // The default reports success without copying anything. A class with its own fields has to
    // override this and cast dest to its own type to fill them, or the copy keeps its initial
    // values.
    virtual Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags, AliasTrans* trn) { return true; }
    // The meaning of data depends on type, so an override should test type before casting and pass
    // unknown types on to the base.
    virtual Bool Message(GeListNode* node, Int32 type, void* data) { return true; }
    virtual void GetBubbleHelp(GeListNode* node, String& str) {}
    // The one slot whose body is not inline in the class.
    virtual BaseDocument* GetDocument(GeListNode* node);
    // Returning 0 reports no branches. An override writes at most max entries to info and returns
    // how many it filled.
    virtual Int32 GetBranchInfo(GeListNode* node, BranchInfo* info, Int32 max, GETBRANCHINFO flags) { return 0; }
    virtual Bool IsInstanceOf(const GeListNode* node, Int32 type) const { return false; }
    // Without the loaded flag set here, the host loads the type's resource itself.
    virtual Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) { return true; }
    // Adding DESCFLAGS_GET_PARAM_GET (or _SET_PARAM_SET) tells the host the value was handled;
    // otherwise the host reads or writes the node's container.
    virtual Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) { return true; }
    virtual Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) { return true; }
    // Flags arrive by value, unlike in the parameter slots above, so the return value is the only
    // answer. The default is true for every id.
    virtual Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags, const BaseContainer* itemdesc) { return true; }
    // On false, res_id and res_at are left as they came in, so a caller may use them only after
    // true.
    virtual Bool TranslateDescID(GeListNode* node, const DescID& id, DescID& res_id, C4DAtom*& res_at) { return false; }
    // Two answers in one call: the return value tells whether docrelated was set. The default
    // leaves it untouched.
    virtual Bool IsDocumentRelated(const GeListNode* node, Bool& docrelated) const { return false; }
};

class ObjectData : public NodeData
{
public:
    // The default is skip, which keeps an object that draws nothing distinct from one that drew
    // successfully.
    virtual DRAWRESULT Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh) { return DRAWRESULT_SKIP; }
    virtual Bool AddToExecution(BaseObject* op, PriorityList* list) { return false; }
    virtual EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* bt, Int32 priority, EXECUTIONFLAGS flags) { return EXECUTIONRESULT_OK; }
    // Null means the object generates nothing, which is the default for objects without generated
    // geometry.
    virtual BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) { return nullptr; }
};

class TagData : public NodeData
{
public:
    // Returns a Bool, not a DRAWRESULT as for objects; DRAWRESULT_SKIP would be nonzero here and
    // count as true.
    virtual Bool Draw(BaseTag* tag, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh) { return true; }
    // False by default, so a tag that wants its own entries in the priority list has to override
    // this as well as Execute.
    virtual Bool AddToExecution(BaseTag* tag, PriorityList* list) { return false; }
    virtual EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, Int32 priority, EXECUTIONFLAGS flags) { return EXECUTIONRESULT_OK; }
};

// The calculation slots return nothing and pass their results through the VolumeData they receive,
// so the empty defaults leave it unchanged.
class MaterialData : public NodeData
{
public:
    virtual Bool Draw(BaseMaterial* mat, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh) { return true; }
    virtual Int32 GetRenderInfo(BaseMaterial* mat) { return 0; }
    virtual INITRENDERRESULT InitRender(BaseMaterial* mat, const InitRenderStruct& irs) { return INITRENDERRESULT_OK; }
    // Counterpart of InitRender: the place to release what an override set up there.
    virtual void FreeRender(BaseMaterial* mat) {}
    virtual void InitCalculation(BaseMaterial* mat, Int32 type) {}
    virtual void Displace(BaseMaterial* mat, VolumeData* vd) {}
    virtual void ChangeNormal(BaseMaterial* mat, VolumeData* vd) {}
    virtual void CalcSurface(BaseMaterial* mat, VolumeData* vd) {}
    virtual void CalcTransparency(BaseMaterial* mat, VolumeData* vd) {}
    virtual void CalcAlpha(BaseMaterial* mat, VolumeData* vd) {}
    virtual void CalcVolumetric(BaseMaterial* mat, VolumeData* vd) {}
    // False says that no image was written to bmp.
    virtual Bool InitGLImage(BaseMaterial* mat, BaseDocument* doc, BaseThread* th, BaseBitmap* bmp, Int32 doccolorspace, Bool linearworkflow) { return false; }
    virtual Bool GlMessage(BaseMaterial* mat, Int32 type, void* data) { return true; }
    virtual Bool HasEditorTransparency(BaseMaterial* mat) { return false; }
};

class ShaderData : public NodeData
{
public:
    virtual Bool Draw(BaseShader* sh, BaseObject* op, BaseTag* tag, BaseDraw* bd, BaseDrawHelp* bh) { return true; }
    virtual INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) { return INITRENDERRESULT_OK; }
    virtual void FreeRender(BaseShader* sh) {}
    // The colour is the return value, so a shader without an override yields the default vector,
    // black.
    virtual Vector64 Output(BaseShader* sh, ChannelData* cd) { return Vector64(); }
    virtual Int32 GetRenderInfo(BaseShader* sh) { return 0; }
    // Null stands for no subsurface shader, so callers have to test the result.
    virtual BaseShader* GetSubsurfaceShader(BaseShader* sh, Float bestmpl) { return nullptr; }
    virtual Bool GlMessage(BaseShader* sh, Int32 type, void* data) { return true; }
    virtual Bool InitGLImage(BaseShader* sh, BaseDocument* doc, BaseThread* th, BaseBitmap* bmp, Int32 doccolorspace, Bool linearworkflow) { return false; }
    virtual void DestroyGLImage(BaseShader* sh, BaseDocument* doc) {}
    virtual void InvalidateGLImage(BaseShader* sh, BaseDocument* doc) {}
    // w and h are written only by an override; after false they hold whatever the caller put
    // there.
    virtual Bool GetGLImageSize(BaseShader* sh, BaseDocument* doc, Int32& w, Int32& h) { return false; }
};

class VideoPostData : public NodeData
{
public:
    virtual RENDERRESULT AllocateBuffers(BaseVideoPost* vp, Render* render, BaseDocument* doc) { return RENDERRESULT_OK; }
    virtual Int32 GetRenderInfo(BaseVideoPost* vp) { return 0; }
    virtual RENDERRESULT Execute(BaseVideoPost* vp, VideoPostStruct* vps) { return RENDERRESULT_OK; }
    // Accepts every id by default; a video post tied to certain engines narrows this by returning
    // false for the others.
    virtual Bool RenderEngineCheck(BaseVideoPost* vp, Int32 id) { return true; }
};

class SceneHookData : public NodeData
{
public:
    virtual Bool Draw(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt, SCENEHOOKDRAW flags) { return true; }
    // The host default leaves the input to the active tool.
    virtual Bool MouseInput(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, EditorWindow* win, const BaseContainer& msg) { return false; }
    // False leaves bc unfilled, in the same way as MouseInput declines the event.
    virtual Bool GetCursorInfo(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, Float x, Float y, BaseContainer& bc) { return false; }
    virtual EXECUTIONRESULT Execute(BaseSceneHook* node, BaseDocument* doc, BaseThread* bt, Int32 priority, EXECUTIONFLAGS flags) { return EXECUTIONRESULT_OK; }
};

using DataAllocator = NodeData*();

// Message data of the node messages the host sends.
struct DescriptionCommand
{
    DescID id;
    // Null unless the sender sets it, so a handler tests it before reading.
    BaseContainer* msg = nullptr;
};

struct DescriptionPostSetValue
{
    // Both members point to the sender's variables: descid is read only, while changed is an
    // output the handler writes through.
    const DescID* descid = nullptr;
    Bool* changed = nullptr;
};

// The host asks a node for the image of a bitmap-button parameter; the node hands a bitmap
// over, which the request then owns.
struct DescriptionGetBitmap
{
    DescID id;
    BaseBitmap* bmp = nullptr;
    Int32 bmpflags = 0;
    // Only declared here because BaseBitmap is an incomplete type at this point, and deleting
    // through an incomplete type would not run its destructor properly.
    ~DescriptionGetBitmap();
};

// The asset collection (112004): every node adds the files it uses.
struct AssetEntry
{
    // The file is held by value, so the entry does not depend on the caller's Filename; node is a
    // plain pointer that is not owned.
    Filename file;
    BaseList2D* node = nullptr;
    Int32 parameterId = 0;
};

class AssetData
{
public:
    // Stand-in choice: every call adds an entry; the host asks each node once.
    Bool Add(const Filename& file, BaseList2D* node, Int32 parameterId = -1)
    {
        // Nothing is merged: a file used by two nodes gives two entries. An entry added without a
        // parameter id carries -1, not the 0 of a default-constructed AssetEntry.
        entries.push_back({file, node, parameterId});
        return true;
    }

    // Host side.
    std::vector<AssetEntry> entries;
};

// The renaming of a texture file (112010): nodes that use the old file take the new one and
// raise the counter.
struct RenameTextureMessage
{
    Filename oldname;
    Filename newname;
    // Runs across all nodes that get the same message: if two nodes each replace one use, it ends
    // at 2, and 0 means that no node reported a change.
    Int32 changecnt = 0;
};

// The pointers start as null and are not owned, so a handler checks those it needs.
struct DocumentInfoData
{
    Int32 type = 0;
    BaseDocument* doc = nullptr;
    BaseList2D* bl = nullptr;
    Filename filename;
    // Writing class in the member declares AtomArray on the spot, which is why it is absent from
    // the declarations at the top.
    class AtomArray* data = nullptr;  // the copied or pasted nodes
};
