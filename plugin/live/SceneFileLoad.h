// Reaching past the live render into the engine's own project: the engine's node graph window
// for the active material, an RVS scene file loaded into the engine with its materials turned
// into host materials (added, or replacing the document's materials by name), and the render
// cloud's page for a new job. Main thread, which is also the engine's GUI message thread.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"

// The node graph window of the active material's engine graph; of the project's root graph
// without an active material, without its link or when its graph is gone.
void showGraph();
Zizuza::ApiNodeGraph* graphToShow();
// Asks for an "rvs" file; on a choice pauses the render, empties the engine project and loads
// the file, adding its materials. A cancelled choice changes nothing.
void loadRVS();
// Loads the file into the engine project and makes host materials of its material nodes (found
// also in nested graphs). With replace 0 they are added; otherwise every texture tag of the
// last document material of a node's name takes the node's material, and the materials so
// replaced go, in one undo step.
void LoadRVSAndReplaceMaterials(const Filename& file, Int32 replace);
// The texture folder of scene loads: the document's folder (the host's folder 8 for a document
// never saved) with "/tex".
Filename sceneTextureFolder(BaseDocument* doc);
// Opens the render cloud's page for the task "test1" and logs "Start Cloud Render " with 1 or 0.
void StartCloudRender();
