#pragma once
// Upgrades read the pins an item was stored with, also those the current version dropped.

#include "nodes/Node.h"

// The stored pin with the id, or null when the stored item had none (or when the pin layout did
// not change, so nothing was kept apart); a missing pin is reported unless the caller expects it.
const NodePin* findStoredPin(const NodePinArray* storedPins, PinId id, bool reportMissing = true);
