#include "geometry/scene/InstanceListInfo.h"

#include "geometry/scene/TriangleMesh.h"

MeshInstanceEntry::MeshInstanceEntry() = default;
MeshInstanceEntry::~MeshInstanceEntry() = default;

InstanceListInfo::InstanceListInfo() = default;

InstanceListInfo::~InstanceListInfo()
{
    // The records point into the map, so the map goes first.
    meshes.clear();
    instances.clear();
}

void InstanceListInfo::clear()
{
    instances.clear();
    meshes.clear();
    singleMesh = false;
}
