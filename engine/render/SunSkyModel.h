#pragma once
// The daylight sky of Preetham, Shirley and Smits (1999) as the kernels read it: the Perez
// distribution coefficients, the zenith luminance and chromaticity for the turbidity and sun
// angle, and the sun's frame, computed again only when an input changed.

#include <cstddef>
#include <cstdint>

#include "base/ApiRecords.h"
#include "contract/SunSkyBlock.h"

class SunSkyModel
{
public:
    using Vec3 = Zizuza::Vec3<float>;
    using KernelData = SunSkyBlock;

    // Each stores its value and marks the model dirty only when the value differs (a NaN always
    // differs).
    void setSunDirection(const Vec3& direction);
    void setTurbidity(float value);
    void setPower(float value);
    void setModel(int32_t value);
    void setSkyColour(const Vec3& colour);
    void setSunsetColour(const Vec3& colour);
    void setSunSize(float value);

    // The cu_sunsky block, recomputed first when dirty. Every value in it is finite for finite
    // inputs: a zero sun direction counts as the sun overhead and the sun's angular radius is
    // held below a right angle (each logged once per model).
    const KernelData& kernelData();
    bool isDirty() const { return dirty; }

private:
    Vec3 sunDirection{0, 1, 0};
    float turbidity = 2.0f;
    float power = 1.0f;
    int32_t model = 0;
    Vec3 skyColour{0, 0, 0};
    Vec3 sunsetColour{0, 0, 0};
    float sunSize = 1.0f;
    bool dirty = true;
    bool zeroDirectionReported = false;
    bool sunSizeReported = false;
    KernelData block{};

    template <typename T>
    void store(T& input, const T& value)
    {
        // Unordered compares count as different, so a NaN always marks the model dirty.
        dirty = dirty || differs(input, value);
        input = value;
    }
    static bool differs(float a, float b) { return !(a == b); }
    static bool differs(int32_t a, int32_t b) { return a != b; }
    static bool differs(const Vec3& a, const Vec3& b)
    {
        return differs(a.x, b.x) || differs(a.y, b.y) || differs(a.z, b.z);
    }

    void compute();
    Vec3 unitSunDirection();
    float sunRadiusCosine();
};
