#include "import/AlembicCamera.h"

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Log.h"
#include "import/AlembicTransformReader.h"
#include "import/abcreader/ICameraSchema.h"
#include "import/abcreader/IXformSchema.h"
#include "nodes/AttributeContainer.h"
#include "nodes/FinitePinWrites.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/RegularAnimator.h"

namespace alembicCameraDetail
{
using namespace AbcReader;
using Vec2 = Zizuza::Vec2<float>;
using Vec3 = Zizuza::Vec3<float>;

struct TimePattern
{
    std::vector<float> times;
    float period = 0.0f;
};

struct CameraValues
{
    std::vector<float> fov, aperture, focalDepth, nearClip;
    std::vector<Vec2> lensShift;
    std::vector<Vec3> position, target, up;
};

bool finite(float v)
{
    return std::isfinite(v);
}
bool finite(const Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
bool finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float current(const NodePin& pin, float)
{
    return pin.readFloat();
}
Vec2 current(const NodePin& pin, const Vec2&)
{
    return pin.readFloat2();
}
Vec3 current(const NodePin& pin, const Vec3&)
{
    return pin.readFloat3();
}

void store(AttributeValue& value, float v)
{
    value.setFloat(v);
}
void store(AttributeValue& value, const Vec2& v)
{
    value.setFloat2(v);
}
void store(AttributeValue& value, const Vec3& v)
{
    value.setFloat3(v);
}

// Sets one camera pin from its value list: one value is written, more become an animator.
// A value that is not finite (a zero f-stop or aperture, a damaged sample) keeps what the pin
// holds, so no NaN or infinity reaches the camera.
template <typename T>
void setCameraPin(Node& camera, PinId id, std::vector<T> values, const TimePattern& pattern)
{
    if (values.empty())
        return;
    NodePin& pin = camera.pin(id);
    const T kept = current(pin, values.front());
    for (T& value : values)
        if (!finite(value))
            value = kept;
    Node* source = pin.inputNode();
    if (!source || source->type() != NT_FLOAT)
        source = pin.createNode(NT_FLOAT, 0, "", false, true, {0, 0});
    if (!source)
        return;
    if (values.size() == 1)
    {
        AttributeValue& value = source->attributes().valueById(A_VALUE);
        store(value, values.front());
        source->attributes().noteWrite(value);
        source->evaluate(false);
        return;
    }
    RefPtr<RegularAnimator> animator(new RegularAnimator(pattern.times, pattern.period));
    animator->setValues(RefPtr<ConstRefArray<T>>(new ConstRefArray<T>(values.data(), values.size())));
    source->setAnimator(A_VALUE, animator.get(), 3);
}

TimePattern patternOf(const TimeSamplingPtr& sampling)
{
    TimePattern pattern;
    if (!sampling)
        return pattern;
    for (double time : sampling->getStoredTimes())
        pattern.times.push_back(float(time));
    const float period = float(sampling->getTimeSamplingType().getTimePerCycle());
    // An acyclic sampling has no cycle: its period is too long for a float and the animator's
    // own rule (the pattern's length) stands in.
    pattern.period = std::isfinite(period) ? period : 0.0f;
    return pattern;
}

bool sameSampling(const TimeSampling& a, const TimeSampling& b)
{
    return a.getTimeSamplingType() == b.getTimeSamplingType() && a.getStoredTimes() == b.getStoredTimes();
}

void appendCameraSample(const CameraSample& sample, float scale, CameraValues& values)
{
    const double focal = sample.getFocalLength();
    values.fov.push_back(
        float(2.0 * std::atan(sample.getHorizontalAperture() * 0.01 * 0.5 / (focal * 0.001)) * 57.29577951308232));
    values.aperture.push_back(float(focal * 0.001 / sample.getFStop() * 50.0));
    values.focalDepth.push_back(float(sample.getFocusDistance() * scale));
    values.lensShift.push_back({float(sample.getHorizontalFilmOffset() / sample.getHorizontalAperture()),
                                float(sample.getVerticalFilmOffset() / sample.getVerticalAperture())});
    values.nearClip.push_back(float(sample.getNearClippingPlane() * scale));
}

// The camera's world matrix at sample k; may adopt an animated ancestor's sampling.
// Returns a code other than imported when the samplings differ.
int worldMatrix(const IObject& object, int64_t k, TimeSamplingPtr& governing, size_t& count, Imath::M44d& world)
{
    world.makeIdentity();
    for (IObject parent = object.getParent(); parent.valid(); parent = parent.getParent())
    {
        if (!IXform::matches(parent.getHeader()))
            continue;
        const IXformSchema schema(parent);
        if (isConstantIdentityTransform(schema))
            continue;
        if (schema.getNumSamples() > 1 && !schema.isConstant())
        {
            const TimeSamplingPtr sampling = schema.getTimeSampling();
            if (governing && !sameSampling(*governing, *sampling))
            {
                Log::error("Camera data has different time sampling for transforms and camera data. Zizuza "
                           "doesn't support this.");
                return alembicCamera::samplingsDiffer;
            }
            if (!governing)
            {
                governing = sampling;
                count = schema.getNumSamples();
            }
        }
        const XformSample sample = schema.getValue(ISampleSelector(k));
        world = world * sample.getMatrix();
        if (!sample.getInheritsXforms())
            break;
    }
    return alembicCamera::imported;
}

void appendTransform(const Imath::M44d& w, float scale, float focalDepth, CameraValues& values)
{
    const Imath::V3d translation(w[3][0], w[3][1], w[3][2]);
    const Imath::V3d position = translation * double(scale);
    const Imath::V3d up = Imath::V3d(w[1][0], w[1][1], w[1][2]).normalized();
    const Imath::V3d back = Imath::V3d(w[2][0], w[2][1], w[2][2]).normalized();
    const double distance = std::max(0.01 * std::max({translation.x, translation.y, translation.z}),
                                     std::max(0.01, double(focalDepth)));
    const Imath::V3d target = position - distance * back;
    values.position.push_back({float(position.x), float(position.y), float(position.z)});
    values.up.push_back({float(up.x), float(up.y), float(up.z)});
    values.target.push_back({float(target.x), float(target.y), float(target.z)});
}
} // namespace alembicCameraDetail

using namespace alembicCameraDetail;

int importAlembicCamera(const IObject& object, Node& camera, float scale)
{
    if (!object.valid() || !ICamera::matches(object.getHeader()))
    {
        reportError("Bad Alembic camera object path");
        return alembicCamera::notACamera;
    }
    ICameraSchema schema;
    size_t count = 0;
    TimeSamplingPtr governing;
    try
    {
        schema = ICameraSchema(object);
        if (schema.getNumSamples() == 0)
            return alembicCamera::noSamples;
        if (schema.isConstant() || schema.getNumSamples() == 1)
            count = 1;
        else
        {
            count = schema.getNumSamples();
            governing = schema.getTimeSampling();
        }
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return alembicCamera::readFailed;
    }
    CameraValues values;
    for (size_t k = 0; k < count; ++k)
    {
        try
        {
            appendCameraSample(schema.getValue(ISampleSelector(int64_t(k))), scale, values);
        }
        catch (const std::exception& failure)
        {
            Log::error("%s", failure.what());
            if (k == 0)
                return alembicCamera::readFailed;
            break;
        }
    }
    const float focalDepth = values.focalDepth.back();
    for (size_t k = 0; k < count; ++k)
    {
        try
        {
            Imath::M44d world;
            const int code = worldMatrix(object, int64_t(k), governing, count, world);
            if (code != alembicCamera::imported)
                return code;
            appendTransform(world, scale, focalDepth, values);
        }
        catch (const std::exception& failure)
        {
            Log::error("%s", failure.what());
            if (k == 0)
                return alembicCamera::readFailed;
            break;
        }
    }
    const TimePattern pattern = patternOf(governing);
    setCameraPin(camera, P_POSITION, values.position, pattern);
    setCameraPin(camera, P_TARGET, values.target, pattern);
    setCameraPin(camera, P_UP, values.up, pattern);
    setCameraPin(camera, P_FOV, values.fov, pattern);
    setCameraPin(camera, P_APERTURE, values.aperture, pattern);
    setCameraPin(camera, P_FOCAL_DEPTH, values.focalDepth, pattern);
    setCameraPin(camera, P_LENS_SHIFT, values.lensShift, pattern);
    setCameraPin(camera, P_NEAR_CLIP_DEPTH, values.nearClip, pattern);
    camera.pin(P_AUTOFOCUS).writeBool(false, 0);
    AttributeValue& saveState = camera.attributes().valueById(A_SAVE_INITIAL_STATE);
    saveState.setBool(true);
    camera.attributes().noteWrite(saveState);
    return alembicCamera::imported;
}
