// MoGraph data: per-clone arrays of a cloner or of any object that carries a MoGraph data tag,
// and the messages by which tags hand it out and effectors change it.
#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "Matrix64.h"
#include "String.h"

class BaseObject;
class BaseThread;

// Array ids of MoGraph data.
enum : Int32 {
    MODATA_MATRIX = 40000000,
    MODATA_COLOR = 40000001,
    MODATA_SIZE = 40000002,
    MODATA_UVW = 40000003,
    MODATA_FLAGS = 40000004,
    MODATA_WEIGHT = 40000005,
    MODATA_CLONE = 40000006,
    MODATA_TIME = 40000007,
    MODATA_LASTMAT = 40000008,
    MODATA_STARTMAT = 40000009,
    MODATA_ALT_INDEX = 40000010,
    MODATA_FALLOFF_WGT = 40000011,
};

// Bits of the flags array; a clone with both is left black by the colour export.
enum : Int32 { MOGENFLAG_CLONE_ON = 1, MOGENFLAG_DISABLE = 2 };

// A view of one array of a MoData. Reads outside the array give the default, writes there
// change nothing; GetCount is the array's true length, so callers can check an index first.
// The view stays valid while its MoData lives, also across SetCount.
template <typename T>
class MDArray
{
public:
    MDArray() = default;
    MDArray(std::vector<T>* data, const T& def) : data_(data), def_(def), scratch_(def) {}
    Int GetCount() const { return data_ ? Int(data_->size()) : 0; }
    Bool IsValid() const { return data_ != nullptr; }
    T& operator[](Int i)
    {
        if (data_ && i >= 0 && i < Int(data_->size()))
            return (*data_)[size_t(i)];
        scratch_ = def_;
        return scratch_;
    }
    const T& operator[](Int i) const
    {
        if (data_ && i >= 0 && i < Int(data_->size()))
            return (*data_)[size_t(i)];
        return def_;
    }

private:
    std::vector<T>* data_ = nullptr;
    T def_ {};
    T scratch_ {};
};

class MoData
{
public:
    MoData() = default;
    ~MoData();
    MoData(const MoData&) = delete;
    MoData& operator=(const MoData&) = delete;
    static MoData* Alloc() { return new MoData(); }
    static void Free(MoData*& md)
    {
        delete md;
        md = nullptr;
    }
    Int GetCount() const { return count_; }
    // Every array takes the count; new entries get the array type's zero (identity matrices).
    // False for a negative count.
    Bool SetCount(Int count);
    // Adds an array of a host data type (15, 19, 23 or 25) and answers its index; an id that
    // is there answers the index it has; -1 for any other type.
    Int32 AddArray(Int32 id, Int32 type, const String& name, Int32 extra = 0);
    Int32 GetArrayIndex(Int32 id) const;
    Int32 GetArrayCount() const { return Int32(arrays_.size()); }
    // An invalid view (count 0) when the id holds no array of that type.
    MDArray<Matrix64> GetMatrixArray(Int32 id, const Matrix64& def = Matrix64());
    MDArray<Vector64> GetVectorArray(Int32 id, const Vector64& def = Vector64());
    MDArray<Int32> GetLongArray(Int32 id, Int32 def = 0);
    MDArray<Float> GetRealArray(Int32 id, Float def = 0.0);
    // The cloners' arrays: matrix, colour (white), flags (clone on) and weight (1).
    void HostAddDefaultArrays();
    // Host internal: a new data with the same count and arrays.
    MoData* HostCopy() const;

private:
    struct Array
    {
        Int32 id;
        Int32 type;
        String name;
        std::variant<std::vector<Matrix64>, std::vector<Vector64>, std::vector<Int32>, std::vector<Float>> values;
    };
    template <typename T>
    MDArray<T> view(Int32 id, const T& def);

    Int count_ = 0;
    std::vector<std::unique_ptr<Array>> arrays_;
};

// Message 1019522 to a MoGraph data tag (1018625): the tag answers with its object's MoGraph
// data. Stand-in choice: the data stays the tag's (user_owned false) and lives as long as the
// tag; its object's cache builds refill it in place. A tag switched to hand out its data
// (HostSetMoDataHandOut) answers each request with a new data the caller owns and frees with
// MoData::Free: a copy of the one it handed out last while that one lives, else of its own.
struct GetMoDataMessage
{
    MoData* modata = nullptr;
    Bool user_owned = false;
    Int32 index = 0;
};

// Message 1018630 to an effector (1018560): the effector changes the MoGraph data of op.
struct Effector_PassData
{
    BaseObject* op = nullptr;
    MoData* md = nullptr;
    Float weight = 1.0;
    BaseThread* thread = nullptr;
};

enum : Int32 { MSG_GET_MODATA = 1019522, MSG_EXECUTE_EFFECTOR = 1018630 };

class BaseTag;
// Host internal, for tests: switches the MoGraph data tag's answers to handed-out copies.
void HostSetMoDataHandOut(BaseTag* tag, Bool handOut);
// How many handed-out datas are alive (not yet freed).
Int HostHandedOutMoDataCount();
