#include "render/SpectralTables.h"

#include <memory>

std::recursive_mutex spectralTablesMutex;

namespace spectralTablesDetail
{

struct ObserverRow
{
    int nm;
    double x, y, z;
};

// The CIE 1931 2-degree observer at 1 nm, 360 to 830 nm, generated from
// resources/data/cie1931_2deg_1nm.csv by the build.
const ObserverRow observer[] = {
#include "render/Cie1931Observer.inc"
};
constexpr int observerRows = 471;
static_assert(sizeof(observer) / sizeof(observer[0]) == observerRows, "360 to 830 nm at 1 nm");

// Smits' reflectance basis spectra for RGB to spectrum conversion, 32 samples each in
// descending wavelength.
constexpr int smitsSamples = 32;
using SmitsCurve = float[smitsSamples];
const SmitsCurve smitsWhite = {
    1.0606565f, 1.0601263f, 1.0602547f, 1.0599811f, 1.0594263f, 1.0612278f, 1.0625256f, 1.062365f,
    1.0623922f, 1.0625327f, 1.0625539f, 1.062475f,  1.0624278f, 1.0625249f, 1.0624317f, 1.0625497f,
    1.0620337f, 1.0614215f, 1.0613868f, 1.0610334f, 1.0613167f, 1.0620694f, 1.0624366f, 1.0625048f,
    1.0624707f, 1.0623939f, 1.062506f,  1.0622036f, 1.0622711f, 1.0614336f, 1.061502f,  1.0618958f};
const SmitsCurve smitsCyan = {
    0.0252594f,      0.0058762925f, 0.004921109f, 0.017119799f,    -0.0044669774f, 0.012278816f,
    0.00065919466f,  -0.002170864f, -0.0075102258f, -0.00015217847f, -0.007630376f, 0.18038072f,
    0.6234895f,      1.0454307f,    1.0553674f,   1.0550555f,      1.0530449f,     1.0527093f,
    1.0537783f,      1.0533901f,    1.0537034f,   1.0529362f,      1.044273f,      1.0180776f,
    1.0535238f,      1.0442597f,    1.042228f,    1.0078661f,      1.0350461f,     1.0126146f,
    1.0328661f,      1.0414628f};
const SmitsCurve smitsMagenta = {
    0.84866494f,  0.8915099f,   0.8630135f,   0.99598944f, 0.94751877f, 0.948978f,    0.8525862f,
    0.94701725f,  0.99875194f,  1.017377f,    0.9720956f,  0.9748099f,  0.6314114f,   0.22203936f,
    -0.003063874f, 0.003393672f, -0.009059229f, -5.1e-11f,  0.002833408f, 0.006533994f, 0.002501238f,
    0.6403195f,   1.0215422f,   1.0097766f,   0.99651664f, 1.0220913f,  1.0166396f,   1.0198956f,
    0.9962787f,   0.98293656f,  0.98986936f,  0.9942214f};
const SmitsCurve smitsYellow = {
    1.0392281f,   1.0435964f,    1.0493273f,     1.0477493f,     1.0508924f,     1.0508871f,
    1.0515124f,   1.051146f,     1.0515941f,     1.0514039f,     1.0516613f,     1.051159f,
    1.0511944f,   1.0516043f,    1.0517397f,     1.051053f,      1.0511992f,     1.0513825f,
    1.0460304f,   0.9220957f,    0.7440881f,     0.5396101f,     0.36169133f,    0.21217357f,
    0.09609635f,  0.016781121f,  -0.0021836716f, -0.0059693516f, -0.006457148f,  -0.0052536563f,
    -0.0047982833f, 0.0055740625f};
const SmitsCurve smitsRed = {
    0.9871391f,     0.9349576f,     0.9854327f,    0.9745114f,     1.0085024f,     0.983583f,
    1.0084622f,     0.9992653f,     0.992345f,     1.0039339f,     0.9939169f,     0.9883156f,
    0.60772866f,    -0.008152847f,  0.007020024f,  -0.0022669167f, -0.00802243f,   -0.010790477f,
    -0.002937552f,  -0.010571884f,  -0.0018444365f, -0.005956421f, 0.013654918f,   0.0053407196f,
    0.018051976f,   -0.010798366f,  0.032205604f,  0.078992434f,   0.11371272f,    0.12408293f,
    0.118464425f,   0.16575605f};
const SmitsCurve smitsGreen = {
    -0.002774559f,  0.0054301224f,  -8.365758e-06f, -0.007868583f,  -0.008369087f, -0.008591367f,
    -0.009035219f,  -0.006893341f,  -0.0045230365f, -0.0030798346f, 0.009401489f,  0.257974f,
    0.6318628f,     0.96019584f,    0.99911237f,    0.9993912f,     0.99994373f,   0.99939084f,
    0.9999298f,     0.99854434f,    0.9637648f,     0.7524402f,     0.39572877f,   0.06546861f,
    -0.009355944f,  -0.007995574f,  -0.00791707f,   -0.0125260865f, -0.009455496f, -0.012547236f,
    -0.0050175013f, 0.0026494153f};
const SmitsCurve smitsBlue = {
    0.004173365f,   0.006959653f,    0.021243054f,    0.030501025f,  0.03984091f,     0.04981482f,
    0.049595993f,   0.049489588f,    0.03816838f,     0.025795652f,  0.00758745f,     -4.3716664e-05f,
    -0.00055101473f, 0.003799916f,   0.0017473028f,   -0.00041934592f, -0.00042395495f, -5.112977e-06f,
    0.018914906f,   0.1369241f,      0.3313346f,      0.560822f,     0.79029846f,     0.9850401f,
    0.9998812f,     0.9996848f,      1.0002584f,      0.9918145f,    0.9952932f,      0.9953904f,
    0.9887643f,     0.99209774f};
const SmitsCurve smitsNone = {};

// Brings the basis spectra to the scale the kernels' colour conversion expects.
constexpr float smitsScale = 0.94112873f;

// Ken Perlin's reference permutation of his improved noise.
const std::uint8_t perlinPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

Zizuza::Vec4<float> average(const Zizuza::Vec4<float>& a, const Zizuza::Vec4<float>& b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, (a.w + b.w) * 0.5f};
}

// Even entries take the samples, odd entries the midpoint to the next sample; the last entry
// closes the loop back to the first.
template <std::size_t Entries, typename Sample>
void interleaveHalfSteps(std::array<Zizuza::Vec4<float>, Entries>& table, int samples, Sample sampleAt)
{
    for (int k = 0; k < samples; ++k)
        table[std::size_t(2 * k)] = sampleAt(k);
    for (int k = 0; k + 1 < samples; ++k)
        table[std::size_t(2 * k + 1)] = average(table[std::size_t(2 * k)], table[std::size_t(2 * k + 2)]);
    table[Entries - 1] = average(table[Entries - 2], table[0]);
}

void buildCmfTable(SpectralTables& tables)
{
    static_assert(SpectralTables::cmfEntries == 2 * observerRows, "half steps plus the closing entry");
    interleaveHalfSteps(tables.cmfTable, observerRows, [](int k) {
        const ObserverRow& row = observer[observerRows - 1 - k]; // 830 nm first
        return Zizuza::Vec4<float>{float(row.x), float(row.y), float(row.z), 0.0f};
    });
}

void buildRgbTable(std::array<Zizuza::Vec4<float>, SpectralTables::rgbSpectrumEntries>& table, const SmitsCurve& x,
                   const SmitsCurve& y, const SmitsCurve& z, const SmitsCurve& w)
{
    static_assert(SpectralTables::rgbSpectrumEntries == 2 * smitsSamples, "half steps plus the closing entry");
    interleaveHalfSteps(table, smitsSamples, [&](int k) { return Zizuza::Vec4<float>{x[k], y[k], z[k], w[k]}; });
    for (Zizuza::Vec4<float>& entry : table)
        entry = {entry.x * smitsScale, entry.y * smitsScale, entry.z * smitsScale, entry.w * smitsScale};
}

void buildNoisePermutation(SpectralTables& tables)
{
    constexpr int count = 256;
    auto reversed = [](int k) { return std::int32_t(perlinPermutation[count - 1 - k]); };
    for (int k = 0; k < count; ++k)
    {
        tables.noisePermutation[std::size_t(2 * k)] = reversed(k);
        tables.noisePermutation[std::size_t(2 * k + 1)] = (reversed(k) + reversed((k + 1) % count)) / 2;
    }
    for (int i = 0; i < 2 * count; ++i)
        tables.noisePermutation[std::size_t(2 * count + i)] = tables.noisePermutation[std::size_t(i)];
}

std::unique_ptr<SpectralTables> buildAll()
{
    auto tables = std::make_unique<SpectralTables>();
    buildCmfTable(*tables);
    buildRgbTable(tables->rgbSpectrumTables[0], smitsWhite, smitsCyan, smitsMagenta, smitsYellow);
    buildRgbTable(tables->rgbSpectrumTables[1], smitsRed, smitsGreen, smitsBlue, smitsNone);
    buildNoisePermutation(*tables);
    return tables;
}

// Never freed before the library unloads: devices keep reading what they were handed.
std::unique_ptr<SpectralTables> built;
int buildCount = 0;

} // namespace spectralTablesDetail

const SpectralTables& spectralTables()
{
    std::lock_guard<std::recursive_mutex> lock(spectralTablesMutex);
    if (!spectralTablesDetail::built)
    {
        spectralTablesDetail::built = spectralTablesDetail::buildAll();
        ++spectralTablesDetail::buildCount;
    }
    return *spectralTablesDetail::built;
}

int spectralTablesBuildCount()
{
    std::lock_guard<std::recursive_mutex> lock(spectralTablesMutex);
    return spectralTablesDetail::buildCount;
}
