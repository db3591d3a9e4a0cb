#include "shaders/ValueBindings.h"

#include <gtest/gtest.h>

#include "shaders/ShaderTestSupport.h"

namespace valueBindingsTest
{
using shaderTest::N;

class ValueBindingsTest : public shaderTest::ShaderTest
{
protected:
    ShaderSystem system;
    shaderTest::RecordingShaderObserver observer;
    uint64_t nextLevel = 1;

    void SetUp() override
    {
        shaderTest::ShaderTest::SetUp();
        system.setObserver(&observer);
    }

    uint16_t slot(Node* material)
    {
        system.addMaterialSlot(material, nullptr);
        return system.materialSlotList().back().index;
    }
    void update() { system.update(++nextLevel); }
    ShaderData data()
    {
        ShaderData out;
        system.getShaderData(out);
        return out;
    }
};
} // namespace valueBindingsTest

using valueBindingsTest::ValueBindingsTest;
using shaderTest::N;

TEST_F(ValueBindingsTest, OpacityFlagFollowsTheColourWithoutNewEntries)
{
    Node* diffuse = make(NT_MAT_DIFFUSE);
    Node* opacity = put(*diffuse, P_OPACITY, NT_TEX_RGB);
    setColour(*opacity, 1, 1, 1);
    const uint16_t index = slot(diffuse);
    EXPECT_EQ(system.wordAt(index, 0) & 0x40, 0);
    const size_t entries = system.entryCount();

    setColour(*opacity, 1, 1, 0.99f);
    update();
    EXPECT_EQ(system.wordAt(index, 0) & 0x40, 0x40);
    setColour(*opacity, 1, 1, 1);
    update();
    EXPECT_EQ(system.wordAt(index, 0) & 0x40, 0);
    EXPECT_EQ(system.entryCount(), entries);
    EXPECT_FALSE(system.fullRecompilePending());
}

TEST_F(ValueBindingsTest, OpacityThroughALinkerOrFromAnotherTextureIsSetForGood)
{
    // Behind a linker the value may change unseen: the flag stays set whatever it holds.
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "white", false, {0, 0});
    Node* output = linker(*graph, true, PT_TEXTURE, 0);
    Node* white = graph->createNode(NT_TEX_RGB, 0, "", false, true, {0, 0});
    setColour(*white, 1, 1, 1);
    output->pin(P_INPUT).connectTo(white, 0);
    Node* linked = make(NT_MAT_DIFFUSE);
    linked->pin(P_OPACITY).connectTo(output, 0);
    EXPECT_EQ(system.wordAt(slot(linked), 0) & 0x40, 0x40);

    Node* mixed = make(NT_MAT_DIFFUSE);
    put(*mixed, P_OPACITY, NT_TEX_MIX);
    EXPECT_EQ(system.wordAt(slot(mixed), 0) & 0x40, 0x40);
}

TEST_F(ValueBindingsTest, DispersionFlagFollowsAValueBehindALinker)
{
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "dispersion", false, {0, 0});
    Node* output = linker(*graph, true, PT_FLOAT, 0);
    Node* value = graph->createNode(NT_FLOAT, 0, "", false, true, {0, 0});
    output->pin(P_INPUT).connectTo(value, 0);
    Node* specular = make(NT_MAT_SPECULAR);
    specular->pin(P_DISPERSION_COEFFICIENT_B).connectTo(output, 0);
    const uint16_t index = slot(specular);
    EXPECT_EQ(system.wordAt(index, 0) & 0x1000, 0);

    setFloat(*value, 0.25f);
    update();
    EXPECT_EQ(system.wordAt(index, 0) & 0x1000, 0x1000);
    const uint16_t extension = system.wordAt(index, 6);
    EXPECT_FLOAT_EQ(system.floatAt(system.wordAt(system.wordAt(extension, 1), 1)), 0.25f);
    setFloat(*value, 0.0f);
    update();
    EXPECT_EQ(system.wordAt(index, 0) & 0x1000, 0);
}

TEST_F(ValueBindingsTest, ColourEditRewritesOnlyItsValue)
{
    Node* diffuse = make(NT_MAT_DIFFUSE);
    slot(diffuse);
    const ShaderData before = data();
    const uint64_t programLevel = before.shaderNodes.level;

    setColour(*held(*diffuse, P_DIFFUSE), 0.1f, 0.2f, 0.3f);
    update();
    const ShaderData after = data();
    EXPECT_EQ(after.shaderNodes.ref, before.shaderNodes.ref);
    EXPECT_EQ(after.shaderNodes.level, programLevel);
    EXPECT_EQ(after.floatData.ref, before.floatData.ref);
    EXPECT_NE(after.vec4Data.ref, before.vec4Data.ref);
    EXPECT_EQ(after.vec4Data.level, system.changeLevel());
    const uint16_t colour = system.wordAt(system.findInfo(held(*diffuse, P_DIFFUSE))->index, 1);
    EXPECT_FLOAT_EQ(system.vec4At(colour).z, 0.3f);
    EXPECT_FLOAT_EQ((*before.vec4Data.ref)[colour].z, 0.7f);
    EXPECT_TRUE(observer.slots.empty());
}

TEST_F(ValueBindingsTest, PowerReachesTheEmitterTemperatureOnlyItsValue)
{
    Node* diffuse = make(NT_MAT_DIFFUSE);
    Node* emission = put(*diffuse, P_EMISSION, NT_EMIS_BLACKBODY);
    slot(diffuse);
    const ShaderData before = data();

    setFloat(*held(*emission, P_TEMPERATURE), 3000.0f);
    update();
    EXPECT_TRUE(observer.slots.empty());
    EXPECT_EQ(data().shaderNodes.ref, before.shaderNodes.ref);
    const uint16_t temperature = system.wordAt(system.findInfo(emission)->index, 4);
    EXPECT_FLOAT_EQ(system.floatAt(system.wordAt(temperature, 1)), 3000.0f);

    setFloat(*held(*emission, P_POWER), 42.0f);
    update();
    EXPECT_EQ(observer.slots, (std::vector<uint64_t>{0}));
    EXPECT_FLOAT_EQ(system.findInfo(diffuse)->material->emitter.power, 42.0f);

    // Cast illumination reaches the record and the emission's code word.
    setBool(*held(*emission, P_ILLUMINATION), false);
    update();
    EXPECT_EQ(system.findInfo(diffuse)->material->emitter.kind, 0);
    EXPECT_EQ(system.wordAt(system.findInfo(emission)->index, 0), 1 | 2);
}

TEST_F(ValueBindingsTest, SharedEmissionReportsEverySlotOfEveryMaterial)
{
    Node* emission = make(NT_EMIS_TEXTURE);
    Node* first = make(NT_MAT_DIFFUSE);
    Node* second = make(NT_MAT_DIFFUSE);
    first->pin(P_EMISSION).connectTo(emission, 0);
    second->pin(P_EMISSION).connectTo(emission, 0);
    slot(first);
    slot(second);
    slot(first);
    slot(make(NT_MAT_GLOSSY));

    setFloat(*held(*emission, P_POWER), 7.0f);
    update();
    EXPECT_EQ(observer.slots, (std::vector<uint64_t>{0, 2, 1}));
    EXPECT_FLOAT_EQ(system.findInfo(second)->material->emitter.power, 7.0f);
}

TEST_F(ValueBindingsTest, MixFollowsItsSubMaterials)
{
    Node* mix = make(NT_MAT_MIX);
    Node* first = put(*mix, P_MATERIAL1, NT_MAT_DIFFUSE);
    Node* opacity = put(*first, P_OPACITY, NT_TEX_RGB);
    setColour(*opacity, 1, 1, 1);
    Node* emission = put(*first, P_EMISSION, NT_EMIS_BLACKBODY);
    const uint16_t index = slot(mix);
    EXPECT_EQ(system.wordAt(index, 0) & 0x40, 0);

    setColour(*opacity, 0.5f, 1, 1);
    setFloat(*held(*emission, P_POWER), 10.0f);
    update();
    EXPECT_EQ(system.wordAt(index, 0) & 0x40, 0x40);
    EXPECT_FLOAT_EQ(system.findInfo(mix)->material->emitter.power, 5.0f);
    EXPECT_EQ(observer.slots, (std::vector<uint64_t>{0}));
}

TEST_F(ValueBindingsTest, BitFieldsKeepTheOtherBits)
{
    struct Case
    {
        uint16_t mask;
        uint16_t shift;
    };
    const Case cases[] = {{2, 1}, {0x0100, 8}, {0x00FF, 0}, {0xFFFF, 0}, {0x0001, 0}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(fieldShift(c.mask), c.shift) << c.mask;

    // An object layer's int field takes the low 16 bits; an edit rewrites only its word.
    Node* layer = make(NT_OBJECTLAYER);
    system.addObjectLayerSlot(layer, nullptr);
    const uint16_t index = system.objectLayerSlotList()[0].index;
    layer->pin(P_CAMERA_VISIBILITY).writeBool(false, 2);
    update();
    EXPECT_EQ(system.wordAt(index, 2), 0);
    EXPECT_EQ(system.wordAt(index, 3), 1);
}

TEST_F(ValueBindingsTest, NothingPendingKeepsTheLevel)
{
    slot(make(NT_MAT_GLOSSY));
    const uint64_t level = system.changeLevel();
    system.update(99);
    EXPECT_EQ(system.changeLevel(), level);
    // A value event while a full recompile is pending is dropped; the recompile reads the value.
    Node* diffuse = make(NT_MAT_DIFFUSE);
    slot(diffuse);
    system.invalidate();
    setColour(*held(*diffuse, P_DIFFUSE), 0.5f, 0.5f, 0.5f);
    update();
    EXPECT_EQ(system.changeLevel(), nextLevel);
    const uint16_t colour = system.wordAt(system.findInfo(held(*diffuse, P_DIFFUSE))->index, 1);
    EXPECT_FLOAT_EQ(system.vec4At(colour).x, 0.5f);
}

TEST_F(ValueBindingsTest, ConnectionChangeRecompilesWithTheSameSlotsAndReportsTheChangedOnes)
{
    Node* plain = make(NT_MAT_DIFFUSE);
    Node* lit = make(NT_MAT_DIFFUSE);
    Node* glossy = make(NT_MAT_GLOSSY);
    slot(plain);
    slot(lit);
    slot(glossy);
    slot(lit);
    const std::vector<uint16_t> indices = {system.materialSlotList()[0].index, system.materialSlotList()[1].index,
                                           system.materialSlotList()[2].index};

    put(*lit, P_EMISSION, NT_EMIS_BLACKBODY);
    EXPECT_TRUE(system.fullRecompilePending());
    update();
    EXPECT_FALSE(system.fullRecompilePending());
    ASSERT_EQ(system.materialSlotList().size(), 4u);
    EXPECT_EQ(system.materialSlotList()[0].index, indices[0]);
    EXPECT_EQ(system.materialSlotList()[1].entry->node, lit);
    EXPECT_EQ(system.materialSlotList()[3].entry->node, lit);
    EXPECT_EQ(observer.slots, (std::vector<uint64_t>{1, 3}));
    EXPECT_EQ(system.findInfo(lit)->material->emitter.kind, 1);
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(ValueBindingsTest, BindingsThatLeadInACircleEndWithOneLine)
{
    Node* first = make(NT_FLOAT);
    Node* second = make(NT_FLOAT);
    system.compileFloatValue(first, N);
    system.compileFloatValue(second, N);
    // Propagation both ways: an update of either would otherwise never end.
    UpdateBinding toSecond;
    toSecond.target = system.findInfo(second);
    UpdateBinding toFirst;
    toFirst.target = system.findInfo(first);
    system.bindNode(first, &toSecond);
    system.bindNode(second, &toFirst);

    const shaderTest::LogLineCount loops("lead back to it");
    setFloat(*first, 0.5f);
    update();
    EXPECT_EQ(loops.count(), 1);
    EXPECT_FLOAT_EQ(system.floatAt(system.wordAt(system.findInfo(first)->index, 1)), 0.5f);
    EXPECT_FALSE(system.fullRecompilePending());
}
