#include "render/ThinLensCameraNavigator.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "nodes/ChangeManager.h"
#include "nodes/FinitePinWrites.h"
#include "nodes/Node.h"
#include "nodes/RotationOrder.h"
#include "render/CameraVectors.h"
#include "render/RenderTarget.h"
#include "render/ViewFraming.h"

namespace thinLensCameraNavigatorDetail
{

// Mouse movement across the view pans by this many view widths at the target distance.
constexpr double panSpeed = 2.8;
// The vertical view angle is taken as the horizontal one over the aspect ratio; half of it is
// kept below a right angle, where its tangent would turn negative on very tall images.
constexpr double widestHalfVerticalAngle = 89.0 * 3.14159265358979323846 / 180.0;

struct ViewPreset
{
    int axis;      // along which the camera stands off the centre
    double side;   // +1 on the positive side of that axis
    int widthAxis; // the scene axis across the image
    int heightAxis;
    Imath::V3d up;
};

const ViewPreset viewPresets[] = {
    {1, +1.0, 0, 2, {0, 0, -1}}, {1, -1.0, 0, 2, {0, 0, 1}}, {2, -1.0, 0, 1, {0, 1, 0}},
    {2, +1.0, 0, 1, {0, 1, 0}},  {0, -1.0, 2, 1, {0, 1, 0}}, {0, +1.0, 2, 1, {0, 1, 0}},
};

double aspectRatio(Node& renderTargetNode)
{
    const Zizuza::Vec2<int> resolution = renderTargetNode.pin(P_RESOLUTION).readInt2();
    const double aspect = double(float(resolution.x) / float(resolution.y));
    return std::isfinite(aspect) && aspect > 0.0 ? aspect : 1.0;
}

} // namespace thinLensCameraNavigatorDetail

void ThinLensCameraNavigator::pan(float right, float upward)
{
    using namespace cameraVectors;
    const Imath::V3d position = toV3d(cameraNode.pin(P_POSITION).readFloat3());
    const Imath::V3d target = toV3d(cameraNode.pin(P_TARGET).readFloat3());
    const Imath::V3d view = target - position;
    const Imath::V3d storedUp = toV3d(up);
    const Imath::V3d rightAxis = normalisedOrZero(view % storedUp);
    const float halfFov = cameraNode.pin(P_FOV).readFloat() * degreesToRadians / 2.0f;
    const double k = thinLensCameraNavigatorDetail::panSpeed * std::tan(double(halfFov));
    const Imath::V3d shift = k * view.length() * (double(right) * rightAxis + double(upward) * storedUp);
    writePositionAndTarget(position + shift, target + shift, 3);
    ChangeManager::update();
}

void ThinLensCameraNavigator::zoom(float amount)
{
    using namespace cameraVectors;
    const double factor = std::exp(double(amount));
    const Imath::V3d target = toV3d(cameraNode.pin(P_TARGET).readFloat3());
    const Imath::V3d position = toV3d(cameraNode.pin(P_POSITION).readFloat3());
    // Read first: the camera rescales its view when the position moves, and the orthographic
    // width must scale once, from where it stood.
    const double scale = cameraNode.pin(P_SCALE).readFloat();
    writeFloat3IfFinite(cameraNode.pin(P_POSITION), toVec3f(target + (position - target) * factor), 3);
    if (cameraNode.pin(P_ORTHOGRAPHIC).readBool())
        writeFloatIfFinite(cameraNode.pin(P_SCALE), float(scale * factor), 3);
    ChangeManager::update();
}

void ThinLensCameraNavigator::applyViewPreset(int preset, const RenderTarget* renderTarget)
{
    using namespace thinLensCameraNavigatorDetail;
    using namespace cameraVectors;
    if (preset < 0 || preset > 5)
    {
        reportError("Invalid camera preset: %d", preset);
        return;
    }
    Node* renderTargetNode = renderTarget ? renderTarget->renderTargetNode() : nullptr;
    if (renderTargetNode == nullptr)
        return;
    ViewFraming scene;
    if (!scene.frame(renderTarget->sceneBounds()))
        return;

    const double aspect = aspectRatio(*renderTargetNode);
    const double fov = double(cameraNode.pin(P_FOV).readFloat() * degreesToRadians);
    const double th = std::tan(fov / 2.0);
    const double tv = std::tan(std::min(fov / (2.0 * aspect), widestHalfVerticalAngle));
    const ViewPreset& view = viewPresets[preset];
    const double widthDistance = scene.extent[view.widthAxis] / (2.0 * th);
    const double heightDistance = scene.extent[view.heightAxis] / (2.0 * tv);
    const double distance =
        std::max(scene.extent[view.axis] / 2.0 + std::max(widthDistance, heightDistance), scene.minimalOffset);
    const double orthographicWidth = std::max(
        widthDistance > heightDistance ? scene.extent[view.widthAxis] : aspect * scene.extent[view.heightAxis],
        scene.minimalOffset);

    Imath::V3d position = scene.centre;
    position[view.axis] += view.side * distance;
    const Zizuza::Vec3<float> newPosition = toVec3f(position);
    const Zizuza::Vec3<float> newTarget = toVec3f(scene.centre);
    if (!isFiniteValue(newPosition) || !isFiniteValue(newTarget) || !std::isfinite(float(orthographicWidth)))
        return;
    cameraNode.pin(P_TARGET).writeFloat3(newTarget, 3);
    cameraNode.pin(P_POSITION).writeFloat3(newPosition, 3);
    cameraNode.pin(P_UP).writeFloat3(toVec3f(view.up), 3);
    if (cameraNode.pin(P_ORTHOGRAPHIC).readBool())
        cameraNode.pin(P_SCALE).writeFloat(float(orthographicWidth), 3);
    ChangeManager::update();
}
