/*
 * Checks how stored texture and emission items are rewritten for today's transform and projection
 * pins, mostly by building a scene marked with an old version, converting it and comparing
 * matrices worked out by hand. The version has to be set before a node is created, because it
 * decides which pins the node gets. A few tests skip the conversion and call an upgrade or
 * ensureTransformValueInput directly on nodes, to reach states such as an emptied projection pin.
 * The emission tests extend the texture fixture, since an emitter's upgrade works on a texture
 * that has already been through its own.
 */
#include "nodetypes/TextureTransformPins.h"

#include "nodes/NodesTestSupport.h"
#include "nodes/RotationOrder.h"
#include "nodetypes/ProjectionNode.h"
#include "nodetypes/StoredSceneTestSupport.h"

namespace textureTransformPinsTest
{

using storedSceneTest::expectNearMatrix;
using storedSceneTest::Matrix;
using Vec3 = Zizuza::Vec3<float>;

// Hand-computed constants of the rewrites: the circular wave's quarter turn scaled by pi/5, the
// straight wave's diagonal basis (pi/15 times (1, 1, 1), (-1/sqrt 2, sqrt 2, -1/sqrt 2),
// (-sqrt 3/2, 0, sqrt 3/2)), and the emitter sphere's axes.
const Matrix circularWave = {{{0, 0, -0.62831855f, 0}, {0, 0.62831855f, 0, 0}, {0.62831855f, 0, 0, 0}}};
// Expected as it stands when the old transform was the identity; otherwise the old matrix
// multiplies it from the left.
const Matrix straightWave = {{{0.20943952f, -0.1480961f, -0.25650996f, 0},
                              {0.20943952f, 0.2961922f, 0, 0},
                              {0.20943952f, -0.1480961f, 0.25650996f, 0}}};

// Fixture with shortcuts to the nodes behind a texture's pins. The input helper gives null for an
// empty pin, so a test that dereferences the result relies on the conversion having filled that
// pin.
class TextureUpgrades : public storedSceneTest::StoredSceneTest
{
protected:
    // A texture node of the stored scene and the node its pin holds.
    static Node* input(Node& node, PinId id) { return node.pin(id).inputNode(); }
    // Needs a node in the projection pin: the input is used without a null check.
    static int32_t projectionSpace(Node& texture)
    {
        return input(texture, P_PROJECTION)->pin(P_POSITION_TYPE).readInt();
    }
    // The node belongs to the transform pin, not to the graph. A further call on the same texture
    // makes the new node the input, which lets one texture step through several node types.
    static Node* ownTransformNode(Node& pin, NodeType type)
    {
        return pin.pin(P_TRANSFORM).createNode(type, 0, "", false, true, {0, 0});
    }
};

// Covers the branches of legacyTransformMatrix: rotation node, 3D transform, scale, another node
// type and no input.
TEST_F(TextureUpgrades, OldRotationNodesTurnAboutYThenXThenYWithInvertedAngles)
{
    // Angles (a, b, c) stand for Ry(-c) * Rx(-a) * Ry(-b): (90, 0, 90) is Ry(-90) * Rx(-90).
    Node* texture = root->createNode(NT_TEX_MARBLE, 0, "", false, true, {0, 0});
    Node* rotation = ownTransformNode(*texture, NT_TRANSFORM_ROTATION);
    // Ry(-90) has the rows (0, 0, -1), (0, 1, 0), (1, 0, 0) and Rx(-90) the rows (1, 0, 0), (0, 0,
    // 1), (0, -1, 0). Row 0 of the product is the negated last row of Rx(-90), (0, 1, 0); swapping
    // the factors would give another matrix.
    rotation->pin(P_ROTATION).writeFloat3({90, 0, 90}, 0);
    expectNearMatrix(legacyTransformMatrix(texture->pin(P_TRANSFORM)), {{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}});
    // With the second angle alone the first two factors are the identity and Ry(-90) remains,
    // which pins down that this angle belongs to the last factor.
    rotation->pin(P_ROTATION).writeFloat3({0, 90, 0}, 0);
    expectNearMatrix(legacyTransformMatrix(texture->pin(P_TRANSFORM)), {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}});

    // 3D transforms turn Z * Y * X, invert the scale and negate the translation.
    Node* full = ownTransformNode(*texture, NT_TRANSFORM_3D);
    full->pin(P_ROTATION).writeFloat3({90, 0, 90}, 0);
    full->pin(P_SCALE).writeFloat3({2, 4, 8}, 0);
    // The translation is negated but neither rotated nor scaled, so (1, 2, 3) must show up as (-1,
    // -2, -3) in the last column.
    full->pin(P_TRANSLATION).writeFloat3({1, 2, 3}, 0);
    // Rz(-90) * Rx(-90) = ((0, 0, 1), (-1, 0, 0), (0, -1, 0)), columns scaled by (1/2, 1/4, 1/8).
    expectNearMatrix(legacyTransformMatrix(texture->pin(P_TRANSFORM)),
                     {{{0, 0, 0.125f, -1}, {-0.5f, 0, 0, -2}, {0, -0.25f, 0, -3}}});

    Node* scale = ownTransformNode(*texture, NT_TRANSFORM_SCALE);
    // Takes the same path as the 3D transform, where a rotation or translation pin that is not
    // found counts as zero. What is left is the diagonal 1/2, 1/0.5 = 2 and 1/4.
    scale->pin(P_SCALE).writeFloat3({2, 0.5f, 4}, 0);
    expectNearMatrix(legacyTransformMatrix(texture->pin(P_TRANSFORM)),
                     {{{0.5f, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0.25f, 0}}});

    // A value node falls into the default branch, so the identity comes back whatever matrix the
    // node holds.
    ownTransformNode(*texture, NT_TRANSFORM_VALUE);
    EXPECT_EQ(legacyTransformMatrix(texture->pin(P_TRANSFORM)), Matrix::identity());
    // Disconnecting leaves the pin without an input, the other way to the identity.
    texture->pin(P_TRANSFORM).connectTo(nullptr, 0);
    EXPECT_EQ(legacyTransformMatrix(texture->pin(P_TRANSFORM)), Matrix::identity());
}

TEST_F(TextureUpgrades, ZeroScaleOfAnOldTransformKeepsTheMatrixFinite)
{
    Node* texture = root->createNode(NT_TEX_MARBLE, 0, "", false, true, {0, 0});
    Node* full = ownTransformNode(*texture, NT_TRANSFORM_3D);
    // Zeros in x and z count as a scale of 1 instead of being divided by, while the 2 in y still
    // becomes 0.5.
    full->pin(P_SCALE).writeFloat3({0, 2, 0}, 0);
    expectNearMatrix(legacyTransformMatrix(texture->pin(P_TRANSFORM)), {{{1, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}}});
}

TEST_F(TextureUpgrades, OldFractalTextureGetsItsTransformRewrittenAndWorldSpace)
{
    // Below 1210000, so the marble is created without a projection pin and its transform is read
    // the old way.
    storeAt(1200000);
    Node* marble = create(NT_TEX_MARBLE);
    EXPECT_EQ(marble->findPin(P_PROJECTION), nullptr);
    Node* full = ownTransformNode(*marble, NT_TRANSFORM_3D);
    full->pin(P_ROTATION).writeFloat3({0, 0, 90}, 0);
    full->pin(P_SCALE).writeFloat3({2, 2, 2}, 0);
    full->pin(P_TRANSLATION).writeFloat3({1, 0, 0}, 0);

    convert();

    // The old matrix has to be computed before it is written, because the node it is read from is
    // also the one that receives it.
    ASSERT_EQ(input(*marble, P_TRANSFORM), full); // written into, not replaced
    // Rz(-90) * diag(0.5, 0.5, 0.5) with translation (-1, 0, 0).
    expectNearMatrix(marble->pin(P_TRANSFORM).readMatrix(), {{{0, 0.5f, 0, -1}, {-0.5f, 0, 0, 0}, {0, 0, 0.5f, 0}}});
    // The conversion supplies the projection that the stored item lacked; the upgrade then only
    // sets its coordinate space.
    ASSERT_NE(input(*marble, P_PROJECTION), nullptr);
    EXPECT_EQ(input(*marble, P_PROJECTION)->type(), NT_PROJ_LINEAR);
    EXPECT_EQ(projectionSpace(*marble), PROJECTION_WORLD_SPACE);
}

// From 1210000 on the transform already has its present meaning, so the one thing left to upgrade
// is the space of the projection.
TEST_F(TextureUpgrades, OnlyVersionsBeforeProjectionSpacesMoveToWorldSpace)
{
    struct Case
    {
        uint32_t version;
        int32_t space;
    };
    // The values sit on both sides of the limits: 1210000 is the first version with a projection
    // pin, 1239999 the last that still moves to world space, and 1240000 the first that keeps
    // object space.
    const Case cases[] = {{1210000, PROJECTION_WORLD_SPACE}, {1239999, PROJECTION_WORLD_SPACE},
                          {1240000, PROJECTION_OBJECT_SPACE}, {2200000, PROJECTION_OBJECT_SPACE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        storeAt(c.version);
        Node* noise = create(NT_TEX_NOISE);
        Node* full = ownTransformNode(*noise, NT_TRANSFORM_3D);
        full->pin(P_SCALE).writeFloat3({2, 2, 2}, 0);
        convert();
        EXPECT_EQ(projectionSpace(*noise), c.space);
        EXPECT_EQ(full->pin(P_SCALE).readFloat3(), (Vec3{2, 2, 2})); // the transform stays as it was
    }
}

TEST_F(TextureUpgrades, StraightWaveTakesTheDiagonalBasisInATransformValue)
{
    storeAt(1200000);
    Node* emptyWave = create(NT_TEX_SINEWAVE);
    // Emptied on purpose: the upgrade must create a value node here, while the other wave has its
    // rotation node replaced by one.
    emptyWave->pin(P_TRANSFORM).connectTo(nullptr, 0);
    Node* turnedWave = create(NT_TEX_SAWWAVE);
    Node* rotation = ownTransformNode(*turnedWave, NT_TRANSFORM_ROTATION);
    rotation->pin(P_ROTATION).writeFloat3({0, 90, 0}, 0);

    convert();

    for (Node* wave : {emptyWave, turnedWave})
    {
        ASSERT_NE(input(*wave, P_TRANSFORM), nullptr);
        EXPECT_EQ(input(*wave, P_TRANSFORM)->type(), NT_TRANSFORM_VALUE);
        EXPECT_EQ(projectionSpace(*wave), PROJECTION_WORLD_SPACE);
        // The straight case puts its whole change into the texture's transform and leaves the one
        // on the projection alone.
        EXPECT_EQ(input(*wave, P_PROJECTION)->pin(P_TRANSFORM).readMatrix(), Matrix::identity());
        EXPECT_EQ(wave->findPin(P_CIRCULAR), nullptr);
    }
    expectNearMatrix(emptyWave->pin(P_TRANSFORM).readMatrix(), straightWave);
    // Ry(-90) * C.
    const Matrix turned = {{{-0.20943952f, 0.1480961f, -0.25650996f, 0},
                            {0.20943952f, 0.2961922f, 0, 0},
                            {0.20943952f, -0.1480961f, -0.25650996f, 0}}};
    // Row 0 is the basis's negated row 2 and row 2 is its row 0, which comes out only with the old
    // rotation on the left.
    expectNearMatrix(turnedWave->pin(P_TRANSFORM).readMatrix(), turned);
}

TEST_F(TextureUpgrades, CircularWaveMovesItsOldTransformOntoTheProjection)
{
    storeAt(1200000);
    Node* wave = create(NT_TEX_TRIANGLEWAVE);
    // The switch is a pin of old items only, so it has to be set before the conversion, which
    // reads it from the stored pins.
    wave->pin(P_CIRCULAR).writeBool(true, 0);
    Node* scale = ownTransformNode(*wave, NT_TRANSFORM_SCALE);
    scale->pin(P_SCALE).writeFloat3({2, 2, 2}, 0);

    convert();

    EXPECT_EQ(input(*wave, P_TRANSFORM)->type(), NT_TRANSFORM_VALUE);
    // The old scale must not appear here: the wave's own transform is overwritten with the fixed
    // quarter turn, and the inverse scale 1/2 goes to the projection.
    expectNearMatrix(wave->pin(P_TRANSFORM).readMatrix(), circularWave);
    EXPECT_EQ(projectionSpace(*wave), PROJECTION_WORLD_SPACE);
    // The default projection has no transform node of its own: it gets one, so that the old
    // transform is kept rather than dropped.
    Node* projectionTransform = input(*input(*wave, P_PROJECTION), P_TRANSFORM);
    ASSERT_NE(projectionTransform, nullptr);
    EXPECT_EQ(projectionTransform->type(), NT_TRANSFORM_VALUE);
    expectNearMatrix(input(*wave, P_PROJECTION)->pin(P_TRANSFORM).readMatrix(),
                     {{{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}}});
}

// Calls the upgrade directly, because a conversion would fill the projection pin.
TEST_F(TextureUpgrades, WaveWithoutProjectionOnlyGetsItsTransformValue)
{
    Node* wave = root->createNode(NT_TEX_SINEWAVE, 0, "", false, true, {0, 0});
    wave->pin(P_PROJECTION).connectTo(nullptr, 0);
    wave->pin(P_TRANSFORM).connectTo(nullptr, 0);
    Node* rotation = ownTransformNode(*wave, NT_TRANSFORM_ROTATION);
    rotation->pin(P_ROTATION).writeFloat3({0, 90, 0}, 0);
    NodesTestLog log;

    // Null stored pins mean that the circular switch is looked up on the node itself. A node of
    // the current layout has no such pin, so the lookup is reported and reads as the null pin.
    upgradeWaveTexture(*wave, 1200000, nullptr);

    ASSERT_NE(input(*wave, P_TRANSFORM), nullptr);
    EXPECT_EQ(input(*wave, P_TRANSFORM)->type(), NT_TRANSFORM_VALUE);
    // The upgrade returns on finding no projection, after it has swapped in the value node but
    // before it writes a matrix, so the node keeps its identity.
    EXPECT_EQ(wave->pin(P_TRANSFORM).readMatrix(), Matrix::identity());
    EXPECT_TRUE(NodesTestLog::contains("Tried to access pin via an invalid ID P_CIRCULAR"));
}

TEST_F(TextureUpgrades, ReplacingAGraphTransformKeepsItsOtherReaders)
{
    Node* first = root->createNode(NT_TEX_SINEWAVE, 0, "", false, true, {0, 0});
    Node* second = root->createNode(NT_TEX_CHECKS, 0, "", false, true, {0, 0});
    // Owned by the graph and read by both textures, unlike the nodes that a pin owns itself.
    Node* rotation = root->createNode(NT_TRANSFORM_ROTATION, 0, "", false, true, {0, 0});
    first->pin(P_TRANSFORM).connectTo(rotation, 0);
    second->pin(P_TRANSFORM).connectTo(rotation, 0);

    ensureTransformValueInput(first->pin(P_TRANSFORM));

    Node* value = input(*first, P_TRANSFORM);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type(), NT_TRANSFORM_VALUE);
    EXPECT_EQ(value->owner(), root.get());
    // The replacement takes over the old node's connections, so the second texture follows
    // although only the first one's pin was passed in.
    EXPECT_EQ(input(*second, P_TRANSFORM), value);
    Node* full = ownTransformNode(*second, NT_TRANSFORM_3D);
    // A 3D transform can take a written matrix too, so it must stay in place.
    ensureTransformValueInput(second->pin(P_TRANSFORM));
    EXPECT_EQ(input(*second, P_TRANSFORM), full);
}

TEST_F(TextureUpgrades, ConnectionToALinkerWithoutSourceIsKept)
{
    NodeGraph* group = root->createGraph(GT_STANDARD, 0, "group", false, {0, 0});
    Node* in = linker(*group, false, PT_TRANSFORM, 0);
    Node* wave = group->createNode(NT_TEX_SINEWAVE, 0, "", false, true, {0, 0});
    wave->pin(P_TRANSFORM).connectTo(in, 0);
    ASSERT_EQ(wave->pin(P_TRANSFORM).connectedItem(), in);

    // The linker has no source, so the pin has no input node although it is connected. Checking
    // for a missing input alone would treat it as empty and overwrite the connection.
    ensureTransformValueInput(wave->pin(P_TRANSFORM));

    EXPECT_EQ(wave->pin(P_TRANSFORM).connectedItem(), in);
    EXPECT_EQ(wave->pin(P_TRANSFORM).ownedItem(), nullptr);
}

// Adds an emitter stored with an orientation of its own, which the upgrade has to move into the
// distribution texture.
class EmissionUpgrades : public TextureUpgrades
{
protected:
    // Sets the stored version itself, so it must run before the distribution texture is created.
    Node* storedEmitter(NodeType type, const Vec3& orientation)
    {
        storeAt(1200000);
        Node* emitter = create(type);
        emitter->pin(P_ORIENTATION).writeFloat3(orientation, 0);
        return emitter;
    }
};

TEST_F(EmissionUpgrades, OrientationTurnsAProceduralDistributionTexture)
{
    for (NodeType type : {NT_EMIS_BLACKBODY, NT_EMIS_TEXTURE})
    {
        SCOPED_TRACE(type);
        // An emitter applies its angles in another order than a rotation node: z belongs to the
        // last factor and y to the first. The same (90, 0, 90) therefore gives a different matrix
        // here.
        Node* emitter = storedEmitter(type, {90, 0, 90});
        Node* marble = emitter->pin(P_DISTRIBUTION).createNode(NT_TEX_MARBLE, 0, "", false, true, {0, 0});
        Node* translation = ownTransformNode(*marble, NT_TRANSFORM_3D);
        translation->pin(P_TRANSLATION).writeFloat3({1, 2, 3}, 0);

        convert();

        EXPECT_EQ(emitter->findPin(P_ORIENTATION), nullptr);
        // Q = Ry(-y) * Rx(-x) * Ry(-z) = Rx(-90) * Ry(-90) = ((0, 0, -1), (1, 0, 0), (0, -1, 0)); the
        // marble's own upgrade negated the translation first, and Q turns it too.
        const Matrix expected = {{{0, 0, -1, 3}, {1, 0, 0, -1}, {0, -1, 0, 2}}};
        // The marble's negated translation is (-1, -2, -3), and the rows of Q turn it into 3, -1
        // and 2.
        expectNearMatrix(marble->pin(P_TRANSFORM).readMatrix(), expected);
        EXPECT_EQ(projectionSpace(*marble), PROJECTION_WORLD_SPACE);
    }
}

TEST_F(EmissionUpgrades, AnImageDistributionGetsASphericalProjectionAroundTheEmitter)
{
    Node* emitter = storedEmitter(NT_EMIS_TEXTURE, {0, 0, 0});
    Node* image = emitter->pin(P_DISTRIBUTION).createNode(NT_TEX_IMAGE, 0, "", false, true, {0, 0});
    ASSERT_NE(image, nullptr);

    // The stored image texture has no projection pin yet: the conversion gives it one, and the
    // emitter's upgrade turns that into a sphere around the emitter.
    convert();

    Node* projection = input(*image, P_PROJECTION);
    ASSERT_NE(projection, nullptr);
    EXPECT_EQ(projection->type(), NT_PROJ_SPHERICAL);
    // With no old orientation the sphere only takes the emitter's axes.
    const Matrix sphereAxes = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}};
    expectNearMatrix(projection->pin(P_TRANSFORM).readMatrix(), sphereAxes);
}

TEST_F(EmissionUpgrades, DistributionWithoutProjectionIsLeftAlone)
{
    Node* emitter = storedEmitter(NT_EMIS_BLACKBODY, {30, 40, 50});
    // The emitter's default distribution has no projection pin, so its upgrade stops before it
    // reads the orientation.
    Node* grey = input(*emitter, P_DISTRIBUTION);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->type(), NT_TEX_FLOAT);
    NodesTestLog log;

    convert();

    EXPECT_EQ(input(*emitter, P_DISTRIBUTION), grey);
    // The projection pin is looked up with findPin, which gives null quietly, whereas pin would
    // report the missing id.
    EXPECT_FALSE(NodesTestLog::contains("ERROR"));
}

TEST_F(EmissionUpgrades, NewerEmittersAndTexturesWithoutProjectionInputStay)
{
    // Exactly the limit: the emission upgrade already leaves this version alone.
    storeAt(1210000);
    Node* emitter = create(NT_EMIS_TEXTURE);
    Node* checks = emitter->pin(P_DISTRIBUTION).createNode(NT_TEX_CHECKS, 0, "", false, true, {0, 0});
    convert();
    EXPECT_EQ(checks->pin(P_TRANSFORM).readMatrix(), Matrix::identity());

    Node* old = storedEmitter(NT_EMIS_BLACKBODY, {90, 0, 0});
    Node* marble = old->pin(P_DISTRIBUTION).createNode(NT_TEX_MARBLE, 0, "", false, true, {0, 0});
    convert();
    // Both pins are emptied after the conversion. Without a projection the upgrade must return
    // before it reaches ensureTransformValueInput, which would put a node into the empty transform
    // pin.
    marble->pin(P_PROJECTION).connectTo(nullptr, 0);
    marble->pin(P_TRANSFORM).connectTo(nullptr, 0);
    upgradeEmissionDistribution(*old, 1200000, nullptr);
    EXPECT_EQ(marble->pin(P_TRANSFORM).ownedItem(), nullptr);
}

} // namespace textureTransformPinsTest
