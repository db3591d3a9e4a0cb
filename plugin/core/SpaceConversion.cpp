/*
 * Converts transforms, lengths and camera vectors from the host's space into the engine's, and
 * finds the camera to render through. The functions keep no state; getCamPos builds on
 * calculateCameraUp, and the scale they take is the caller's, normally from getExportScale.
 */
#include "SpaceConversion.h"

#include <cmath>
#include <memory>
#include <new>

#include "HostParameters.h"

namespace {

constexpr Float kCentimetres = 0.01;
constexpr Float kLevelLimit = 0.01;
constexpr Float kShortestTargetDistance = 0.0001;

} // namespace

void matrixToZizuza(Matrix64& m, const Vector64& scale, Zizuza::Matrix<float>* out, float exportScale)
{
    // Done before the null check: a call without out still scales the caller's matrix.
    m.v1 *= scale.x;
    m.v2 *= scale.y;
    m.v3 *= scale.z;
    if (out == nullptr)
        return;
    // Only the offset carries a length, so the axes are not multiplied. An offset of (1, 2, 3) at
    // 0.01 ends as 0.01, 0.02 and -0.03.
    const Float s = exportScale;
    out->m[0] = {float(m.v1.x), float(m.v2.x), float(m.v3.x), float(m.off.x * s)};
    out->m[1] = {float(m.v1.y), float(m.v2.y), float(m.v3.y), float(m.off.y * s)};
    out->m[2] = {float(-m.v1.z), float(-m.v2.z), float(-m.v3.z), float(-(m.off.z * s))};
}

Float getExportScale(BaseDocument* doc)
{
    const BaseContainer* bc = doc != nullptr ? doc->GetDataInstance() : nullptr;
    if (bc == nullptr)
        return kCentimetres;
    const auto* unit = static_cast<const UnitScaleData*>(bc->GetCustomDataType(DOCUMENT_DOCUNIT, CUSTOMDATATYPE_UNITSCALE));
    if (unit == nullptr)
        return kCentimetres;
    std::unique_ptr<UnitScaleData> metre(new (std::nothrow) UnitScaleData());
    if (metre == nullptr || !metre->SetUnitScale(1.0, DOCUMENT_UNIT_M))
        return kCentimetres;
    Float factor = 0.0;
    if (!CalculateTranslationScale(unit, metre.get(), factor))
        return kCentimetres;
    return factor;
}

Vector64 calculateCameraUp(const Matrix64& m, Float, Float, bool keepRoll, Vector64&, Vector64&, Vector64& up)
{
    // The world-vertical share of the camera's y axis; its sign tells whether the camera is upside
    // down.
    const Float d = m.v2.y;
    if (keepRoll || std::fabs(d) < kLevelLimit)
    {
        up = m.v2;
    }
    else
    {
        Matrix64 rotation = m;
        // Without its offset the matrix only turns vectors.
        rotation.off = Vector64();
        Vector64 w = ~rotation * Vector64(0.0, d > 0.0 ? 1.0 : -1.0, 0.0);
        // Drops the sideways part. With unit axes w.y is |d|, at least 0.01 here, so normalising
        // never meets a zero vector.
        w.x = 0.0;
        up = rotation * w;
    }
    up = up.GetNormalized();
    return up;
}

void getCamPos(BaseObject* camera, BaseTag* cameraTag, Vector64& pos, Vector64& target, Vector64& up, Float scale)
{
    if (camera == nullptr)
        return;
    const Matrix64 m = camera->GetMgn();
    pos = m.off;
    Float distance = getParameterReal(*camera, CAMERAOBJECT_TARGETDISTANCE, 1000.0);
    if (cameraTag != nullptr)
    {
        const Float focus = getParameterReal(*cameraTag, CAMERATAG_FOCUS_DISTANCE, 0.0);
        if (focus != 0.0)
            distance = focus;
    }
    // A distance near zero or below would put the target on the camera or behind it.
    target = pos + m.v3 * (distance > kShortestTargetDistance ? distance : 1.0);
    calculateCameraUp(m, 0.0, 0.0, true, pos, target, up);
    // Scaled last, because the distance is in host units.
    pos *= scale;
    target *= scale;
}

BaseObject* activeCamera(BaseDocument* doc)
{
    if (doc == nullptr)
        return nullptr;
    BaseDraw* view = doc->GetRenderBaseDraw();
    BaseObject* camera = nullptr;
    if (view != nullptr)
        camera = view->GetSceneCamera(doc);
    else
        GePrint(String(" could not obtain render base draw"));
    if (camera == nullptr && view != nullptr)
        camera = view->GetEditorCamera();
    if (camera == nullptr)
        GePrint(String(" could not obtain camera"));
    else if (camera->GetType() != Ocamera)
        GePrint(String("obtained camera object is no camera"));
    // An object that is no camera is reported but still returned.
    return camera;
}
