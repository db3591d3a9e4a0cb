// Named nodes with a data container: everything the plug-in lists, links and stores.
#pragma once

#include "BaseContainer.h"
#include "C4DAtom.h"

class BaseShader;
class LayerObject;

// BIT_MATMARK: a material the scene uses, set on the host's request to mark used materials
// (0x40000004); BIT_GENERATOR_INPUT (512): an object a generator builds its cache from (a
// cloner's children), which is not exported itself, set and cleared by the evaluation; the
// other values are stand-in choices.
enum : Int32 { BIT_ACTIVE = 2, BIT_MATMARK = 4, BIT_ACTIVE2 = 8, BIT_GENERATOR_INPUT = 512 };

class BaseList2D : public GeListNode
{
public:
    // A node of the type: the host's own types and every registered plug-in type; null for an
    // unknown type or when the plug-in's Init fails.
    static BaseList2D* Alloc(Int32 type);
    // Frees the node with its branches and children; a node that an undo step holds stays
    // with the step. Clears the caller's pointer.
    template <typename T>
    static void Free(T*& node)
    {
        FreeNode(node);
        node = nullptr;
    }
    static void FreeNode(C4DAtom* node);

    String GetName() const;
    void SetName(const String& name);
    String GetTypeName() const;
    BaseContainer* GetDataInstance();
    const BaseContainer* GetDataInstance() const;
    BaseContainer GetData() const;
    void SetData(const BaseContainer& bc, Bool add = true);

    Int32 GetAllBits() const;
    void SetAllBits(Int32 bits);
    Bool GetBit(Int32 mask) const;
    void SetBit(Int32 mask);
    void DelBit(Int32 mask);
    void ToggleBit(Int32 mask);

    BaseShader* GetFirstShader() const;
    void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);

    // Blocks of bytes that plug-ins attach under an application id; a second add replaces.
    Bool AddUniqueID(Int32 appId, const Char* mem, Int bytes);
    Bool FindUniqueID(Int32 appId, const Char*& mem, Int& bytes) const;
    Int32 GetUniqueIDCount() const;
    Bool GetUniqueIDIndex(Int32 index, Int32& appId, const Char*& mem, Int& bytes) const;

    UInt64 GetGUID() const;
    LayerObject* GetLayerObject(BaseDocument* doc) const;
    Bool SetLayerObject(LayerObject* layer);

protected:
    BaseList2D() = default;
};
