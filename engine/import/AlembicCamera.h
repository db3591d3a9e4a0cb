#pragma once
// Fills a thin-lens camera node from an archive camera: position, target and up from the
// camera's ancestor transforms, field of view, aperture, focal depth, lens shift and near clip
// from the camera samples. Animated values become regular animators on the pins' value nodes.

#include "import/abcreader/IObject.h"

class Node;

namespace alembicCamera
{
constexpr int imported = 0;
constexpr int readFailed = 2;
constexpr int notACamera = 4;
constexpr int noSamples = 7;
constexpr int samplingsDiffer = 8;
} // namespace alembicCamera

// scale: metres per archive unit. 0 on success, else one of the codes above.
int importAlembicCamera(const AbcReader::IObject& object, Node& camera, float scale);
