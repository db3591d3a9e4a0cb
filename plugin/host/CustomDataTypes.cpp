/*
 * Keeps the registry of custom data types and implements the host's own ones. A type id leads to a
 * factory, and the host's types enter the registry on the first creation or query. Each value type
 * writes its fields in a fixed order and reads them back in the same order, so Write and Read of a
 * type must change together. Lists are stored as a count followed by their entries, and Read
 * checks the count before it takes any entry.
 */
#include "CustomDataTypes.h"

#include <cmath>
#include <map>
#include <mutex>

#include "BaseList2D.h"
#include "HyperFile.h"

namespace {

struct Registry
{
    // Guards types; it is not recursive, so nothing that runs under it may call back into the
    // registry.
    std::mutex mutex;
    std::map<Int32, std::pair<String, CustomDataFactory>> types;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::once_flag hostTypesOnce;

void ensureHostTypes()
{
    // RegisterHostCustomDataTypes runs inside this call, so RegisterCustomDataType must not call
    // ensureHostTypes itself: entering the same once_flag again from within would deadlock.
    std::call_once(hostTypesOnce, RegisterHostCustomDataTypes);
}

// Metres per unit.
Float metresOf(DOCUMENT_UNIT u)
{
    switch (u)
    {
    case DOCUMENT_UNIT_KM: return 1000.0;
    case DOCUMENT_UNIT_M: return 1.0;
    case DOCUMENT_UNIT_CM: return 0.01;
    case DOCUMENT_UNIT_MM: return 0.001;
    case DOCUMENT_UNIT_UM: return 1e-6;
    case DOCUMENT_UNIT_NM: return 1e-9;
    case DOCUMENT_UNIT_MILE: return 1609.344;
    case DOCUMENT_UNIT_YARD: return 0.9144;
    case DOCUMENT_UNIT_FOOT: return 0.3048;
    case DOCUMENT_UNIT_INCH: return 0.0254;
    }
    // Zero marks a value outside the enumeration, such as one cast from a file; SetUnitScale
    // refuses a unit on this result.
    return 0.0;
}

// Counts read from files are bounded by the bytes each entry takes at least.
constexpr Int32 kMaxEntries = 1 << 20;

} // namespace

Bool RegisterCustomDataType(Int32 id, const String& name, CustomDataFactory factory)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The first registration of an id wins; a later one is refused, not swapped in. Ids below 1000
    // and empty factories are refused as well.
    if (id < 1000 || !factory || r.types.count(id))
        return false;
    r.types[id] = {name, std::move(factory)};
    return true;
}

CustomDataType* CreateCustomDataType(Int32 id)
{
    ensureHostTypes();
    Registry& r = registry();
    // The factory is copied out under the lock and called after its release, so it may use the
    // registry itself, and an unregistration meanwhile does not pull it away.
    CustomDataFactory f;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.types.find(id);
        if (it == r.types.end())
            return nullptr;
        f = it->second.second;
    }
    return f();
}

Bool IsCustomDataTypeRegistered(Int32 id)
{
    ensureHostTypes();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.types.count(id) > 0;
}

void UnregisterCustomDataType(Int32 id)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // An unknown id is ignored. A host type erased here does not come back by itself, since
    // ensureHostTypes does its work only once.
    r.types.erase(id);
}

void RegisterHostCustomDataTypes()
{
    RegisterCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST, String("InExclude"), [] { return new InExcludeData(); });
    RegisterCustomDataType(CUSTOMDATATYPE_UNITSCALE, String("UnitScale"), [] { return new UnitScaleData(); });
    RegisterCustomDataType(CUSTOMDATATYPE_PRIORITY, String("Priority"), [] { return new PriorityData(); });
    RegisterCustomDataType(CUSTOMDATATYPE_GRADIENT, String("Gradient"), [] { return new Gradient(); });
    RegisterCustomDataType(CUSTOMDATATYPE_LAYERSET, String("LayerSet"), [] { return new LayerSet(); });
    RegisterCustomDataType(CUSTOMDATATYPE_BITMAPBUTTON, String("BitmapButton"), [] { return new BitmapButtonStruct(); });
    RegisterCustomDataType(CUSTOMDATATYPE_MATPREVIEW, String("MaterialPreview"), [] { return new MaterialPreviewData(); });
}

BaseContainer GetCustomDataTypeDefault(Int32 type)
{
    BaseContainer bc;
    // Static text holds no value and needs no registered type, so it is answered before the
    // registry is asked.
    if (type == DTYPE_STATICTEXT)
    {
        bc.SetString(DESC_NAME, String());
        return bc;
    }
    if (!IsCustomDataTypeRegistered(type))
        return bc;
    // A type's id doubles as the id of its GUI; the bitmap button is the exception and names its
    // own.
    bc.SetInt32(DESC_CUSTOMGUI, type == CUSTOMDATATYPE_BITMAPBUTTON ? Int32(CUSTOMGUI_BITMAPBUTTON) : type);
    bc.SetString(DESC_NAME, String());
    return bc;
}

bool InExcludeData::Equals(const CustomDataType& o) const
{
    // The cast is unchecked: the caller must have made sure that both values are of the same type.
    const auto& e = static_cast<const InExcludeData&>(o).entries_;
    if (e.size() != entries_.size())
        return false;
    // Entries are compared by position, so the same objects in another order count as a different
    // list.
    for (size_t i = 0; i < e.size(); ++i)
        if (!(e[i].link == entries_[i].link) || e[i].flags != entries_[i].flags)
            return false;
    return true;
}

Bool InExcludeData::Write(HyperFile* hf) const
{
    if (!hf->WriteInt32(Int32(entries_.size())))
        return false;
    for (const Entry& e : entries_)
        if (!hf->WriteGeData(GeData(e.link)) || !hf->WriteInt32(e.flags))
            return false;
    return true;
}

Bool InExcludeData::Read(HyperFile* hf)
{
    Int32 n = 0;
    // A count of up to 1048576 is accepted. A bad count leaves the present list untouched, because
    // the clearing comes after this check.
    if (!hf->ReadInt32(&n) || n < 0 || n > kMaxEntries)
        return false;
    entries_.clear();
    for (Int32 i = 0; i < n; ++i)
    {
        GeData d;
        Entry e;
        if (!hf->ReadGeData(&d) || !hf->ReadInt32(&e.flags))
            return false;
        // An entry whose value is not a link is still kept, with its flags and an unset link, so
        // that the entries after it keep their indices.
        if (const BaseLink* l = d.GetBaseLink())
            e.link = *l;
        entries_.push_back(e);
    }
    return true;
}

void InExcludeData::ForEachLink(const std::function<void(BaseLink&)>& visit)
{
    for (Entry& e : entries_)
        visit(e.link);
}

BaseList2D* InExcludeData::ObjectFromIndex(const BaseDocument* doc, Int32 index) const
{
    return index >= 0 && index < GetObjectCount() ? entries_[size_t(index)].link.GetLink(doc) : nullptr;
}

// Appends at the end without looking for the node, so an object inserted twice has two entries,
// each with its own flags.
Bool InExcludeData::InsertObject(BaseList2D* node, Int32 flags)
{
    if (node == nullptr)
        return false;
    Entry e;
    e.link.SetLink(node);
    e.flags = flags;
    entries_.push_back(e);
    return true;
}

Bool InExcludeData::DeleteObject(Int32 index)
{
    if (index < 0 || index >= GetObjectCount())
        return false;
    // Later entries move down by one: after index 1 of four is deleted, the former index 2 is 1. A
    // loop that deletes several should run from the end.
    entries_.erase(entries_.begin() + index);
    return true;
}

Int32 InExcludeData::GetFlags(Int32 index) const
{
    return index >= 0 && index < GetObjectCount() ? entries_[size_t(index)].flags : 0;
}

bool UnitScaleData::Equals(const CustomDataType& o) const
{
    const auto& u = static_cast<const UnitScaleData&>(o);
    return scale_ == u.scale_ && unit_ == u.unit_;
}

Bool UnitScaleData::Write(HyperFile* hf) const
{
    return hf->WriteFloat(scale_) && hf->WriteInt32(unit_);
}

Bool UnitScaleData::Read(HyperFile* hf)
{
    Float s = 0;
    Int32 u = 0;
    if (!hf->ReadFloat(&s) || !hf->ReadInt32(&u))
        return false;
    // Going through SetUnitScale applies its checks to file data too; a bad scale or unit fails
    // the read and leaves the old value in place.
    return SetUnitScale(s, DOCUMENT_UNIT(u));
}

Bool UnitScaleData::SetUnitScale(Float scale, DOCUMENT_UNIT unit)
{
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with zero and negative scales.
    if (!(scale > 0.0) || !std::isfinite(scale) || metresOf(unit) == 0.0)
        return false;
    scale_ = scale;
    unit_ = unit;
    return true;
}

void UnitScaleData::GetUnitScale(Float& scale, DOCUMENT_UNIT& unit) const
{
    scale = scale_;
    unit = unit_;
}

Float UnitScaleData::GetMetres() const
{
    // A scale of 2.5 in centimetres gives 2.5 * 0.01 = 0.025 metres.
    return scale_ * metresOf(unit_);
}

// The result is the factor that turns a length in from's units into to's: from 1 metre to 1
// centimetre it is 1.0 / 0.01 = 100. On failure result is left unchanged.
Bool CalculateTranslationScale(const UnitScaleData* from, const UnitScaleData* to, Float& result)
{
    if (from == nullptr || to == nullptr || from->GetMetres() <= 0.0 || to->GetMetres() <= 0.0)
        return false;
    result = from->GetMetres() / to->GetMetres();
    return true;
}

Bool PriorityData::Write(HyperFile* hf) const
{
    return hf->WriteContainer(values_);
}

Bool PriorityData::Read(HyperFile* hf)
{
    return hf->ReadContainer(&values_, true);
}

Bool Gradient::Write(HyperFile* hf) const
{
    if (!hf->WriteInt32(Int32(knots_.size())))
        return false;
    // The order of the fields here is the file format; Read takes them in this same order.
    for (const GradientKnot& k : knots_)
        if (!hf->WriteVector(k.col) || !hf->WriteFloat(k.brightness) || !hf->WriteFloat(k.pos) || !hf->WriteFloat(k.bias) ||
            !hf->WriteInt32(k.index) || !hf->WriteInt32(k.interpolation))
            return false;
    return true;
}

Bool Gradient::Read(HyperFile* hf)
{
    Int32 n = 0;
    if (!hf->ReadInt32(&n) || n < 0 || n > kMaxEntries)
        return false;
    knots_.clear();
    for (Int32 i = 0; i < n; ++i)
    {
        GradientKnot k;
        if (!hf->ReadVector(&k.col) || !hf->ReadFloat(&k.brightness) || !hf->ReadFloat(&k.pos) || !hf->ReadFloat(&k.bias) ||
            !hf->ReadInt32(&k.index) || !hf->ReadInt32(&k.interpolation))
            return false;
        knots_.push_back(k);
    }
    return true;
}

GradientKnot Gradient::GetKnot(Int32 index) const
{
    // An index out of range yields a default knot, so a caller that must tell the two apart has to
    // check against GetKnotCount first.
    return index >= 0 && index < GetKnotCount() ? knots_[size_t(index)] : GradientKnot();
}

Int32 Gradient::InsertKnot(const GradientKnot& knot)
{
    knots_.push_back(knot);
    // The caller's index is replaced by the position in the list, so the third knot inserted gets
    // 2. Knots stay in order of insertion and are not sorted by pos.
    knots_.back().index = Int32(knots_.size()) - 1;
    return knots_.back().index;
}

Bool Gradient::SetKnot(Int32 index, const GradientKnot& knot)
{
    if (index < 0 || index >= GetKnotCount())
        return false;
    knots_[size_t(index)] = knot;
    return true;
}

bool LayerSet::Equals(const CustomDataType& o) const
{
    const auto& l = static_cast<const LayerSet&>(o);
    // Names are compared in their stored order, so the same layers selected in a different order
    // make the sets unequal.
    return mode_ == l.mode_ && names_ == l.names_;
}

Bool LayerSet::Write(HyperFile* hf) const
{
    // The mode comes before the count, and Read relies on that order.
    if (!hf->WriteInt32(mode_) || !hf->WriteInt32(Int32(names_.size())))
        return false;
    for (const String& n : names_)
        if (!hf->WriteString(n))
            return false;
    return true;
}

Bool LayerSet::Read(HyperFile* hf)
{
    Int32 n = 0;
    if (!hf->ReadInt32(&mode_) || !hf->ReadInt32(&n) || n < 0 || n > kMaxEntries)
        return false;
    names_.clear();
    for (Int32 i = 0; i < n; ++i)
    {
        String s;
        if (!hf->ReadString(&s))
            return false;
        names_.push_back(s);
    }
    return true;
}

Bool LayerSet::IsLayerEnabled(const String& name) const
{
    for (const String& n : names_)
        if (n == name)
            return true;
    return false;
}

// Selecting a name that is present or deselecting one that is absent changes nothing, so selecting
// twice adds no second entry.
void LayerSet::SelectLayer(const String& name, Bool on)
{
    const bool has = IsLayerEnabled(name);
    if (on && !has)
        names_.push_back(name);
    else if (!on && has)
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name)
            {
                names_.erase(names_.begin() + std::ptrdiff_t(i));
                // The erase shifts the later names down and shortens the list, so the loop stops
                // here and does not go on with a stale position.
                break;
            }
}

BitmapButtonStruct::BitmapButtonStruct(BaseList2D* op, const DescID& descId, Int32 dirtyCount) : id(descId), dirty(dirtyCount)
{
    node.SetLink(op);
}

bool BitmapButtonStruct::Equals(const CustomDataType& o) const
{
    const auto& b = static_cast<const BitmapButtonStruct&>(o);
    return node == b.node && id == b.id && dirty == b.dirty;
}

Bool BitmapButtonStruct::Write(HyperFile* hf) const
{
    // The depth is written ahead of the levels so that Read knows how many follow, at three
    // integers each: an id of depth 2 takes six.
    if (!hf->WriteGeData(GeData(node)) || !hf->WriteInt32(dirty) || !hf->WriteInt32(id.GetDepth()))
        return false;
    for (Int32 i = 0; i < id.GetDepth(); ++i)
        if (!hf->WriteInt32(id[i].id) || !hf->WriteInt32(id[i].dtype) || !hf->WriteInt32(id[i].creator))
            return false;
    return true;
}

Bool BitmapButtonStruct::Read(HyperFile* hf)
{
    GeData d;
    Int32 depth = 0;
    // The depth is checked before any level is read, so a damaged count cannot drive the loop
    // below past three levels.
    if (!hf->ReadGeData(&d) || !hf->ReadInt32(&dirty) || !hf->ReadInt32(&depth) || depth < 0 || depth > 3)
        return false;
    if (const BaseLink* l = d.GetBaseLink())
        node = *l;
    // PushId appends, so the id must start empty or the levels read would land behind the old
    // ones.
    id = DescID();
    for (Int32 i = 0; i < depth; ++i)
    {
        DescLevel level;
        if (!hf->ReadInt32(&level.id) || !hf->ReadInt32(&level.dtype) || !hf->ReadInt32(&level.creator))
            return false;
        id.PushId(level);
    }
    return true;
}

Bool MaterialPreviewData::Write(HyperFile* hf) const
{
    return hf->WriteContainer(settings);
}

Bool MaterialPreviewData::Read(HyperFile* hf)
{
    return hf->ReadContainer(&settings, true);
}
