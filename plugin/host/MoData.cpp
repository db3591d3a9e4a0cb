/*
 * Stores per-clone arrays and serves the messages that hand them out or run an effector on them. A
 * MoGraph tag answers with its own data or, when switched, with a copy the caller frees. A
 * process-wide set behind a mutex tracks living copies: the message handler adds them and the
 * MoData destructor removes them. An effector then edits the arrays in place through MDArray
 * views.
 */
#include "MoData.h"

#include <mutex>
#include <set>

#include "BaseObject.h"
#include "BaseTag.h"
#include "HostIds.h"
#include "HostNodeStates.h"
#include "NodeInternals.h"

using namespace hostnodes;

namespace {

// The datas that tags handed out and their callers have not freed yet.
struct HandedOut
{
    std::mutex mutex;
    std::set<const MoData*> alive;
};
HandedOut& handedOut()
{
    static HandedOut h;
    return h;
}

// Compares addresses without dereferencing, so it can be asked about a pointer whose data is
// already freed.
bool isHandedOut(const MoData* md)
{
    std::lock_guard<std::mutex> lock(handedOut().mutex);
    return handedOut().alive.count(md) != 0;
}

} // namespace

MoData::~MoData()
{
    std::lock_guard<std::mutex> lock(handedOut().mutex);
    // Erasing an address that is not in the set does nothing, so a tag's own data and copies share
    // this destructor.
    handedOut().alive.erase(this);
}

MoData* MoData::HostCopy() const
{
    auto* copy = new MoData();
    copy->count_ = count_;
    // Copies each Array, not just its pointer, so later changes to the copy do not reach the
    // source. The copy is not yet counted as handed out; the message handler registers it.
    for (const auto& a : arrays_)
        copy->arrays_.push_back(std::make_unique<Array>(*a));
    return copy;
}

Int HostHandedOutMoDataCount()
{
    std::lock_guard<std::mutex> lock(handedOut().mutex);
    return Int(handedOut().alive.size());
}

void HostSetMoDataHandOut(BaseTag* tag, Bool handOut)
{
    if (tag != nullptr && tag->GetType() == Tmgmograph)
        stateOf<MoGraphState>(tag->Record()).handOut = handOut;
}

Bool MoData::SetCount(Int count)
{
    // The upper limit is 2^28 = 268435456 entries. A refused count leaves the count and all arrays
    // untouched.
    if (count < 0 || count > (Int(1) << 28))
        return false;
    count_ = count;
    // Resizing each vector in place keeps its address, which is what lets existing MDArray views
    // follow the new length. Going from 3 to 5 keeps entries 0 to 2 and adds two fresh ones.
    for (auto& a : arrays_)
        std::visit([count](auto& v) { v.resize(size_t(count)); }, a->values);
    return true;
}

Int32 MoData::AddArray(Int32 id, Int32 type, const String& name, Int32 extra)
{
    // An id is unique within the data. An existing array is returned as it is, even when the
    // requested type or name differs.
    const Int32 existing = GetArrayIndex(id);
    if (existing >= 0)
        return existing;
    auto a = std::make_unique<Array>();
    a->id = id;
    a->type = type;
    a->name = name;
    switch (type)
    {
    case DA_MATRIX: a->values = std::vector<Matrix64>(size_t(count_)); break;
    case DA_VECTOR: a->values = std::vector<Vector64>(size_t(count_)); break;
    case DA_LONG: a->values = std::vector<Int32>(size_t(count_)); break;
    case DA_REAL: a->values = std::vector<Float>(size_t(count_)); break;
    // Returns before the push_back, so an unknown type adds nothing and the temporary array is
    // released.
    default: return -1;
    }
    arrays_.push_back(std::move(a));
    return Int32(arrays_.size()) - 1;
}

Int32 MoData::GetArrayIndex(Int32 id) const
{
    for (size_t i = 0; i < arrays_.size(); ++i)
        if (arrays_[i]->id == id)
            return Int32(i);
    return -1;
}

template <typename T>
MDArray<T> MoData::view(Int32 id, const T& def)
{
    const Int32 i = GetArrayIndex(id);
    if (i < 0)
        return MDArray<T>();
    // get_if yields null when the array holds another type, which becomes an invalid view. The
    // pointer targets a vector inside a separately allocated Array, so adding further arrays does
    // not move it.
    auto* values = std::get_if<std::vector<T>>(&arrays_[size_t(i)]->values);
    return values ? MDArray<T>(values, def) : MDArray<T>();
}

MDArray<Matrix64> MoData::GetMatrixArray(Int32 id, const Matrix64& def)
{
    return view(id, def);
}

MDArray<Vector64> MoData::GetVectorArray(Int32 id, const Vector64& def)
{
    return view(id, def);
}

MDArray<Int32> MoData::GetLongArray(Int32 id, Int32 def)
{
    return view(id, def);
}

MDArray<Float> MoData::GetRealArray(Int32 id, Float def)
{
    return view(id, def);
}

void MoData::HostAddDefaultArrays()
{
    const Int count = count_;
    AddArray(MODATA_MATRIX, DA_MATRIX, String("Matrix"));
    AddArray(MODATA_COLOR, DA_VECTOR, String("Color"));
    AddArray(MODATA_FLAGS, DA_LONG, String("Flags"), 1);
    AddArray(MODATA_WEIGHT, DA_REAL, String("Weight"));
    // AddArray leaves existing arrays alone, so old values could survive here. Shrinking to 0 and
    // growing back resets every entry, for instance matrices moved by an earlier effector run.
    SetCount(0);
    SetCount(count);
    MDArray<Vector64> colors = GetVectorArray(MODATA_COLOR);
    MDArray<Int32> flags = GetLongArray(MODATA_FLAGS);
    MDArray<Float> weights = GetRealArray(MODATA_WEIGHT);
    for (Int i = 0; i < count; ++i)
    {
        colors[i] = Vector64(1.0);
        flags[i] = MOGENFLAG_CLONE_ON;
        weights[i] = 1.0;
    }
}

namespace {

// The plain effector: each clone's matrix becomes move(position) x scale x matrix, and, with
// its colour mode on, its colour the effector's.
void runEffector(const BaseObject* effector, MoData* md)
{
    const BaseContainer* bc = effector->GetDataInstance();
    // The rightmost factor acts first: a clone at (300, 0, 0) with scale 2 and position (0, 50, 0)
    // ends at (600, 50, 0). An unset scale counts as 1.
    const Matrix64 e = MatrixMove(bc->GetVector(MG_EFFECTOR_POSITION)) * MatrixScale(bc->GetVector(MG_EFFECTOR_SCALE, Vector64(1.0)));
    MDArray<Matrix64> matrices = md->GetMatrixArray(MODATA_MATRIX);
    // A missing matrix array gives a view of count 0, so the loop simply does not run.
    for (Int i = 0; i < matrices.GetCount(); ++i)
        matrices[i] = e * matrices[i];
    if (bc->GetInt32(ID_MG_EFFECTOR_COLORMODE) != 0)
    {
        MDArray<Vector64> colors = md->GetVectorArray(MODATA_COLOR);
        for (Int i = 0; i < colors.GetCount(); ++i)
            colors[i] = bc->GetVector(MG_EFFECTOR_COLOR);
    }
}

} // namespace

namespace hostnodes {

// The message type decides what data points to, so each cast stands behind its type test. Messages
// not handled here return true.
Bool hostTypeMessage(C4DAtom* node, Int32 type, void* data)
{
    const Int32 nodeType = node->GetType();
    if (nodeType == Tmgmograph && type == MSG_GET_MODATA)
    {
        auto* msg = static_cast<GetMoDataMessage*>(data);
        if (msg == nullptr)
            return false;
        MoGraphState& state = stateOf<MoGraphState>(node->Record());
        if (!state.handOut)
        {
            msg->modata = state.data.get();
            msg->user_owned = false;
            return true;
        }
        // Only the latest copy is remembered. After handing out A and then B, freeing B makes the
        // next request start from the tag's own data, even while A lives.
        const MoData* source = isHandedOut(state.lastHandedOut) ? state.lastHandedOut : state.data.get();
        MoData* copy = source->HostCopy();
        {
            // The lock covers just the insert. isHandedOut takes the same non-recursive mutex and
            // must not be called while it is held.
            std::lock_guard<std::mutex> lock(handedOut().mutex);
            handedOut().alive.insert(copy);
        }
        state.lastHandedOut = copy;
        msg->modata = copy;
        msg->user_owned = true;
        return true;
    }
    if (nodeType == Omgplain && type == MSG_EXECUTE_EFFECTOR)
    {
        auto* pass = static_cast<Effector_PassData*>(data);
        if (pass == nullptr || pass->md == nullptr)
            return false;
        runEffector(static_cast<BaseObject*>(node), pass->md);
        return true;
    }
    return true;
}

} // namespace hostnodes
