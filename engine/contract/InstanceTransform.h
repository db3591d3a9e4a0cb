#pragma once
// The instance transform record the kernels read, and the matrix arithmetic around it. A record
// is 1 + 6m float4 for m samples: a header (int32 material base, int32 object-layer base,
// uint16 m - 1, uint16 instance number, uint32 UV offset), then per sample, shutter open first,
// -t (3 floats), the inverse of the 3×3 part (9 floats, row-major) and the matrix (12 floats).
// A point p of the world lies at inverse × (p - t) in the mesh.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ApiRecords.h"
#include "contract/GeometryTypes.h"

namespace instanceTransform
{
using Matrix = Zizuza::Matrix<float>;

constexpr size_t headerFloat4s = 1;
constexpr size_t sampleFloat4s = 6;

struct Header
{
    int32_t materialBase = 0;
    int32_t objectLayerBase = 0;
    uint16_t lastSample = 0;
    uint16_t instanceNumber = 0;
    uint32_t uvOffset = 0;
};
static_assert(sizeof(Header) == 16, "one float4");

// What one sample holds after the header: the world-to-mesh map and the matrix.
struct Sample
{
    Float3 minusTranslation;
    float inverse[9];
    Matrix matrix;
};
static_assert(sizeof(Sample) == 96, "six float4");

inline size_t recordFloat4s(size_t samples) { return headerFloat4s + sampleFloat4s * samples; }

// Of the 3×3 part, in single precision, in the order the kernels evaluate it.
float determinant(const Matrix& m);
// The adjugate of the 3×3 part times 1 / det.
void inverse3x3(const Matrix& m, float out[9]);
Sample sampleOf(const Matrix& m);

Float3 transformPoint(const Matrix& m, const Float3& p);
Float3 transformVector(const Matrix& m, const Float3& v);
// a + (b - a) × f, entry by entry.
Matrix lerp(const Matrix& a, const Matrix& b, float f);
// Sample i of v drawn from a list of k matrices spread over the same interval.
Matrix sampleAt(const Matrix* list, size_t k, size_t i, size_t v);
Matrix sampleAt(const std::vector<Matrix>& list, size_t i, size_t v);
// The world transform at a shutter time in [0, 1], interpolated between the two neighbouring
// samples.
Matrix matrixAtTime(const std::vector<Matrix>& samples, float time);

void writeHeader(Float4* record, const Header& header);
Header readHeader(const Float4* record);
void writeSample(Float4* record, size_t sample, const Sample& value);
Sample readSample(const Float4* record, size_t sample);
// The matrices of a record that lies inside data[0 .. size); false when it does not fit.
bool readMatrices(const Float4* data, size_t size, size_t offset, std::vector<Matrix>& out);
} // namespace instanceTransform
