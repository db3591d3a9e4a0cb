#pragma once
// A camera: per sample the sixteen lens and film values of ".core". Lengths of the film back
// are in centimetres, the focal length in millimetres, distances in scene units.

#include "ISchema.h"
#include "IScalarProperty.h"

#include <array>

namespace AbcReader {

class CameraSample
{
public:
    // The order of the stored values.
    enum Value
    {
        kFocalLength,
        kHorizontalAperture,
        kHorizontalFilmOffset,
        kVerticalAperture,
        kVerticalFilmOffset,
        kLensSqueezeRatio,
        kOverScanLeft,
        kOverScanRight,
        kOverScanTop,
        kOverScanBottom,
        kFStop,
        kFocusDistance,
        kShutterOpen,
        kShutterClose,
        kNearClippingPlane,
        kFarClippingPlane,
        kNumValues
    };

    CameraSample() = default;
    explicit CameraSample(const std::array<double, kNumValues>& values) : mValues(values) {}

    double getValue(Value value) const { return mValues[value]; }
    const std::array<double, kNumValues>& values() const { return mValues; }
    double getFocalLength() const { return mValues[kFocalLength]; }
    double getHorizontalAperture() const { return mValues[kHorizontalAperture]; }
    double getHorizontalFilmOffset() const { return mValues[kHorizontalFilmOffset]; }
    double getVerticalAperture() const { return mValues[kVerticalAperture]; }
    double getVerticalFilmOffset() const { return mValues[kVerticalFilmOffset]; }
    double getLensSqueezeRatio() const { return mValues[kLensSqueezeRatio]; }
    double getFStop() const { return mValues[kFStop]; }
    double getFocusDistance() const { return mValues[kFocusDistance]; }
    double getShutterOpen() const { return mValues[kShutterOpen]; }
    double getShutterClose() const { return mValues[kShutterClose]; }
    double getNearClippingPlane() const { return mValues[kNearClippingPlane]; }
    double getFarClippingPlane() const { return mValues[kFarClippingPlane]; }

private:
    std::array<double, kNumValues> mValues{};
};

class ICameraSchema : public ISchema
{
public:
    static constexpr const SchemaInfo& info = kCameraInfo;

    ICameraSchema() = default;
    // Throws Exception when the object is no camera or has no ".core" of sixteen doubles.
    explicit ICameraSchema(const IObject& object);

    size_t getNumSamples() const { return mCore.getNumSamples(); }
    bool isConstant() const { return mCore.isConstant(); }
    const TimeSamplingPtr& getTimeSampling() const { return mCore.getTimeSampling(); }
    // Throws Exception when there is no sample.
    CameraSample getValue(const ISampleSelector& selector = ISampleSelector()) const;
    void get(CameraSample& sample, const ISampleSelector& selector = ISampleSelector()) const
    {
        sample = getValue(selector);
    }

private:
    IScalarProperty mCore;
};

using ICamera = ISchemaObject<ICameraSchema>;

} // namespace AbcReader
