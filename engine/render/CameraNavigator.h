#pragma once
// Moves a camera node with the mouse or a 3D mouse: reads the node's position, target and up
// pins, computes the new camera, writes the pins back and flushes the change, so that the render
// target restarts with the new view. The navigation keeps its own up vector, perpendicular to the
// view direction, so that orbiting over the top does not flip the camera.

#include <Imath/ImathVec.h>

#include "base/ApiRecords.h"
#include "nodes/RefCounter.h"

class Node;
class RenderTarget;

class CameraNavigator : public RefCounter
{
public:
    // A thin lens or panoramic navigator for such a camera node; null for any other node.
    static RefPtr<CameraNavigator> create(Node* camera);

    explicit CameraNavigator(Node& camera);

    // Turns the position about the target: horizontally about the node's up vector, vertically
    // about the view's right axis, never tipping over the node's up. Angles in radians.
    virtual void orbit(float horizontal, float vertical);
    // Moves position and target together in the view plane.
    virtual void pan(float right, float up) = 0;
    // Moves the position towards (negative) or away from (positive) the target.
    virtual void zoom(float amount) = 0;
    // Frames the scene the render target compiled from one of six axis directions (0..5: from
    // +y, -y, -z, +z, -x, +x for a camera outside the scene).
    virtual void applyViewPreset(int preset, const RenderTarget* target) = 0;
    // Keeps the position and looks along an axis (0..5: -y, +y, +z, -z, +x, -x) at the same
    // distance.
    virtual void applyLookPreset(int preset);

    // 3D-mouse motion: turns the view about the camera (pitch about the right axis, yaw about
    // the up vector, roll about the view direction), and moves the camera (right and up scaled
    // by the target distance, forward by the view vector).
    void rotateView(float pitch, float yaw, float roll);
    void translate(float right, float up, float forward);

    Node& camera() const { return cameraNode; }
    Zizuza::Vec3<float> navigationUp() const { return up; }

protected:
    Node& cameraNode;
    Zizuza::Vec3<float> up;

    // Makes the navigation up perpendicular to the view direction and of unit length, falling
    // back to the previous navigation up and then to a coordinate axis when the node's up vector
    // is parallel to the view or zero.
    void syncUp();
    // Writes both, or neither when either would not be finite in the pins' single precision.
    bool writePositionAndTarget(const Imath::V3d& position, const Imath::V3d& target, int mode);
};
