// The diagnostic scene report of the settings dialog: the scene's materials, the material
// manager's links, the engine nodes, or the object links and the send thread's meshes.
#pragma once

#include "c4d.h"

class zizuzaLive;

class SceneInfoReport
{
public:
    explicit SceneInfoReport(zizuzaLive& live) : live(live) {}

    // The report into the open settings dialog's text 10083, in the mode its gadget 12067
    // shows (else the one given; -1 counts as 0); nothing without the dialog.
    void show(Int32 mode);
    // The report itself: 0 scene materials and the material manager, 1 the manager with each
    // link's nodes, 2 the engine nodes, 3 the object links and the send thread's meshes.
    String text(Int32 mode);

private:
    zizuzaLive& live;
};
