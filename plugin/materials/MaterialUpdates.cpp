// Keeping the engine materials in step with the document: the change scan that creates,
// re-converts and removes links, the queue of materials for the next scan, the material preview
// rendered through a root graph of its own, and the document helpers.
#include "MaterialUpdates.h"

#include <algorithm>

#include "MatManager.h"
#include "ConversionHelpers.h"
#include "MaterialIds.h"
#include "PluginParameterIds.h"
#include "core/ApiChecker.h"
#include "core/ChangeFlush.h"
#include "core/HostParameters.h"
#include "core/MaterialHousekeeping.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/PreviewBitmap.h"
#include "core/LiveState.h"

namespace materialUpdates {

// Keys in a material's own container. SCAN_MARK holds the number of the last collection that
// reached the material, and IDENTITY_MARK the token that correctMaterialPointers stores.
enum : Int32 {
    SCAN_MARK = 99002,
    IDENTITY_MARK = 99004,
    PREF_CHECK_PAINT_TEXTURES = 54,
};

BaseMaterial* mixComponent(BaseMaterial* mix, Int32 id)
{
    return static_cast<BaseMaterial*>(getParameterLink(*mix, id, Mbase));
}

// Looks at the two direct slots only: a mix that holds the component through another mix is not
// matched. A null component would equal an empty slot, so pass a real material.
bool mixesMaterial(BaseMaterial* mix, BaseMaterial* component)
{
    return mix != nullptr && mix->GetType() == ID_ZIZUZA_MIX_MATERIAL &&
           (mixComponent(mix, ZMIX_FIRST_MATERIAL) == component || mixComponent(mix, ZMIX_SECOND_MATERIAL) == component);
}

// A material the final render leaves out: unused, while its video-post option 1024 is on.
bool leftOutOfFinalRender(const MatManager& manager, BaseMaterial* material)
{
    LiveState* live = liveState();
    if (live == nullptr || !live->finalRenderActive.load() || !live->leaveUnusedMaterialsOut)
        return false;
    return manager.unusedMaterials.Find(material) >= 0;
}

// Sets the flag for the lifetime of the scope.
class FlagScope
{
public:
    // The end of the scope writes 0 rather than the earlier value, so a nested scope on the same
    // flag would clear it too early. Both users therefore return first if the flag is already set.
    explicit FlagScope(Int32& flag) : flag_(flag) { flag_ = 1; }
    ~FlagScope() { flag_ = 0; }
    // A copy would clear the flag when it dies, while the first scope is still running.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    Int32& flag_;
};

} // namespace materialUpdates

using namespace materialUpdates;

Int32 MaterialUpdates::countSceneMaterials() const
{
    Int32 count = 0;
    if (manager_.doc != nullptr)
        for (BaseMaterial* m = manager_.doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            ++count;
    return count;
}

bool MaterialUpdates::c4dmatIsValid(BaseDocument* document, BaseMaterial* material)
{
    // The leading :: picks the free function; without it the call would find this member again and
    // recurse without end.
    return ::c4dmatIsValid(document, material);
}

void MaterialUpdates::recursiveAddMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list, Int32 mark)
{
    std::vector<const BaseMaterial*> visiting;
    collectMaterials(material, list, mark, visiting);
}

// Walks depth first and lists components before the mix that uses them, so a mix is converted
// after its parts. With A mixing B and C, and B mixing A and D, a start at A gives D, B, C, A: the
// way back to A stops at the visiting check. Null slots add nothing.
void MaterialUpdates::collectMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list, Int32 mark,
                                       std::vector<const BaseMaterial*>& visiting)
{
    if (material == nullptr)
        return;
    if (BaseContainer* bc = material->GetDataInstance())
        bc->SetInt32(SCAN_MARK, mark);
    if (material->GetType() == ID_ZIZUZA_MIX_MATERIAL)
    {
        BaseMaterial* first = mixComponent(material, ZMIX_FIRST_MATERIAL);
        BaseMaterial* second = mixComponent(material, ZMIX_SECOND_MATERIAL);
        // A mix linked directly to itself is left out along with its components, though it already
        // carries the mark. If it was the starting material, the list stays empty.
        if (first == material || second == material)
            return;
        // A mix that reaches itself through others: the way back is a leaf.
        if (std::find(visiting.begin(), visiting.end(), material) != visiting.end())
        {
            info(String("Mix material ") + material->GetName() + String(" contains itself; the collection stops there"));
            return;
        }
        visiting.push_back(material);
        for (BaseMaterial* component : {first, second})
            collectMaterials(component, list, mark, visiting);
        visiting.pop_back();
    }
    // A component shared by several mixes, or set in both slots of one, is listed once, at its
    // first place.
    if (list.Find(material) < 0)
        list.Push(material);
}

static Int32 scanMarkOf(BaseMaterial* material)
{
    const BaseContainer* bc = material != nullptr ? material->GetDataInstance() : nullptr;
    return bc != nullptr ? bc->GetInt32(SCAN_MARK) : 0;
}

// Takes up a material and whatever it mixes, for the next scan to link and convert. False means it
// was null, already queued or already linked.
bool MaterialUpdates::addNewMaterial(BaseMaterial* material, BaseDocument* document)
{
    if (material == nullptr || manager_.queuedMaterials.Find(material) >= 0)
        return false;
    for (const MatLink& l : manager_.links)
        if (l.getC4Dmat() == material)
            return false;
    GeDynamicArray<BaseMaterial*> collected;
    // The mark is one above the stored one, so a material last marked 0 passes 1 to everything it
    // reaches.
    recursiveAddMaterials(material, collected, scanMarkOf(material) + 1);
    for (BaseMaterial* m : collected)
    {
        if (LOGOUT.load() & 2)
            info(String("++++ add New Material ->> ") + m->GetName());
        manager_.queuedMaterials.Push(m);
        manager_.queuedDocuments.Push(document);
    }
    return true;
}

namespace materialUpdates {

// Null when the link holds no host link or it no longer resolves in the document; the scan takes
// that as a removed material.
BaseMaterial* linkedMaterial(const MatLink& link, BaseDocument* doc)
{
    return link.materialLink() != nullptr ? static_cast<BaseMaterial*>(link.materialLink()->GetLink(doc, 0)) : nullptr;
}

} // namespace materialUpdates

// One scan under the manager's lock: link the queue, update each link, then drop the dead ones.
// True means at least one material was converted; a removal or a skipped change alone leaves it
// false.
bool MaterialUpdates::checkAndUpdate(ApiChecker* checker, Int32)
{
    AutoLocker locker(manager_.lock);
    manager_.doc = manager_.getActDoc();
    manager_.colourProfile = manager_.doc != nullptr ? getSceneColorProfile(manager_.doc) : 0;
    if (manager_.doc == nullptr || manager_.previewMode || manager_.busy)
        return false;
    // From here to the return another scan or preview on this manager turns back at its busy test.
    FlagScope scanning(manager_.busy);
    ++manager_.checkCount;
    userMsg(String("<<< Mat checkAndUpdate  STARTED >>> "));
    const Float frame = Float(manager_.doc->GetTime().GetFrame(Float(manager_.doc->GetFps())));
    const Int32 started = GeGetTimer();
    manager_.paintTexture = rvlPrefs != nullptr && rvlPrefs->checkPaintTextures ? PaintTexture::GetSelectedTexture() : nullptr;

    // Comes before the loop so that new links are converted in this same scan.
    linkQueuedMaterials();
    bool changed = false;
    std::vector<Int32> gone;
    for (Int32 i = 0; i < manager_.getLinkCount(); ++i)
    {
        MatLink* l = &manager_.links[i];
        l->checkPass = manager_.checkCount;
        l->ready = 0;
        BaseMaterial* material = linkedMaterial(*l, manager_.doc);
        if (material == nullptr)
            gone.push_back(i);
        else if (updateLink(*l, material, checker, frame))
            changed = true;
        l->ready = 1;
    }
    // Removal waits until the loop is over and runs from the back, so the noted indexes stay
    // right. With 1 and 3 gone, removing 3 first leaves 1 in place; the other way round, 3 would
    // name the wrong link.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
    {
        MatLink& l = manager_.links[*it];
        l.deleteZizuzaMat();
        l.resetLink();
        manager_.links.Remove(*it);
    }
    // Stored only after all links were compared with the previous scan's frame; set earlier, no
    // animated material would see the frame move.
    manager_.lastFrame = frame;
    userMsg(String("<<< Mat checkAndUpdate  FINISHED >>> time= ") + String::IntToString(GeGetTimer() - started) + String(" ms"));
    return changed;
}

// The document's materials without a link join the queue, and every queued material that is
// still valid and not left out of the final render gets a link, to be converted by the scan.
void MaterialUpdates::linkQueuedMaterials()
{
    const Int32 materialCount = countSceneMaterials();
    // The search of every link for every material runs only when the two counts differ.
    if (materialCount != manager_.getLinkCount())
    {
        for (BaseMaterial* m = manager_.doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        {
            bool linked = false;
            for (const MatLink& l : manager_.links)
                if (l.materialLink() != nullptr && l.materialLink()->GetLink(manager_.doc, 0) == m)
                    linked = true;
            if (!linked && manager_.queuedMaterials.Find(m) < 0)
                manager_.queuedMaterials.Push(m);
        }
        if (LOGOUT.load() != 0 && materialCount > manager_.getLinkCount())
            info(String::IntToString(materialCount - manager_.getLinkCount()) + String(" mat added"));
    }
    // The queue holds plain pointers, so each is checked against the document before use, as its
    // material may have been deleted while waiting.
    for (BaseMaterial* m : manager_.queuedMaterials)
        if (c4dmatIsValid(manager_.doc, m) && !leftOutOfFinalRender(manager_, m))
            if (MatLink* l = manager_.materialNodes.createApiMaterialWithLink(m))
            {
                l->ready = 0;
                // Makes the stored count differ from the material's real bits, so updateLink sees
                // the new link as changed.
                l->dirtyCount = -1;
            }
    // Materials left out of the final render are dropped here too; having no link, they are queued
    // again by a later scan that finds the counts different.
    manager_.queuedMaterials.FreeArray();
    manager_.queuedDocuments.FreeArray();
}

// Converts the link's material again when it changed, depends on objects, or is animated and
// the frame moved; a link told to skip once takes the change as seen. True when converted.
bool MaterialUpdates::updateLink(MatLink& link, BaseMaterial* material, ApiChecker* checker, Float frame)
{
    const Int32 bits = MaterialNodes::GetHDirtyBits(material);
    const bool dirty = bits != link.dirtyCount || link.objectDependent || (link.animated && frame != manager_.lastFrame);
    // The skip is used up only by a dirty link; an unchanged one keeps it for a later scan.
    if (dirty && link.skipOnce)
    {
        link.skipOnce = 0;
        link.dirtyCount = bits;
        return false;
    }
    if (!dirty)
        return false;
    if (LOGOUT.load() & 2)
        info(String("MATCHANGE: ") + material->GetName() + String("  BIT:") + String::IntToString(bits) + String("  RVL:") +
             handleText(link.materialNode));
    if (checker != nullptr)
        checker->collectApiNodes(String("checkAndUpdate"));
    link.prepareCheck();
    // A link made for a diffuse node whose material now needs a glossy one takes the else branch.
    if (MaterialNodes::neededZizuzaType(material) == link.nodeType)
    {
        // Cleared before converting, so a material that lost its animation or object dependence is
        // not converted again on old flags.
        link.animated = 0;
        link.objectDependent = 0;
        manager_.materialNodes.convertC4dMaterialToZizuza(material, &link);
        link.endCheck(manager_.keepUnused != 0);
    }
    else
    {
        manager_.materialNodes.changeMaterialType(material, &link);
        link.endCheck(manager_.keepUnused != 0);
        // The mixes of this material take the new node.
        for (MatLink& other : manager_.links)
            if (&other != &link && mixesMaterial(linkedMaterial(other, manager_.doc), material))
                ++other.dirtyCount;
    }
    // Read again after the conversion, so changes it made to the material itself do not count as
    // new ones.
    link.dirtyCount = MaterialNodes::GetHDirtyBits(material);
    return true;
}

// Renders into a root graph of its own and puts the materials' scene link ids back afterwards.
// Returns false without touching the links when input is missing, an update, scan or preview is
// running, or no device can be activated.
bool MaterialUpdates::createApiMaterialForPreview(ApiChecker*, BaseMaterial* material, BaseBitmap* bitmap, Int32 kind, Int32 samples,
                                                  COLORSPACETRANSFORMATION transform)
{
    AutoLocker locker(manager_.lock);
    if (samples < 1)
        samples = 32;
    if (material != nullptr)
        userMsg(String("Create preview:") + material->GetName() + String(" samples:") + String::IntToString(samples) + String("  ") +
                manager_.debugName + String(" bits:") + String::IntToString(Int32(material->GetHDirty(HDIRTYFLAGS_ALL))));
    LiveState* live = liveState();
    if (material == nullptr || bitmap == nullptr || (live != nullptr && live->updateInProgress.load()) || manager_.doc == nullptr ||
        manager_.previewMode || manager_.busy)
        return false;
    if (!checkActivateGPUS())
        return false;
    manager_.reset();
    // The reset forgot the document: the preview reads the one it was given.
    manager_.doc = manager_.liveDoc ? static_cast<BaseDocument*>(manager_.liveDoc->ForceGetLink()) : nullptr;
    FlagScope previewing(manager_.previewMode);
    const Int32 firstLink = manager_.getLinkCount();

    GeDynamicArray<BaseMaterial*> collected;
    recursiveAddMaterials(material, collected, scanMarkOf(material) + 1);
    if (!collected.Content())
        return false;
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiRootNodeGraph::create(2250000);
    if (root == nullptr)
        return false;
    noteOwnRootGraph(root);
    // The preview links must not be found through the materials, and the scene's links must
    // survive the preview: slot 1 goes back as it was.
    std::vector<Int64> sceneIds;
    for (BaseMaterial* m : collected)
        sceneIds.push_back(readMatIDs(m, MATERIAL_ID_LINK));
    MatLink* last = nullptr;
    // Components come first and the requested material last, so after the loop last is the link to
    // render.
    for (BaseMaterial* m : collected)
    {
        last = manager_.materialNodes.createApiMaterialInRootGraphWithLink(root, m);
        manager_.writeZizuzaLINKID(m, -1);
        manager_.materialNodes.convertC4dMaterialToZizuza(m, last);
    }
    const bool rendered = last != nullptr && makePreview(last->materialNode, bitmap, kind, samples, transform);
    // Runs whether or not the render succeeded; sceneIds and collected share their indexes.
    for (size_t i = 0; i < sceneIds.size(); ++i)
        if (collected[Int(i)]->GetDataInstance() != nullptr)
            writeMatIDs(collected[Int(i)], MATERIAL_ID_LINK, sceneIds[i]);
    forgetOwnRootGraph(root);
    root->destroy();
    // Takes the preview's links off the end until the count from before is reached. Their graph is
    // already destroyed, so they are only reset, without the deleteZizuzaMat call the scan makes.
    while (manager_.getLinkCount() > firstLink)
    {
        manager_.links[manager_.getLinkCount() - 1].resetLink();
        manager_.links.Remove(manager_.getLinkCount() - 1);
    }
    return rendered;
}

bool MaterialUpdates::correctMaterialPointers()
{
    BaseDocument* active = GetActiveDocument();
    if (active == nullptr)
        return false;
    for (BaseMaterial* m = active->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        if (BaseContainer* bc = m->GetDataInstance())
        {
            bc->SetInt32(SCAN_MARK, 0);
            // The token is written before it is read back for the identity mark, so the mark
            // equals the one in slot 0 and a copy of the material can be traced to its original.
            writeMaterialToken(m);
            bc->SetInt64(IDENTITY_MARK, materialToken(m));
        }
    return true;
}
