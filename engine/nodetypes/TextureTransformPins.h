#pragma once
// The transform and projection pins that procedural textures share, and the rewrites of texture
// and emission items stored by versions whose textures were placed differently: a transform
// input once meant the inverse placement in another rotation order, projections worked in world
// space, wave textures had a circular switch and emitters an orientation of their own.

#include <cstdint>

#include "base/ApiRecords.h"
#include "nodes/NodePinInfo.h"

class Node;
class NodePin;
class NodePinArray;

// Items stored before this version read their transform input the old way, have no projection
// pin, and (wave textures, emitters) still carry the circular switch or the orientation.
constexpr uint32_t textureProjectionPinSince = 1210000;

// "UVW transform", fed by a transform value node.
NodePinInfo makeTextureTransformPin();
// "Projection", fed by an "XYZ to UVW" projection; minVersion 0 for types that always had it.
NodePinInfo makeTextureProjectionPin(uint32_t minVersion = textureProjectionPinSince);
// "Circular" of wave textures, read only from items stored before textureProjectionPinSince.
NodePinInfo makeDeprecatedCircularPin(const char* description);

// The upgrades the texture and emission types run on items of older versions. storedPins is
// what the conversion hands over: the stored pin set, or null when the version's pin layout
// equals the current one (then the node's own pins are the stored ones).
void upgradeTextureTransform(Node& node, int32_t storedVersion, const NodePinArray* storedPins);
void upgradeWaveTexture(Node& node, int32_t storedVersion, const NodePinArray* storedPins);
void upgradeEmissionDistribution(Node& node, int32_t storedVersion, const NodePinArray* storedPins);

// The matrix an input of the pin stood for in items stored before textureProjectionPinSince:
// rotation nodes turned Y, X, Y; 3D transform and scale nodes gave the inverse scale and the
// negated translation; anything else the identity.
Zizuza::Matrix<float> legacyTransformMatrix(NodePin& pin);
// Sets world space on the projection that feeds the texture's projection pin, if any.
void upgradeProjectionSpace(Node& texture);
// Makes the pin fed by a node that holds any matrix: other transform nodes are replaced by a
// transform value node, an empty pin gets one of its own.
void ensureTransformValueInput(NodePin& pin);
