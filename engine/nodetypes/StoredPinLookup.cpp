/*
 * Finds a stored pin through the layout kept with its array, which gives the id's index without a
 * scan.
 */
#include "nodetypes/StoredPinLookup.h"

#include "nodes/NodePinInfoSet.h"

const NodePin* findStoredPin(const NodePinArray* storedPins, PinId id, bool reportMissing)
{
    const PinLayout* layout = storedPins ? storedPins->layout() : nullptr;
    const uint32_t index = layout ? layout->findIndex(id) : PinLayout::notFound;
    // An index past the stored count is treated as missing too, which keeps the access below
    // within the array.
    if (index == PinLayout::notFound || index >= storedPins->count())
    {
        if (reportMissing)
            reportInvalidPinId(id);
        return nullptr;
    }
    return &(*storedPins)[index];
}
