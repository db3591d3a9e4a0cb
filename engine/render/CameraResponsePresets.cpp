#include "render/CameraResponsePresets.h"

#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

namespace cameraResponsePresetsDetail
{

struct Knot
{
    uint32_t index; // sample index, 1 .. 1022
    float value;
};

// Samples of measured curves. Every curve also passes through 0 at the first and 1 at the last
// sample; between knots it is interpolated as described at buildCurve.
struct MeasuredCurve
{
    int32_t id;
    int channel; // 0 red, 1 green, 2 blue
    std::vector<Knot> knots;
};

const MeasuredCurve measuredCurves[] = {
    {99, 0, {{1, 0.018741f}, {2, 0.033022f}, {3, 0.044954f}, {511, 0.812613f}, {1022, 0.999742f}}},
    {99, 1, {{1, 0.019942f}, {2, 0.034652f}, {3, 0.047263f}, {511, 0.822128f}, {1022, 0.999757f}}},
    {99, 2, {{1, 0.013884f}, {2, 0.025577f}, {3, 0.03577f}, {511, 0.783322f}, {1022, 0.999674f}}},
    {201, 0, {{1, 0.009976f}, {2, 0.01959f}, {3, 0.028187f}, {511, 0.74879f}, {1022, 0.999683f}}},
    {311, 0, {{1, 0.00085f}, {2, 0.003125f}, {3, 0.006589f}, {511, 0.813416f}, {1022, 0.999999f}}},
};

// The curves of which no measurement is at hand are our own: smooth curves through 0, the
// response at the middle sample 511 given here per channel, and 1. The middle values were
// chosen within the range of the measured curves (0.75 to 0.82), a little lower for blue as in
// those. Channels listed among the measured curves take their measurement instead; the others of
// such a preset keep the measured toe and shoulder (see knotsOf).
struct PresetShape
{
    int32_t id;
    float middle[3];
};

const PresetShape presetShapes[cameraResponsePresetCount - 1] = {
    {99, {0.812613f, 0.822128f, 0.783322f}},
    {100, {0.71f, 0.711f, 0.691f}},
    {101, {0.708f, 0.708f, 0.679f}},
    {102, {0.761f, 0.751f, 0.734f}},
    {103, {0.759f, 0.767f, 0.733f}},
    {104, {0.731f, 0.734f, 0.729f}},
    {105, {0.781f, 0.779f, 0.78f}},
    {106, {0.707f, 0.716f, 0.686f}},
    {107, {0.72f, 0.711f, 0.699f}},
    {108, {0.814f, 0.806f, 0.801f}},
    {109, {0.789f, 0.786f, 0.775f}},
    {110, {0.709f, 0.698f, 0.685f}},
    {111, {0.795f, 0.793f, 0.774f}},
    {112, {0.782f, 0.781f, 0.761f}},
    {113, {0.811f, 0.816f, 0.788f}},
    {114, {0.78f, 0.781f, 0.776f}},
    {115, {0.802f, 0.797f, 0.801f}},
    {116, {0.717f, 0.715f, 0.71f}},
    {117, {0.721f, 0.721f, 0.692f}},
    {118, {0.794f, 0.8f, 0.781f}},
    {119, {0.823f, 0.819f, 0.814f}},
    {201, {0.74879f, 0.755f, 0.735f}},
    {202, {0.818f, 0.829f, 0.802f}},
    {203, {0.793f, 0.782f, 0.784f}},
    {204, {0.791f, 0.803f, 0.786f}},
    {205, {0.74f, 0.737f, 0.73f}},
    {206, {0.703f, 0.702f, 0.678f}},
    {207, {0.716f, 0.705f, 0.709f}},
    {208, {0.718f, 0.712f, 0.7f}},
    {209, {0.822f, 0.812f, 0.805f}},
    {210, {0.777f, 0.786f, 0.772f}},
    {211, {0.821f, 0.816f, 0.803f}},
    {212, {0.75f, 0.759f, 0.749f}},
    {213, {0.721f, 0.713f, 0.698f}},
    {214, {0.733f, 0.733f, 0.721f}},
    {215, {0.737f, 0.725f, 0.72f}},
    {216, {0.752f, 0.754f, 0.751f}},
    {217, {0.797f, 0.797f, 0.786f}},
    {218, {0.795f, 0.784f, 0.792f}},
    {219, {0.809f, 0.818f, 0.803f}},
    {220, {0.755f, 0.753f, 0.728f}},
    {221, {0.789f, 0.778f, 0.761f}},
    {222, {0.729f, 0.721f, 0.709f}},
    {301, {0.707f, 0.695f, 0.682f}},
    {302, {0.714f, 0.711f, 0.685f}},
    {303, {0.822f, 0.825f, 0.796f}},
    {304, {0.735f, 0.731f, 0.716f}},
    {305, {0.717f, 0.725f, 0.717f}},
    {306, {0.765f, 0.765f, 0.738f}},
    {307, {0.714f, 0.71f, 0.692f}},
    {308, {0.816f, 0.808f, 0.787f}},
    {309, {0.833f, 0.834f, 0.807f}},
    {310, {0.776f, 0.765f, 0.762f}},
    {311, {0.813416f, 0.822f, 0.805f}},
};

constexpr uint32_t lastSample = cameraResponseSampleCount - 1;

// Film responses rise steeply from black; over the square root of the input they are nearly
// straight, so the interpolation runs over that axis.
double axis(uint32_t index)
{
    return std::sqrt(double(index) / double(lastSample));
}

// Slopes of a monotone piecewise cubic through the points (Fritsch and Carlson, with the
// weighted harmonic mean inside and a limited three-point slope at the ends): the curve never
// leaves the range between neighbouring knots, so it never decreases.
// At least three points.
std::vector<double> monotoneSlopes(const std::vector<double>& x, const std::vector<double>& y)
{
    const size_t n = x.size();
    std::vector<double> h(n - 1), secant(n - 1), slope(n, 0.0);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        h[i] = x[i + 1] - x[i];
        secant[i] = (y[i + 1] - y[i]) / h[i];
    }
    for (size_t i = 1; i + 1 < n; ++i)
    {
        if (secant[i - 1] * secant[i] <= 0.0)
            continue;
        const double w1 = 2.0 * h[i] + h[i - 1];
        const double w2 = h[i] + 2.0 * h[i - 1];
        slope[i] = (w1 + w2) / (w1 / secant[i - 1] + w2 / secant[i]);
    }
    const auto endSlope = [](double h0, double h1, double s0, double s1) {
        double d = ((2.0 * h0 + h1) * s0 - h0 * s1) / (h0 + h1);
        if (d * s0 <= 0.0)
            return 0.0;
        if (s0 * s1 <= 0.0 && std::fabs(d) > std::fabs(3.0 * s0))
            return 3.0 * s0;
        return d;
    };
    slope[0] = endSlope(h[0], h[1], secant[0], secant[1]);
    slope[n - 1] = endSlope(h[n - 2], h[n - 3], secant[n - 2], secant[n - 3]);
    return slope;
}

// The curve through the knots plus 0 at the first and 1 at the last sample: knots keep their
// values exactly, the samples between them follow the monotone cubic.
std::vector<float> buildCurve(const std::vector<Knot>& knots)
{
    std::vector<uint32_t> index = {0};
    std::vector<double> x = {0.0}, y = {0.0};
    for (const Knot& knot : knots)
    {
        index.push_back(knot.index);
        x.push_back(axis(knot.index));
        y.push_back(knot.value);
    }
    index.push_back(lastSample);
    x.push_back(1.0);
    y.push_back(1.0);
    const std::vector<double> slope = monotoneSlopes(x, y);

    std::vector<float> curve(cameraResponseSampleCount);
    size_t segment = 0;
    for (uint32_t k = 0; k < cameraResponseSampleCount; ++k)
    {
        while (index[segment + 1] < k)
            ++segment;
        if (k == index[segment] || k == index[segment + 1])
        {
            curve[k] = float(y[k == index[segment] ? segment : segment + 1]);
            continue;
        }
        const double h = x[segment + 1] - x[segment];
        const double t = (axis(k) - x[segment]) / h;
        const double t2 = t * t, t3 = t2 * t;
        curve[k] = float((2 * t3 - 3 * t2 + 1) * y[segment] + (t3 - 2 * t2 + t) * h * slope[segment] +
                         (-2 * t3 + 3 * t2) * y[segment + 1] + (t3 - t2) * h * slope[segment + 1]);
    }
    return curve;
}

const std::vector<Knot>* measuredKnots(int32_t id, int channel)
{
    for (const MeasuredCurve& curve : measuredCurves)
        if (curve.id == id && curve.channel == channel)
            return &curve.knots;
    return nullptr;
}

// A channel without measurement follows the toe and shoulder of a measured channel of the same
// preset, when there is one, through its own middle value.
std::vector<Knot> knotsOf(const PresetShape& shape, int channel)
{
    if (const std::vector<Knot>* measured = measuredKnots(shape.id, channel))
        return *measured;
    std::vector<Knot> knots = {{511, shape.middle[channel]}};
    for (int other = 0; other < 3; ++other)
        if (const std::vector<Knot>* measured = measuredKnots(shape.id, other))
        {
            knots = *measured;
            for (Knot& knot : knots)
                if (knot.index == 511)
                    knot.value = shape.middle[channel];
            break;
        }
    return knots;
}

struct PresetTable
{
    std::vector<std::array<std::vector<float>, 3>> curves;
    std::map<int32_t, CameraResponsePreset> byId;

    PresetTable()
    {
        curves.reserve(std::size(presetShapes));
        for (const PresetShape& shape : presetShapes)
        {
            std::array<std::vector<float>, 3> channels;
            for (int c = 0; c < 3; ++c)
            {
                channels[size_t(c)] = buildCurve(knotsOf(shape, c));
            }
            curves.push_back(std::move(channels));
            const auto& added = curves.back();
            byId[shape.id] = {shape.id, added[0].data(), added[1].data(), added[2].data(), cameraResponseSampleCount};
        }
        byId[responseCurveId::LINEAR] = {responseCurveId::LINEAR, nullptr, nullptr, nullptr, 0};
    }
};

const PresetTable& presetTable()
{
    static const PresetTable table;
    return table;
}

// Built while the library loads, before any render thread can ask.
const bool builtAtLoad = (presetTable(), true);

} // namespace cameraResponsePresetsDetail

const CameraResponsePreset* cameraResponsePreset(int32_t id)
{
    const auto& byId = cameraResponsePresetsDetail::presetTable().byId;
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : &found->second;
}
