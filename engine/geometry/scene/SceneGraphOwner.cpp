#include "geometry/scene/SceneGraphOwner.h"

#include "app/ZizuzaApp.h"

Node* SceneGraphOwner::applicationMaterialBallMesh()
{
    ZizuzaApp& app = zizuzaApp();
    return app.isStarted() ? app.materialBallMesh() : nullptr;
}
