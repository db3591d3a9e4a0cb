/*
 * Finds, lists and removes materials of the active document, assigns them to objects, and holds a
 * small illumination model and container helpers. The search for unused materials starts from the
 * full material list and strikes out what the tags of the collected objects carry, following mix
 * materials to their parts and instances to what they refer to; what is left is unused. The
 * editing functions wrap their changes in one undo step and notify the host with EventAdd.
 */
#include "MaterialHousekeeping.h"

#include <cmath>
#include <vector>

#include "ChangeFlush.h"
#include "api/zizuza.h"
#include "HierarchyData.h"
#include "HostParameters.h"
#include "Logging.h"
#include "PluginIds.h"
#include "ShaderTree.h"

namespace housekeeping {

// Used both for area lights and for the highlight computed by hand, so the two keep the same
// falloff.
constexpr Float kSpecularExponent = 5.0;
constexpr Int32 kHairMaterialLink = 1000;
constexpr Int32 kSkipBit = 78;
constexpr Int32 kRemoveDuplicatedMaterials = 12211;
constexpr Int32 kScanMark = 99002;
constexpr Int32 kIdentityMark = 99004;
constexpr Int32 kLinkType = 133;

bool isMix(const BaseMaterial* material)
{
    return material != nullptr && material->GetType() == ID_ZIZUZA_MIX_MATERIAL;
}

void removeAll(GeDynamicArray<BaseMaterial*>& list, BaseMaterial* material)
{
    // Runs backwards because Remove shifts the later entries down: in A, B, A the entries 2 and 0
    // go, and none is skipped.
    for (Int i = list.GetCount() - 1; i >= 0; --i)
        if (list[i] == material)
            list.Remove(i);
}

// The materials the object's tags carry, in tag order.
void gatherTagMaterials(BaseObject* op, GeDynamicArray<BaseMaterial*>& gathered)
{
    // A material carried by two tags is gathered twice, which does no harm to removeMatFromList.
    // Tags with an empty link add nothing.
    for (BaseTag* tag = op->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
    {
        if (tag->IsInstanceOf(Ttexture))
        {
            if (BaseMaterial* m = static_cast<TextureTag*>(tag)->GetMaterial())
                gathered.Push(m);
        }
        else if (tag->IsInstanceOf(Thairmaterial))
            if (BaseList2D* m = getParameterLink(*tag, kHairMaterialLink, Mbase))
                gathered.Push(static_cast<BaseMaterial*>(m));
    }
}

String addressText(const void* p)
{
    return String::HexToString(UInt64(reinterpret_cast<uintptr_t>(p)), true);
}

} // namespace housekeeping

using namespace housekeeping;

// Adds the material and, for a mix, both linked materials with all their own parts. The material
// is pushed before its links are followed, so the Find test above also ends mixes that refer back
// to each other: for A to B to A the list ends as A, B.
void getMixMatChilds(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list)
{
    if (material == nullptr || list.Find(material) >= 0)
        return;
    list.Push(material);
    if (!isMix(material))
        return;
    getMixMatChilds(static_cast<BaseMaterial*>(getParameterLink(*material, 1271, Mbase)), list);
    getMixMatChilds(static_cast<BaseMaterial*>(getParameterLink(*material, 1272, Mbase)), list);
}

void removeMatFromList(GeDynamicArray<BaseMaterial*>& found, GeDynamicArray<BaseMaterial*>& list)
{
    // A mix in use keeps its parts in use too, so its whole family is struck from the list. Each
    // mix gets a fresh family list; a shared one would stop the walk at materials already seen.
    for (BaseMaterial* m : found)
    {
        removeAll(list, m);
        if (!isMix(m))
            continue;
        GeDynamicArray<BaseMaterial*> family;
        getMixMatChilds(m, family);
        for (BaseMaterial* member : family)
            removeAll(list, member);
    }
}

// On return, materials holds the unused ones, provided it came in empty. With renderVisibleOnly,
// objects hidden from rendering do not count as users; with skipBit78, neither do objects that
// carry that bit. A skipped object ends its instance chain as well.
void findUsedMaterials(BaseDocument* doc, GeDynamicArray<BaseMaterial*>& materials, GeDynamicArray<BaseMaterial*>&, Int32 renderVisibleOnly, Int32 skipBit78)
{
    if (doc == nullptr)
        return;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        materials.Push(m);
    GeDynamicArray<HierarchyData> records;
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        realObjCollector(doc, &records, op, HierarchyData(1), -1);
    for (const HierarchyData& record : records)
    {
        std::vector<BaseObject*> passed;
        for (BaseObject* op = record.object; op != nullptr;)
        {
            if (renderVisibleOnly && record.renderVisible == 0)
                break;
            if (skipBit78 && op->GetNBit(kSkipBit))
                break;
            GeDynamicArray<BaseMaterial*> gathered;
            gatherTagMaterials(op, gathered);
            removeMatFromList(gathered, materials);
            passed.push_back(op);
            if (op->GetType() != Oinstance)
                break;
            // An instance carries what it refers to; a chain that comes back ends.
            op = static_cast<BaseObject*>(getParameterLink(*op, INSTANCEOBJECT_LINK, Obase));
            // Instance A referring to B and B back to A: passed holds A and B when A comes up
            // again, and the walk stops. An empty link ends it through the loop condition.
            if (std::find(passed.begin(), passed.end(), op) != passed.end())
                break;
        }
    }
}

void removeUnusedMaterials()
{
    BaseDocument* doc = GetActiveDocument();
    if (doc == nullptr)
        return;
    GeDynamicArray<BaseMaterial*> unused, second;
    // Both filters are off, so a material used only by a hidden object is kept.
    findUsedMaterials(doc, unused, second, 0, 0);
    doc->StartUndo();
    info(String("------- UNUSED MATERIALS -------"));
    // The undo step keeps the materials: one undo brings them all back.
    for (BaseMaterial* m : unused)
    {
        // The undo entry must come before Remove, while the material is still in the document.
        doc->AddUndo(UNDOTYPE_DELETE, m);
        m->Remove();
    }
    EventAdd();
    doc->EndUndo();
}

void removeDuplicatedMaterials()
{
    BaseDocument* doc = GetActiveDocument();
    if (doc == nullptr)
        return;
    info(String("removeDuplicatedMaterials"));
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        if (BaseContainer* bc = m->GetDataInstance())
        {
            // Both entries are made equal in every material before the host's command runs.
            bc->SetInt32(kScanMark, 0);
            bc->SetInt64(kIdentityMark, 0);
        }
    CallCommand(kRemoveDuplicatedMaterials, 0);
}

void checkAndFixMaterials()
{
    BaseDocument* doc = GetActiveDocument();
    BaseMaterial* material = doc != nullptr ? doc->GetActiveMaterial() : nullptr;
    if (material == nullptr)
        return;
    doc->StartUndo();
    info(String("------- UNUSED MATERIALS -------"));
    GeDynamicArray<GeListNode*> all;
    collectAllShaders(all, material, 1);
    // The address tells apart shaders that have the same name.
    for (Int i = 0; i < all.GetCount(); ++i)
        info(String::IntToString(Int32(i)) + String("-SHD: ") + static_cast<BaseList2D*>(all[i])->GetName() + String(" / ") + addressText(all[i]));
    GeDynamicArray<BaseList2D*> used;
    collectLinkedShaders(used, material, 1);
    for (Int i = 0; i < used.GetCount(); ++i)
        info(String::IntToString(Int32(i)) + String("-USED: ") + used[i]->GetName() + String(" / ") + addressText(used[i]));
    EventAdd();
    doc->EndUndo();
}

void findDoubleMaterials()
{
    BaseDocument* doc = GetActiveDocument();
    if (doc == nullptr)
        return;
    // Compares every material with every other one, so an equal pair is logged twice, once from
    // each side.
    for (BaseMaterial* a = doc->GetFirstMaterial(); a != nullptr; a = a->GetNext())
        for (BaseMaterial* b = doc->GetFirstMaterial(); b != nullptr; b = b->GetNext())
        {
            if (a == b || a->GetDataInstance() == nullptr || b->GetDataInstance() == nullptr)
                continue;
            const BaseContainer first = *a->GetDataInstance(), other = *b->GetDataInstance();
            if (first == other)
                info(String("DOUBLE ") + a->GetName() + String(" = ") + b->GetName());
        }
}

// Reuses a texture tag that carries oldMaterial, or makes a new one. With oldMaterial null, a tag
// without a selection restriction fits as well. If several fit, the last one wins, since the loop
// does not stop at the first.
void assignMaterialToObject(BaseDocument* doc, BaseObject* object, BaseMaterial* oldMaterial, BaseMaterial* newMaterial)
{
    if (object == nullptr || doc == nullptr)
        return;
    doc->SetActiveObject(object, SELECTION_NEW);
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, object);
    TextureTag* chosen = nullptr;
    for (BaseTag* tag = object->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
    {
        if (!tag->IsInstanceOf(Ttexture))
            continue;
        auto* t = static_cast<TextureTag*>(tag);
        if (t->GetMaterial() == oldMaterial)
            chosen = t;
        else if (oldMaterial == nullptr && !getParameterString(*t, TEXTURETAG_RESTRICTION).Content())
            chosen = t;
    }
    const bool made = chosen == nullptr;
    if (made)
        chosen = static_cast<TextureTag*>(object->MakeTag(Ttexture));
    if (chosen != nullptr && newMaterial != nullptr)
    {
        // Only a new tag is given UVW projection; a reused one keeps the projection it had.
        chosen->SetParameter(DescID(TEXTURETAG_MATERIAL), GeData(newMaterial), DESCFLAGS_SET_0);
        if (made)
            chosen->SetParameter(DescID(TEXTURETAG_PROJECTION), GeData(Int32(TEXTURETAG_PROJECTION_UVW)), DESCFLAGS_SET_0);
        doc->SetActiveTag(chosen, SELECTION_NEW);
        object->Message(MSG_UPDATE);
    }
    doc->EndUndo();
    EventAdd();
    // Nothing to flush before the engine runs; a flush then would only build its singletons.
    if (Zizuza::apiMode_Shared_isStarted())
        ApiUpdate(true, String("PR"));
}

// Only addresses are compared and the material is not read, so the caller may pass a pointer whose
// material has since been deleted.
bool c4dmatIsValid(BaseDocument* doc, BaseMaterial* material)
{
    if (doc == nullptr || material == nullptr)
        return false;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        if (m == material)
            return true;
    return false;
}

void resetLinksInBC(BaseContainer* container)
{
    if (container == nullptr)
        return;
    // The ids are collected first and emptied afterwards, so the container does not change while
    // it is being browsed.
    std::vector<Int32> links;
    BrowseContainer browse(container);
    Int32 id = 0;
    const GeData* data = nullptr;
    while (browse.GetNext(&id, &data))
        if (data != nullptr && data->GetType() == kLinkType)
            links.push_back(id);
    for (Int32 link : links)
        container->SetData(link, GeData());
}

// Sums the light of all components into the cache. The factors stored per component leave out the
// light's colour, which enters only in the two sums. Components without a light or with a zero
// light vector are skipped and keep their old factors.
void SimpleIllumModel(VolumeData* vd, RayLightCache* rlc, void*)
{
    if (vd == nullptr || rlc == nullptr)
        return;
    Vector64 diffuseSum, specularSum;
    for (Int32 i = 0; i < rlc->cnt; ++i)
    {
        RayLightComponent* c = rlc->comp[i];
        if (c == nullptr || c->light == nullptr || c->lv.IsZero())
            continue;
        const RayLight& light = *c->light;
        const Vector64& l = c->lv;
        Bool nodif = false, nospec = false;
        if (light.lr != nullptr)
            CalcRestrictionInc(light.lr, vd->op, nodif, nospec);
        Vector64 d, s;
        if (light.ambient)
            d = Vector64(1.0);
        else if (light.type == RT_LT_AREA)
            vd->CalcArea(&light, nodif, nospec, kSpecularExponent, vd->ray.v, vd->p, vd->bumpn, vd->orign, vd->raybits, &d, &s);
        else
        {
            const Float cosa = Dot(vd->bumpn, l);
            // The product is negative when light and viewer are on opposite sides of the surface;
            // the diffuse part then stays zero. A contrast of 1 needs no power.
            if (!light.nodiffuse && !nodif && vd->cosc * cosa >= 0.0)
                d = Vector64(light.contrast == 1.0 ? std::fabs(cosa) : std::pow(std::fabs(cosa), light.contrast));
            if (!light.nospecular && !nospec)
            {
                // Compares the view ray with the light vector mirrored at the surface. Seen and
                // lit straight along the normal, cosb is 1 and the highlight full; at 0.5 it falls
                // to 0.5 to the fifth, about 0.03.
                const Float cosb = Dot(vd->ray.v, l - vd->bumpn * (2.0 * cosa));
                if (cosb > 0.0)
                    s = Vector64(std::pow(cosb, kSpecularExponent));
            }
        }
        c->rdiffuse = d;
        c->rspecular = s;
        diffuseSum += d * c->col;
        specularSum += s * c->col;
    }
    rlc->diffuse = diffuseSum;
    rlc->specular = specularSum;
}

// Both ends of the id range are included: 1000 to 1002 copies up to three entries. Entries of the
// target outside the range stay, and true is returned even when nothing matched.
bool copyBaseContainer(const BaseContainer* from, BaseContainer* to, Int32 firstId, Int32 lastId)
{
    if (from == nullptr || to == nullptr)
        return false;
    BrowseContainer browse(from);
    Int32 id = 0;
    const GeData* data = nullptr;
    while (browse.GetNext(&id, &data))
        if (id >= firstId && id <= lastId && data != nullptr)
            to->SetData(id, *data);
    return true;
}
