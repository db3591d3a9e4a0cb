/*
 * Looks the mesh node up only while a material preview graph exists.
 */
#include "geometry/scene/SceneGraphOwner.h"

#include "nodes/ApplicationSettings.h"

Node* SceneGraphOwner::applicationMaterialBallMesh()
{
    return materialPreviewGraph() != nullptr ? materialBallMeshNode() : nullptr;
}
