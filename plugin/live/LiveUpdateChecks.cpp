// The live update's change checks: the materials through the material manager, and the area
// lights, sun, sky and environment and the live viewer's background and foreground images.
#include "LiveUpdateChecks.h"

#include "zizuzaLive.h"

#include "core/HostParameters.h"
#include "core/Logging.h"
#include "export/EnvironmentLinker.h"
#include "export/ExportIds.h"
#include "export/LightCollector.h"
#include "materials/MatManager.h"

namespace {

constexpr Int32 AREA_LIGHT_GROWTH = 1000;

} // namespace

Int32 LiveUpdateChecks::checkMaterialUpdates()
{
    live.exportBusy.store(1);
    Int32 result = 0;
    if (matManager != nullptr)
    {
        if (matManager->getDocument() == nullptr)
            matManager->setDocs(GetActiveDocument(), live.renderDoc);
        if (matManager->getActDoc() != nullptr && matManager->checkAndUpdate(&live.checker, 0))
            result = 1;
    }
    live.exportBusy.store(0);
    userMsg(String());
    return result;
}

void LiveUpdateChecks::collectOthers(BaseDocument* doc, BaseObject* op, HierarchyData rec)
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
                if (areaLightCount >= live.areaLights.GetCount())
                    for (Int32 i = 0; i < AREA_LIGHT_GROWTH; ++i)
                        live.areaLights.Push(HierarchyData(1));
                live.areaLights[areaLightCount++] = rec;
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
                live.background.setObject(op);
                backgroundFound = 1;
            }
        }
        else if (op->IsInstanceOf(Oforeground) && !foregroundFound)
        {
            live.foreground.setObject(op);
            foregroundFound = 1;
        }
    }
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        collectOthers(doc, child, rec);
}

Int32 LiveUpdateChecks::checkOtherUpdates(BaseDocument* doc)
{
    if (live.activeDocument == nullptr || doc == nullptr)
        return 0;
    live.othersTimer.startTime(true);
    live.exportBusy.store(1);
    live.areaLights.FreeArray();
    sunFound = skyFound = backgroundFound = foregroundFound = areaLightCount = 0;
    HierarchyData rec(1);
    rec.renderVisible = 1;
    for (BaseObject* op = live.activeDocument->GetFirstObject(); op != nullptr; op = op->GetNext())
        collectOthers(live.activeDocument, op, rec);
    while (live.areaLights.GetCount() > areaLightCount)
        live.areaLights.Pop();
    Int32 flags = 0;
    bool reloadDue = false;
    if (!backgroundFound && live.background.object() != nullptr)
    {
        live.background.setObject(nullptr);
        reloadDue = true;
    }
    if (!foregroundFound && live.foreground.object() != nullptr)
    {
        live.foreground.setObject(nullptr);
        reloadDue = true;
    }
    if (envLinker != nullptr)
    {
        if (!skyFound)
            envLinker->setSkyObject(nullptr);
        if (!sunFound)
            envLinker->setSunObject(nullptr);
        if (envLinker->update(false, live.renderTarget) > 0)
            flags |= UPDATEFLAG_ENVIRONMENT;
    }
    if (Zizuza::ApiNode* main = mainGroupOf(live.renderTarget); main != nullptr && lightCollector != nullptr)
    {
        Zizuza::ApiNode* current = main->connectedNodeIx(unsigned(SLOT_AREALIGHT));
        if (live.areaLights.GetCount() > 0 || live.areaLights.GetCount() != lightCollector->getLightCount())
        {
            Zizuza::ApiNode* node =
                lightCollector->createLightMeshes(live.activeDocument, current, live.areaLights, float(sceneScale), flags);
            if (current != node)
            {
                main->connectToIx(unsigned(SLOT_AREALIGHT), node, true, false);
                flags |= UPDATEFLAG_LIGHTS;
            }
        }
    }
    const Float frame = Float(doc->GetTime().GetFrame(doc->GetFps()));
    // Both images are asked: each takes what it saw.
    const bool foregroundDue = live.foreground.isUpdated(frame) != 0;
    const bool backgroundDue = live.background.isUpdated(frame) != 0;
    if (foregroundDue || backgroundDue)
        reloadDue = true;
    if (reloadDue)
    {
        loadBackandForeBitmaps(1, live.activeDocument);
        flags |= UPDATEFLAG_BITMAPS;
    }
    live.othersTimer.endTime();
    userMsg(String("Check others time:") + String::FloatToString(live.othersTimer.getTimer()));
    live.exportBusy.store(0);
    return flags;
}

void LiveUpdateChecks::loadBackandForeBitmaps(Int32 smooth, BaseDocument* doc)
{
    live.foregroundLoaded = live.backgroundLoaded = 0;
    live.foregroundLoaded = live.foreground.reload(doc, smooth);
    live.backgroundLoaded = live.background.reload(doc, smooth);
    live.foregroundPicture = live.foreground.bitmap;
    live.backgroundPicture = live.background.bitmap;
}
