// The scene reader over the first generation's scene and macro XML (roots such as
// "RVS_1_0_31_Scene" and "RVS_1_0_31_Macro"), which it hands to the legacy importer.
#include "SceneReaderHarness.h"
