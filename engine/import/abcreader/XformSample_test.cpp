/*
 * Tests transform samples on two levels. The first group builds operations by hand and compares
 * matrices, topology and channel counts with worked results. The second stores operation bytes and
 * values in a memory archive and reads them back through IXformSchema, covering decoding, short or
 * unknown data, and the question whether a transform is a constant identity. Each archive is
 * created beside the schema that reads it and outlives it.
 */
#include "AbcException.h"
#include "IXformSchema.h"
#include "MemoryArchive.h"

#include <Imath/ImathMatrix.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xformSampleTest {

using namespace AbcReader;

// Channels not given stay 0. At most 16 may be given, since setChannelValue does not check the
// index.
XformOp op(XformOperationType type, std::vector<double> channels)
{
    XformOp result(type);
    for (size_t i = 0; i < channels.size(); ++i)
        result.setChannelValue(i, channels[i]);
    return result;
}

// Takes exactly 16 values, row by row; with row vectors the translation is in the last four.
Imath::M44d rows(std::vector<double> values)
{
    Imath::M44d m;
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = values[size_t(i)];
    return m;
}

// The operations are listed in stored order, which is the reverse of the order in which they act
// on a point.
struct MatrixCase
{
    const char* what;
    std::vector<XformOp> ops;
    Imath::M44d expected;
};

// Row vectors: a point p becomes p * M, and M = M_last * ... * M_first.
TEST(XformSample, OperationListsGiveTheHandComputedMatrices)
{
    const MatrixCase cases[] = {
        {"no operation", {}, Imath::M44d()},
        {"translate", {op(kTranslateOperation, {1, 2, 3})}, rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})},
        {"scale", {op(kScaleOperation, {2, 3, 4})}, rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
        {"rotate z 90", {op(kRotateZOperation, {90})}, rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"rotate about an unnormalised z axis", {op(kRotateOperation, {0, 0, 2, 90})},
         rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"rotate x 90", {op(kRotateXOperation, {90})}, rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
        {"rotate y 90", {op(kRotateYOperation, {90})}, rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
        {"matrix, row by row", {op(kMatrixOperation, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1})},
         rows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1})},
        // Scale applies first, then the translation: (1, 1, 1) goes to (3, 2, 2).
        {"translate then scale", {op(kTranslateOperation, {1, 0, 0}), op(kScaleOperation, {2, 2, 2})},
         rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1})},
        // The translation applies first, then the turn: the origin goes to (0, 0, 1).
        {"rotate x then translate", {op(kRotateXOperation, {90}), op(kTranslateOperation, {0, 1, 0})},
         rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 1, 1})},
    };
    for (const MatrixCase& c : cases)
    {
        XformSample sample;
        for (const XformOp& o : c.ops)
            sample.addOp(o);
        const Imath::M44d m = sample.getMatrix();
        // The tolerance is needed because the cosine of 90 degrees comes out as about 6e-17 in
        // double arithmetic, not as 0.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i / 4][i % 4], c.expected[i / 4][i % 4], 1e-12) << c.what << " element " << i;
    }
}

// The samples a and b differ in their values but not in their types, so they are equal in
// topology; c has the same types as b in the other order and is not.
TEST(XformSample, TopologyComparesOperationTypesInOrder)
{
    XformSample a;
    a.addOp(op(kTranslateOperation, {1, 2, 3}));
    a.addOp(op(kRotateZOperation, {10}));
    XformSample b;
    b.addOp(op(kTranslateOperation, {4, 5, 6}));
    b.addOp(op(kRotateZOperation, {20}));
    XformSample c;
    c.addOp(op(kRotateZOperation, {20}));
    c.addOp(op(kTranslateOperation, {4, 5, 6}));
    EXPECT_TRUE(a.isTopologyEqual(b));
    EXPECT_FALSE(a.isTopologyEqual(c));
    // Three channels for the translation and one for the rotation about z.
    EXPECT_EQ(a.getNumOpChannels(), 4u);
    EXPECT_EQ(a.getOp(1).getAngle(), 10.0);
    // A rotation about a free axis keeps its angle in the fourth channel; the first, 1 here, is
    // the x of the axis.
    EXPECT_EQ(op(kRotateOperation, {1, 0, 0, 33}).getAngle(), 33.0);
}

// A transform object with ".ops" and ".vals" stored as scalars.
IXformSchema transform(MemoryArchive& archive, const std::vector<uint8_t>& ops, const std::vector<double>& values,
                       bool inherits = true)
{
    MemoryObject& object = archive.top().addChild("x", kXformInfo);
    MemoryCompound& schema = object.schema();
    schema.addScalar(".inherits", {kBooleanPOD, 1}).addScalarValue(uint8_t(inherits ? 1 : 0));
    // With no operations neither property is created, so the schema holds ".inherits" alone.
    if (!ops.empty())
    {
        // The whole list is one sample whose extent is the number of operations; ".vals" is stored
        // likewise. Extents are uint8_t, so neither list may exceed 255 entries.
        schema.addScalar(".ops", {kUint8POD, uint8_t(ops.size())}).addScalarSample(ops.data());
        schema.addScalar(".vals", {kFloat64POD, uint8_t(values.size())}).addScalarSample(values.data());
    }
    return IXformSchema(IObject(archive.archive().getTop(), "x"));
}

TEST(IXformSchema, StoredOperationsAndValuesMakeTheSample)
{
    MemoryArchive archive;
    // The high four bits give the types 1, 6 and 0: translate, rotate z and scale. They use up the
    // seven values as 3 + 1 + 3, so 90 is the angle and the last 2 is the z of the scale.
    const IXformSchema schema = transform(archive, {0x10, 0x60, 0x00}, {1, 2, 3, 90, 2, 2, 2});
    const XformSample sample = schema.getValue();
    ASSERT_EQ(sample.getNumOps(), 3u);
    EXPECT_EQ(sample.getOp(0).getType(), kTranslateOperation);
    EXPECT_EQ(sample.getOp(1).getType(), kRotateZOperation);
    EXPECT_EQ(sample.getOp(1).getAngle(), 90.0);
    EXPECT_EQ(sample.getOp(2).getChannelValue(2), 2.0);
    EXPECT_TRUE(sample.getInheritsXforms());
    // The operations move, turn and scale, so the result is not an identity although it never
    // changes.
    EXPECT_FALSE(schema.isConstantIdentity());
}

TEST(IXformSchema, FewerValuesThanOperationsNeedAreAnError)
{
    MemoryArchive archive;
    // A translation and a scale need six values; four are stored.
    const IXformSchema schema = transform(archive, {0x10, 0x00}, {1, 2, 3, 4});
    // Caught by hand because the message matters too: it must say that there are fewer values, not
    // just that something failed.
    try
    {
        schema.getValue();
        FAIL() << "a short sample was read";
    }
    catch (const Exception& error)
    {
        EXPECT_NE(std::string(error.what()).find("fewer"), std::string::npos) << error.what();
    }
}

TEST(IXformSchema, UnknownOperationsAreAnError)
{
    MemoryArchive archive;
    // Type 7 is one past kRotateZOperation, so decode refuses it.
    const IXformSchema schema = transform(archive, {0x70}, {1});
    EXPECT_THROW(schema.getValue(), Exception);
}

// Covers four cases in blocks of their own, so that every one gets a new archive in which the name
// "x" is free.
TEST(IXformSchema, ConstantIdentityNeedsAnInheritingIdentity)
{
    {
        MemoryArchive archive;
        // A translation by zero counts as an identity: the values decide, not the absence of
        // operations.
        EXPECT_TRUE(transform(archive, {0x10}, {0, 0, 0}).isConstantIdentity());
    }
    {
        MemoryArchive archive;
        // The same zero translation without the parent's transform is not neutral, since it cuts
        // the object off from its parent.
        EXPECT_FALSE(transform(archive, {0x10}, {0, 0, 0}, false).isConstantIdentity());
    }
    {
        MemoryArchive archive;
        // An object whose schema has no properties has no samples to read, yet counts as a
        // constant identity.
        archive.top().addChild("x", kXformInfo);
        const IXformSchema empty(IObject(archive.archive().getTop(), "x"));
        EXPECT_EQ(empty.getNumSamples(), 0u);
        EXPECT_TRUE(empty.isConstantIdentity());
        EXPECT_THROW(empty.getValue(), Exception);
    }
    {
        MemoryArchive archive;
        MemoryObject& object = archive.top().addChild("x", kXformInfo);
        // Here ".vals" is an array property rather than a scalar, and the schema must read both
        // forms.
        MemoryProperty& values = object.schema().addArray(".vals", {kFloat64POD, 1});
        object.schema().addScalar(".ops", {kUint8POD, 1}).addScalarValue(uint8_t(0x10));
        values.addArrayValues(std::vector<double>{0, 0, 0});
        // The second sample differs in y alone. With ".ops" stored once, the two samples counted
        // below come from ".vals".
        values.addArrayValues(std::vector<double>{0, 1, 0});
        const IXformSchema animated(IObject(archive.archive().getTop(), "x"));
        EXPECT_FALSE(animated.isConstant());
        EXPECT_FALSE(animated.isConstantIdentity());
        EXPECT_EQ(animated.getNumSamples(), 2u);
        // Row 3 holds the translation, so column 1 is the y value of the second sample.
        EXPECT_EQ(animated.getValue(index_t(1)).getMatrix()[3][1], 1.0);
    }
}

} // namespace xformSampleTest
