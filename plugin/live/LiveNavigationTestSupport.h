#pragma once
// The scene the navigation tests work in: the plug-in started with its defaults, and a document
// whose camera "Cam" looks along +z from the origin with its target 100 units ahead, handed to
// the live controller.

#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

struct NavigationScene
{
    BaseDocument* doc = nullptr;
    BaseObject* camera = nullptr;
};

// Null members when the plug-in did not start.
inline NavigationScene startWithTheNavigationCamera(HostSession& session)
{
    NavigationScene made;
    if (!PluginMessage(C4DPL_INIT_SYS, nullptr) || !PluginStart())
        return made;
    RVLLIVE->createZizuzaDefaults();
    SceneBuilder scene(session.newDocument());
    made.doc = scene.document();
    SetActiveDocument(made.doc);
    scene.camera("Cam").sceneCamera("Cam");
    made.camera = scene.objectNamed("Cam");
    made.camera->SetParameter(DescID(1010), GeData(100.0), DESCFLAGS_SET_0);
    RVLLIVE->setDocument(made.doc, made.doc);
    return made;
}

// A camera matrix banked by 0.3 and scaled by 2, which an orbit drops.
inline Matrix64 bankedAndScaled()
{
    Matrix64 banked = HPBToMatrix(Vector64(0.0, 0.0, 0.3));
    banked.v1 = banked.v1 * 2.0;
    banked.v2 = banked.v2 * 2.0;
    banked.v3 = banked.v3 * 2.0;
    return banked;
}

} // namespace plugintest
