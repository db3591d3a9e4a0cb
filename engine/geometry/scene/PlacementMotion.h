#pragma once
// Motion samples of transforms over the shutter interval: how many segments an animated
// transform input or scatter list needs, and the matrices at evenly spread times. A placement's
// transform input is evaluated at other times through a copy in a private graph, so the scene's
// own nodes never leave their current time.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ApiRecords.h"

class AttributeValue;
class Node;
class NodePin;
class RootNodeGraph;

using TransformMatrix = Zizuza::Matrix<float>;

class PlacementMotion
{
public:
    // More segments than this are cut; a moving transform never takes fewer than one.
    static constexpr int maxSegments = 64;

    // transformNode is the placement's transform input behind any linkers (not null).
    explicit PlacementMotion(Node& transformNode);
    ~PlacementMotion();
    PlacementMotion(const PlacementMotion&) = delete;
    PlacementMotion& operator=(const PlacementMotion&) = delete;

    // A transform value with an animator on any attribute, or another transform node one of
    // whose pins is fed by a node with an animated value.
    bool isAnimated() const { return animated; }
    // Segments the motion needs between the absolute times t0 and t1: the largest sample count
    // of its animators and the rotation term; at least 1, not yet cut to maxSegments.
    int segmentCount(float t0, float t1) const;
    // min(segments, maxSegments) + 1 matrices from t0 to t1. At the transform node's current
    // time the matrix is read from the placement's own transform pin.
    std::vector<TransformMatrix> sample(const NodePin& placementTransform, float t0, float t1, int segments);

    // One more segment per started 20 degrees of the largest change of the three rotation
    // angles; a change that is not finite gives 1, a huge one saturates.
    static int rotationSegments(const Zizuza::Vec3<float>& start, const Zizuza::Vec3<float>& end);
    // The scatter list's animator sample count over (t0, t1), kept within 1 .. maxSegments.
    static int scatterSegments(const AttributeValue& transforms, float t0, float t1);
    // The list's entries evaluated at the time (a copy of the value is evaluated).
    static std::vector<TransformMatrix> scatterAt(const AttributeValue& transforms, float time);
    // The current entries of the list.
    static std::vector<TransformMatrix> scatterEntries(const AttributeValue& transforms);

private:
    Node& source;
    bool animated = false;
    std::unique_ptr<RootNodeGraph> privateGraph;
    Node* output = nullptr;

    void buildPrivateCopy();
};
