/*
 * Turns transform operations into matrices and combines them for a whole sample. An operation is
 * decoded from its stored byte, which fixes its type and channel count; its channels are filled in
 * afterwards and read by getMatrix. XformSample multiplies the matrices of its operations in list
 * order.
 */
#include "XformSample.h"

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <cmath>

namespace AbcReader {

namespace xformSampleDetail {

// Indexed by XformOperationType, so the order must follow the enum.
constexpr uint8_t kChannels[] = {3, 3, 4, 16, 1, 1, 1};

double radians(double degrees)
{
    return degrees * (M_PI / 180.0);
}

Imath::M44d rotation(const Imath::V3d& axis, double degrees)
{
    // setAxisAngle normalises the axis, so its length does not matter.
    Imath::M44d m;
    m.setAxisAngle(axis, radians(degrees));
    return m;
}

} // namespace xformSampleDetail

XformOp::XformOp(XformOperationType type, uint8_t hint)
    : mType(type), mHint(hint), mNumChannels(xformSampleDetail::kChannels[type])
{
}

// Leaves op untouched when it returns false. For example 0x60 gives type 6, a rotation about z,
// with hint 0, while 0x70 gives 7 and is refused.
bool XformOp::decode(uint8_t stored, XformOp& op)
{
    const unsigned type = stored >> 4;
    if (type > kRotateZOperation)
        return false;
    op = XformOp(XformOperationType(type), stored & 0x0F);
    return true;
}

double XformOp::getAngle() const
{
    return mType == kRotateOperation ? mChannels[3] : mChannels[0];
}

Imath::M44d XformOp::getMatrix() const
{
    using xformSampleDetail::rotation;
    // Starts as the identity, which the matrix case overwrites in full.
    Imath::M44d m;
    switch (mType)
    {
    case kScaleOperation:
        m.setScale(Imath::V3d(mChannels[0], mChannels[1], mChannels[2]));
        break;
    case kTranslateOperation:
        m.setTranslation(Imath::V3d(mChannels[0], mChannels[1], mChannels[2]));
        break;
    case kRotateOperation:
        m = rotation(Imath::V3d(mChannels[0], mChannels[1], mChannels[2]), mChannels[3]);
        break;
    case kMatrixOperation:
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                m[row][column] = mChannels[size_t(row * 4 + column)];
        break;
    case kRotateXOperation:
        m = rotation(Imath::V3d(1, 0, 0), mChannels[0]);
        break;
    case kRotateYOperation:
        m = rotation(Imath::V3d(0, 1, 0), mChannels[0]);
        break;
    case kRotateZOperation:
        m = rotation(Imath::V3d(0, 0, 1), mChannels[0]);
        break;
    }
    return m;
}

bool XformOp::operator==(const XformOp& other) const
{
    // Compares the whole channel array, including entries beyond the channel count of the type.
    return mType == other.mType && mHint == other.mHint && mChannels == other.mChannels;
}

size_t XformSample::getNumOpChannels() const
{
    size_t channels = 0;
    for (const XformOp& op : mOps)
        channels += op.getNumChannels();
    return channels;
}

bool XformSample::isTopologyEqual(const XformSample& other) const
{
    if (mOps.size() != other.mOps.size())
        return false;
    for (size_t i = 0; i < mOps.size(); ++i)
        if (mOps[i].getType() != other.mOps[i].getType())
            return false;
    return true;
}

Imath::M44d XformSample::getMatrix() const
{
    // Each operation is multiplied on from the left: for A then B the result goes from identity to
    // A to B * A. An empty list gives the identity.
    Imath::M44d result;
    for (const XformOp& op : mOps)
        result = op.getMatrix() * result;
    return result;
}

} // namespace AbcReader
