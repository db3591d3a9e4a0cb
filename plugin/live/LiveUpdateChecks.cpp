// The live update's change checks: the materials through the material manager, and the area
// lights, sun, sky and environment and the live viewer's background and foreground images.
#include "LiveUpdateChecks.h"

#include <algorithm>

#include "zizuzaLive.h"

#include "core/HostParameters.h"
#include "core/Logging.h"
#include "export/EnvironmentLinker.h"
#include "export/ExportIds.h"
#include "export/LightCollector.h"
#include "materials/MatManager.h"

namespace {

// Checks the scene for changes that the live render has to follow. checkMaterialUpdates asks the
// material manager, while checkOtherUpdates handles lights, sun, sky, environment and the two
// viewer images and returns update flags. The latter reuses the finds of the last walk when
// lastWalkStands accepts them, and otherwise has walkAll collect them anew. Only then are the
// environment linker, light collector and images asked for updates, since they work on the objects
// handed to them. live.exportBusy is 1 while a check is working.
constexpr Int32 AREA_LIGHT_GROWTH = 1000;

} // namespace

// Returns 1 when the manager reports an update, and 0 otherwise or when there is no manager. The
// documents are handed over only while the manager has none.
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

namespace {

bool isOtherItem(const BaseObject* op)
{
    return op->IsInstanceOf(Olight) || op->IsInstanceOf(Osky) || op->IsInstanceOf(Obackground) || op->IsInstanceOf(Oforeground);
}

// Along the roads the others' walk takes: the deform cache or else the cache, and the children.
bool holdsOtherItem(BaseObject* op)
{
    if (op == nullptr)
        return false;
    // Looks at the type alone, not at visibility or light type. It therefore also finds items that
    // collectOthers would pass over, which at worst costs a full walk.
    if (isOtherItem(op))
        return true;
    if (holdsOtherItem(op->GetDeformCache() != nullptr ? op->GetDeformCache() : op->GetCache()))
        return true;
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        if (holdsOtherItem(child))
            return true;
    return false;
}

// Each step depends on the key so far, so the same values in another order generally give another
// key. The unsigned arithmetic wraps around, and the added constant makes even two zeros give a
// nonzero result.
UInt64 mixed(UInt64 key, UInt64 value)
{
    return (key ^ value) * 0x100000001B3ull + 0x9E3779B97F4A7C15ull;
}

} // namespace

// The document's address is part of the key, so switching to another document leads to a new walk
// even if the counts agree.
UInt64 LiveUpdateChecks::listsKey(BaseDocument* doc) const
{
    // The document's own count moves with what enters or leaves its lists; a layer's switches
    // decide what renders.
    UInt64 key = mixed(reinterpret_cast<UInt64>(doc), doc->GetDirty(DIRTYFLAGS_ALL));
    for (LayerObject* layer = doc->GetFirstLayer(); layer != nullptr; layer = static_cast<LayerObject*>(layer->GetNext()))
        key = mixed(mixed(key, layer->GetDirty(DIRTYFLAGS_ALL)), layer->GetHDirty(HDIRTYFLAGS_ALL));
    return key;
}

// True means that the finds of the last walk still hold and have been handed over again. On false
// the caller must run walkAll, which replaces all the state read here.
bool LiveUpdateChecks::lastWalkStands(BaseDocument* doc)
{
    if (!walked || listsKey(doc) != walkedKey)
        return false;
    UInt64 newest = walkedStamp;
    // The third argument is 64 or a quarter of the top-level objects, whichever is greater: 100
    // objects give 64, 1000 give 250.
    if (!topLevel.changedSince(*doc, walkedStamp, std::max(Int32(64), topLevel.size() / 4), changedPlaces, newest))
        return false;
    for (Int32 place : changedPlaces)
    {
        ++walkVisits;
        // Both tests are needed. heldOthers catches an object that held an item at the last walk
        // and may have lost it since; holdsOtherItem catches one that has gained an item.
        if (heldOthers[size_t(place)] || holdsOtherItem(topLevel.at(place)))
            return false;
    }
    // Moved forward only after every changed place has passed, so these changes are not looked at
    // again next time.
    walkedStamp = newest;
    handOverFinds();
    return true;
}

// Hands over only what was found. Clearing what is missing is left to checkOtherUpdates, which
// does it after a full walk as well.
void LiveUpdateChecks::handOverFinds()
{
    if (envLinker != nullptr && sunFound)
        envLinker->setSunObject(foundSun);
    if (envLinker != nullptr && skyFound)
        envLinker->setSkyObject(foundSky);
    if (backgroundFound)
        live.background.setObject(foundBackground);
    if (foregroundFound)
        live.foreground.setObject(foundForeground);
}

void LiveUpdateChecks::walkAll(BaseDocument* doc)
{
    live.areaLights.FreeArray();
    sunFound = skyFound = backgroundFound = foregroundFound = areaLightCount = 0;
    foundSun = foundSky = foundBackground = foundForeground = nullptr;
    topLevel.clear();
    heldOthers.clear();
    // Key and stamp are read before the walk, so a change arriving while it runs is still newer
    // than what was recorded.
    walkedKey = listsKey(doc);
    walkedStamp = newestObjectStamp(*doc);
    HierarchyData rec(1);
    rec.renderVisible = 1;
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
    {
        // othersMet is never reset here; only its growth across one top-level object matters, and
        // that tells whether anything under it is of interest.
        const Int32 before = othersMet;
        topLevel.add(op);
        collectOthers(doc, op, rec);
        // One entry for each topLevel.add, in the same order, because lastWalkStands uses one
        // place number for both lists.
        heldOthers.push_back(othersMet != before);
    }
    topLevel.seal();
    walked = true;
    // Cuts off the unused rest of the last block, as the array's count later serves as the number
    // of lights. With 3 area lights, 997 of 1000 entries go.
    while (live.areaLights.GetCount() > areaLightCount)
        live.areaLights.Pop();
}

// rec is passed by value, so each child and cache starts from its parent's state and siblings do
// not affect each other.
void LiveUpdateChecks::collectOthers(BaseDocument* doc, BaseObject* op, HierarchyData rec)
{
    if (op == nullptr)
        return;
    ++walkVisits;
    // Counted before visibility is tested, so a hidden light also marks its top-level object, and
    // a later change there leads to a new walk.
    if (isOtherItem(op))
        ++othersMet;
    rec.object = op;
    rec.matrix = op->GetMg();
    setHDATAVisibility(doc, op, rec);
    // An object with a cache is represented by that cache and is not picked itself; the deform
    // cache takes precedence over the plain one.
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
                // Grows in blocks of 1000: the first light adds one block and the 1001st the next.
                if (areaLightCount >= live.areaLights.GetCount())
                    for (Int32 i = 0; i < AREA_LIGHT_GROWTH; ++i)
                        live.areaLights.Push(HierarchyData(1));
                live.areaLights[areaLightCount++] = rec;
            }
            else if (lightType == LIGHT_TYPE_DISTANT && !sunFound)
            {
                if (envLinker != nullptr)
                    envLinker->setSunObject(op);
                // Remembered even without a linker, so that handOverFinds can pass it on later.
                // The first distant light in walk order wins; later ones are ignored.
                foundSun = op;
                sunFound = 1;
            }
        }
        else if (op->IsInstanceOf(Osky))
        {
            if (!skyFound)
            {
                if (envLinker != nullptr)
                    envLinker->setSkyObject(op);
                foundSky = op;
                skyFound = 1;
            }
        }
        else if (op->IsInstanceOf(Obackground))
        {
            if (!backgroundFound)
            {
                live.background.setObject(op);
                foundBackground = op;
                backgroundFound = 1;
            }
        }
        else if (op->IsInstanceOf(Oforeground) && !foregroundFound)
        {
            live.foreground.setObject(op);
            foundForeground = op;
            foregroundFound = 1;
        }
    }
    // Children are visited even when this object is hidden or has a cache.
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        collectOthers(doc, child, rec);
}

// The walk and the lights use live.activeDocument; doc supplies only the frame number for the
// images. If either is null, nothing is checked and 0 is returned.
Int32 LiveUpdateChecks::checkOtherUpdates(BaseDocument* doc)
{
    if (live.activeDocument == nullptr || doc == nullptr)
        return 0;
    live.othersTimer.startTime(true);
    live.exportBusy.store(1);
    walkVisits = 0;
    if (!lastWalkStands(live.activeDocument))
        walkAll(live.activeDocument);
    Int32 flags = 0;
    bool reloadDue = false;
    // The walk sets only what it finds, so an object that has disappeared is cleared here. The
    // reload is then due even if neither image reports a change.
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
        // Missing objects are cleared before update runs, so that it does not work with a sky or
        // sun from an earlier walk.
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
        // The second comparison covers the removal of the last light: 0 now against 1 in the
        // collector still runs the block, while 0 against 0 skips it.
        if (live.areaLights.GetCount() > 0 || live.areaLights.GetCount() != lightCollector->getLightCount())
        {
            Zizuza::ApiNode* node =
                lightCollector->createLightMeshes(live.activeDocument, current, live.areaLights, float(sceneScale), flags);
            // Reconnects and raises the lights flag only when the collector returns a different
            // node from the one in the slot.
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
    // Both flags are 0 before either reload starts. The picture pointers are copied after both
    // reloads, so they match what the images hold then.
    live.foregroundLoaded = live.backgroundLoaded = 0;
    live.foregroundLoaded = live.foreground.reload(doc, smooth);
    live.backgroundLoaded = live.background.reload(doc, smooth);
    live.foregroundPicture = live.foreground.bitmap;
    live.backgroundPicture = live.background.bitmap;
}
