// The links between host objects and the engine nodes made for them. A link remembers the
// state its nodes were made in (dirty counts, matrix, visibility); a linker is one table of
// links with the lookups and the pass bookkeeping. The live controller keeps one table for the
// group meshes of its first export, the send thread one per mesh group.
#pragma once

#include <memory>
#include <vector>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"
#include "core/KeptItem.h"
#include "core/SharedMatrix.h"

// What only some links need, held apart from the link: an object layer map (while the object
// asks for a layer) and a MoGraph clone's helper and ratio. Copies of a link copy it.
struct LinkExtras
{
    KeptNode layerMap;
    MgHelper* mgHelper = nullptr;
    // The clone's index over the clone total the link was built with.
    Float cloneRatio = 0.0;
    bool empty() const { return layerMap == nullptr && mgHelper == nullptr && cloneRatio == 0.0; }
};

// A link's host link, held in place: a host link is two numbers, and a block of its own cost a
// heap chunk for every object of the scene. Copies copy it; null while it links nothing.
class HeldHostLink
{
public:
    HeldHostLink() = default;
    HeldHostLink(std::nullptr_t) {}
    BaseLink* operator->() { return &link_; }
    const BaseLink* operator->() const { return &link_; }
    bool operator==(std::nullptr_t) const { return link_.GetTarget().slot == 0; }
    bool operator!=(std::nullptr_t) const { return !(*this == nullptr); }
    void linkTo(C4DAtomGoal* node) { link_.SetLink(node); }
    void reset() { link_.SetTarget(LinkTarget()); }

private:
    BaseLink link_;
};

class ObjectLink
{
public:
    ObjectLink() = default;
    ObjectLink(BaseObject* op, Zizuza::ApiNode* meshNode);

    // A link is kept for every object of the scene: its fields go from the widest to the
    // narrowest, and its flags take a byte each.
    ObjectPath ipPath;
    // The record of the current walk; valid until the next check.
    HierarchyData* record = nullptr;
    BaseObject* object = nullptr;
    BaseMaterial* material = nullptr;
    HeldHostLink hostLink;
    KeptNode mesh;
    KeptNode scatter;
    Vector64 checksum;
    Float generalVisibility = 0.0;
    Int32 cameraVisible = 0;
    Int32 shadowVisible = 0;
    Int32 triangleCount = 0;
    Int32 dirtySum = 0;
    Int32 matrixDirty = 0;
    Int32 shaderDirty = 0;
    Int32 tagDirty = 0;
    Int32 passStamp = 0;
    // While the object's transform is one of its shared mesh's scatter nodes (scatter and layer
    // map then null): that scatter's chunk + 1; else 0.
    Int32 batched = 0;
    // Its transform's place among that scatter's transforms.
    Int32 batchSlot = 0;
    Char updated = 0;
    Char matrixChanged = 0;
    Char needsObjectLayer = 0;
    // 0: a group link of the controller; 2: an object link of the send thread.
    Char kind = 0;
    Char needChecksum = 0;
    // Set by the walk when the link's record was kept from the last walk (nothing it is made
    // from changed) and the link compared that record then: the next compare finds nothing.
    bool recordUnchanged = false;

    // Compares the link with its record and takes what it saw: 0 nothing changed, 1 moved,
    // 2, 3, 4 general, camera or shadow visibility changed (one of them a call), 5 the mesh
    // must be rebuilt (`updated` 1). op is the object the record stands for now.
    Int32 checkUpdate(Int32 cloneTotal, BaseObject* op);
    // The object's matrix the link last saw. The record the link compared holds it as long as
    // that record stands, so a link keeps no matrix of its own: whoever writes over the record
    // (the next walk, in its place) or drops it first gives the link the matrix to keep apart,
    // until the link's next compare. A link without a record has seen the identity.
    const Matrix64& seenMatrix() const;
    void keepSeenMatrix(const Matrix64& seen)
    {
        // The first write over the record since the compare gives what the link saw.
        if (seenApart == nullptr)
            seenApart = SharedMatrix(seen);
    }
    // What checkUpdate leaves on a link whose record is the one it compared last time.
    void sawNoChange(BaseObject* op)
    {
        needChecksum = 0;
        matrixChanged = 0;
        updated = 0;
        object = op;
    }
    // The object's matrix its shared scatter's transforms were last written with, while the link
    // is batched: a chunk's transforms are written whole, from those of its links. Every link
    // that joins a chunk writes it, and a link with a scatter of its own never reads it. Most of
    // the time it is the matrix the link last saw, so only one that differs from that is held,
    // apart: a link costs a matrix less.
    const Matrix64& sentMatrix() const { return sentApart != nullptr ? *sentApart : seenMatrix(); }
    void setSentMatrix(const Matrix64& matrix);
    // The object's transform is no longer one of a shared scatter's (batched 0).
    void leaveSharedScatter()
    {
        batched = 0;
        sentApart.reset();
    }
    // What LinkExtras holds; a link without any of it holds nothing apart.
    const KeptNode& layerMap() const { return extras_ != nullptr ? extras_->layerMap : noNode(); }
    MgHelper* mgHelper() const { return extras_ != nullptr ? extras_->mgHelper : nullptr; }
    Float cloneRatio() const { return extras_ != nullptr ? extras_->cloneRatio : 0.0; }
    void setLayerMap(const KeptNode& node)
    {
        changeExtras(node == nullptr, [&node](LinkExtras& extras) { extras.layerMap = node; });
    }
    void setMgHelper(MgHelper* helper)
    {
        changeExtras(helper == nullptr, [helper](LinkExtras& extras) { extras.mgHelper = helper; });
    }
    void setCloneRatio(Float ratio)
    {
        changeExtras(ratio == 0.0, [ratio](LinkExtras& extras) { extras.cloneRatio = ratio; });
    }
    // The layer map leaves the link: the caller destroys or keeps it.
    KeptNode takeLayerMap()
    {
        const KeptNode node = layerMap();
        setLayerMap(nullptr);
        return node;
    }

    // The host link leaves the link (a copy that leaves the table links nothing).
    void releaseHostLink() { hostLink.reset(); }

private:
    // The link sees its record's matrix (and keeps none apart); the sent matrix of a batched
    // link stays the one it was.
    void seeRecordMatrix();
    // The seen matrix while the record no longer holds it, and the sent matrix where it differs
    // from the seen one; shared by copies of the link, never changed in place.
    SharedMatrix seenApart;
    SharedMatrix sentApart;

    // A LinkExtras held apart and copied with the link.
    class HeldExtras
    {
    public:
        HeldExtras() = default;
        HeldExtras(const HeldExtras& other) : held_(copyOf(other)) {}
        HeldExtras(HeldExtras&&) noexcept = default;
        HeldExtras& operator=(const HeldExtras& other)
        {
            if (this != &other)
                held_ = copyOf(other);
            return *this;
        }
        HeldExtras& operator=(HeldExtras&&) noexcept = default;
        LinkExtras* operator->() const { return held_.get(); }
        bool operator==(std::nullptr_t) const { return held_ == nullptr; }
        bool operator!=(std::nullptr_t) const { return held_ != nullptr; }
        LinkExtras& make()
        {
            if (held_ == nullptr)
                held_ = std::make_unique<LinkExtras>();
            return *held_;
        }
        void reset() { held_.reset(); }

    private:
        static std::unique_ptr<LinkExtras> copyOf(const HeldExtras& other)
        {
            return other.held_ != nullptr ? std::make_unique<LinkExtras>(*other.held_) : nullptr;
        }
        std::unique_ptr<LinkExtras> held_;
    };
    // Writes a field of the extras; a write that leaves them all empty frees them, and one of an
    // empty value where none are held allocates nothing.
    template <class Change>
    void changeExtras(bool emptyValue, Change change)
    {
        if (emptyValue && extras_ == nullptr)
            return;
        LinkExtras& extras = extras_.make();
        change(extras);
        if (extras.empty())
            extras_.reset();
    }
    static const KeptNode& noNode()
    {
        static const KeptNode none;
        return none;
    }
    HeldExtras extras_;
};

class ObjectLinker
{
public:
    ObjectLinker() = default;
    ~ObjectLinker() { reset(); }
    ObjectLinker(const ObjectLinker&) = delete;
    ObjectLinker& operator=(const ObjectLinker&) = delete;

    void setDocument(BaseDocument* doc) { document = doc; }
    // Every link's record is forgotten: lookups resolve the host links in the table's document.
    void calcC4dObjects();
    // Before a walk of the table's document: every link's record is forgotten (the walk's index
    // resolves the host links wherever their objects lie).
    void prepareForWalk();
    // Lookups start at the last hit, run to the end and wrap round to it; a hit is stored in
    // index. Null (index untouched) when nothing matches. findLink2 is findLink: the link whose
    // host link resolves to op in the table's document.
    ObjectLink* findLink2(BaseObject* op, Int32& index);
    ObjectLink* findLink(BaseObject* op, Int32& index);
    ObjectLink* findLinkByIP(const ObjectPath& path, Int32& index);
    ObjectLink* findLinkByMesh(Zizuza::ApiNode* meshNode);
    BaseObject* getC4DbyZizuza(Zizuza::ApiNode* meshNode);

    // The appended link: a host link to the cache parent, else to the object, and the object's
    // dirty counts; it has seen the matrix. The trailing numbers are the caller's and unused here.
    ObjectLink* addLink(Int32 kind, BaseObject* cacheParent, BaseObject* op, Zizuza::ApiNode* meshNode, const Matrix64& matrix, Int32, Int32);
    // The appended link of a walk's record, which it has seen (its matrix too).
    ObjectLink* addRecordLink(Int32 kind, HierarchyData& record);
    // Drops links without a host link, gone from the document or not seen in the pass of the
    // stamp; those that held a mesh wait in the removed list.
    void removeEmpty(Int32 stamp);
    void resetRemoveList() { removed.clear(); }
    // 1 when a link changed (checkUpdate) or the link count differs from the last call. Links
    // whose host object is gone are skipped; during a final render links that compare geometry
    // are rebuilt when their checksum moved.
    Int32 checkUpdates(Int32 finalRender, Int32 cloneTotal);
    void resetUpdates();
    // Takes the link out of the table without freeing its host link (it moved elsewhere).
    void detach(Int32 index);
    void reset();
    Int32 GetCount() const { return Int32(links.size()); }
    ObjectLink& operator[](Int32 index) { return links[size_t(index)]; }
    Int32 triangleTotal() const;

    std::vector<ObjectLink> links;
    std::vector<ObjectLink> removed;
    // The links the last checkUpdates found changed, by index: what a regeneration must look at
    // when nothing else moved.
    std::vector<Int32> changed;
    BaseDocument* document = nullptr;
    Int32 lastCount = 0;
    Int32 searchHint = 0;

private:
    ObjectLink* appendLink(Int32 kind, BaseObject* cacheParent, BaseObject* op, Zizuza::ApiNode* meshNode);
    template <class Match>
    ObjectLink* search(Match match, Int32* index);
    static bool metInWalk(const ObjectLink& link, Int32 stamp);
};

// The controller's table of group meshes.
extern ObjectLinker* objectLinker;
