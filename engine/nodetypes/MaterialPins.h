#pragma once
// Pin descriptions that several material types share, and the pin take-over that a material
// replacing another of a related kind runs before the generic copy of equal pins.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "nodes/NodePinInfo.h"

class Node;
class NodeItem;

// Items stored before these versions lack the pins.
constexpr uint32_t displacementPinSince = 2000000;
constexpr uint32_t diffuseRoughnessPinSince = 2140000;
constexpr uint32_t refractionAlphaPinSince = 2200000;

// The pin table of a surface material: its own pins before, then bump, normal, displacement,
// opacity, smooth and rounded edges, which every surface material has, then its own pins after.
std::vector<NodePinInfo> surfaceMaterialPins(std::initializer_list<NodePinInfo> before,
                                             std::initializer_list<NodePinInfo> after);

NodePinInfo materialDiffusePin();
NodePinInfo materialDisplacementPin(const char* description);
NodePinInfo materialFilmWidthPin();
NodePinInfo materialFilmIndexPin();
// The index of refraction with its own default and lower bound; the slider spans 1..8.
NodePinInfo materialIndexPin(float defaultIndex, float minimum, const char* description);

// True when the item is a node of the type.
bool isNodeOfType(const NodeItem& item, NodeType type);

// The target pin takes what feeds the source node's pin (a copy of an owned item, or the same
// connection).
void takeOverMaterialPin(Node& target, PinId targetPin, const NodeItem& source, PinId sourcePin);
// Empties a pin of the node being replaced, so that the generic copy of equal pin ids cannot take
// its content; an owned item is destroyed.
void detachReplacedPin(const NodeItem& source, PinId sourcePin);
