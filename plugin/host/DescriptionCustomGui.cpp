/*
 * Turns the objects set into a panel into a title and rows of label and value text. The setters
 * replace the whole list of links, and the readers resolve those links afresh on each call, so the
 * result follows objects that have gone since. Title and rows come from the first link that still
 * resolves: with a freed A before a living B, both describe B.
 */
#include "DescriptionCustomGui.h"

#include "BaseList2D.h"
#include "Description.h"
#include "GeDynamicArray.h"
#include "HostIds.h"

namespace {

// Types without a case here give an empty text, so their row shows a label alone.
String valueText(const GeData& v)
{
    switch (v.GetType())
    {
    case GeData::DA_LONG_ID: return String::IntToString(v.GetInt32());
    case GeData::DA_LLONG_ID: return String::IntToString(v.GetInt64());
    case GeData::DA_REAL_ID: return String::FloatToString(v.GetFloat());
    case GeData::DA_STRING_ID: return v.GetString();
    case GeData::DA_FILENAME_ID: return v.GetFilename().GetString();
    case GeData::DA_VECTOR_ID:
    {
        const Vector64 c = v.GetVector();
        return String::FloatToString(c.x) + String(" ") + String::FloatToString(c.y) + String(" ") + String::FloatToString(c.z);
    }
    case GeData::DA_ALIASLINK_ID:
    {
        const BaseList2D* target = v.GetLink(nullptr);
        return target ? target->GetName() : String("(none)");
    }
    default: return String();
    }
}

} // namespace

void DescriptionCustomGui::SetObject(BaseList2D* op)
{
    shown_.clear();
    if (op == nullptr)
        return;
    shown_.emplace_back();
    shown_.back().SetLink(op);
}

void DescriptionCustomGui::SetObjectList(const AtomArray& list)
{
    shown_.clear();
    // Entries that are not a BaseList2D fail the cast and are skipped, so the panel may hold fewer
    // objects than the list.
    for (Int32 i = 0; i < list.GetCount(); ++i)
        if (auto* op = dynamic_cast<BaseList2D*>(list.GetIndex(i)))
        {
            shown_.emplace_back();
            shown_.back().SetLink(op);
        }
}

void DescriptionCustomGui::GetObjectList(AtomArray& list) const
{
    // Flushing first means the caller's array ends up with the living objects alone, whatever it
    // held before.
    list.Flush();
    for (const BaseLink& l : shown_)
        if (BaseList2D* op = l.ForceGetLink())
            list.Append(op);
}

String DescriptionCustomGui::HostTitle() const
{
    for (const BaseLink& l : shown_)
        if (const BaseList2D* op = l.ForceGetLink())
            return op->GetName();
    return String("(nothing shown)");
}

std::vector<std::pair<String, String>> DescriptionCustomGui::HostFields() const
{
    std::vector<std::pair<String, String>> fields;
    BaseList2D* op = nullptr;
    for (const BaseLink& l : shown_)
        if ((op = l.ForceGetLink()) != nullptr)
            break;
    if (op == nullptr)
        return fields;
    Description* description = Description::Alloc();
    if (op->GetDescription(description, DESCFLAGS_DESC_0))
        description->HostBrowse([&](const DescID& id, const BaseContainer& bc, const DescID&) {
            // The first level's data type decides: groups, sub-containers and buttons have no
            // value to print, and hidden elements are left out as well.
            const Int32 type = id[0].dtype;
            if (type == DTYPE_GROUP || type == DTYPE_SUBCONTAINER || type == DTYPE_BUTTON || description->HostIsHidden(id))
                return;
            GeData value;
            op->GetParameter(id, value, DESCFLAGS_GET_0);
            fields.emplace_back(bc.GetString(DESC_NAME), valueText(value));
        });
    // Reached whether or not the description could be built; on failure the rows stay empty.
    Description::Free(description);
    return fields;
}
