// Animation for fixtures: the host has no tracks, so a test gives a node functions of the
// document time (in seconds) that BaseDocument::ExecutePasses applies in its animation pass,
// and deformers that make an object's deform cache. Copies of a node take its animation along
// (a document copy steps through time as the original would); documents do not save it.
#pragma once

#include <functional>

#include "GeData.h"

class BaseObject;
class BaseList2D;
class PointObject;

// The object's local matrix.
void HostAnimateMatrix(BaseObject* op, std::function<Matrix64(Float seconds)> matrix);
// One parameter (SetParameter, so plug-ins see the write).
void HostAnimateParameter(BaseList2D* node, Int32 id, std::function<GeData(Float seconds)> value);
// Every point, from where it lay when the animation was given.
void HostAnimatePoints(PointObject* op, std::function<Vector64(const Vector64& rest, Float seconds)> point);
// The deform cache: the object's polygon source (its cache, else itself) with every point moved.
void HostDeform(BaseObject* op, std::function<Vector64(const Vector64& p, Float seconds)> point);
