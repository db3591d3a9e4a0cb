#include "render/CameraSettings.h"

#include <cmath>
#include <vector>

#include "base/Log.h"
#include "geometry/scene/ShutterIntervalSource.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodeTypes.h"

namespace cameraSettingsDetail
{

using Vec3 = Zizuza::Vec3<float>;

// The node whose value a pin reads: the connected input through linkers, else the pin's own
// value node.
Node* valueSource(NodePin& pin)
{
    if (pin.connectedItem())
        return pin.inputNode();
    NodeItem* owned = pin.ownedItem();
    return owned && owned->isNode() ? static_cast<Node*>(owned) : nullptr;
}

// Read through the const view: the compile reads under the edit lock beside the editing thread,
// and a read never gives the node a value of its own.
const AttributeValue* animatableValue(NodePin& pin)
{
    const Node* source = valueSource(pin);
    return source ? source->attributes().find(A_VALUE) : nullptr;
}

// The value of an animated pin at a time; unanimated values and pins read as they stand.
template <typename T, typename Read, typename Get>
T sampleAt(NodePin& pin, float time, Read readPin, Get getValue)
{
    const AttributeValue* value = animatableValue(pin);
    if (!value)
        return readPin(pin);
    if (!value->animator)
        return getValue(*value);
    AttributeValue copy(*value);
    value->animator->apply(time, copy);
    return getValue(copy);
}

Vec3 sampleFloat3(NodePin& pin, float time)
{
    return sampleAt<Vec3>(
        pin, time, [](NodePin& p) { return p.readFloat3(); }, [](const AttributeValue& v) { return v.getFloat3(); });
}

float sampleFloat(NodePin& pin, float time)
{
    return sampleAt<float>(
        pin, time, [](NodePin& p) { return p.readFloat(); }, [](const AttributeValue& v) { return v.getFloat(); });
}

bool differs(const Vec3& a, const Vec3& b)
{
    return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z);
}

} // namespace cameraSettingsDetail

CameraSettings::CameraSettings(const ShutterIntervalSource* owner) : renderTarget(owner)
{
    initDefaults(NT_CAM_THINLENS);
    defaults.aperture = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        makeWritable().assignFrom(defaults);
    }
    if (ChangeManager* changes = ChangeManager::instance())
        changes->addTimeObserver(this);
}

CameraSettings::~CameraSettings()
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->removeTimeObserver(this);
}

void CameraSettings::timeChanged(const TimeChange& change)
{
    if (!animated || !node)
        return;
    if (change.kind == TimeChange::SHUTTER_CHANGED)
        changed = true;
    else if (change.kind == TimeChange::TIME_SET && change.graph && change.graph == node->rootGraph())
        changed = true;
}

void CameraSettings::onDefaults()
{
    animated = false;
}

void CameraSettings::readNode()
{
    CameraSettingsData& r = makeWritable();
    r.setPayload(CameraSettingsFields());
    r.nodeType = int32_t(node->type());
    if (r.nodeType == NT_CAM_PANORAMIC)
        readPanoramic(r);
    else if (r.nodeType == NT_CAM_THINLENS)
        readThinLens(r);
    else
    {
        reportError("Invalid camera node type: %d", r.nodeType);
        r.assignFrom(defaults);
        animated = false;
        return;
    }
    sampleMotion(r);
}

void CameraSettings::readThinLens(CameraSettingsData& r)
{
    r.fov = pin(P_FOV).readFloat();
    r.pixelAspectRatio = pin(P_PIXEL_ASPECT_RATIO).readFloat();
    r.aperture = pin(P_APERTURE).readFloat() * 0.01f;
    r.apertureAspectRatio = pin(P_APERTURE_ASPECT_RATIO).readFloat();
    r.apertureEdge = pin(P_APERTURE_EDGE).readFloat();
    r.focalDepth = pin(P_FOCAL_DEPTH).readFloat();
    r.autofocus = pin(P_AUTOFOCUS).readBool();
    r.lensShift = pin(P_LENS_SHIFT).readFloat2();
    r.nearClipDepth = pin(P_NEAR_CLIP_DEPTH).readFloat();
    r.distortion = pin(P_DISTORTION).readFloat();
    r.perspectiveCorrection = pin(P_PERSPECTIVE_CORRECTION).readBool();
    r.stereoMode = pin(P_STEREO_MODE).readInt();
    r.stereoOutput = pin(P_STEREO_OUTPUT).readInt();
    r.stereoDist = pin(P_STEREO_DIST).readFloat();
    r.leftFilter = pin(P_LEFT_FILTER).readFloat3();
    r.rightFilter = pin(P_RIGHT_FILTER).readFloat3();
    r.orthographic = pin(P_ORTHOGRAPHIC).readBool();
    if (r.orthographic)
        r.scale = pin(P_SCALE).readFloat();
    r.position = pin(P_POSITION).readFloat3();
    r.target = pin(P_TARGET).readFloat3();
    r.up = pin(P_UP).readFloat3();
}

void CameraSettings::readPanoramic(CameraSettingsData& r)
{
    r.cameraMode = pin(P_CAMERA_MODE).readInt();
    r.fov = pin(P_FOVX).readFloat();
    r.fovy = pin(P_FOVY).readFloat();
    r.nearClipDepth = pin(P_NEAR_CLIP_DEPTH).readFloat();
    r.position = pin(P_POSITION).readFloat3();
    r.target = pin(P_TARGET).readFloat3();
    r.up = pin(P_UP).readFloat3();
    r.stereoOutput = pin(P_STEREO_OUTPUT).readInt();
    r.stereoDist = pin(P_STEREO_DIST).readFloat();
    r.stereoDistFalloff = pin(P_STEREO_DIST_FALLOFF).readFloat();
    r.stereoCutoffLatitude = pin(P_STEREO_CUTOFF_LATITUDE).readFloat();
    r.leftFilter = pin(P_LEFT_FILTER).readFloat3();
    r.rightFilter = pin(P_RIGHT_FILTER).readFloat3();
}

void CameraSettings::sampleMotion(CameraSettingsData& r)
{
    using namespace cameraSettingsDetail;
    const bool thinLens = r.nodeType == NT_CAM_THINLENS;
    std::vector<PinId> sampled{P_POSITION, P_TARGET, P_UP};
    if (thinLens)
        sampled.push_back(P_FOV);
    animated = false;
    bool allSampled = true;
    for (PinId id : sampled)
    {
        const AttributeValue* value = animatableValue(pin(id));
        if (value && value->animator)
        {
            animated = true;
            allSampled = allSampled && value->animated;
        }
    }
    r.moving = 0;
    if (!animated || !allSampled)
        return;

    NodeItem* timeSource = node->rootGraph() ? static_cast<NodeItem*>(node->rootGraph()) : node;
    const float now = timeSource->time();
    const Zizuza::Vec2<float> shutter = renderTarget ? renderTarget->shutterInterval() : Zizuza::Vec2<float>{0, 0};
    const float open = now + shutter.x, close = now + shutter.y;
    r.position = sampleFloat3(pin(P_POSITION), open);
    r.target = sampleFloat3(pin(P_TARGET), open);
    r.up = sampleFloat3(pin(P_UP), open);
    r.positionClose = sampleFloat3(pin(P_POSITION), close);
    r.targetClose = sampleFloat3(pin(P_TARGET), close);
    r.upClose = sampleFloat3(pin(P_UP), close);
    bool moving = differs(r.position, r.positionClose) || differs(r.target, r.targetClose) || differs(r.up, r.upClose);
    if (thinLens)
    {
        r.fov = sampleFloat(pin(P_FOV), open);
        r.fovClose = sampleFloat(pin(P_FOV), close);
        // The panoramic camera's close field of view is never sampled, so it compares only here.
        moving = moving || !(r.fov == r.fovClose);
    }
    r.moving = moving ? 1 : 0;
}
