#pragma once
// The space projections (box, cylinder, plain coordinates, sphere, plane): one class under five
// type records that differ only in the label and default node of their transform pin.

#include <cstdint>

#include "nodes/EnumPinInfo.h"
#include "nodes/Node.h"

// Values of the coordinate-space pin, as scene files store them (there is no 2).
enum ProjectionCoordinateSpace : int32_t
{
    PROJECTION_WORLD_SPACE = 1,
    PROJECTION_OBJECT_SPACE = 3,
    PROJECTION_NORMAL_SPACE = 4,
};

// Items stored before this version have no coordinate-space pin; their textures projected in
// world space.
constexpr uint32_t projectionSpacePinSince = 1240000;

// The coordinate-space choice, default object space.
EnumPinInfo projectionCoordinateSpaceEnum();

class ProjectionNode : public Node
{
public:
    using Node::Node;
};
