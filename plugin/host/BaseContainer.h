// The host's container: ids with typed values, in insertion order. An id may occur more than
// once (menu resources do that); lookups find the first. A pointer to an entry's value stays
// valid until that entry is removed, whatever is inserted meanwhile.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "GeData.h"

class AliasTrans;
class BaseObject;

class BaseContainer
{
public:
    BaseContainer() = default;
    explicit BaseContainer(Int32 id) : id_(id) {}
    BaseContainer(const BaseContainer& o);
    BaseContainer& operator=(const BaseContainer& o);
    BaseContainer(BaseContainer&&) noexcept = default;
    BaseContainer& operator=(BaseContainer&&) noexcept = default;

    Int32 GetId() const { return id_; }
    void SetId(Int32 id) { id_ = id; }

    // Typed access: absent ids give the default; numeric types read across (see GeData).
    Bool GetBool(Int32 id, Bool def = false) const;
    Int32 GetInt32(Int32 id, Int32 def = 0) const;
    Int64 GetInt64(Int32 id, Int64 def = 0) const;
    Float GetFloat(Int32 id, Float def = 0.0) const;
    Vector64 GetVector(Int32 id, const Vector64& def = Vector64()) const;
    Matrix64 GetMatrix(Int32 id, const Matrix64& def = Matrix64()) const;
    String GetString(Int32 id, const String& def = String()) const;
    Filename GetFilename(Int32 id, const Filename& def = Filename()) const;
    BaseTime GetTime(Int32 id, const BaseTime& def = BaseTime()) const;
    void* GetVoid(Int32 id, void* def = nullptr) const;
    BaseContainer GetContainer(Int32 id) const;
    BaseContainer* GetContainerInstance(Int32 id);
    const BaseContainer* GetContainerInstance(Int32 id) const;
    BaseLink* GetBaseLink(Int32 id) const;
    BaseList2D* GetLink(Int32 id, const BaseDocument* doc, Int32 instanceOf = 0) const;
    // The linked object (base type 5155), null when the link holds something else.
    BaseObject* GetObjectLink(Int32 id, const BaseDocument* doc) const;
    CustomDataType* GetCustomDataType(Int32 id, Int32 type) const;

    void SetBool(Int32 id, Bool v) { SetData(id, GeData(Int32(v ? 1 : 0))); }
    void SetInt32(Int32 id, Int32 v) { SetData(id, GeData(v)); }
    void SetInt64(Int32 id, Int64 v) { SetData(id, GeData(v)); }
    void SetFloat(Int32 id, Float v) { SetData(id, GeData(v)); }
    void SetVector(Int32 id, const Vector64& v) { SetData(id, GeData(v)); }
    void SetMatrix(Int32 id, const Matrix64& v) { SetData(id, GeData(v)); }
    void SetString(Int32 id, const String& v) { SetData(id, GeData(v)); }
    void SetFilename(Int32 id, const Filename& v) { SetData(id, GeData(v)); }
    void SetTime(Int32 id, const BaseTime& v) { SetData(id, GeData(v)); }
    void SetVoid(Int32 id, void* v)
    {
        GeData d;
        d.SetVoid(v);
        SetData(id, d);
    }
    void SetContainer(Int32 id, const BaseContainer& v) { SetData(id, GeData(v)); }
    void SetLink(Int32 id, BaseList2D* node) { SetData(id, GeData(node)); }

    // The value at id, nil when absent.
    const GeData& GetData(Int32 id) const;
    const GeData* GetDataPointer(Int32 id) const;
    GeData* GetDataPointerW(Int32 id);
    // Replaces the first entry with the id, or appends one.
    GeData* SetData(Int32 id, const GeData& data);
    // Appends, also when the id is there already.
    GeData* InsData(Int32 id, const GeData& data);
    // Inserts right after the entry that after points to (appends when it is not one of ours).
    GeData* InsDataAfter(Int32 id, const GeData& data, const GeData* after);
    Bool RemoveData(Int32 id);
    Bool RemoveIndex(Int32 index);
    void FlushAll() { entries_.clear(); }

    Int32 GetDataCount() const { return Int32(entries_.size()); }
    // -1 past the end.
    Int32 GetIndexId(Int32 index) const;
    const GeData* GetIndexData(Int32 index) const;
    Int32 FindIndex(Int32 id) const;

    // Adds every entry of src, replacing entries with the same id.
    void MergeContainer(const BaseContainer& src);
    // Links stay as they are: a container alone has no nodes to point them at.
    BaseContainer* GetClone(COPYFLAGS flags = COPYFLAGS_0, AliasTrans* trans = nullptr) const;
    Bool CopyTo(BaseContainer* dst, COPYFLAGS flags = COPYFLAGS_0, AliasTrans* trans = nullptr) const;

    // Same id, same entries (each id with an equal value), in any order.
    bool operator==(const BaseContainer& o) const;
    bool operator!=(const BaseContainer& o) const { return !(*this == o); }

    // Every link below this container, nested containers and custom data included.
    void ForEachLink(const std::function<void(BaseLink&)>& visit);

private:
    Int32 id_ = 0;
    std::vector<std::unique_ptr<std::pair<Int32, GeData>>> entries_;
};

// Walks the entries in order.
class BrowseContainer
{
public:
    explicit BrowseContainer(const BaseContainer* bc) : bc_(bc) {}
    Bool GetNext(Int32* id, const GeData** data);
    void Reset() { index_ = 0; }

private:
    const BaseContainer* bc_;
    Int32 index_ = 0;
};
