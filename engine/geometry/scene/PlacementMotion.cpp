/*
 * Finds out whether a transform input moves, counts the segments its motion needs and evaluates
 * its matrices. The constructor looks for animators and, on finding one, copies the transform node
 * and the nodes feeding it into a private graph that ends in an output node. segmentCount reads
 * the scene's own node, while sample moves the private graph's time and reads through that output.
 * The scatter functions need no graph: they evaluate a copy of the list's value.
 */
#include "geometry/scene/PlacementMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nodes/AttributeAnimator.h"
#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"

namespace placementMotionDetail
{
// Null for a missing node, a node without A_VALUE or a value without an animator, so callers may
// use the animator of any other result unchecked.
const AttributeValue* animatedValue(const Node* node)
{
    const AttributeValue* value = node ? node->attributes().find(A_VALUE) : nullptr;
    return value && value->animator ? value : nullptr;
}

Zizuza::Vec3<float> float3At(const AttributeValue& value, float time)
{
    // The animator writes into the value it is handed, so a copy takes the result and the scene's
    // value stays as it is. The value must have an animator.
    AttributeValue copy(value);
    copy.animator->apply(time, copy);
    return copy.getFloat3();
}

int sampleCountOf(const AttributeValue& value, float t0, float t1)
{
    return value.animator->sampleCount(Zizuza::Vec2<float>{t0, t1});
}

int rotationTerm(const AttributeValue& rotation, float t0, float t1)
{
    return PlacementMotion::rotationSegments(float3At(rotation, t0), float3At(rotation, t1));
}
} // namespace placementMotionDetail

PlacementMotion::PlacementMotion(Node& transformNode) : source(transformNode)
{
    using placementMotionDetail::animatedValue;
    // A transform value node carries animators on its own attributes; for any other type the
    // search goes one connection deep, to the node feeding each pin.
    if (source.type() == NT_TRANSFORM_VALUE)
    {
        const AttributeContainer& values = source.attributes();
        for (uint32_t i = 0; i < values.count() && !animated; ++i)
            animated = bool(values.at(i).animator);
    }
    else
    {
        for (uint32_t i = 0; i < source.pinCount() && !animated; ++i)
            animated = animatedValue(source.pinByIndex(i)->inputNode()) != nullptr;
    }
    if (animated)
        buildPrivateCopy();
}

PlacementMotion::~PlacementMotion() = default;

void PlacementMotion::buildPrivateCopy()
{
    privateGraph = std::make_unique<RootNodeGraph>();
    auto* copy = static_cast<Node*>(privateGraph->copyItem(&source, 0, nullptr, false));
    // Without a copy, output stays null and sample reads the placement's own pin for every time.
    if (!copy)
        return;
    // Values the node reads through connections are copied beside it: a private graph cannot
    // connect to the scene's nodes, and the copies carry the same animators.
    for (uint32_t i = 0; i < source.pinCount() && i < copy->pinCount(); ++i)
    {
        const NodePin& original = *source.pinByIndex(i);
        Node* feeding = original.inputNode();
        if (!feeding || original.ownedItem() == feeding)
            continue;
        auto* feedingCopy = static_cast<Node*>(privateGraph->copyItem(feeding, 0, nullptr, false));
        if (feedingCopy)
            copy->pinByIndex(i)->connectTo(feedingCopy, 0);
    }
    output = privateGraph->createNode(NT_OUT_TRANSFORM, 0, "", false, true, Vec2f{0.0f, 0.0f});
    if (output && output->pinCount())
        output->pinByIndex(0)->connectTo(copy, 0);
}

int PlacementMotion::rotationSegments(const Zizuza::Vec3<float>& start, const Zizuza::Vec3<float>& end)
{
    const float change = std::max({std::fabs(end.x - start.x), std::fabs(end.y - start.y), std::fabs(end.z - start.z)});
    // max() drops a NaN only when it is the first argument: test every difference.
    if (!std::isfinite(end.x - start.x) || !std::isfinite(end.y - start.y) || !std::isfinite(end.z - start.z))
        return 1;
    // The largest float below 2^31: beyond it the conversion would be undefined.
    constexpr float largestConvertible = 2147483520.0f;
    if (change >= largestConvertible)
        return std::numeric_limits<int>::max() / 20 + 1;
    // Both the conversion and the division truncate: a change of 19.9 gives 19 / 20 + 1 = 1, 20
    // gives 2 and 45 gives 3.
    return int(change) / 20 + 1;
}

int PlacementMotion::segmentCount(float t0, float t1) const
{
    using namespace placementMotionDetail;
    // Starting at 1 keeps the result valid when no animator has a sample in the interval. The
    // terms compete and are not added: 2 samples and a 45 degree turn give 3.
    int count = 1;
    if (source.type() == NT_TRANSFORM_VALUE)
    {
        const AttributeContainer& values = source.attributes();
        for (uint32_t i = 0; i < values.count(); ++i)
        {
            const AttributeValue& value = values.at(i);
            if (!value.animator)
                continue;
            count = std::max(count, sampleCountOf(value, t0, t1));
            if (value.info->id == A_ROTATION)
                count = std::max(count, rotationTerm(value, t0, t1));
        }
        return count;
    }
    for (uint32_t i = 0; i < source.pinCount(); ++i)
    {
        const NodePin& pin = *source.pinByIndex(i);
        const AttributeValue* value = animatedValue(pin.inputNode());
        if (!value)
            continue;
        count = std::max(count, sampleCountOf(*value, t0, t1));
        if (pin.id() == P_ROTATION)
            count = std::max(count, rotationTerm(*value, t0, t1));
    }
    return count;
}

std::vector<TransformMatrix> PlacementMotion::sample(const NodePin& placementTransform, float t0, float t1,
                                                     int segments)
{
    // At least one segment keeps the division by h defined and yields both ends; a request for 200
    // is cut to 64 and returns 65 matrices.
    const int h = std::clamp(segments, 1, maxSegments);
    std::vector<TransformMatrix> matrices;
    matrices.reserve(size_t(h) + 1);
    const float current = source.time();
    for (int n = 0; n <= h; ++n)
    {
        const float f = float(n) / float(h);
        // This blend hits both ends exactly, so the comparison with the current time holds there.
        // From 1 to 2 with 4 segments the times are 1, 1.25, 1.5, 1.75 and 2.
        const float time = (1.0f - f) * t0 + f * t1;
        if (time == current || !output)
            matrices.push_back(placementTransform.readMatrix());
        else
        {
            // The graph keeps the last time it was given, also between calls, so the update must
            // come before each read.
            privateGraph->updateTime(time, false);
            matrices.push_back(output->pinByIndex(0)->readMatrix());
        }
    }
    return matrices;
}

int PlacementMotion::scatterSegments(const AttributeValue& transforms, float t0, float t1)
{
    if (!transforms.animator)
        return 1;
    return std::clamp(placementMotionDetail::sampleCountOf(transforms, t0, t1), 1, maxSegments);
}

std::vector<TransformMatrix> PlacementMotion::scatterEntries(const AttributeValue& transforms)
{
    const auto array = transforms.getMatrixArray();
    return std::vector<TransformMatrix>(array->begin(), array->begin() + array->size());
}

std::vector<TransformMatrix> PlacementMotion::scatterAt(const AttributeValue& transforms, float time)
{
    if (!transforms.animator)
        return scatterEntries(transforms);
    // The entries are copied out before this evaluated value goes out of scope, so the result does
    // not depend on it.
    AttributeValue copy(transforms);
    copy.animator->apply(time, copy);
    return scatterEntries(copy);
}
