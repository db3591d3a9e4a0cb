// Keeping the engine materials of a MatManager in step with the document: the change scan that
// creates, re-converts and removes links, the queue of materials for the next scan, the material
// preview rendered through a root graph of its own, and the document helpers.
#pragma once

#include <vector>

#include "MatLink.h"
#include "MatManagerPart.h"
#include "core/ApiChecker.h"
#include "c4d.h"

class MaterialUpdates : public MatManagerPart
{
public:
    using MatManagerPart::MatManagerPart;

    // The change scan: new materials get links, changed ones are converted again, links of
    // deleted ones go. True when a material was converted again.
    bool checkAndUpdate(ApiChecker* checker, Int32 unused);
    // Queues the material and the materials it mixes for the next scan; false when it is queued
    // or linked already.
    bool addNewMaterial(BaseMaterial* material, BaseDocument* document);
    // The material (after the materials it mixes) in a root graph of its own, rendered into
    // the bitmap as a sphere (kind 0) or plane (1). True only when the engine rendered it.
    bool createApiMaterialForPreview(ApiChecker* checker, BaseMaterial* material, BaseBitmap* bitmap, Int32 kind, Int32 samples,
                                     COLORSPACETRANSFORMATION transform);
    // Marks every material of the active document as the source of its copies; false without
    // an active document.
    bool correctMaterialPointers();
    Int32 countSceneMaterials() const;
    static bool c4dmatIsValid(BaseDocument* document, BaseMaterial* material);
    // The material's mixed materials first (depth first), then the material; each once. A mix
    // naming itself adds nothing; one that reaches itself through others stops there.
    void recursiveAddMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list, Int32 mark);

private:
    void linkQueuedMaterials();
    bool updateLink(MatLink& link, BaseMaterial* material, ApiChecker* checker, Float frame);
    void collectMaterials(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list, Int32 mark, std::vector<const BaseMaterial*>& visiting);
};
