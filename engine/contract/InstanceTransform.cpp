#include "contract/InstanceTransform.h"

#include <cmath>
#include <cstring>

namespace instanceTransform
{
float determinant(const Matrix& m)
{
    const Zizuza::Vec4<float>&r0 = m.m[0], &r1 = m.m[1], &r2 = m.m[2];
    return r0.x * (r1.y * r2.z - r1.z * r2.y) + r1.x * (r0.z * r2.y - r0.y * r2.z)
           + r2.x * (r0.y * r1.z - r0.z * r1.y);
}

void inverse3x3(const Matrix& m, float out[9])
{
    const float m0 = m.m[0].x, m1 = m.m[0].y, m2 = m.m[0].z;
    const float m4 = m.m[1].x, m5 = m.m[1].y, m6 = m.m[1].z;
    const float m8 = m.m[2].x, m9 = m.m[2].y, m10 = m.m[2].z;
    const float r = 1.0f / determinant(m);
    const float adjugate[9] = {m5 * m10 - m6 * m9, m2 * m9 - m1 * m10, m1 * m6 - m2 * m5,
                               m6 * m8 - m4 * m10, m0 * m10 - m2 * m8, m2 * m4 - m0 * m6,
                               m4 * m9 - m5 * m8,  m1 * m8 - m0 * m9,  m0 * m5 - m1 * m4};
    for (int i = 0; i < 9; ++i)
        out[i] = adjugate[i] * r;
}

Sample sampleOf(const Matrix& m)
{
    Sample sample;
    sample.minusTranslation = {-m.m[0].w, -m.m[1].w, -m.m[2].w};
    inverse3x3(m, sample.inverse);
    sample.matrix = m;
    return sample;
}

Float3 transformPoint(const Matrix& m, const Float3& p)
{
    Float3 out;
    for (unsigned row = 0; row < 3; ++row)
        out[row] = m.m[row].x * p.x + m.m[row].y * p.y + m.m[row].z * p.z + m.m[row].w;
    return out;
}

Float3 transformVector(const Matrix& m, const Float3& v)
{
    Float3 out;
    for (unsigned row = 0; row < 3; ++row)
        out[row] = m.m[row].x * v.x + m.m[row].y * v.y + m.m[row].z * v.z;
    return out;
}

Matrix lerp(const Matrix& a, const Matrix& b, float f)
{
    Matrix out;
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 4; ++column)
            out.m[row][column] = a.m[row][column] + (b.m[row][column] - a.m[row][column]) * f;
    return out;
}

Matrix sampleAt(const std::vector<Matrix>& list, size_t i, size_t v)
{
    return sampleAt(list.data(), list.size(), i, v);
}

Matrix sampleAt(const Matrix* list, size_t k, size_t i, size_t v)
{
    if (k == 1 || i == 0)
        return list[0];
    if (k == v)
        return list[i];
    if (i == v - 1)
        return list[k - 1];
    const float x = float(k - 1) * (float(i) / float(v - 1));
    const float j = std::floor(x);
    const size_t lower = std::min(size_t(j), k - 2);
    return lerp(list[lower], list[lower + 1], x - j);
}

Matrix matrixAtTime(const std::vector<Matrix>& samples, float time)
{
    if (samples.size() < 2 || !(time > 0.0f))
        return samples.front();
    if (time >= 1.0f)
        return samples.back();
    const float x = time * float(samples.size() - 1);
    const float j = std::floor(x);
    const size_t lower = std::min(size_t(j), samples.size() - 2);
    return lerp(samples[lower], samples[lower + 1], x - float(lower));
}

void writeHeader(Float4* record, const Header& header) { std::memcpy(record, &header, sizeof header); }

Header readHeader(const Float4* record)
{
    Header header;
    std::memcpy(static_cast<void*>(&header), record, sizeof header);
    return header;
}

void writeSample(Float4* record, size_t sample, const Sample& value)
{
    std::memcpy(record + headerFloat4s + sampleFloat4s * sample, &value, sizeof value);
}

Sample readSample(const Float4* record, size_t sample)
{
    Sample value;
    std::memcpy(&value, record + headerFloat4s + sampleFloat4s * sample, sizeof value);
    return value;
}

bool readMatrices(const Float4* data, size_t size, size_t offset, std::vector<Matrix>& out)
{
    out.clear();
    if (offset >= size)
        return false;
    const size_t samples = size_t(readHeader(data + offset).lastSample) + 1;
    if (recordFloat4s(samples) > size - offset)
        return false;
    for (size_t s = 0; s < samples; ++s)
        out.push_back(readSample(data + offset, s).matrix);
    return true;
}
} // namespace instanceTransform
