#pragma once
// Upgrades read what an item stored under its old version: a pin the current version no longer
// has is found among the old pins handed to the upgrade.

#include "nodes/Node.h"

// The pin of that id the stored item had: among the old pins, or, when the pin layout did not
// change (no old pins), among the node's own. Null when the stored item had none.
NodePin* findStoredPin(Node& node, const NodePinArray* oldPins, PinId id);
