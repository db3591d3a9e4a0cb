// The root of the node facades. Every node is one record; these classes only give access to it,
// so a node made as a BaseObject may be used through any class it derives from.
#pragma once

#include "DescID.h"
#include "GeData.h"

struct NodeRecord;
class AliasTrans;
class Description;
class DynamicDescription;
class NodeData;
class BaseDocument;

class C4DAtom
{
public:
    virtual ~C4DAtom();
    C4DAtom(const C4DAtom&) = delete;
    C4DAtom& operator=(const C4DAtom&) = delete;

    Int32 GetType() const;
    // True for the node's own type and for the base type of its kind (objects 5155, tags 5694,
    // materials 5702, shaders 5707, video posts).
    Bool IsInstanceOf(Int32 type) const;

    // Through the node's plug-in first (GetDParameter / SetDParameter), then its container.
    Bool GetParameter(const DescID& id, GeData& data, DESCFLAGS_GET flags);
    Bool SetParameter(const DescID& id, const GeData& data, DESCFLAGS_SET flags);
    // Builds the node's description: its resource, then its plug-in's GetDDescription.
    Bool GetDescription(Description* description, DESCFLAGS_DESC flags);
    DynamicDescription* GetDynamicDescription();

    // Sent to the node's plug-in; the host's own nodes take the update message (5) as a data
    // change.
    Bool Message(Int32 type, void* data = nullptr);
    // A copy of the node with its branches and children, its name, GUID, unique ids and user
    // data; links among the copied nodes point at the copies. Null when the node's plug-in
    // refuses the copy.
    C4DAtom* GetClone(COPYFLAGS flags, AliasTrans* trans);
    // dst takes this node's content; dst must be of the same type.
    Bool CopyTo(C4DAtom* dst, COPYFLAGS flags, AliasTrans* trans);

    UInt32 GetDirty(DIRTYFLAGS flags) const;
    void SetDirty(DIRTYFLAGS flags);
    UInt32 GetHDirty(HDIRTYFLAGS flags) const;
    void SetHDirty(HDIRTYFLAGS flags);
    // Stand-in choice, the hierarchy's change order: every change of a node's counters (and its
    // entry into a list) takes a stamp from one count that only grows, for the node and each
    // node above it, so a subtree's stamp is that of its newest change. A reader that kept the
    // stamps it saw finds what changed since without visiting what did not (GetNextChanged).
    UInt64 GetHDirtyStamp() const;

    // Host internal.
    NodeRecord& Record() const { return *rec_; }

protected:
    C4DAtom();

private:
    friend class NodeFactory;
    NodeRecord* rec_;
};

class C4DAtomGoal : public C4DAtom
{
protected:
    C4DAtomGoal() = default;
};

enum NBITCONTROL : Int32 { NBITCONTROL_SET = 1, NBITCONTROL_CLEAR = 2, NBITCONTROL_TOGGLE = 3 };

class GeListNode : public C4DAtomGoal
{
public:
    GeListNode* GetNext() const;
    GeListNode* GetPred() const;
    GeListNode* GetUp() const;
    GeListNode* GetDown() const;
    GeListNode* GetDownLast() const;
    // Stand-in choice: the node's list in the order of the members' last change, newest first
    // (see GetHDirtyStamp); a member that changed moves to the front. GetDownChanged starts the
    // children's order, BaseDocument::GetFirstChangedObject the document's objects'.
    GeListNode* GetNextChanged() const;
    GeListNode* GetDownChanged() const;
    // Each first takes the node out of where it is. Inserting a node below itself is refused.
    void InsertBefore(GeListNode* node);
    void InsertAfter(GeListNode* node);
    void InsertUnder(GeListNode* parent);
    void InsertUnderLast(GeListNode* parent);
    // Takes the node out of its list; it is then the caller's to free.
    void Remove();
    BaseDocument* GetDocument() const;
    NodeData* GetNodeData(Int32 index = 0) const;
    template <typename T>
    T* GetNodeData() const
    {
        return static_cast<T*>(GetNodeData());
    }
    Bool GetNBit(Int32 bit) const;
    Bool ChangeNBit(Int32 bit, NBITCONTROL control);

protected:
    GeListNode() = default;
};
