#include "api/ApiItemTestSupport.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace apiItemTest
{
using Zizuza::ApiArray;
using Zizuza::ApiItem;
using Zizuza::Matrix;
using Zizuza::Vec2;
using Zizuza::Vec3;
using Zizuza::Vec4;

const float nan = std::numeric_limits<float>::quiet_NaN();

using ApiItemValuesTest = ApiItemNodesTest;

// Getters.

TEST_F(ApiItemValuesTest, FloatsReadAsIntsTruncate)
{
    const struct
    {
        float stored;
        int asInt;
        bool asBool;
    } cases[] = {{2.7f, 2, true}, {-2.7f, -2, true}, {0.0f, 0, false}, {-0.0f, 0, false}};
    for (const auto& c : cases)
    {
        values->set(A_VALUE, c.stored, false);
        EXPECT_EQ(c.asInt, values->getInt(A_VALUE)) << c.stored;
        EXPECT_EQ(c.asBool, values->getBool(A_VALUE)) << c.stored;
    }
    values->set(A_VALUE, nan, false);
    EXPECT_TRUE(values->getBool(A_VALUE));
    EXPECT_EQ(INT32_MIN, values->getInt(A_VALUE));
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(lines());
}

TEST_F(ApiItemValuesTest, WiderGettersReadZerosAndNarrowerDropComponents)
{
    values->set(A_PIN_COUNT, 3, false);
    EXPECT_EQ(3.0f, values->getFloat(A_PIN_COUNT));
    values->set(A_SIZE, Vec2<int>{7, 9}, false);
    EXPECT_EQ((Vec3<float>{7, 9, 0}), values->getFloat3(A_SIZE));
    values->set(A_SIZE, Vec2<int>{0, 5}, false);
    EXPECT_FALSE(values->getBool(A_SIZE));
    values->set(A_CAN_WRAP_X, true, false);
    EXPECT_EQ(1, values->getInt(A_CAN_WRAP_X));
    EXPECT_EQ((Vec4<float>{0.1f, 0.2f, 0.3f, 0.0f}), values->getFloat4(A_COLOR));
    EXPECT_EQ((Vec2<float>{0.1f, 0.2f}), values->getFloat2(A_COLOR));
}

TEST_F(ApiItemValuesTest, UnreadableKindsGiveTheFallbacksSilently)
{
    const Matrix<float> identity = Matrix<float>::identity();
    EXPECT_EQ(identity, values->getMatrix(A_VALUE));
    EXPECT_EQ(0.0f, values->getFloat(A_TRANSFORM));
    EXPECT_EQ(0, values->getInt(A_BACKGROUND_IMAGE_PATH));
    const char* text = values->getString(A_PIN_COUNT);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("", text);
    EXPECT_EQ(identity, mesh->getMatrix(A_TRANSFORMS));
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(lines());
    EXPECT_EQ(identity, values->getMatrix(A_VERTICES));
    EXPECT_STREQ("", values->getString(A_VERTICES));
    EXPECT_EQ(2u, log.lines().size());
}

TEST_F(ApiItemValuesTest, ReadableNamesAndIndexesAddressAttributes)
{
    values->set(A_VALUE, 1.5f, false);
    EXPECT_EQ(1.5f, values->getFloat("value"));
    EXPECT_EQ(0.0f, values->getFloat("A_VALUE"));
    EXPECT_EQ(std::vector<std::string>{"Tried to access attribute via invalid name 'A_VALUE'"}, lines());
    log.clear();
    float out = 5.0f;
    values->getIx(values->attrCount(), out);
    EXPECT_EQ(0.0f, out);
    EXPECT_EQ(std::vector<std::string>{"Tried to access attribute via invalid index 13"}, lines());
    unsigned int index = 0;
    ASSERT_TRUE(values->findAttr(A_VALUE, index));
    values->getIx(index, out);
    EXPECT_EQ(values->getFloatIx(index), out);
    Vec3<float> color;
    values->get("color", color);
    EXPECT_EQ(values->getFloat3(A_COLOR), color);
}

TEST_F(ApiItemValuesTest, ArrayGettersGiveViewsOfTheAcceptedTypeOnly)
{
    ApiArray<float> view = mesh->getFloatArray(A_HAIR_THICKNESS);
    EXPECT_EQ(nullptr, view.data);
    EXPECT_EQ(0u, view.size);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(lines());
    view = values->getFloatArray(A_VALUE);
    EXPECT_EQ(0u, view.size);
    EXPECT_EQ(std::vector<std::string>{"Trying to fetch array from attribute with incorrect type."}, lines());
    const char* names[] = {"a.exr", "b.exr"};
    mesh->set(A_ACTIVE_RENDER_DEVICES_LIST, names, 2, false);
    const ApiArray<const char*> files = mesh->getStringArray(A_ACTIVE_RENDER_DEVICES_LIST);
    ASSERT_EQ(2u, files.size);
    EXPECT_STREQ("b.exr", files.data[1]);
    EXPECT_EQ(files.data, mesh->getStringArray(A_ACTIVE_RENDER_DEVICES_LIST).data);
}

TEST_F(ApiItemValuesTest, NullHandleGetterLinesComeInOrder)
{
    LogFlags::apiNodeSystem = 1;
    const ApiArray<float> view = nullHandle->getFloatArray(A_VALUE);
    EXPECT_EQ(0u, view.size);
    const std::vector<std::string> expected{
        "Tried to access null item", "NULL item doesn't have an attribute A_VALUE (185)",
        "Tried to access null item", "Tried to access attribute via invalid ID A_VALUE (185)",
        "Trying to fetch array from attribute with incorrect type."};
    EXPECT_EQ(expected, lines());
    log.clear();
    LogFlags::apiNodeSystem = 0;
    EXPECT_EQ(Matrix<float>::identity(), nullHandle->getMatrix("value"));
    EXPECT_EQ((std::vector<std::string>{"Tried to access null item",
                                        "Tried to access attribute via invalid name 'value'"}),
              lines());
}

// Setters of single values.

TEST_F(ApiItemValuesTest, WritesConvertBetweenNumericKinds)
{
    values->set(A_VALUE, 3, false);
    EXPECT_EQ(3.0f, values->getFloat(A_VALUE));
    values->set(A_PIN_COUNT, 2.7f, false);
    EXPECT_EQ(2, values->getInt(A_PIN_COUNT));
    values->set(A_PIN_COUNT, -2.7f, false);
    EXPECT_EQ(-2, values->getInt(A_PIN_COUNT));
    values->set(A_PIN_COUNT, nan, false);
    EXPECT_EQ(INT32_MIN, values->getInt(A_PIN_COUNT));
    values->set(A_PIN_COUNT, 3e9f, false);
    EXPECT_EQ(INT32_MAX, values->getInt(A_PIN_COUNT)) << "beyond the range clamps";
    const Vec3<float> v{1, 2, 3};
    values->set(A_ASPECT_RATIO, v, false);
    EXPECT_EQ((Vec2<float>{1, 2}), values->getFloat2(A_ASPECT_RATIO));
    values->set(A_VALUE, v, false);
    EXPECT_EQ(1.0f, values->getFloat(A_VALUE));
    values->set(A_CAN_WRAP_X, v, false);
    EXPECT_TRUE(values->getBool(A_CAN_WRAP_X));
    values->set(A_CAM_ZOOM_MOD_KEY, Vec4<float>{5, 6, 7, 8}, false);
    values->set(A_CAM_ZOOM_MOD_KEY, v, false);
    EXPECT_EQ((Vec4<float>{1, 2, 3, 8}), values->getFloat4(A_CAM_ZOOM_MOD_KEY));
    values->set(A_SIZE, Vec2<int>{7, 9}, false);
    values->set(A_SIZE, true, false);
    EXPECT_EQ((Vec2<int>{1, 9}), values->getInt2(A_SIZE));
}

TEST_F(ApiItemValuesTest, WritesOfKindsTheAttributeDoesNotTakeAreDropped)
{
    values->evaluate();
    values->set(A_BACKGROUND_IMAGE_PATH, 4, false);
    values->set(A_TRANSFORM, 1.0f, false);
    mesh->set(A_VERTICES, 2.0f, false);
    EXPECT_STREQ("sky", values->getString(A_BACKGROUND_IMAGE_PATH));
    EXPECT_EQ(Matrix<float>::identity(), values->getMatrix(A_TRANSFORM));
    EXPECT_FALSE(values->attrAreDirty());
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(lines());
}

TEST_F(ApiItemValuesTest, ChangeDetectionOfNumbersTextsAndMatrices)
{
    values->set(A_VALUE, nan, false);
    values->evaluate();
    values->set(A_VALUE, nan, false);
    EXPECT_TRUE(values->isDirtyAttr(A_VALUE)); // NaN never equals itself

    values->evaluate();
    values->set(A_BACKGROUND_IMAGE_PATH, static_cast<const char*>(nullptr), false);
    EXPECT_STREQ("", values->getString(A_BACKGROUND_IMAGE_PATH));
    values->evaluate();
    values->set(A_BACKGROUND_IMAGE_PATH, "", false);
    EXPECT_FALSE(values->isDirtyAttr(A_BACKGROUND_IMAGE_PATH));
    values->set(A_BACKGROUND_IMAGE_PATH, "abc", false);
    values->evaluate();
    values->set(A_BACKGROUND_IMAGE_PATH, "abc", false);
    EXPECT_FALSE(values->isDirtyAttr(A_BACKGROUND_IMAGE_PATH));
    values->set(A_BACKGROUND_IMAGE_PATH, "abd", false);
    EXPECT_TRUE(values->isDirtyAttr(A_BACKGROUND_IMAGE_PATH));

    const Matrix<float> moved{{{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}}};
    values->set(A_TRANSFORM, moved, false);
    values->evaluate();
    values->set(A_TRANSFORM, moved, false);
    EXPECT_FALSE(values->isDirtyAttr(A_TRANSFORM));
    EXPECT_EQ(moved, values->getMatrix(A_TRANSFORM));
}

TEST_F(ApiItemValuesTest, MissingAttributesAndNullHandlesWriteExactLines)
{
    values->setIx(values->attrCount(), 1.0f, false);
    EXPECT_EQ(std::vector<std::string>{"Tried to access attribute via invalid index 13"}, lines());
    log.clear();
    LogFlags::apiNodeSystem = 1;
    nullHandle->set(A_VALUE, 1.0f, false);
    const std::vector<std::string> expected{
        "setting attribute A_VALUE (185) of NULL item to 1.000000", "Tried to access null item",
        "NULL item doesn't have an attribute A_VALUE (185)", "Tried to access null item",
        "Tried to access attribute via invalid ID A_VALUE (185)"};
    EXPECT_EQ(expected, lines());
    log.clear();
    values->set("value", Vec2<int>{1, 2}, false);
    ASSERT_EQ(1u, lines().size()) << ::testing::PrintToString(lines());
    EXPECT_EQ(0u, lines()[0].rfind("setting attribute 'value' of node 'Values'", 0)) << lines()[0];
    EXPECT_NE(std::string::npos, lines()[0].find(") to (1, 2)")) << lines()[0];
}

// Setters of arrays.

template <typename T>
void expectRoundTrip(ApiItem* item, AttributeId id, std::initializer_list<T> elements,
                     ApiArray<T> (ApiItem::*read)(AttributeId) const)
{
    item->set(id, elements.begin(), elements.size(), false);
    const ApiArray<T> view = (item->*read)(id);
    ASSERT_EQ(elements.size(), view.size) << id;
    EXPECT_NE(elements.begin(), view.data);
    EXPECT_EQ(0, std::memcmp(elements.begin(), view.data, elements.size() * sizeof(T))) << id;
}

TEST_F(ApiItemValuesTest, EveryElementTypeRoundTrips)
{
    expectRoundTrip<bool>(mesh, A_CAN_WRAP_Y, {true, false, true}, &ApiItem::getBoolArray);
    expectRoundTrip<int>(mesh, A_VERTICES_PER_POLY, {3, 4}, &ApiItem::getIntArray);
    expectRoundTrip<Vec2<int>>(mesh, A_IMAGE_PAN_MOD_KEY, {{1, 2}}, &ApiItem::getInt2Array);
    expectRoundTrip<Vec3<int>>(mesh, A_IMAGE_PAN_INVERT_FLAG, {{1, 2, 3}, {4, 5, 6}}, &ApiItem::getInt3Array);
    expectRoundTrip<Vec4<int>>(mesh, A_ALLOW_STATISTICS_COLLECTION, {{1, 2, 3, 4}}, &ApiItem::getInt4Array);
    expectRoundTrip<float>(mesh, A_HAIR_THICKNESS, {0.5f, 0.25f, 1.0f}, &ApiItem::getFloatArray);
    expectRoundTrip<Vec2<float>>(mesh, A_HAIR_UVS, {{0.5f, 1.0f}}, &ApiItem::getFloat2Array);
    expectRoundTrip<Vec3<float>>(mesh, A_NORMALS, {{0, 0, 1}, {0, 1, 0}}, &ApiItem::getFloat3Array);
    expectRoundTrip<Vec4<float>>(mesh, A_HAIR_VERTEX_SPEED, {{1, 2, 3, 4}}, &ApiItem::getFloat4Array);
    expectRoundTrip<Matrix<float>>(mesh, A_TRANSFORMS, {Matrix<float>::identity()}, &ApiItem::getMatrixArray);
    expectRoundTrip<unsigned char>(mesh, A_BUFFER, {0, 255, 7}, &ApiItem::getByteArray);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(lines());
}

TEST_F(ApiItemValuesTest, EmptyWritesAndTheChangeRule)
{
    const float thickness[] = {1, 2, 3};
    mesh->evaluate();
    mesh->set(A_HAIR_THICKNESS, static_cast<const float*>(nullptr), 0, false);
    EXPECT_FALSE(mesh->isDirtyAttr(A_HAIR_THICKNESS)); // empty onto empty
    mesh->set(A_HAIR_THICKNESS, thickness, 3, true);
    mesh->set(A_HAIR_THICKNESS, thickness, 3, false);
    EXPECT_TRUE(mesh->isDirtyAttr(A_HAIR_THICKNESS)); // every accepted write is a new array
    mesh->set(A_HAIR_THICKNESS, static_cast<const float*>(nullptr), 5, false);
    EXPECT_EQ(0u, mesh->getFloatArray(A_HAIR_THICKNESS).size);
    mesh->set(A_HAIR_THICKNESS, thickness, 3, false);
    mesh->set(A_HAIR_THICKNESS, thickness, 0, false);
    EXPECT_EQ(nullptr, mesh->getFloatArray(A_HAIR_THICKNESS).data);
}

TEST_F(ApiItemValuesTest, RefusedArraysLeaveTheAttributeIntact)
{
    const float thickness[] = {1, 2, 3};
    mesh->set(A_HAIR_THICKNESS, thickness, 3, false);
    mesh->set(A_VERTICES, thickness, 3, false);
    values->set(A_VALUE, thickness, 3, false);
    EXPECT_EQ((std::vector<std::string>{"Trying to set array in attribute of wrong type",
                                        "Trying to set array in attribute of wrong type"}),
              lines());
    EXPECT_EQ(0.5f, values->getFloat(A_VALUE));
    log.clear();
    mesh->set(A_HAIR_THICKNESS, thickness, SIZE_MAX / 2, false);
    EXPECT_EQ(3u, mesh->getFloatArray(A_HAIR_THICKNESS).size);
    EXPECT_EQ(1u, log.lines().size());
}

TEST_F(ApiItemValuesTest, TextArraysAreCopiedAndRefuseNullTexts)
{
    char first[] = "wood";
    const char* names[] = {first, "steel"};
    mesh->set(A_MATERIAL_NAMES, names, 2, false);
    first[0] = 'g';
    ApiArray<const char*> view = mesh->getStringArray(A_MATERIAL_NAMES);
    ASSERT_EQ(2u, view.size);
    EXPECT_STREQ("wood", view.data[0]);
    const char* broken[] = {"glass", nullptr};
    mesh->set(A_MATERIAL_NAMES, broken, 2, false);
    EXPECT_EQ(std::vector<std::string>{"Refusing a text array whose element 1 is a null text"}, lines());
    view = mesh->getStringArray(A_MATERIAL_NAMES);
    ASSERT_EQ(2u, view.size);
    EXPECT_STREQ("steel", view.data[1]);
}
} // namespace apiItemTest
