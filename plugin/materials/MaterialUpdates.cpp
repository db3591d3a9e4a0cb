// Keeping the engine materials in step with the document: the change scan that creates,
// re-converts and removes links, the queue of materials for the next scan, the material preview
// rendered through a root graph of its own, and the document helpers.
#include <algorithm>

#include "MatManager.h"
#include "ConversionHelpers.h"
#include "MaterialIds.h"
#include "src/pluginMixMaterial.h"
#include "core/ApiChecker.h"
#include "core/ChangeFlush.h"
#include "core/HostParameters.h"
#include "core/MaterialHousekeeping.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/PreviewBitmap.h"
#include "live/zizuzaLive.h"

namespace materialUpdates {

enum : Int32 {
    SCAN_MARK = 99002,
    IDENTITY_MARK = 99004,
    PREF_CHECK_PAINT_TEXTURES = 54,
};

BaseMaterial* mixComponent(BaseMaterial* mix, Int32 id)
{
    return static_cast<BaseMaterial*>(getParameterLink(*mix, id, Mbase));
}

bool mixesMaterial(BaseMaterial* mix, BaseMaterial* component)
{
    return mix != nullptr && mix->GetType() == ID_ZIZUZA_MIX_MATERIAL &&
           (mixComponent(mix, MIX_FIRST_MATERIAL) == component || mixComponent(mix, MIX_SECOND_MATERIAL) == component);
}

// A material the final render leaves out: unused, while its video-post option 1024 is on.
bool leftOutOfFinalRender(const MatManager& manager, BaseMaterial* material)
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || !live->finalRenderActive.load() || !live->leaveUnusedMaterialsOut)
        return false;
    return manager.unusedMaterials.Find(material) >= 0;
}

// Sets the flag for the lifetime of the scope.
class FlagScope
{
public:
    explicit FlagScope(Int32& flag) : flag_(flag) { flag_ = 1; }
    ~FlagScope() { flag_ = 0; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    Int32& flag_;
};

} // namespace materialUpdates

using namespace materialUpdates;

Int32 MatManager::countSceneMaterials() const
{
    Int32 count = 0;
    if (doc != nullptr)
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            ++count;
    return count;
}

bool MatManager::c4dmatIsValid(BaseDocument* document, BaseMaterial* material)
{
    return ::c4dmatIsValid(document, material);
}

void MatManager::recursiveAddMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list, Int32 mark)
{
    std::vector<const BaseMaterial*> visiting;
    collectMaterials(material, list, mark, visiting);
}

void MatManager::collectMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list, Int32 mark, std::vector<const BaseMaterial*>& visiting)
{
    if (material == nullptr)
        return;
    if (BaseContainer* bc = material->GetDataInstance())
        bc->SetInt32(SCAN_MARK, mark);
    if (material->GetType() == ID_ZIZUZA_MIX_MATERIAL)
    {
        BaseMaterial* first = mixComponent(material, MIX_FIRST_MATERIAL);
        BaseMaterial* second = mixComponent(material, MIX_SECOND_MATERIAL);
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
    if (list.Find(material) < 0)
        list.Push(material);
}

static Int32 scanMarkOf(BaseMaterial* material)
{
    const BaseContainer* bc = material != nullptr ? material->GetDataInstance() : nullptr;
    return bc != nullptr ? bc->GetInt32(SCAN_MARK) : 0;
}

bool MatManager::addNewMaterial(BaseMaterial* material, BaseDocument* document)
{
    if (material == nullptr || queuedMaterials.Find(material) >= 0)
        return false;
    for (const MatLink& l : links)
        if (l.getC4Dmat() == material)
            return false;
    GeDynamicArray<BaseMaterial*> collected;
    recursiveAddMaterials(material, collected, scanMarkOf(material) + 1);
    for (BaseMaterial* m : collected)
    {
        if (LOGOUT.load() & 2)
            info(String("++++ add New Material ->> ") + m->GetName());
        queuedMaterials.Push(m);
        queuedDocuments.Push(document);
    }
    return true;
}

bool MatManager::checkAndUpdate(ApiChecker* checker, Int32)
{
    AutoLocker locker(lock);
    doc = getActDoc();
    colourProfile = doc != nullptr ? getSceneColorProfile(doc) : 0;
    if (doc == nullptr || previewMode || busy)
        return false;
    FlagScope scanning(busy);
    ++checkCount;
    userMsg(String("<<< Mat checkAndUpdate  STARTED >>> "));
    const Float frame = Float(doc->GetTime().GetFrame(Float(doc->GetFps())));
    const Int32 started = GeGetTimer();
    paintTexture = rvlPrefs != nullptr && rvlPrefs->checkPaintTextures ? PaintTexture::GetSelectedTexture() : nullptr;

    const Int32 materialCount = countSceneMaterials();
    if (materialCount != getLinkCount())
    {
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        {
            bool linked = false;
            for (const MatLink& l : links)
                if (l.materialLink() != nullptr && l.materialLink()->GetLink(doc, 0) == m)
                    linked = true;
            if (!linked && queuedMaterials.Find(m) < 0)
                queuedMaterials.Push(m);
        }
        if (LOGOUT.load() != 0 && materialCount > getLinkCount())
            info(String::IntToString(materialCount - getLinkCount()) + String(" mat added"));
    }
    for (BaseMaterial* m : queuedMaterials)
        if (c4dmatIsValid(doc, m) && !leftOutOfFinalRender(*this, m))
            if (MatLink* l = createApiMaterialWithLink(m))
            {
                l->ready = 0;
                l->dirtyCount = -1;
            }
    queuedMaterials.FreeArray();
    queuedDocuments.FreeArray();

    bool changed = false;
    std::vector<Int32> gone;
    for (Int32 i = 0; i < getLinkCount(); ++i)
    {
        MatLink* l = &links[i];
        l->checkPass = checkCount;
        l->ready = 0;
        BaseMaterial* material = l->materialLink() != nullptr ? static_cast<BaseMaterial*>(l->materialLink()->GetLink(doc, 0)) : nullptr;
        if (material == nullptr)
        {
            gone.push_back(i);
            l->ready = 1;
            continue;
        }
        const Int32 bits = GetHDirtyBits(material);
        bool dirty = bits != l->dirtyCount || l->objectDependent || (l->animated && frame != lastFrame);
        if (dirty && l->skipOnce)
        {
            l->skipOnce = 0;
            l->dirtyCount = bits;
            dirty = false;
        }
        if (dirty)
        {
            if (LOGOUT.load() & 2)
                info(String("MATCHANGE: ") + material->GetName() + String("  BIT:") + String::IntToString(bits) + String("  RVL:") +
                     handleText(l->materialNode));
            if (checker != nullptr)
                checker->collectApiNodes(String("checkAndUpdate"));
            l->prepareCheck();
            if (neededZizuzaType(material) == l->nodeType)
            {
                l->animated = 0;
                l->objectDependent = 0;
                convertC4dMaterialToZizuza(material, l);
                l->endCheck(keepUnused != 0);
            }
            else
            {
                changeMaterialType(material, l);
                l->endCheck(keepUnused != 0);
                // The mixes of this material take the new node.
                for (MatLink& other : links)
                    if (&other != l && mixesMaterial(other.materialLink() != nullptr ? static_cast<BaseMaterial*>(other.materialLink()->GetLink(doc, 0)) : nullptr, material))
                        ++other.dirtyCount;
            }
            l->dirtyCount = GetHDirtyBits(material);
            changed = true;
        }
        l->ready = 1;
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
    {
        MatLink& l = links[*it];
        l.deleteZizuzaMat();
        l.resetLink();
        links.Remove(*it);
    }
    lastFrame = frame;
    userMsg(String("<<< Mat checkAndUpdate  FINISHED >>> time= ") + String::IntToString(GeGetTimer() - started) + String(" ms"));
    return changed;
}

bool MatManager::createApiMaterialForPreview(ApiChecker*, BaseMaterial* material, BaseBitmap* bitmap, Int32 kind, Int32 samples,
                                             COLORSPACETRANSFORMATION transform)
{
    AutoLocker locker(lock);
    if (samples < 1)
        samples = 32;
    if (material != nullptr)
        userMsg(String("Create preview:") + material->GetName() + String(" samples:") + String::IntToString(samples) + String("  ") + debugName +
                String(" bits:") + String::IntToString(Int32(material->GetHDirty(HDIRTYFLAGS_ALL))));
    zizuzaLive* live = RVLLIVE;
    if (material == nullptr || bitmap == nullptr || (live != nullptr && live->updateInProgress.load()) || doc == nullptr || previewMode || busy)
        return false;
    if (!checkActivateGPUS())
        return false;
    reset();
    // The reset forgot the document: the preview reads the one it was given.
    doc = liveDoc ? static_cast<BaseDocument*>(liveDoc->ForceGetLink()) : nullptr;
    FlagScope previewing(previewMode);
    const Int32 firstLink = getLinkCount();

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
    for (BaseMaterial* m : collected)
    {
        last = createApiMaterialInRootGraphWithLink(root, m);
        writeZizuzaLINKID(m, -1);
        convertC4dMaterialToZizuza(m, last);
    }
    const bool rendered = last != nullptr && makePreview(last->materialNode, bitmap, kind, samples, transform);
    for (size_t i = 0; i < sceneIds.size(); ++i)
        if (collected[Int(i)]->GetDataInstance() != nullptr)
            writeMatIDs(collected[Int(i)], MATERIAL_ID_LINK, sceneIds[i]);
    forgetOwnRootGraph(root);
    root->destroy();
    while (getLinkCount() > firstLink)
    {
        links[getLinkCount() - 1].resetLink();
        links.Remove(getLinkCount() - 1);
    }
    return rendered;
}

bool MatManager::correctMaterialPointers()
{
    BaseDocument* active = GetActiveDocument();
    if (active == nullptr)
        return false;
    for (BaseMaterial* m = active->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        if (BaseContainer* bc = m->GetDataInstance())
        {
            bc->SetInt32(SCAN_MARK, 0);
            writeMaterialToken(m);
            bc->SetInt64(IDENTITY_MARK, materialToken(m));
        }
    return true;
}
