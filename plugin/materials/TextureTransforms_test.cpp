/*
 * Checks how shader parameters, scene objects and cameras end up as transform values on engine
 * nodes, and how projection and texture pins are filled. The fixture's helpers store ten numbers
 * in a transform shader, run setTransformValues on a new node and return that node, so each
 * expectation reads engine state rather than intermediate values. The parameter ids written into
 * the shader must match the ids handed to the conversion, in the same order. Pin tests tell a
 * value owned by its pin from a connected shader through graphOwned.
 */
#include <gtest/gtest.h>

#include "materials/MaterialTestSupport.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

using Zizuza::ApiNode;

namespace transforms {

// A plain aggregate, so that expected vectors can be written as brace lists such as {3, 2, 5} in
// the calls to sameVector.
struct Vec
{
    float x, y, z;
};
::testing::AssertionResult sameVector(const Zizuza::Vec3<float>& v, const Vec& want)
{
    // The tolerance absorbs single precision rounding from the scene scale and the conversion to
    // degrees. A NaN component fails its comparison and is therefore reported as a mismatch.
    if (std::fabs(v.x - want.x) < 1e-4f && std::fabs(v.y - want.y) < 1e-4f && std::fabs(v.z - want.z) < 1e-4f)
        return ::testing::AssertionSuccess();
    // Both vectors are printed because a bare boolean would not show which component differs.
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") instead of (" << want.x << ", " << want.y << ", " << want.z << ")";
}

} // namespace transforms

using transforms::sameVector;
using transforms::Vec;

// Adds shader and object builders to the engine fixture, whose manager, link, material and root
// node the tests use.
class TextureTransformsTest : public MaterialEngineTest
{
protected:
    // A transform shader's ten parameters, in the order rotation, uniform switch, scale, translation.
    BaseShader* transformShader(const Vector64& rotation, bool uniform, const Vector64& scale, const Vector64& translation)
    {
        // Ids 1266 to 1274 hold the nine components and 1275 the uniform switch. The switch is
        // stored last by number but passed between rotation and scale, as setTransformValues
        // expects it.
        return addShader(material, 9100, ID_TRANSFORM, [&](BaseContainer& bc) {
            bc.SetFloat(1266, rotation.x);
            bc.SetFloat(1267, rotation.y);
            bc.SetFloat(1268, rotation.z);
            bc.SetBool(1275, uniform);
            bc.SetFloat(1269, scale.x);
            bc.SetFloat(1270, scale.y);
            bc.SetFloat(1271, scale.z);
            bc.SetFloat(1272, translation.x);
            bc.SetFloat(1273, translation.y);
            bc.SetFloat(1274, translation.z);
        });
    }
    ApiNode* valueTransform(BaseShader* shader, BaseObject* object)
    {
        // A new node for each call keeps values written by an earlier case from satisfying a later
        // one.
        ApiNode* node = ApiNode::create(NT_TRANSFORM_VALUE, *root, true);
        manager->transforms.setTransformValues(shader, object, node, NT_TRANSFORM_VALUE, 1266, 1267, 1268, 1275, 1269, 1270, 1271, 1272, 1273, 1274);
        return node;
    }
    BaseObject* object(const Vector64& offset, const Vector64& rotation, const Vector64& scale)
    {
        // The null is fetched back as the document's first object, so this relies on the builder
        // putting it at the head of the object list.
        SceneBuilder(doc).null("Placed");
        BaseObject* op = doc->GetFirstObject();
        // A first object has no parent, so its relative position is also the global one that the
        // conversion reads.
        op->SetRelPos(offset);
        op->SetRelRot(rotation);
        op->SetRelScale(scale);
        return op;
    }
};

TEST_F(TextureTransformsTest, TransformValuesFromTheShaderOrAnObject)
{
    // Uniform scale takes x for all three.
    ApiNode* uniform = valueTransform(transformShader(Vector64(10, 20, 30), true, Vector64(2, 5, 7), Vector64(1, 2, 3)), nullptr);
    // The y and z scales of 5 and 7 must not appear: the switch copies x over them.
    EXPECT_TRUE(sameVector(uniform->getFloat3(A_SCALE), {2, 2, 2}));
    EXPECT_TRUE(sameVector(uniform->getFloat3(A_ROTATION), {10, 20, 30}));
    EXPECT_TRUE(sameVector(uniform->getFloat3(A_TRANSLATION), {1, 2, 3}));

    // An object: its place in engine space, and its scale wherever the shader's is exactly 1.
    ASSERT_FLOAT_EQ(float(sceneScale), 0.01f);
    // At a scene scale of 0.01, x 100 becomes 1 and z 50 becomes -0.5. The three scales differ so
    // that a mixed-up axis would show.
    BaseObject* op = object(Vector64(100, 0, 50), Vector64(0, 0, 0), Vector64(3, 4, 5));
    // Only y differs from 1 in the shader's scale, so y keeps its 2 while x and z take 3 and 5
    // from the object.
    ApiNode* placed = valueTransform(transformShader(Vector64(), false, Vector64(1, 2, 1), Vector64()), op);
    EXPECT_TRUE(sameVector(placed->getFloat3(A_SCALE), {3, 2, 5}));
    EXPECT_TRUE(sameVector(placed->getFloat3(A_TRANSLATION), {1, 0, -0.5f}));
    // 0.9999 is close to 1 but not equal, so x keeps the shader's value; this pins down the exact
    // comparison.
    EXPECT_TRUE(sameVector(valueTransform(transformShader(Vector64(), false, Vector64(0.9999, 1, 1), Vector64()), op)->getFloat3(A_SCALE),
                           {0.9999f, 4, 5}));

    // Each row turns about a single axis, which separates the swap of heading and pitch from the
    // sign change of bank.
    const struct
    {
        const char* what;
        Vector64 hpb;
        Vec engine;
    } rotations[] = {{"heading 90", Vector64(PI / 2, 0, 0), {0, 90, 0}}, {"bank 30", Vector64(0, 0, PI / 6), {0, 0, -30}}};
    for (const auto& r : rotations)
    {
        // The same object is reused; setting its whole rotation clears the angle of the row
        // before.
        op->SetRelRot(r.hpb);
        EXPECT_TRUE(sameVector(valueTransform(transformShader(Vector64(), false, Vector64(1, 1, 1), Vector64()), op)->getFloat3(A_ROTATION), r.engine))
            << r.what;
    }
}

// Each engine transform type takes its own values: pins of a 3D, scale or rotation transform, and
// of a 2D one the rotation about z, the x and y of scale and translation.
TEST_F(TextureTransformsTest, EachTransformTypeTakesItsValues)
{
    // Every component is different, so a swapped axis or vector cannot pass, and the uniform
    // switch is off to keep the y and z scales.
    BaseShader* shader = transformShader(Vector64(10, 20, 30), false, Vector64(2, 3, 4), Vector64(5, 6, 7));
    // The null object means that the shader's numbers reach the node without any override.
    const auto made = [&](NodeType type) {
        ApiNode* node = ApiNode::create(type, *root, true);
        manager->transforms.setTransformValues(shader, nullptr, node, type, 1266, 1267, 1268, 1275, 1269, 1270, 1271, 1272, 1273, 1274);
        return node;
    };
    ApiNode* full = made(NT_TRANSFORM_3D);
    EXPECT_TRUE(sameVector(full->getPinFloat3(P_ROTATION), {10, 20, 30}));
    EXPECT_TRUE(sameVector(full->getPinFloat3(P_SCALE), {2, 3, 4}));
    EXPECT_TRUE(sameVector(full->getPinFloat3(P_TRANSLATION), {5, 6, 7}));
    // Scale and rotation transforms are each read at the one pin they are given.
    EXPECT_TRUE(sameVector(made(NT_TRANSFORM_SCALE)->getPinFloat3(P_SCALE), {2, 3, 4}));
    EXPECT_TRUE(sameVector(made(NT_TRANSFORM_ROTATION)->getPinFloat3(P_ROTATION), {10, 20, 30}));
    ApiNode* flat = made(NT_TRANSFORM_2D);
    // A 2D transform has a single angle, taken from the z rotation of 30 rather than from x or y.
    EXPECT_FLOAT_EQ(flat->getPinFloat(P_ROTATION), 30.0f);
    EXPECT_FLOAT_EQ(flat->getPinFloat2(P_SCALE).x, 2.0f);
    EXPECT_FLOAT_EQ(flat->getPinFloat2(P_SCALE).y, 3.0f);
    EXPECT_FLOAT_EQ(flat->getPinFloat2(P_TRANSLATION).x, 5.0f);
    EXPECT_FLOAT_EQ(flat->getPinFloat2(P_TRANSLATION).y, 6.0f);

    // The camera mapping keeps the shader's scale and takes the camera's place.
    BaseObject* camera = object(Vector64(0, 200, 0), Vector64(PI / 2, 0, 0), Vector64(9, 9, 9));
    ApiNode* mapped = ApiNode::create(NT_TRANSFORM_VALUE, *root, true);
    manager->transforms.applyCameraMapping(shader, camera, mapped, NT_TRANSFORM_VALUE, 1266, 1267, 1268, 1269, 1270, 1271, 1272, 1273, 1274);
    // The camera's scale of 9 must leave no trace.
    EXPECT_TRUE(sameVector(mapped->getFloat3(A_SCALE), {2, 3, 4}));
    // The camera's y of 200 times 0.01 is 2.
    EXPECT_TRUE(sameVector(mapped->getFloat3(A_TRANSLATION), {0, 2, 0}));
    EXPECT_TRUE(sameVector(mapped->getFloat3(A_ROTATION), {0, 90, 0}));
}

// Projection kinds, the projection input of a texture, and the two pin helpers.
TEST_F(TextureTransformsTest, ProjectionsAndPinHelpers)
{
    const NodeType kinds[] = {NT_PROJ_BOX, NT_PROJ_CYLINDRICAL, NT_PROJ_UVW, NT_PROJ_PERSPECTIVE, NT_PROJ_SPHERICAL, NT_PROJ_LINEAR};
    for (Int32 k = 0; k < 6; ++k)
        EXPECT_EQ(TextureTransforms::getProjectionType(k), kinds[k]) << k;
    // One past the last kind and one below the first cover both ends of the range check.
    EXPECT_EQ(TextureTransforms::getProjectionType(6), NodeType(0));
    EXPECT_EQ(TextureTransforms::getProjectionType(-1), NodeType(0));

    ApiNode* texture = ApiNode::create(NT_TEX_CHECKS, *root, true);
    // The node type and vector arguments are ignored by makeTEXPROJECTION; any values would do.
    manager->transforms.makeTEXPROJECTION(texture, nullptr, link, NodeType(0), Zizuza::Vec3<float>::make(1, 1, 1));
    ASSERT_NE(texture->inputNode(P_PROJECTION), nullptr);
    EXPECT_EQ(texture->inputNode(P_PROJECTION)->type(), NT_PROJ_UVW);
    // Not graph owned: the projection belongs to the pin. The converted one below is graph owned,
    // which shows the replacement.
    EXPECT_FALSE(texture->inputNode(P_PROJECTION)->graphOwned());

    // A projection shader replaces the texture's own projection; following an object marks the
    // link for the next update scan.
    BaseObject* op = object(Vector64(0, 0, 0), Vector64(), Vector64(1, 1, 1));
    BaseShader* projection = addShader(material, 9200, ID_TEXTURE_PROJECTION, [&](BaseContainer& bc) {
        bc.SetInt32(1360, 4);
        bc.SetInt32(1361, 2);
        bc.SetInt32(1367, 3);
        bc.SetLink(1387, op);
    });
    manager->transforms.makeTEXPROJECTION(texture, projection, link, NodeType(0), Zizuza::Vec3<float>::make(1, 1, 1));
    ApiNode* spherical = texture->inputNode(P_PROJECTION);
    ASSERT_NE(spherical, nullptr);
    EXPECT_EQ(spherical->type(), NT_PROJ_SPHERICAL);
    EXPECT_TRUE(spherical->graphOwned());
    EXPECT_EQ(spherical->getPinInt(P_POSITION_TYPE), 4);
    ASSERT_NE(spherical->inputNode(P_TRANSFORM), nullptr);
    EXPECT_EQ(spherical->inputNode(P_TRANSFORM)->type(), NT_TRANSFORM_3D);
    EXPECT_EQ(link->objectDependent, 1);
    // Only the UV set is stored here, and the shader still converts to a UVW projection.
    BaseShader* uvw = addShader(material, 9201, ID_TEXTURE_PROJECTION, [](BaseContainer& bc) { bc.SetInt32(1388, 2); });
    // Without a parent node the conversion just returns the new projection, which can be examined
    // on its own.
    ApiNode* mesh = manager->convertZizuzaNodes(nullptr, P_UNKNOWN, uvw, link);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->type(), NT_PROJ_UVW);
    EXPECT_EQ(mesh->getPinInt(P_UV_SET), 2);

    // A value parameter the shader lacks gives 1; a linked shader is converted and connected.
    ApiNode* mix = ApiNode::create(NT_TEX_MIX, *root, true);
    // This shader only carries parameters; at first it has neither the value 4242 nor the link
    // 4243.
    BaseShader* holder = addShader(material, 9300, ID_POLYGON_SIDE);
    manager->transforms.setTexOrFloatPIN(mix, P_AMOUNT, 4242, 4243, holder, link);
    EXPECT_FLOAT_EQ(mix->inputNode(P_AMOUNT)->getFloat(A_VALUE), 1.0f);
    // With no linked shader, setTexturePIN has no value to fall back on, unlike setTexOrFloatPIN.
    EXPECT_EQ(manager->transforms.setTexturePIN(mix, P_TEXTURE1, 4243, holder, link), nullptr);
    addShader(holder, 4243, ID_FLOAT_TEXTURE);
    ApiNode* linked = manager->transforms.setTexturePIN(mix, P_TEXTURE1, 4243, holder, link);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(mix->inputNode(P_TEXTURE1), linked);
    // The same call as before now finds a shader at 4243, so the amount pin changes from its own
    // float to a graph-owned node.
    manager->transforms.setTexOrFloatPIN(mix, P_AMOUNT, 4242, 4243, holder, link);
    EXPECT_TRUE(mix->inputNode(P_AMOUNT)->graphOwned());
}

} // namespace plugintest
