/*
 * Scans the old pins for the id and returns the first match as a writable pointer into that array.
 */
#include "nodetypes/StoredPins.h"

NodePin* findStoredPin(Node& node, const NodePinArray* oldPins, PinId id)
{
    if (oldPins == nullptr)
        return node.findPin(id);
    for (uint32_t i = 0; i < oldPins->count(); ++i)
        if ((*oldPins)[i].id() == id)
            return const_cast<NodePin*>(&(*oldPins)[i]);
    return nullptr;
}
