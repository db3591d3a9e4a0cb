// The scene reader over RVS scene XML (root "RVS2").
#include "SceneReaderHarness.h"
