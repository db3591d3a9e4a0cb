/*
 * Turns the host's object tree into lists of HierarchyData records and offers smaller walks over
 * the same tree. collectRealObjects and collectChilds fill in the object and its mesh group only;
 * realObjCollector also takes the matrix and lets setHDATAVisibility work out visibility, material
 * and tag settings. Records go down the tree by value, so a child starts with what its ancestors
 * set and changes nothing for its siblings. They point at objects and tags of the document, so a
 * list must not be used after those were deleted.
 */
#include "HierarchyData.h"

#include <algorithm>

#include "HostParameters.h"
#include "MyPrefs.h"
#include "api/zizuza.h"
#include "PluginTagIds.h"
#include "core/LiveState.h"

namespace {


// Fills a fresh settings object, so nothing from an ancestor's tag is mixed into it. matchByPath
// is only ever cleared here and needsObjectLayer only ever set, so a child's tag with default
// values does not undo what an ancestor's tag chose.
void readObjectTag(BaseTag& tag, HierarchyData& rec)
{
    ObjectTagSettings settings;
    settings.motionBlurType = getParameterLong(tag, OBJECTTAG_MOTION_BLUR, 1);
    rec.group = meshGroupOf(tag);
    settings.checkGeometry = getParameterLong(tag, OBJECTTAG_CHECK_GEOMETRY, 0);
    const Float visibility = getParameterReal(tag, OBJECTTAG_VISIBILITY, 1.0);
    rec.cameraVisible = getParameterLong(tag, OBJECTTAG_CAMERA_VISIBLE, 1);
    rec.shadowVisible = getParameterLong(tag, OBJECTTAG_SHADOW_VISIBLE, 1);
    if (getParameterBool(tag, OBJECTTAG_MATCH_BY_IDS, 0))
        rec.matchByPath = 0;
    const Int32 force = getParameterLong(tag, OBJECTTAG_FORCE_LAYER, 0);
    settings.layerId = getParameterLong(tag, OBJECTTAG_LAYER_ID, 1);
    const Int32 tagNumber1310 = getParameterLong(tag, OBJECTTAG_NUMBER_1310, 1);
    rec.particleMode = getParameterLong(tag, OBJECTTAG_PARTICLE_MODE, 0);
    settings.renderAsHair = getParameterLong(tag, OBJECTTAG_RENDER_AS_HAIR, 0);
    settings.subdivisionLevel = getParameterLong(tag, OBJECTTAG_SUBD_LEVEL, 0);
    settings.subdivisionSharpness = getParameterReal(tag, OBJECTTAG_SUBD_SHARPNESS, 0.0);
    settings.objectTag = &tag;
    rec.visibility = visibility;
    // Layer id 1 and number 1 are the defaults and ask for nothing; a layer id of 2 is enough to
    // need an object layer.
    if (force != 0 || settings.layerId > 1 || tagNumber1310 > 1)
        rec.needsObjectLayer = 1;
    rec.setTagSettings(settings);
}

bool allGroupsMovable()
{
    // The preference is ignored during a final render. A missing live state counts as no final
    // render, missing preferences as the option being off.
    const bool finalRender = liveState() != nullptr && liveState()->finalRenderActive.load() != 0;
    return !finalRender && rvlPrefs != nullptr && rvlPrefs->allMovable;
}

bool typeMatches(BaseObject* op, Int32 type)
{
    return type == -1 || op->GetType() == type;
}

void takeGroup(BaseObject* op, HierarchyData& rec)
{
    // An object without the tag keeps the group already in rec, which is how a group reaches the
    // objects below.
    if (BaseTag* tag = op->GetTag(ID_ZIZUZA_OBJECT_TAG))
        rec.group = meshGroupOf(*tag);
}

} // namespace

const Matrix64& HierarchyData::identityMatrix()
{
    // Built at the first call and shared by all callers, so the returned reference stays valid
    // while the program runs.
    static const Matrix64 identity;
    return identity;
}

const ObjectTagSettings& HierarchyData::defaultTagSettings()
{
    static const ObjectTagSettings none;
    return none;
}

Int32 meshGroupOf(BaseTag& objectTag)
{
    // Whatever number the tag stores, the result is a valid group: -3 becomes 0, and too high a
    // number becomes the last group.
    return std::clamp(getParameterLong(objectTag, OBJECTTAG_GROUP, 0), 0, Int32(MESH_GROUP_COUNT - 1));
}

// Expects rec with the parent's values and with matrix already set to that of op, since the
// texture matrix is copied from it. The order matters: render mode first, then tags, then what
// follows from their values, and the layer last.
void setHDATAVisibility(BaseDocument* doc, BaseObject* op, HierarchyData& rec)
{
    if (op == nullptr)
        return;
    switch (op->GetRenderMode())
    {
    case MODE_OFF:
        rec.renderVisible = 0;
        break;
    case MODE_ON:
        rec.renderVisible = 1;
        break;
    // Any other mode keeps the inherited value, while MODE_ON makes an object visible even below a
    // hidden parent.
    default:
        break;
    }

    // Remembers the last texture tag that has a material and no restriction. With such a tag
    // followed by a restricted one, the loop ends with textureTag null, and the candidate is put
    // back after it.
    TextureTag* candidate = nullptr;
    BaseMaterial* candidateMaterial = nullptr;
    for (BaseTag* tag = op->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
    {
        switch (tag->GetType())
        {
        case Ttexture:
        {
            auto* textureTag = static_cast<TextureTag*>(tag);
            BaseMaterial* material = textureTag->GetMaterial();
            if (getParameterString(*tag, TEXTURETAG_RESTRICTION).Content() || material == nullptr)
            {
                rec.textureTag = nullptr;
                rec.noTagMaterial = 1;
                rec.setTextureMatrix(rec.matrix);
            }
            else
            {
                candidate = textureTag;
                candidateMaterial = material;
                rec.textureTag = textureTag;
            }
            break;
        }
        case ID_ZIZUZA_OBJECT_TAG:
            readObjectTag(*tag, rec);
            break;
        case Tdisplay:
            // The object tag writes visibility as well, so whichever of the two comes later in the
            // tag list decides.
            if (getParameterBool(*tag, DISPLAYTAG_AFFECT_VISIBILITY, 1))
                rec.visibility = getParameterReal(*tag, DISPLAYTAG_VISIBILITY, 1.0);
            break;
        default:
            break;
        }
    }

    // Has to wait until the tags are read: only an object still in group 0 is moved to group 1, a
    // group chosen in a tag stays.
    if (rec.group == 0 && allGroupsMovable())
        rec.group = 1;
    // A visibility of 0.5 needs an object layer but still renders; 0.0 sets the layer flag and
    // also switches rendering off.
    if (rec.visibility != 1.0 || rec.cameraVisible == 0 || rec.shadowVisible == 0)
        rec.needsObjectLayer = 1;
    if (rec.visibility == 0.0)
        rec.renderVisible = 0;
    if (candidate != nullptr)
    {
        rec.textureTag = candidate;
        rec.setTextureMatrix(rec.matrix);
        rec.material = candidateMaterial;
    }
    // The layer can only switch rendering off, and as the last step it overrules MODE_ON.
    if (LayerObject* layer = op->GetLayerObject(doc))
    {
        const LayerData* data = layer->GetLayerData(doc);
        if (data != nullptr && !data->render)
            rec.renderVisible = 0;
    }
}

void collectRealObjects(BaseDocument* doc, std::vector<HierarchyData>* list, Int32 type)
{
    if (doc == nullptr || list == nullptr)
        return;
    HierarchyData rec(1);
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
    {
        // The same record serves all top-level objects, so without this reset the group of one
        // would pass to the next untagged one.
        rec.group = 0;
        takeGroup(op, rec);
        rec.object = op;
        if (typeMatches(op, type))
            list->push_back(rec);
        collectChilds(list, op->GetDown(), rec, type);
    }
}

void collectChilds(std::vector<HierarchyData>* list, BaseObject* first, HierarchyData rec, Int32 type)
{
    if (list == nullptr)
        return;
    for (BaseObject* op = first; op != nullptr; op = op->GetNext())
    {
        // Each sibling starts from the parent's record: a sibling's tag must not reach the next.
        HierarchyData own = rec;
        takeGroup(op, own);
        own.object = op;
        list->push_back(own);
        collectChilds(list, op->GetDown(), own, type);
    }
}

// Lists a parent before its children. An object that does not match type is left out, but its
// matrix, visibility and tags still shape the record its children receive.
void realObjCollector(BaseDocument* doc, GeDynamicArray<HierarchyData>* list, BaseObject* op, HierarchyData rec, Int32 type)
{
    if (op == nullptr || list == nullptr)
        return;
    rec.object = op;
    rec.matrix = op->GetMg();
    setHDATAVisibility(doc, op, rec);
    if (typeMatches(op, type))
        list->Push(rec);
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        realObjCollector(doc, list, child, rec, type);
}

void findCloneIndex(HierarchyData* rec)
{
    if (rec == nullptr || rec->object == nullptr)
        return;
    // -1 marks a missing index. The object's own container is asked first, then its cache
    // parent's; if both lack it, cloneIndex keeps its value.
    Int32 index = rec->object->GetDataInstance()->GetInt32(MOGRAPH_CLONE_INDEX, -1);
    if (index == -1)
        if (BaseObject* parent = rec->object->GetCacheParent())
            index = parent->GetDataInstance()->GetInt32(MOGRAPH_CLONE_INDEX, -1);
    if (index != -1)
        rec->cloneIndex = index;
}

void calcIP(BaseObject* op, ObjectPath& path)
{
    recIP(op, path);
}

void recIP(BaseObject* op, ObjectPath& path)
{
    // Iterative: a deep hierarchy must not deepen the stack.
    while (op != nullptr)
    {
        // The index is the number of siblings before the object. For the third child of the first
        // top-level object, 2 is put in front, then 0, which gives the path 0, 2.
        Int64 index = 0;
        for (BaseObject* pred = op->GetPred(); pred != nullptr; pred = pred->GetPred())
            ++index;
        path.prependIndex(index);
        // The top object of a cache has no parent above it, so the path goes on through the object
        // that owns the cache.
        op = op->GetUp() != nullptr ? op->GetUp() : op->GetCacheParent();
    }
}

String getObjeNames(GeDynamicArray<HierarchyData>& list)
{
    String names;
    // The separator follows the last name too: Cube and Sphere give "Cube, Sphere, ".
    for (Int i = 0; i < list.GetCount(); ++i)
        if (list[i].object != nullptr)
            names += list[i].object->GetName() + String(", ");
    return names;
}

BaseObject* findFirstObject(Int32 type)
{
    // Collects the whole active document and takes the first hit, parents before children.
    // IsInstanceOf also accepts derived types, unlike the exact comparison in typeMatches. Without
    // a document the list stays empty and the result is null.
    std::vector<HierarchyData> list;
    collectRealObjects(GetActiveDocument(), &list, -1);
    for (const HierarchyData& rec : list)
        if (rec.object->IsInstanceOf(type))
            return rec.object;
    return nullptr;
}

String getTypeName(Zizuza::ApiNode* node)
{
    if (node == nullptr)
        return String();
    const char* name = Zizuza::ApiInfo::getNodeTypeName(node->type());
    return String(name != nullptr ? name : "");
}

void changeRenderPerfects(BaseDocument* doc)
{
    if (doc == nullptr)
        return;
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        iterateRP(op);
}

void iterateRP(BaseObject* op)
{
    if (op == nullptr)
        return;
    // Changes the sphere in the document itself, not a record. The parameter is written only where
    // it is set, so a second pass writes nothing.
    if (op->IsInstanceOf(Osphere) && getParameterLong(*op, SPHERE_RENDER_PERFECT, 0) != 0)
        setParameterLong(*op, SPHERE_RENDER_PERFECT, 0);
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        iterateRP(child);
}
