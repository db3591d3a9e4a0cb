/*
 * Keeps the entries as a vector of separately allocated id and value pairs and finds them by
 * walking it from the front, so inserting or removing shifts pointers and not values. The getters
 * of plain values look the entry up and check its stored type before reading, so one of an
 * unsuitable type counts as absent. SetData replaces in place where it can and otherwise appends
 * through InsData.
 */
#include "BaseContainer.h"

#include "BaseObject.h"
#include "HostIds.h"


namespace {
// Types the number getters read across. Bools are covered, since SetBool stores an Int32. A string
// holding digits is not, so GetInt32(id, 7) gives 7 for it.
bool isNumeric(Int32 t)
{
    return t == GeData::DA_LONG_ID || t == GeData::DA_LLONG_ID || t == GeData::DA_REAL_ID;
}
} // namespace

BaseContainer::BaseContainer(const BaseContainer& o) : id_(o.id_)
{
    entries_.reserve(o.entries_.size());
    for (const auto& e : o.entries_)
        entries_.push_back(std::make_unique<std::pair<Int32, GeData>>(*e));
}

BaseContainer& BaseContainer::operator=(const BaseContainer& o)
{
    if (this != &o)
    {
        // Copies before letting go of the old entries, because o may be a container nested in this
        // one and would be destroyed with them. The next line is the move assignment, so this
        // operator does not call itself.
        BaseContainer copy(o);
        *this = std::move(copy);
    }
    return *this;
}

const GeData* BaseContainer::GetDataPointer(Int32 id) const
{
    for (const auto& e : entries_)
        if (e->first == id)
            return &e->second;
    return nullptr;
}

GeData* BaseContainer::GetDataPointerW(Int32 id)
{
    for (auto& e : entries_)
        if (e->first == id)
            return &e->second;
    return nullptr;
}

const GeData& BaseContainer::GetData(Int32 id) const
{
    // One shared nil value that outlives the call, so that a reference can be returned for an
    // absent id.
    static const GeData nil;
    const GeData* d = GetDataPointer(id);
    return d ? *d : nil;
}

Bool BaseContainer::GetBool(Int32 id, Bool def) const
{
    const GeData* d = GetDataPointer(id);
    return d && isNumeric(d->GetType()) ? d->GetBool() : def;
}

Int32 BaseContainer::GetInt32(Int32 id, Int32 def) const
{
    const GeData* d = GetDataPointer(id);
    return d && isNumeric(d->GetType()) ? d->GetInt32() : def;
}

Int64 BaseContainer::GetInt64(Int32 id, Int64 def) const
{
    const GeData* d = GetDataPointer(id);
    return d && isNumeric(d->GetType()) ? d->GetInt64() : def;
}

Float BaseContainer::GetFloat(Int32 id, Float def) const
{
    const GeData* d = GetDataPointer(id);
    return d && isNumeric(d->GetType()) ? d->GetFloat() : def;
}

Vector64 BaseContainer::GetVector(Int32 id, const Vector64& def) const
{
    const GeData* d = GetDataPointer(id);
    return d && d->GetType() == GeData::DA_VECTOR_ID ? d->GetVector() : def;
}

Matrix64 BaseContainer::GetMatrix(Int32 id, const Matrix64& def) const
{
    const GeData* d = GetDataPointer(id);
    return d && d->GetType() == GeData::DA_MATRIX_ID ? d->GetMatrix() : def;
}

String BaseContainer::GetString(Int32 id, const String& def) const
{
    const GeData* d = GetDataPointer(id);
    return d && d->GetType() == GeData::DA_STRING_ID ? d->GetString() : def;
}

Filename BaseContainer::GetFilename(Int32 id, const Filename& def) const
{
    const GeData* d = GetDataPointer(id);
    // A string entry is accepted as a file name, but GetString does not accept a file name entry.
    return d && (d->GetType() == GeData::DA_FILENAME_ID || d->GetType() == GeData::DA_STRING_ID) ? d->GetFilename() : def;
}

BaseTime BaseContainer::GetTime(Int32 id, const BaseTime& def) const
{
    const GeData* d = GetDataPointer(id);
    return d && d->GetType() == GeData::DA_TIME_ID ? d->GetTime() : def;
}

void* BaseContainer::GetVoid(Int32 id, void* def) const
{
    const GeData* d = GetDataPointer(id);
    return d && d->GetType() == GeData::DA_VOID_ID ? d->GetVoid() : def;
}

BaseContainer BaseContainer::GetContainer(Int32 id) const
{
    const BaseContainer* c = GetContainerInstance(id);
    // Returns a copy, so changes to it do not reach the entry; GetContainerInstance gives the
    // stored container itself.
    return c ? *c : BaseContainer();
}

BaseContainer* BaseContainer::GetContainerInstance(Int32 id)
{
    GeData* d = GetDataPointerW(id);
    return d ? d->GetContainer() : nullptr;
}

const BaseContainer* BaseContainer::GetContainerInstance(Int32 id) const
{
    const GeData* d = GetDataPointer(id);
    return d ? d->GetContainer() : nullptr;
}

BaseLink* BaseContainer::GetBaseLink(Int32 id) const
{
    const GeData* d = GetDataPointer(id);
    return d ? d->GetBaseLink() : nullptr;
}

BaseList2D* BaseContainer::GetLink(Int32 id, const BaseDocument* doc, Int32 instanceOf) const
{
    const GeData* d = GetDataPointer(id);
    return d ? d->GetLink(doc, instanceOf) : nullptr;
}

BaseObject* BaseContainer::GetObjectLink(Int32 id, const BaseDocument* doc) const
{
    // Passing Obase makes GetLink answer null for other kinds of node, which is what makes the
    // unchecked cast valid.
    return static_cast<BaseObject*>(GetLink(id, doc, Obase));
}

CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 type) const
{
    const GeData* d = GetDataPointer(id);
    return d ? d->GetCustomDataType(type) : nullptr;
}

GeData* BaseContainer::SetData(Int32 id, const GeData& data)
{
    if (GeData* d = GetDataPointerW(id))
    {
        *d = data;
        return d;
    }
    return InsData(id, data);
}

GeData* BaseContainer::InsData(Int32 id, const GeData& data)
{
    // The new pair is built before the vector grows, and growing moves only pointers, so data may
    // refer to a value in this same container.
    entries_.push_back(std::make_unique<std::pair<Int32, GeData>>(id, data));
    return &entries_.back()->second;
}

GeData* BaseContainer::InsDataAfter(Int32 id, const GeData& data, const GeData* after)
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (&entries_[i]->second == after)
        {
            // With ids 1, 2, 3 and after pointing to the value of 1, i is 0 and the new entry goes
            // to position 1: 1, new, 2, 3.
            auto it = entries_.insert(entries_.begin() + std::ptrdiff_t(i + 1), std::make_unique<std::pair<Int32, GeData>>(id, data));
            return &(*it)->second;
        }
    return InsData(id, data);
}

Bool BaseContainer::RemoveData(Int32 id)
{
    // An absent id gives index -1, which RemoveIndex refuses with false. Only the first match
    // goes, so a later entry with the same id becomes the one lookups find.
    return RemoveIndex(FindIndex(id));
}

Bool BaseContainer::RemoveIndex(Int32 index)
{
    if (index < 0 || index >= GetDataCount())
        return false;
    entries_.erase(entries_.begin() + index);
    return true;
}

Int32 BaseContainer::GetIndexId(Int32 index) const
{
    return index >= 0 && index < GetDataCount() ? entries_[size_t(index)]->first : -1;
}

const GeData* BaseContainer::GetIndexData(Int32 index) const
{
    return index >= 0 && index < GetDataCount() ? &entries_[size_t(index)]->second : nullptr;
}

Int32 BaseContainer::FindIndex(Int32 id) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->first == id)
            return Int32(i);
    return -1;
}

void BaseContainer::MergeContainer(const BaseContainer& src)
{
    // An id that occurs twice in src ends with its later value: 5 = 1 and then 5 = 2, merged into
    // an empty container, leave a single 5 = 2.
    for (const auto& e : src.entries_)
        SetData(e->first, e->second);
}

BaseContainer* BaseContainer::GetClone(COPYFLAGS flags, AliasTrans* trans) const
{
    // The caller owns the result; flags and trans have no effect.
    return new BaseContainer(*this);
}

Bool BaseContainer::CopyTo(BaseContainer* dst, COPYFLAGS flags, AliasTrans* trans) const
{
    if (dst == nullptr)
        return false;
    *dst = *this;
    return true;
}

bool BaseContainer::operator==(const BaseContainer& o) const
{
    if (id_ != o.id_ || entries_.size() != o.entries_.size())
        return false;
    for (const auto& e : entries_)
    {
        const GeData* other = o.GetDataPointer(e->first);
        if (other == nullptr || !(*other == e->second))
            return false;
    }
    return true;
}

void BaseContainer::ForEachLink(const std::function<void(BaseLink&)>& visit)
{
    for (auto& e : entries_)
    {
        GeData& d = e->second;
        // Nested containers are walked recursively, and only types from 1000 up are asked for
        // custom data.
        if (BaseLink* l = d.GetBaseLink())
            visit(*l);
        else if (BaseContainer* c = d.GetContainer())
            c->ForEachLink(visit);
        else if (d.GetType() >= 1000)
            if (CustomDataType* custom = d.GetCustomDataType(d.GetType()))
                custom->ForEachLink(visit);
    }
}

// Either output may be null. The position is an index, so removing the entry just returned makes
// the walk skip the one after it.
Bool BrowseContainer::GetNext(Int32* id, const GeData** data)
{
    if (bc_ == nullptr || index_ >= bc_->GetDataCount())
        return false;
    if (id)
        *id = bc_->GetIndexId(index_);
    if (data)
        *data = bc_->GetIndexData(index_);
    ++index_;
    return true;
}
