/*
 * Turns mouse and 3D-mouse motion into new position, target and up pins of a camera node. Each
 * operation reads the pins again, computes in double precision from the view vector and the stored
 * navigation up, writes back finite results and ends with ChangeManager::update(). The constructor
 * derives the navigation up from the pins through syncUp(), and orbit and rotateView then carry it
 * along with the view so that the two stay perpendicular. An orbit leaves the node's up pin alone,
 * while rotateView and the look presets write it.
 */
#include "render/CameraNavigator.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "nodes/ChangeManager.h"
#include "nodes/FinitePinWrites.h"
#include "nodes/Node.h"
#include "render/CameraVectors.h"
#include "render/PanoramicCameraNavigator.h"
#include "render/ThinLensCameraNavigator.h"

namespace cameraNavigatorDetail
{

using namespace cameraVectors;

// Orbiting stops this close to the node's up vector (as a cosine).
constexpr double orbitLimit = 0.001;

// The direction must have unit length, or the wrong amount is taken off. A zero direction returns
// v unchanged, which syncUp relies on when position and target coincide.
Imath::V3d projectedOff(const Imath::V3d& v, const Imath::V3d& direction)
{
    return v - (v ^ direction) * direction;
}

struct LookPreset
{
    Imath::V3d axis;
    Imath::V3d up;
};

// Indexed by the preset number, so the range check in applyLookPreset has to match the number of
// entries. Looking along y needs an up along z, since an up along y would be parallel to the view.
const LookPreset lookPresets[] = {
    {{0, -1, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, 1}},  {{0, 0, 1}, {0, 1, 0}},
    {{0, 0, -1}, {0, 1, 0}},  {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}},
};

} // namespace cameraNavigatorDetail

RefPtr<CameraNavigator> CameraNavigator::create(Node* camera)
{
    if (camera == nullptr)
        return nullptr;
    switch (camera->type())
    {
        case NT_CAM_THINLENS: return RefPtr<CameraNavigator>(new ThinLensCameraNavigator(*camera));
        case NT_CAM_PANORAMIC: return RefPtr<CameraNavigator>(new PanoramicCameraNavigator(*camera));
        default: return nullptr;
    }
}

// The member starts with the raw pin value so that syncUp has something defined to fall back to.
CameraNavigator::CameraNavigator(Node& camera) : cameraNode(camera), up(camera.pin(P_UP).readFloat3())
{
    syncUp();
}

void CameraNavigator::syncUp()
{
    using namespace cameraNavigatorDetail;
    const Imath::V3d d = normalisedOrZero(toV3d(cameraNode.pin(P_TARGET).readFloat3()) -
                                          toV3d(cameraNode.pin(P_POSITION).readFloat3()));
    // For a view along -z and a node up of (0, 1, 1), the part along the view is (0, 0, 1), which
    // leaves (0, 1, 0).
    Imath::V3d u = projectedOff(toV3d(cameraNode.pin(P_UP).readFloat3()), d);
    if (!(u.length2() >= degenerateLength2))
        u = projectedOff(toV3d(up), d);
    if (!(u.length2() >= degenerateLength2))
    {
        // Takes whichever of y and z is further from the view, so the projection cannot vanish: a
        // view straight down y gives z. Without a view direction the comparison is 0 < 0, which
        // gives z too.
        const Imath::V3d candidate = d.y * d.y < d.z * d.z ? Imath::V3d(0, 1, 0) : Imath::V3d(0, 0, 1);
        u = projectedOff(candidate, d);
    }
    up = toVec3f(normalisedOrZero(u));
}

void CameraNavigator::orbit(float horizontal, float vertical)
{
    using namespace cameraNavigatorDetail;
    const Imath::V3d position = toV3d(cameraNode.pin(P_POSITION).readFloat3());
    const Imath::V3d target = toV3d(cameraNode.pin(P_TARGET).readFloat3());
    const Imath::V3d nodeUp = normalisedOrZero(toV3d(cameraNode.pin(P_UP).readFloat3()));
    const Imath::V3d view = target - position;
    const Imath::V3d storedUp = toV3d(up);
    const Imath::V3d right = normalisedOrZero(view % storedUp);

    double v = vertical;
    // Only the vertical turn has to be tested against the limit, because the later turn about the
    // node's up does not change the angle to it.
    Imath::V3d turnedUp = rotateAbout(storedUp, right, v);
    if ((turnedUp ^ nodeUp) < orbitLimit)
    {
        // The cosine now, before the turn. If it is already under the limit, the vertical part is
        // dropped and the horizontal one still applies; otherwise the turn is cut to the angle
        // left up to the limit. From an upright camera that is acos(0.001), about 1.57 radians.
        // The std::min keeps a cosine rounded to just above 1 from making acos return NaN.
        const double current = storedUp ^ nodeUp;
        if (current < orbitLimit)
            v = 0.0;
        else
            v = std::copysign(std::acos(orbitLimit) - std::acos(std::min(1.0, current)), v);
        turnedUp = rotateAbout(storedUp, right, v);
    }
    const Imath::V3d newUp = rotateAbout(turnedUp, nodeUp, horizontal);
    // The view gets the same two turns in the same order as the up vector, otherwise they would no
    // longer be perpendicular.
    const Imath::V3d newView = rotateAbout(rotateAbout(view, right, v), nodeUp, horizontal);
    if (isFinite(newUp))
        up = toVec3f(newUp);
    writeFloat3IfFinite(cameraNode.pin(P_POSITION), toVec3f(target - newView), 3);
    ChangeManager::update();
}

void CameraNavigator::applyLookPreset(int preset)
{
    using namespace cameraNavigatorDetail;
    if (preset < 0 || preset > 5)
    {
        reportError("Invalid camera look preset: %d", preset);
        return;
    }
    const Imath::V3d position = toV3d(cameraNode.pin(P_POSITION).readFloat3());
    // With position (1, 2, 3) and target (1, 2, -7) the distance is 10, so preset 2 puts the
    // target at (1, 2, 13).
    const double distance = (toV3d(cameraNode.pin(P_TARGET).readFloat3()) - position).length();
    const LookPreset& look = lookPresets[preset];
    writeFloat3IfFinite(cameraNode.pin(P_TARGET), toVec3f(position + distance * look.axis), 3);
    cameraNode.pin(P_UP).writeFloat3(toVec3f(look.up), 3);
    ChangeManager::update();
}

void CameraNavigator::rotateView(float pitch, float yaw, float roll)
{
    using namespace cameraNavigatorDetail;
    const Imath::V3d position = toV3d(cameraNode.pin(P_POSITION).readFloat3());
    const Imath::V3d view = toV3d(cameraNode.pin(P_TARGET).readFloat3()) - position;
    const Imath::V3d storedUp = toV3d(up);
    const Imath::V3d right = normalisedOrZero(view % storedUp);
    const Imath::V3d pitchedView = rotateAbout(view, right, pitch);
    const Imath::V3d pitchedUp = rotateAbout(storedUp, right, pitch);
    // Yaw turns about the already pitched up vector and so leaves that vector as it is; only the
    // roll, about the final view direction, changes it further.
    const Imath::V3d turnedView = rotateAbout(pitchedView, pitchedUp, yaw);
    const Imath::V3d rolledUp = rotateAbout(pitchedUp, normalisedOrZero(turnedView), roll);
    if (isFinite(rolledUp))
        up = toVec3f(rolledUp);
    writeFloat3IfFinite(cameraNode.pin(P_TARGET), toVec3f(position + turnedView), 3);
    // Stores the roll in the node too. If the new up was not finite, this writes the previous
    // navigation up.
    writeFloat3IfFinite(cameraNode.pin(P_UP), up, 3);
    ChangeManager::update();
}

void CameraNavigator::translate(float right, float upward, float forward)
{
    using namespace cameraNavigatorDetail;
    const Imath::V3d position = toV3d(cameraNode.pin(P_POSITION).readFloat3());
    const Imath::V3d target = toV3d(cameraNode.pin(P_TARGET).readFloat3());
    const Imath::V3d view = target - position;
    const Imath::V3d storedUp = toV3d(up);
    const Imath::V3d rightAxis = normalisedOrZero(view % storedUp);
    // Sideways steps grow with the target distance: at distance 10, a right of 0.1 moves 1 unit.
    // The forward part scales the whole view vector, so 0.5 moves 5 units. With a zero view both
    // parts are zero for finite input.
    const Imath::V3d offset = view.length() * (double(right) * rightAxis + double(upward) * storedUp) +
                              double(forward) * view;
    writePositionAndTarget(position + offset, target + offset, 3);
    ChangeManager::update();
}

bool CameraNavigator::writePositionAndTarget(const Imath::V3d& position, const Imath::V3d& target, int mode)
{
    using namespace cameraVectors;
    const Zizuza::Vec3<float> newPosition = toVec3f(position);
    const Zizuza::Vec3<float> newTarget = toVec3f(target);
    // Tested after the conversion to float, because a finite double can be too large for one. Both
    // are checked before the first write, since moving just one of them would change the view.
    if (!isFiniteValue(newPosition) || !isFiniteValue(newTarget))
        return false;
    cameraNode.pin(P_POSITION).writeFloat3(newPosition, mode);
    cameraNode.pin(P_TARGET).writeFloat3(newTarget, mode);
    return true;
}
