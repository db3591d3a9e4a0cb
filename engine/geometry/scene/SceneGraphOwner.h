#pragma once
// What a scene graph asks the render target that owns it: the shutter interval around the
// current time and the mesh whose third material slot shows the preview material.

#include "geometry/scene/ShutterIntervalSource.h"

class Node;

class SceneGraphOwner : public ShutterIntervalSource
{
public:
    virtual Node* materialBallMesh() const { return applicationMaterialBallMesh(); }
    // The material-ball mesh of the application's preview scene while the application runs,
    // else null.
    static Node* applicationMaterialBallMesh();

protected:
    ~SceneGraphOwner() = default;
};
