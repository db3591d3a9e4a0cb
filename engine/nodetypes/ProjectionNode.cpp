/*
 * Registers five projection types from one table, all created as ProjectionNode. Each row gives a
 * ProjectionKind, from which the ProjectionType constructor builds two pins and then the type
 * record that refers to them. The transform pin varies by row, while the coordinate-space pin is
 * the same everywhere and takes its choices from projectionCoordinateSpaceEnum.
 */
#include "nodetypes/ProjectionNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace projectionNodeDetail
{

// Stands above projectionTypes because building that table reads these entries through
// projectionCoordinateSpaceEnum.
const EnumEntry coordinateSpaceItems[] = {
    {PROJECTION_WORLD_SPACE, "World space"},
    {PROJECTION_OBJECT_SPACE, "Object space"},
    {PROJECTION_NORMAL_SPACE, "Normal space (IES Lights)"},
};

// What sets one space projection apart from the others.
struct ProjectionKind
{
    NodeType type;
    const char* categoryPath;
    const char* defaultName;
    const char* transformLabel;
    const char* transformDescription;
    // NT_UNKNOWN leaves the transform pin of a new node empty; another type makes the pin start
    // with a node of that type.
    NodeType transformDefaultNode;
};

// One registered space projection: its two pins, then the record that registers them.
struct ProjectionType
{
    // Must stay declared before info: members are initialised in declaration order, and info is
    // built from the address and size of this array.
    NodePinInfo pins[2];
    NodeInfo info;

    // The record receives the address of this object's own pins, so the object has to stay where
    // it was built. The table below meets this because its elements are constructed in place and
    // not copied.
    explicit ProjectionType(const ProjectionKind& kind)
        : pins{NodePinInfo::makeTransformPin(P_TRANSFORM, kind.transformLabel, kind.transformDescription,
                                             kind.transformDefaultNode, ValueRangeDefaults(3)),
               NodePinInfo::makeEnumPin(P_POSITION_TYPE, "Coordinate space", "Coordinate space used by the texture",
                                        NT_ENUM, projectionCoordinateSpaceEnum(), projectionSpacePinSince)},
          info(kind.type, PT_PROJECTION, kind.categoryPath, kind.defaultName, 0, 0, createNodeOfClass<ProjectionNode>,
               pins, uint32_t(std::size(pins)), nullptr, 0)
    {
    }
};

// In registration order. Plain coordinates need no transform node: an empty pin reads the identity.
const ProjectionType projectionTypes[] = {
    ProjectionType({NT_PROJ_BOX, "|Projection|Box", "Box", "Normal box transformation",
                    "Transformation applied to the normal projection box", NT_TRANSFORM_VALUE}),
    ProjectionType({NT_PROJ_CYLINDRICAL, "|Projection|Cylindrical", "Cylindrical", "Cylinder transformation",
                    "Transformation applied to the projection cylinder", NT_TRANSFORM_VALUE}),
    ProjectionType({NT_PROJ_LINEAR, "|Projection|XYZ to UVW", "XYZ to UVW", "XYZ transformation",
                    "Transformation applied to the world space coordinates", NT_UNKNOWN}),
    ProjectionType({NT_PROJ_SPHERICAL, "|Projection|Spherical", "Spherical", "Sphere transformation",
                    "Transformation applied to the projection sphere", NT_TRANSFORM_VALUE}),
    ProjectionType({NT_PROJ_PERSPECTIVE, "|Projection|Perspective", "Perspective", "Plane transformation",
                    "Transformation applied to the projection plane", NT_TRANSFORM_VALUE}),
};

} // namespace projectionNodeDetail

// The count is taken from the table, so an entry added there is offered without a change here. The
// table has static storage, so its address stays valid for the whole run.
EnumPinInfo projectionCoordinateSpaceEnum()
{
    using projectionNodeDetail::coordinateSpaceItems;
    return EnumPinInfo(coordinateSpaceItems, uint32_t(std::size(coordinateSpaceItems)), PROJECTION_OBJECT_SPACE);
}
