/*
 * Checks that hash and equality follow the identity of the shared arrays: containers holding the
 * same array objects match even if their scalars differ, and equal contents in separate arrays do
 * not match. Containers that are neither image nor mesh hash to 0 and equal nothing.
 */
#include "nodes/AttributeDataIdentity.h"

#include <gtest/gtest.h>

#include "nodes/AttributeContainer.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/EngineVersion.h"
#include "nodes/NodesTestSupport.h"

namespace attributeDataIdentityTest
{
// Makes a new array object on each call, so equal bytes from two calls are still different data.
RefPtr<ConstRefArray<unsigned char>> bytes(std::initializer_list<unsigned char> b)
{
    return RefPtr<ConstRefArray<unsigned char>>(new ConstRefArray<unsigned char>(b.begin(), b.size()));
}

RefPtr<ConstRefArray<Zizuza::Vec3<float>>> points()
{
    const Zizuza::Vec3<float> p[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    return RefPtr<ConstRefArray<Zizuza::Vec3<float>>>(new ConstRefArray<Zizuza::Vec3<float>>(p, 3));
}

TEST(AttributeDataIdentity, ImagesCompareByTheirBufferObject)
{
    const AttributeLayout* layout = imageAttributeInfos().layoutForVersion(currentEngineVersion);
    ASSERT_EQ(layout->count(), 6u);
    AttributeContainer a(layout), b(layout), c(layout);
    EXPECT_TRUE(attributeDataEqual(a, b)) << "both empty read the same shared empty array";

    const auto shared = bytes({1, 2, 3});
    a.valueById(A_BUFFER).setByteArray(shared);
    b.valueById(A_BUFFER).setByteArray(shared);
    // The size is a scalar beside the buffer and must affect neither equality nor hash.
    b.valueById(A_SIZE).setInt2(Zizuza::Vec2<int>{4, 4});
    c.valueById(A_BUFFER).setByteArray(bytes({1, 2, 3}));
    EXPECT_TRUE(attributeDataEqual(a, b));
    EXPECT_EQ(attributeDataHash(a), attributeDataHash(b));
    EXPECT_FALSE(attributeDataEqual(a, c)) << "equal bytes in another array are other data";
    // Repeats the formula on the array object's own address, not on the address of its elements.
    const uint64_t p = reinterpret_cast<uintptr_t>(shared.get());
    EXPECT_EQ(attributeDataHash(a), p + (p >> 3));
}

TEST(AttributeDataIdentity, MeshesCompareEveryArrayButNoScalar)
{
    const AttributeLayout* layout = meshAttributeInfos().layoutForVersion(currentEngineVersion);
    ASSERT_EQ(layout->count(), 30u);
    AttributeContainer a(layout), b(layout);
    const auto vertices = points();
    a.valueById(A_VERTICES).setFloat3Array(vertices);
    b.valueById(A_VERTICES).setFloat3Array(vertices);
    // Differs from a on purpose: a scalar must not separate two meshes.
    b.valueById(A_CONSTANT_TOPOLOGY).setBool(true);
    EXPECT_TRUE(attributeDataEqual(a, b));
    EXPECT_EQ(attributeDataHash(a), attributeDataHash(b));
    EXPECT_NE(attributeDataHash(a), 0u);

    const int counts[] = {3};
    // Now a has no such array and b has one, which is enough to make them differ although the
    // vertices, and so the hashes, still agree.
    b.valueById(A_VERTICES_PER_POLY).setIntArray(RefPtr<ConstRefArray<int>>(new ConstRefArray<int>(counts, 1)));
    EXPECT_FALSE(attributeDataEqual(a, b));

    // Vertices alone do not make a mesh, as the other mesh attributes are absent. Such a container
    // is not even equal to itself.
    const AttributeInfo other[] = {AttributeInfo(A_VERTICES, AT_FLOAT3, true, "")};
    const AttributeInfoSet otherSet(other, 1);
    AttributeContainer neither(otherSet.layoutForVersion(currentEngineVersion));
    EXPECT_EQ(attributeDataHash(neither), 0u);
    EXPECT_FALSE(attributeDataEqual(neither, neither));
    EXPECT_FALSE(attributeDataEqual(a, neither));
}
} // namespace attributeDataIdentityTest
