#pragma once
// One transform sample: a list of operations and whether it builds on its parent's transform.
// With row vectors the matrix is M_last x ... x M_first: the first operation is applied last.
// Include <Imath/ImathMatrix.h> to use the matrices.

#include <Imath/ImathForward.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace AbcReader {

enum XformOperationType : uint8_t
{
    kScaleOperation,
    kTranslateOperation,
    kRotateOperation,
    kMatrixOperation,
    kRotateXOperation,
    kRotateYOperation,
    kRotateZOperation
};

class XformOp
{
public:
    explicit XformOp(XformOperationType type = kTranslateOperation, uint8_t hint = 0);
    // From the stored byte: the type in the high four bits, a hint in the low four. False for
    // an unknown type.
    static bool decode(uint8_t stored, XformOp& op);

    XformOperationType getType() const { return mType; }
    uint8_t getHint() const { return mHint; }
    // Scale and translate 3 (x, y, z), rotate 4 (axis x, y, z, angle), matrix 16 (row by row),
    // rotate about x, y or z 1 (the angle). Angles in degrees.
    size_t getNumChannels() const { return mNumChannels; }
    double getChannelValue(size_t index) const { return mChannels[index]; }
    void setChannelValue(size_t index, double value) { mChannels[index] = value; }
    // The angle of a rotation, in degrees.
    double getAngle() const;

    Imath::Matrix44<double> getMatrix() const;
    bool operator==(const XformOp& other) const;

private:
    XformOperationType mType;
    uint8_t mHint;
    uint8_t mNumChannels;
    std::array<double, 16> mChannels{};
};

class XformSample
{
public:
    void addOp(const XformOp& op) { mOps.push_back(op); }
    size_t getNumOps() const { return mOps.size(); }
    const XformOp& getOp(size_t index) const { return mOps[index]; }
    XformOp& operator[](size_t index) { return mOps[index]; }
    size_t getNumOpChannels() const;

    bool getInheritsXforms() const { return mInherits; }
    void setInheritsXforms(bool inherits) { mInherits = inherits; }

    // The same operation types in the same order.
    bool isTopologyEqual(const XformSample& other) const;
    Imath::Matrix44<double> getMatrix() const;

private:
    std::vector<XformOp> mOps;
    bool mInherits = true;
};

} // namespace AbcReader
