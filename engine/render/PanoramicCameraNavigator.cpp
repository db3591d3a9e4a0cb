#include "render/PanoramicCameraNavigator.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "nodes/ChangeManager.h"
#include "nodes/FinitePinWrites.h"
#include "nodes/Node.h"
#include "nodes/RotationOrder.h"
#include "render/CameraVectors.h"
#include "render/ViewFraming.h"

namespace panoramicCameraNavigatorDetail
{


struct ViewPreset
{
    int axis;    // the camera looks along this axis
    double side; // +1 towards its positive end
    Imath::V3d up;
    bool vertical; // looking straight down or up cannot be kept upright
};

const ViewPreset viewPresets[] = {
    {1, -1.0, {0, 0, -1}, true}, {1, +1.0, {0, 0, 1}, true},   {2, +1.0, {0, 1, 0}, false},
    {2, -1.0, {0, 1, 0}, false}, {0, +1.0, {0, 1, 0}, false}, {0, -1.0, {0, 1, 0}, false},
};

bool looksVertically(int lookPreset)
{
    return lookPreset == 0 || lookPreset == 1;
}

} // namespace panoramicCameraNavigatorDetail

void PanoramicCameraNavigator::orbit(float horizontal, float vertical)
{
    CameraNavigator::orbit(horizontal, cameraNode.pin(P_KEEP_UPRIGHT).readBool() ? 0.0f : vertical);
}

void PanoramicCameraNavigator::pan(float right, float upward)
{
    using namespace cameraVectors;
    const Imath::V3d position = toV3d(cameraNode.pin(P_POSITION).readFloat3());
    const Imath::V3d target = toV3d(cameraNode.pin(P_TARGET).readFloat3());
    const Imath::V3d nodeUp = toV3d(cameraNode.pin(P_UP).readFloat3());
    const Imath::V3d view = target - position;
    const Imath::V3d rightAxis = normalisedOrZero(view % nodeUp);
    const double fx = double(cameraNode.pin(P_FOVX).readFloat() * degreesToRadians);
    const double fy = double(cameraNode.pin(P_FOVY).readFloat() * degreesToRadians);
    const Imath::V3d shift = view.length() * (double(right) * fx * rightAxis + double(upward) * fy * nodeUp);
    writePositionAndTarget(position + shift, target + shift, 3);
    ChangeManager::update();
}

void PanoramicCameraNavigator::zoom(float amount)
{
    using namespace cameraVectors;
    const Imath::V3d target = toV3d(cameraNode.pin(P_TARGET).readFloat3());
    const Imath::V3d position = toV3d(cameraNode.pin(P_POSITION).readFloat3());
    if (!writeFloat3IfFinite(cameraNode.pin(P_POSITION),
                             toVec3f(target + (position - target) * std::exp(double(amount))), 4))
        ChangeManager::update();
}

void PanoramicCameraNavigator::applyViewPreset(int preset, const RenderTarget* renderTarget)
{
    using namespace panoramicCameraNavigatorDetail;
    using namespace cameraVectors;
    if (preset < 0 || preset > 5)
    {
        reportError("Invalid camera view preset: %d", preset);
        return;
    }
    ViewFraming scene;
    if (renderTarget == nullptr || !scene.frame(renderTarget->sceneBounds()))
        return;
    const ViewPreset& view = viewPresets[preset];
    Imath::V3d target = scene.centre;
    target[view.axis] += view.side * std::max(scene.extent[view.axis] / 2.0, scene.minimalOffset);
    const Zizuza::Vec3<float> newPosition = toVec3f(scene.centre);
    const Zizuza::Vec3<float> newTarget = toVec3f(target);
    if (!isFiniteValue(newPosition) || !isFiniteValue(newTarget))
        return;
    // Switched off first: a camera still kept upright would level the new target at once.
    if (view.vertical)
        cameraNode.pin(P_KEEP_UPRIGHT).writeBool(false, 3);
    cameraNode.pin(P_POSITION).writeFloat3(newPosition, 3);
    cameraNode.pin(P_TARGET).writeFloat3(newTarget, 3);
    cameraNode.pin(P_UP).writeFloat3(toVec3f(view.up), 3);
    ChangeManager::update();
}

void PanoramicCameraNavigator::applyLookPreset(int preset)
{
    if (panoramicCameraNavigatorDetail::looksVertically(preset))
        cameraNode.pin(P_KEEP_UPRIGHT).writeBool(false, 3);
    CameraNavigator::applyLookPreset(preset);
}
