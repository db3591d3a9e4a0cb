/*
 * Reads and writes single host parameters and looks up tags, materials and colour settings. Most
 * readers go through readParameter, which fills a GeData, and then decide whether to take its
 * value or the caller's default; the include/exclude list and the scene's colour profile come from
 * the container instead. The two material look-ups share one climb from an object towards its
 * generators and parents, and differ in what they collect and what stops them.
 */
#include "HostParameters.h"

namespace {

// One level, data type and creator 0, no flags: how every reader and writer addresses a
// parameter.
Bool readParameter(C4DAtom& node, Int32 id, GeData& data)
{
    return node.GetParameter(DescID(DescLevel(id, 0, 0)), data, DESCFLAGS_GET_0);
}

void writeParameter(C4DAtom& node, Int32 id, const GeData& data)
{
    node.SetParameter(DescID(DescLevel(id, 0, 0)), data, DESCFLAGS_SET_0);
}

constexpr Int32 kTextureTag = Ttexture;

// The walk shared by the material and texture tag look-ups: the object's own texture tags, else
// those of its generator or parent, until a tag stops it.
template <typename StopsClimb, typename Visit>
void climbTextureTags(BaseObject* op, StopsClimb stopsClimb, Visit visit)
{
    while (op != nullptr)
    {
        bool restricted = false;
        for (BaseTag* tag = op->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
        {
            if (!tag->IsInstanceOf(kTextureTag))
                continue;
            // The flag takes effect only after the loop, so the object's remaining texture tags
            // are still visited.
            if (getParameterString(*tag, TEXTURETAG_RESTRICTION).Content())
                restricted = true;
            visit(static_cast<TextureTag*>(tag));
        }
        if (restricted || stopsClimb())
            return;
        // The generator is preferred to the parent, so an object from a cache takes the textures
        // of the object that made it.
        op = op->GetCacheParent() != nullptr ? op->GetCacheParent() : op->GetUp();
    }
}

} // namespace

Int32 getParameterLong(C4DAtom& node, Int32 id, Int32 preset)
{
    GeData data;
    // The type test keeps a float from being cut to an integer: a stored 2.5 gives the preset.
    if (readParameter(node, id, data) && data.GetType() == DA_LONG)
        return data.GetInt32();
    return preset;
}

Bool getParameterBool(C4DAtom& node, Int32 id, Int32 preset)
{
    GeData data;
    // No type test here: an integer 5 or a float 2.5 reads as true. A preset other than 0 counts
    // as true.
    if (readParameter(node, id, data))
        return data.GetBool();
    return preset != 0;
}

Float getParameterReal(C4DAtom& node, Int32 id, Float preset)
{
    GeData data;
    // The result is not needed: a read that fills nothing leaves data with its empty type, which
    // is not DA_REAL, so the preset is returned.
    readParameter(node, id, data);
    return data.GetType() == DA_REAL ? data.GetFloat() : preset;
}

Vector64 getParameterVector(C4DAtom& node, Int32 id, Vector64 preset)
{
    GeData data;
    readParameter(node, id, data);
    return data.GetType() == DA_VECTOR ? data.GetVector() : preset;
}

BaseTime getParameterTime(C4DAtom& node, Int32 id, const BaseTime& preset)
{
    GeData data;
    readParameter(node, id, data);
    return data.GetType() == DA_TIME ? data.GetTime() : preset;
}

Filename getParameterFilename(C4DAtom& node, Int32 id, const Filename& preset)
{
    GeData data;
    if (readParameter(node, id, data))
        return data.GetFilename();
    return preset;
}

String getParameterString(C4DAtom& node, Int32 id)
{
    GeData data;
    if (readParameter(node, id, data))
        return data.GetString();
    return String();
}

BaseList2D* getParameterLink(GeListNode& node, Int32 id, Int32 instanceType)
{
    GeData data;
    if (!readParameter(node, id, data) || data.GetType() != DA_ALIASLINK)
        return nullptr;
    const BaseLink* link = data.GetBaseLink();
    // The link is resolved against the node's own document, and a target of another type gives
    // null just as a missing one does.
    return link != nullptr ? link->GetLink(node.GetDocument(), instanceType) : nullptr;
}

BaseList2D* getParameterLink(BaseList2D* node, Int32 id)
{
    if (node == nullptr)
        return nullptr;
    GeData data;
    readParameter(*node, id, data);
    if (data.GetType() != DA_ALIASLINK)
        return nullptr;
    const BaseLink* link = data.GetBaseLink();
    return link != nullptr ? link->GetLink(node->GetDocument()) : nullptr;
}

GeDynamicArray<BaseList2D*> getParameterInExclude(BaseDocument* doc, BaseList2D* node, Int32 id)
{
    GeDynamicArray<BaseList2D*> out;
    const BaseContainer* bc = node != nullptr ? node->GetDataInstance() : nullptr;
    if (bc == nullptr)
        return out;
    const auto* list = static_cast<const InExcludeData*>(bc->GetCustomDataType(id, CUSTOMDATATYPE_INEXCLUDE_LIST));
    if (list == nullptr)
        return out;
    // Entries that no longer resolve are dropped, so positions in out can differ from those in the
    // list.
    for (Int32 i = 0; i < list->GetObjectCount(); ++i)
        if (BaseList2D* entry = list->ObjectFromIndex(doc, i))
            out.Push(entry);
    return out;
}

void setParameterLong(C4DAtom& node, Int32 id, Int32 value)
{
    writeParameter(node, id, GeData(value));
}

void setParameterReal(C4DAtom& node, Int32 id, Float value)
{
    writeParameter(node, id, GeData(value));
}

BaseTag* getTag(BaseObject* op, long type)
{
    if (op == nullptr)
        return nullptr;
    for (BaseTag* tag = op->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
        if (tag->GetType() == type)
            return tag;
    return nullptr;
}

BaseSelect* getPolygonSelection(PolygonObject* op, const String& name)
{
    if (op == nullptr)
        return nullptr;
    for (BaseTag* tag = op->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
        if (tag->IsInstanceOf(Tpolygonselection) && tag->GetName() == name)
            return static_cast<SelectionTag*>(tag)->GetBaseSelect();
    return nullptr;
}

// Apart from a restricted tag, only a found material ends the climb, so a texture tag without one
// lets the parents' materials through. The count covers what was in materials before, so it has to
// come in empty for the climb to work.
void getObjectMaterials(BaseObject* op, Bool, GeDynamicArray<BaseMaterial*>& materials)
{
    climbTextureTags(
        op, [&] { return materials.GetCount() > 0; },
        [&](TextureTag* tag) {
            if (BaseMaterial* material = tag->GetMaterial())
                materials.Push(material);
        });
}

// A tag without a material is listed too, so tags can be longer than materials and the two do not
// pair up by index. tags has to come in empty, since its count ends the climb.
void getObjectTextureTags(BaseObject* op, Bool, GeDynamicArray<BaseMaterial*>& materials, GeDynamicArray<TextureTag*>& tags)
{
    climbTextureTags(
        op, [&] { return tags.GetCount() > 0; },
        [&](TextureTag* tag) {
            tags.Push(tag);
            if (BaseMaterial* material = tag->GetMaterial())
                materials.Push(material);
        });
}

Int32 getSceneColorProfile(BaseDocument* doc)
{
    const BaseContainer* bc = doc != nullptr ? doc->GetDataInstance() : nullptr;
    return bc != nullptr ? bc->GetInt32(DOCUMENT_COLORPROFILE) : 0;
}

COLORSPACETRANSFORMATION getColorTransform(BaseDocument* doc)
{
    if (doc == nullptr)
        return COLORSPACETRANSFORMATION_NONE;
    // A setting that is not stored as an integer reads as 0, so a document with neither gets
    // SRGB_TO_VIEW. Values other than 0 and 1 in either setting lead to no transform, except that
    // linear 1 looks only at whether the profile is 0.
    const Int32 linear = getParameterLong(*doc, DOCUMENT_LINEARWORKFLOW, 0);
    const Int32 profile = getParameterLong(*doc, DOCUMENT_COLORPROFILE, 0);
    if (linear == 1)
        return profile == 0 ? COLORSPACETRANSFORMATION_SRGB_TO_LINEAR : COLORSPACETRANSFORMATION_NONE;
    if (linear == 0 && profile == 0)
        return COLORSPACETRANSFORMATION_SRGB_TO_VIEW;
    if (linear == 0 && profile == 1)
        return COLORSPACETRANSFORMATION_LINEAR_TO_VIEW;
    return COLORSPACETRANSFORMATION_NONE;
}

Bool DocIsValid(BaseDocument* doc)
{
    if (doc == nullptr)
        return false;
    // doc is only compared with the open documents and never read through, so the pointer of a
    // closed document can be passed.
    for (BaseDocument* open = GetFirstDocument(); open != nullptr; open = open->GetNext())
        if (open == doc)
            return true;
    return false;
}

Bool isTriangle(const CPolygon& polygon)
{
    return polygon.IsTriangle();
}

Int32 textWidth(GeClipMap* map, String* text)
{
    return map != nullptr && text != nullptr ? map->GetTextWidth(*text) : 0;
}
