// The live update's change checks: the dirty scan of the document's objects, the area lights,
// sun, sky and environment, and the live viewer's background and foreground images.
#include "zizuzaLive.h"

#include <vector>

#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "export/EnvironmentLinker.h"
#include "export/ExportIds.h"
#include "export/LightCollector.h"
#include "materials/ImageSequence.h"
#include "materials/MatManager.h"

namespace {

enum : Int32 {
    ENTRY_GROWTH = 1000,
    AREA_LIGHT_GROWTH = 1000,
    TEXTURE_MATERIAL = 1010,
    MATERIAL_COLOR_SHADER = 8000,
    DIFFUSE_MATERIAL_SHADER = 2517,
    BITMAP_SHADER_FILE = 1000,
    IMAGE_TEXTURE_PATH = 1100,
};

bool countsAsOther(Int32 type)
{
    return type == Olight || type == Osky || type == Obackground || type == Oforeground;
}

Int32 documentFrame(BaseDocument* doc)
{
    return doc->GetTime().GetFrame(doc->GetFps());
}

} // namespace

Int32 DirtyChecker::checkScene(BaseDocument* doc)
{
    objectDirtySum = otherDirtySum = 0;
    visited = objectChanges = otherChanges = 0;
    const Int32 before = Int32(entries.GetCount());
    if (doc != nullptr)
        for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        {
            Int32 level = 0;
            iterate(op, level, 0, 0);
        }
    while (entries.GetCount() > visited)
        entries.Pop();
    Int32 flags = 0;
    if (objectChanges > 0 || entries.GetCount() != before)
        flags |= UPDATEFLAG_GEOMETRY;
    if (otherChanges > 0)
        flags |= UPDATEFLAG_OTHERS;
    return flags;
}

void DirtyChecker::iterate(BaseObject* op, Int32& level, Int32 kind, Int32 force)
{
    if (op == nullptr)
        return;
    if (visited >= entries.GetCount())
        for (Int32 i = 0; i < ENTRY_GROWTH; ++i)
            entries.Push(BitChecker());
    BitChecker& entry = entries[visited];
    const Int32 value = Int32(op->GetHDirty(HDIRTYFLAGS_ALL) + op->GetDirty(DIRTYFLAGS_ALL));
    entry.changed = value != entry.lastDirty || force ? 1 : 0;
    if (entry.changed)
    {
        entry.object = op;
        entry.level = level;
        entry.kind = kind;
        force = 1;
        const Int32 type = op->GetType();
        if (type != Onull && type != Ocamera)
        {
            if (countsAsOther(type))
            {
                ++otherChanges;
                otherDirtySum += value;
            }
            else
            {
                ++objectChanges;
                objectDirtySum += value;
            }
        }
    }
    entry.lastDirty = value;
    ++visited;
    Int32 below = level + 1;
    if (op->IsInstanceOf(Obase))
    {
        iterate(op->GetCache(), below, 1, force);
        iterate(op->GetDeformCache(), below, 2, force);
    }
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        iterate(child, below, 0, force);
}

void ImageObject::reset()
{
    objectLink->SetLink(nullptr);
    lastObjectLink->SetLink(nullptr);
    lastMaterialLink->SetLink(nullptr);
    frame = 0;
    lastDirty = 0;
}

BaseMaterial* ImageObject::textureMaterial() const
{
    BaseObject* op = object();
    BaseTag* tag = op != nullptr ? op->GetTag(Ttexture) : nullptr;
    return tag != nullptr ? static_cast<BaseMaterial*>(getParameterLink(*tag, TEXTURE_MATERIAL, Mbase)) : nullptr;
}

Int32 ImageObject::isUpdated(Float atFrame)
{
    BaseObject* op = object();
    BaseMaterial* material = textureMaterial();
    if (op != nullptr)
    {
        Int32 dirty = Int32(op->GetHDirty(HDIRTYFLAGS_ALL) + op->GetHDirty(HDIRTYFLAGS_SHADER));
        if (material != nullptr)
        {
            dirty += Int32(material->GetHDirty(HDIRTYFLAGS_ALL));
            if (BaseList2D* linked = getParameterLink(*material, MATERIAL_COLOR_SHADER, 0))
                dirty += Int32(linked->GetHDirty(HDIRTYFLAGS_ALL));
        }
        if (dirty != lastDirty)
        {
            lastDirty = dirty;
            return 1;
        }
        if (animated && Int32(atFrame) != frame)
            return 1;
        if (material != nullptr && shader() != nullptr && (width != bitmap->GetBw() || height != bitmap->GetBh()))
            return 1;
    }
    BaseObject* last = static_cast<BaseObject*>(lastObjectLink->ForceGetLink());
    if (op == last)
    {
        if (material == lastMaterialLink->ForceGetLink())
            return 0;
        lastMaterialLink->SetLink(material);
        return 1;
    }
    lastObjectLink->SetLink(op);
    return 1;
}

Int32 ImageObject::reload(BaseDocument* doc, Int32 smooth)
{
    AutoLocker locked(lock);
    BaseObject* op = object();
    if (doc == nullptr || op == nullptr)
        return 0;
    const bool visible = op->GetRenderMode() != MODE_OFF;
    frame = documentFrame(doc);
    BaseMaterial* material = textureMaterial();
    if (material == nullptr || !visible)
        return 0;
    BaseList2D* found = nullptr;
    if (material->GetType() == Mmaterial)
        found = getParameterLink(*material, MATERIAL_COLOR_SHADER, 0);
    else if (material->GetType() == ID_ZIZUZA_MATERIAL)
        found = getParameterLink(*material, DIFFUSE_MATERIAL_SHADER, 0);
    shaderLink->SetLink(found);
    if (found == nullptr || width <= 0 || height <= 0)
        return 0;
    animated = isAnimatedBitmap(found);
    if (found->GetType() == Xbitmap || found->GetType() == ID_IMAGE_TEXTURE)
    {
        const String path = found->GetType() == Xbitmap ? getParameterFilename(*found, BITMAP_SHADER_FILE, Filename()).GetString()
                                                         : getParameterString(*found, IMAGE_TEXTURE_PATH);
        String file = correctFilePath(doc, Filename(path));
        if (animated)
            file = getImageSekansName(doc, found, file);
            AutoAlloc<BaseBitmap> loaded;
        if (loaded->Init(Filename(file)) != IMAGERESULT_OK || bitmap->Init(width, height, 32) != IMAGERESULT_OK)
            return 0;
        loaded->ScaleIt(bitmap, 256, smooth != 0, false);
        return 1;
    }
    if (matManager == nullptr)
        return 0;
    std::vector<UChar> buffer(size_t(width) * 4 * size_t(height));
    const COLORSPACETRANSFORMATION transform = getColorTransform(doc);
    const Int32 made = material->GetType() == ID_ZIZUZA_MATERIAL
                           ? matManager->RenderShader(material, static_cast<BaseShader*>(found), buffer.data(), nullptr, width, height, 1.0, transform)
                           : matManager->RenderChannel(material, doc, 0, buffer.data(), nullptr, width, height, 1.0, transform);
    if (!made || bitmap->Init(width, height, 32) != IMAGERESULT_OK)
        return 0;
    for (Int32 y = 0; y < height; ++y)
    {
        const UChar* row = buffer.data() + size_t(height - 1 - y) * size_t(width) * 4;
        for (Int32 x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, row[4 * x], row[4 * x + 1], row[4 * x + 2]);
    }
    return 1;
}

Int32 zizuzaLive::checkMaterialUpdates()
{
    exportBusy.store(1);
    Int32 result = 0;
    if (matManager != nullptr)
    {
        if (matManager->getDocument() == nullptr)
            matManager->setDocs(GetActiveDocument(), renderDoc);
        if (matManager->getActDoc() != nullptr && matManager->checkAndUpdate(&checker, 0))
            result = 1;
    }
    exportBusy.store(0);
    userMsg(String());
    return result;
}

void zizuzaLive::collectOthers(BaseDocument* doc, BaseObject* op, HierarchyData rec)
{
    if (op == nullptr)
        return;
    rec.object = op;
    rec.matrix = op->GetMg();
    rec.relativeRotation += op->GetRelRot();
    setHDATAVisibility(doc, op, rec);
    if (BaseObject* deformed = op->GetDeformCache())
        collectOthers(doc, deformed, rec);
    else if (BaseObject* cache = op->GetCache())
        collectOthers(doc, cache, rec);
    else if (rec.renderVisible && !op->GetBit(HOST_BIT_NOT_EXPORTED) && op->GetDeformMode())
    {
        if (op->IsInstanceOf(Olight))
        {
            const Int32 lightType = getParameterLong(*op, LIGHT_TYPE, -1);
            if (lightType == LIGHT_TYPE_AREA)
            {
                if (areaLightCount >= areaLights.GetCount())
                    for (Int32 i = 0; i < AREA_LIGHT_GROWTH; ++i)
                        areaLights.Push(HierarchyData(1));
                areaLights[areaLightCount++] = rec;
            }
            else if (lightType == LIGHT_TYPE_DISTANT && !sunFound)
            {
                if (envLinker != nullptr)
                    envLinker->setSunObject(op);
                sunFound = 1;
            }
        }
        else if (op->IsInstanceOf(Osky))
        {
            if (!skyFound)
            {
                if (envLinker != nullptr)
                    envLinker->setSkyObject(op);
                skyFound = 1;
            }
        }
        else if (op->IsInstanceOf(Obackground))
        {
            if (!backgroundFound)
            {
                background.setObject(op);
                backgroundFound = 1;
            }
        }
        else if (op->IsInstanceOf(Oforeground) && !foregroundFound)
        {
            foreground.setObject(op);
            foregroundFound = 1;
        }
    }
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        collectOthers(doc, child, rec);
}

Int32 zizuzaLive::checkOtherUpdates(BaseDocument* doc)
{
    if (activeDocument == nullptr || doc == nullptr)
        return 0;
    othersTimer.startTime(true);
    exportBusy.store(1);
    areaLights.FreeArray();
    sunFound = skyFound = backgroundFound = foregroundFound = areaLightCount = 0;
    HierarchyData rec(1);
    rec.renderVisible = 1;
    for (BaseObject* op = activeDocument->GetFirstObject(); op != nullptr; op = op->GetNext())
        collectOthers(activeDocument, op, rec);
    while (areaLights.GetCount() > areaLightCount)
        areaLights.Pop();
    Int32 flags = 0;
    bool reloadDue = false;
    if (!backgroundFound && background.object() != nullptr)
    {
        background.setObject(nullptr);
        reloadDue = true;
    }
    if (!foregroundFound && foreground.object() != nullptr)
    {
        foreground.setObject(nullptr);
        reloadDue = true;
    }
    if (envLinker != nullptr)
    {
        if (!skyFound)
            envLinker->setSkyObject(nullptr);
        if (!sunFound)
            envLinker->setSunObject(nullptr);
        if (envLinker->update(false, renderTarget) > 0)
            flags |= UPDATEFLAG_ENVIRONMENT;
    }
    if (Zizuza::ApiNode* main = mainGroupOf(renderTarget); main != nullptr && lightCollector != nullptr)
    {
        Zizuza::ApiNode* current = main->connectedNodeIx(unsigned(SLOT_AREALIGHT));
        if (areaLights.GetCount() > 0 || areaLights.GetCount() != lightCollector->getLightCount())
        {
            Zizuza::ApiNode* node = lightCollector->createLightMeshes(activeDocument, current, areaLights, float(sceneScale), flags);
            if (current != node)
            {
                main->connectToIx(unsigned(SLOT_AREALIGHT), node, true, false);
                flags |= UPDATEFLAG_LIGHTS;
            }
        }
    }
    const Float frame = Float(documentFrame(doc));
    // Both images are asked: each takes what it saw.
    const bool foregroundDue = foreground.isUpdated(frame) != 0;
    const bool backgroundDue = background.isUpdated(frame) != 0;
    if (foregroundDue || backgroundDue)
        reloadDue = true;
    if (reloadDue)
    {
        loadBackandForeBitmaps(1, activeDocument);
        flags |= UPDATEFLAG_BITMAPS;
    }
    othersTimer.endTime();
    userMsg(String("Check others time:") + String::FloatToString(othersTimer.getTimer()));
    exportBusy.store(0);
    return flags;
}

void zizuzaLive::loadBackandForeBitmaps(Int32 smooth, BaseDocument* doc)
{
    foregroundLoaded = backgroundLoaded = 0;
    foregroundLoaded = foreground.reload(doc, smooth);
    backgroundLoaded = background.reload(doc, smooth);
    foregroundPicture = foreground.bitmap;
    backgroundPicture = background.bitmap;
}
