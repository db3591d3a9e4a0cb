// Host space into engine space: transforms, the document's length unit, camera vectors and the
// camera a document renders through. Engine space negates z; positions and distances are
// multiplied by the export scale (sceneScale during an export).
#pragma once

#include "api/zizuza.h"
#include "PluginIds.h"
#include "c4d.h"

// The camera tag's focus distance (0: the camera's target distance).
enum : Int32 { CAMERATAG_FOCUS_DISTANCE = 1418 };

// Scales m's axes by scale in place (the caller keeps the change), then writes the engine's
// rows: x and y components as they are, z components negated, the offset times exportScale.
void matrixToZizuza(Matrix64& m, const Vector64& scale, Zizuza::Matrix<float>* out, float exportScale);
// The factor from the document's length unit to metres; 0.01 without unit data.
Float getExportScale(BaseDocument* doc);
// The camera's own y axis with keepRoll or when it points nearly sideways; else the world
// vertical seen from the camera without its sideways part. Normalised, also written to up.
Vector64 calculateCameraUp(const Matrix64& m, Float, Float, bool keepRoll, Vector64& pos, Vector64& target, Vector64& up);
// Position, target (along z at the target or focus distance) and up of a camera object.
void getCamPos(BaseObject* camera, BaseTag* cameraTag, Vector64& pos, Vector64& target, Vector64& up, Float scale);
// The render view's scene camera, else its editor camera; null without either.
BaseObject* activeCamera(BaseDocument* doc);
