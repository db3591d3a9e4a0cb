/*
 * Checks ShaderSystem against small hand-made graphs: the program it holds after construction, how
 * materials, object layers, mesh pins, previews and environments become entries, and what updates
 * and snapshots do. Each test makes nodes through the fixture, gives them to a system of its own
 * and reads back raw entry words, slot lists or ShaderData arrays. Edits to connected nodes reach
 * the program with the next update(), which also sets the change level. The constructed program is
 * the baseline for several tests, and its entries refer to each other by index, so another default
 * input shifts the program table, the float list and the expected default indices together.
 */
#include "shaders/ShaderSystem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfo.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/TestNodeTypeIds.h"
#include "shaders/ShaderTestSupport.h"

namespace shaderSystemTest
{
using shaderTest::N;
using shaderTest::Words;

// The program right after construction, written from the order in which the defaults are
// compiled: the blank entry of "no node", the fallback diffuse material with its inputs and
// extension, then one entry per default input of the other fallback nodes.
const Words constructedProgram[] = {
    {N, N, N, N, N, N, N, N},        // 0 no node
    {0x21, 2, 3, N, N, N, 6, 4},     // 1 diffuse, smooth
    {103, 0, N, N, N, N, N, N},      // 2 roughness 0
    {102, 0, N, N, N, N, N, N},      // 3 diffuse colour 0.7
    {103, 1, N, N, N, N, N, N},      // 4 opacity 1
    {401, 2, N, N, N, N, N, N},      // 5 edge rounding 0
    {N, N, N, N, N, 5, N, N},        // 6 diffuse extension: edge rounding only
    {401, 3, N, N, N, N, N, N},      // 7 black body power 100
    {401, 4, N, N, N, N, N, N},      // 8 black body temperature 6500
    {103, 5, N, N, N, N, N, N},      // 9 image power 1
    {401, 6, N, N, N, N, N, N},      // 10 image gamma 2.2
    {401, 7, N, N, N, N, N, N},      // 11 float node
    {103, 8, N, N, N, N, N, N},      // 12 glossy specular 1
    {401, 9, N, N, N, N, N, N},      // 13 glossy index 1.3
    {103, 10, N, N, N, N, N, N},     // 14 glossy roughness 0.0632
    {102, 1, N, N, N, N, N, N},      // 15 specular reflection 1
    {102, 2, N, N, N, N, N, N},      // 16 specular transmission 1
    {401, 11, N, N, N, N, N, N},     // 17 specular index 1.45
    {0, 19, 20, 21, N, 22, N, N},    // 18 scattering medium, no flags
    {102, 3, N, N, N, N, N, N},      // 19 absorption 0
    {401, 12, N, N, N, N, N, N},     // 20 scale 100
    {102, 4, N, N, N, N, N, N},      // 21 scattering 0
    {401, 13, N, N, N, N, N, N},     // 22 phase direction 0
    {700, 24, 1, 1, 25, 1, N, N},    // 23 object layer, visible to camera and shadows, layer 1
    {401, 14, N, N, N, N, N, N},     // 24 general visibility 1
    {401, 15, N, N, N, N, N, N},     // 25 random seed 0
};

// The second word of a 401 or 103 entry is a position in this list: entry 8 is {401, 4}, and float
// 4 is 6500. Equal values are not merged, so 1.0 stands at positions 1, 5, 8 and 14. Entries
// starting with 102 index the colours instead.
const float constructedFloats[] = {0.0f, 1.0f, 0.0f, 100.0f, 6500.0f, 1.0f, 2.2f, 0.0f,
                                   1.0f, 1.3f, 0.0632f, 1.45f, 100.0f, 0.0f, 1.0f, 0.0f};

using ShaderSystemTest = shaderTest::ShaderTest;

constexpr NodeType meshInputs = NodeType(testNodeTypeIds::SHADER_MESH_INPUTS);

// What a mesh node offers the shader system: a material pin, an object layer pin, and a pin of
// another type.
void registerMeshInputs()
{
    // Both objects are static because the type description receives a pointer to the pins and must
    // stay valid after the function returns. They are built on the first call only, so calling
    // again is harmless. The order matters: the pins must exist before the description that takes
    // them.
    static const NodePinInfo pins[] = {
        NodePinInfo(P_MATERIAL1, PT_MATERIAL, "Material", "", NT_UNKNOWN),
        NodePinInfo(P_INPUT, PT_OBJECTLAYER, "Object layer", "", NT_UNKNOWN),
        NodePinInfo::makeTexturePin(P_TEXTURE, "Texture", "", true, TexturePinDefault(0.5f)),
    };
    static const NodeInfo info(meshInputs, PT_GEOMETRY, "", "Mesh inputs", 0, 0, &liveGraphTest::TestNode::create,
                               pins, uint32_t(std::size(pins)), nullptr, 0);
}

} // namespace shaderSystemTest

using shaderSystemTest::ShaderSystemTest;
using shaderTest::entryWords;
using shaderTest::N;

// Pins the exact layout, since other entries and the default indices refer to these positions.
TEST_F(ShaderSystemTest, ConstructionCompilesTheDefaultsInTheirOrder)
{
    ShaderSystem system;
    // The size is asserted before the loop because the loop runs to the system's count and would
    // read past the table if the system had more entries.
    ASSERT_EQ(system.entryCount(), std::size(shaderSystemTest::constructedProgram));
    for (uint16_t i = 0; i < system.entryCount(); ++i)
        EXPECT_EQ(entryWords(system, i), shaderSystemTest::constructedProgram[i]) << "entry " << i;
    ASSERT_EQ(system.floatCount(), std::size(shaderSystemTest::constructedFloats));
    for (uint16_t i = 0; i < system.floatCount(); ++i)
        EXPECT_FLOAT_EQ(system.floatAt(i), shaderSystemTest::constructedFloats[i]) << "float " << i;
    // Colour 0 belongs to entry 3, {102, 0}, the diffuse colour of the fallback material.
    EXPECT_FLOAT_EQ(system.vec4At(0).y, 0.7f);

    const ShaderDefaultIndices& d = system.defaults();
    // The two arrays are matched by position, so a new default must go to the same place in both.
    // A failure at "default 7", for example, means glossyIor, expected at entry 13.
    const uint16_t expected[] = {1, 3, 12, 14, 15, 16, 17, 13, 18, 20, 19, 21, 7, 8, 9, 10, 11, 23};
    const uint16_t actual[] = {d.material, d.diffuse,    d.specular,    d.roughness, d.reflection, d.transmission,
                               d.specularIor, d.glossyIor, d.medium,   d.scale,     d.absorption, d.scattering,
                               d.power,    d.temperature, d.texture,   d.gamma,     d.floatValue, d.objectLayer};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "default " << i;
    EXPECT_TRUE(system.materialSlotList().empty());
    EXPECT_EQ(system.environmentIndex(), N);
    EXPECT_EQ(system.changeLevel(), 0u);
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(ShaderSystemTest, ResetRestartsTheProgramAtTheGivenLevel)
{
    ShaderSystem system;
    Node* glossy = make(NT_MAT_GLOSSY);
    system.addMaterialSlot(glossy, nullptr);
    // Makes sure the glossy material really added entries. Without them the checks after the reset
    // would hold even if the reset dropped nothing.
    ASSERT_GT(system.entryCount(), std::size(shaderSystemTest::constructedProgram));
    ShaderData before;
    system.getShaderData(before);

    // The first snapshot still refers to the old arrays here, so the reset must start new ones and
    // not shrink those in place.
    system.reset(7);
    EXPECT_EQ(system.entryCount(), std::size(shaderSystemTest::constructedProgram));
    EXPECT_TRUE(system.materialSlotList().empty());
    EXPECT_EQ(system.changeLevel(), 7u);
    ShaderData after;
    system.getShaderData(after);
    EXPECT_EQ(after.changeLevel, 7u);
    EXPECT_EQ(after.shaderNodes.level, 7u);
    // The earlier snapshot keeps what it saw.
    EXPECT_GT(before.shaderNodes.ref->size(), after.shaderNodes.ref->size());
}

// Slot numbers start at 1 and follow the order in which distinct entries first appear. The slots
// diffuse, diffuse, specular and null give 1, 1, 2, 3: the null slot uses the default material's
// entry, which is a third distinct one and gets its own number.
TEST_F(ShaderSystemTest, SlotsWithOneMaterialShareEntryAndNumber)
{
    ShaderSystem system;
    Node* diffuse = make(NT_MAT_DIFFUSE);
    Node* specular = make(NT_MAT_SPECULAR);
    system.addMaterialSlot(diffuse, nullptr);
    const size_t entries = system.entryCount();
    system.addMaterialSlot(diffuse, nullptr);
    EXPECT_EQ(system.entryCount(), entries);
    system.addMaterialSlot(specular, nullptr);
    system.addMaterialSlot(nullptr, nullptr);

    ShaderData data;
    system.getShaderData(data);
    ASSERT_EQ(data.materialIndices.ref->size(), 4u);
    const uint16_t first = (*data.materialIndices.ref)[0];
    EXPECT_EQ((*data.materialIndices.ref)[1], first);
    EXPECT_NE((*data.materialIndices.ref)[2], first);
    EXPECT_EQ((*data.materialIndices.ref)[3], system.defaults().material);
    EXPECT_EQ(static_cast<const std::vector<uint32_t>&>(*data.materialIds.ref), (std::vector<uint32_t>{1, 1, 2, 3}));
    // The shared record lists every slot that uses the material, here the first two, counted from
    // 0.
    EXPECT_EQ(system.findInfo(diffuse)->material->slots, (std::vector<uint64_t>{0, 1}));
    EXPECT_TRUE(faultsOf(system).empty());
}

// A texture in a material slot is compiled into a material entry around it. Word 2 of that entry
// is the colour input, as in entry 1 of the constructed program, and must hold the index of the
// texture's own entry. Slots 0 and 2 hold the same texture and share one wrapper.
TEST_F(ShaderSystemTest, EachTextureOnAMaterialPinKeepsItsOwnWrapper)
{
    ShaderSystem system;
    Node* red = make(NT_TEX_RGB);
    setColour(*red, 1, 0, 0);
    Node* grey = make(NT_TEX_FLOAT);
    system.addMaterialSlot(red, nullptr);
    system.addMaterialSlot(grey, nullptr);
    system.addMaterialSlot(red, nullptr);

    const auto& slots = system.materialSlotList();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_NE(slots[0].index, slots[1].index);
    EXPECT_EQ(slots[0].index, slots[2].index);
    EXPECT_EQ(system.wordAt(slots[0].index, 2), system.findInfo(red)->index);
    EXPECT_EQ(system.wordAt(slots[1].index, 2), system.findInfo(grey)->index);

    // The full recompile gives every slot back its own texture.
    system.invalidate();
    // The recompile may move entries, so the slot list and the node infos are read again below and
    // no index from before is reused.
    system.update(2);
    EXPECT_EQ(system.wordAt(system.materialSlotList()[0].index, 2), system.findInfo(red)->index);
    EXPECT_EQ(system.wordAt(system.materialSlotList()[1].index, 2), system.findInfo(grey)->index);
    EXPECT_TRUE(faultsOf(system).empty());
}

// A plain float node counts as no material either, unlike the float texture in the test above. The
// slot is still added, so the numbering of later slots does not shift.
TEST_F(ShaderSystemTest, NodesThatAreNoMaterialGiveTheDefaultMaterial)
{
    ShaderSystem system;
    for (NodeType type : {NT_FLOAT, NT_MED_ABSORPTION, NT_OBJECTLAYER})
    {
        system.addMaterialSlot(make(type), nullptr);
        EXPECT_EQ(system.materialSlotList().back().index, system.defaults().material) << type;
    }
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(ShaderSystemTest, MeshInputsBecomeSlotsThatFollowTheirPins)
{
    // Must come before make(), which needs the type to be known.
    shaderSystemTest::registerMeshInputs();
    Node* mesh = make(shaderSystemTest::meshInputs);
    Node* glossy = make(NT_MAT_GLOSSY);
    Node* layer = make(NT_OBJECTLAYER);
    mesh->pin(P_MATERIAL1).connectTo(glossy, 0);
    mesh->pin(P_INPUT).connectTo(layer, 0);
    ShaderSystem system;
    shaderTest::RecordingShaderObserver observer;
    system.setObserver(&observer);
    // All three pins are offered, but only the material and object layer pins give slots. The
    // texture pin is passed over, hence one slot in each list below.
    for (PinId pin : {P_MATERIAL1, P_INPUT, P_TEXTURE})
        system.compileMeshInput(&mesh->pin(pin));
    ASSERT_EQ(system.materialSlotList().size(), 1u);
    ASSERT_EQ(system.objectLayerSlotList().size(), 1u);
    EXPECT_EQ(system.materialSlotList()[0].entry->node, glossy);
    EXPECT_EQ(system.wordAt(system.objectLayerSlotList()[0].index, 0), 700);

    // A new material on the pin (the mesh's owner invalidates): the recompile reads the pin
    // again and reports the slot.
    Node* portal = make(NT_MAT_PORTAL);
    // Only the pin changes, and the slot was never added again by hand. The system therefore has
    // to remember the pin itself and not just the material it held at first.
    mesh->pin(P_MATERIAL1).connectTo(portal, 0);
    system.invalidate();
    system.update(2);
    EXPECT_EQ(system.materialSlotList()[0].entry->node, portal);
    // One report in all is expected: adding the slot reports nothing, and the recompile reports
    // slot 0 once.
    EXPECT_EQ(observer.slots, (std::vector<uint64_t>{0}));
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(ShaderSystemTest, ObjectLayerSlotsAreNumberedByEntry)
{
    ShaderSystem system;
    Node* layer = make(NT_OBJECTLAYER);
    // Puts an integer node on the pin first, so that the write on the next line has a node to hold
    // the 7.
    put(*layer, P_LAYER_ID, NT_INT);
    layer->pin(P_LAYER_ID).writeInt(7, 0);
    layer->pin(P_SHADOW_VISIBILITY).writeBool(false, 0);
    system.addObjectLayerSlot(layer, nullptr);
    system.addObjectLayerSlot(nullptr, nullptr);
    system.addObjectLayerSlot(layer, nullptr);

    const uint16_t index = system.objectLayerSlotList()[0].index;
    // The words are laid out as in entry 23 of the constructed program: word 2 is camera
    // visibility, word 3 shadow visibility and word 5 the layer number. Only the last two were
    // changed from 1, to 0 and 7.
    const shaderTest::Words words = entryWords(system, index);
    EXPECT_EQ(words[0], 700);
    EXPECT_EQ(words[2], 1);
    EXPECT_EQ(words[3], 0);
    EXPECT_EQ(words[5], 7);
    EXPECT_EQ(system.objectLayerSlotList()[1].index, system.defaults().objectLayer);
    ShaderData data;
    system.getShaderData(data);
    // The null slot uses the default layer's entry and gets number 2. The third slot has the first
    // one's entry again and so takes number 1 again.
    EXPECT_EQ(static_cast<const std::vector<uint32_t>&>(*data.objectLayerIds.ref), (std::vector<uint32_t>{1, 2, 1}));
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(ShaderSystemTest, PreviewCompilesTheItemOrTheGraphOutput)
{
    ShaderSystem system;
    Node* glossy = make(NT_MAT_GLOSSY);
    const uint16_t index = system.compilePreview(glossy, 3);
    // The low four bits of the first word tell the kind of material: 2 for glossy and 4 for
    // specular, while the diffuse default 0x21 has 1. The mask drops the higher bits, which are
    // not part of this check.
    EXPECT_EQ(system.wordAt(index, 0) & 0xF, 2);
    EXPECT_EQ(system.changeLevel(), 3u);

    // A material graph: what feeds its first output.
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "material", false, {0, 0});
    Node* output = linker(*graph, true, PT_MATERIAL, 0);
    Node* specular = graph->createNode(NT_MAT_SPECULAR, 0, "", false, true, {0, 0});
    output->pin(P_INPUT).connectTo(specular, 0);
    EXPECT_EQ(system.wordAt(system.compilePreview(graph, 4), 0) & 0xF, 4);

    // An unconnected output, and a graph without any output: the default material, nothing else.
    output->pin(P_INPUT).connectTo(nullptr, 0);
    EXPECT_EQ(system.compilePreview(graph, 5), system.defaults().material);
    NodeGraph* empty = root->createGraph(GT_STANDARD, 0, "empty", false, {0, 0});
    EXPECT_EQ(system.compilePreview(empty, 6), system.defaults().material);
    EXPECT_TRUE(system.materialSlotList().empty());
    // Each preview starts again from the defaults. The glossy and specular entries of the earlier
    // previews are gone, and the count is back at that of a new system.
    EXPECT_EQ(system.entryCount(), std::size(shaderSystemTest::constructedProgram));
}

// Entries hold indices of entries compiled before them, so the sky must have a smaller index than
// the environment that uses it. N stands for no environment entry.
TEST_F(ShaderSystemTest, EnvironmentEntriesFollowTheirTexture)
{
    ShaderSystem system;
    Node* daylight = make(NT_ENV_DAYLIGHT);
    system.compileEnvironment(daylight);
    // A daylight environment without a sky texture adds no entry at all, but the system keeps
    // following the node. That is why the connection made below marks a full recompile.
    EXPECT_EQ(system.environmentIndex(), N);
    const size_t entries = system.entryCount();
    EXPECT_EQ(entries, std::size(shaderSystemTest::constructedProgram));

    // Connecting a sky texture is a structural change: the next update compiles it.
    Node* sky = make(NT_TEX_RGB);
    daylight->pin(P_TEXTURE).connectTo(sky, 0);
    EXPECT_TRUE(system.fullRecompilePending());
    system.update(2);
    const uint16_t environment = system.environmentIndex();
    ASSERT_NE(environment, N);
    const shaderTest::Words words = entryWords(system, environment);
    EXPECT_EQ(words[0], 301);
    EXPECT_EQ(words[2], system.findInfo(sky)->index);
    EXPECT_LT(words[2], environment);
    // Word 3 refers to a plain float entry, the kind that starts with 401.
    EXPECT_EQ(system.wordAt(words[3], 0), 401);
    EXPECT_TRUE(faultsOf(system).empty());

    Node* textured = make(NT_ENV_TEXTURE);
    // Unlike compileEnvironment(), this only records the node and marks a full recompile. The
    // entry appears with the next update().
    system.setEnvironmentNode(textured);
    EXPECT_TRUE(system.fullRecompilePending());
    system.update(3);
    // Nothing was connected to this node, yet it gets an entry, unlike the daylight node without a
    // sky.
    EXPECT_EQ(system.wordAt(system.environmentIndex(), 0), 301);
}

TEST_F(ShaderSystemTest, ShaderDataAlwaysHasArraysAndKeepsItsContents)
{
    ShaderSystem system;
    Node* diffuse = make(NT_MAT_DIFFUSE);
    system.addMaterialSlot(diffuse, nullptr);
    ShaderData earlier;
    system.getShaderData(earlier);
    // No image texture was compiled, yet render threads find an image array.
    ASSERT_TRUE(earlier.images.ref);
    EXPECT_TRUE(earlier.images.ref->empty());
    // Copies of the contents, not of the references. Comparing the snapshot with itself later
    // could not show that its arrays were changed in place.
    const std::vector<ShaderNode> program = *earlier.shaderNodes.ref;
    const std::vector<Zizuza::Vec4<float>> colours = *earlier.vec4Data.ref;

    // A pure value edit, which changes a colour and leaves the program's structure alone.
    setColour(*held(*diffuse, P_DIFFUSE), 0.1f, 0.2f, 0.3f);
    system.update(5);
    ShaderData later;
    system.getShaderData(later);
    EXPECT_EQ(later.changeLevel, 5u);
    EXPECT_EQ(later.vec4Data.level, 5u);
    // The update must put the new colour into a new array, because a reader may still hold the old
    // one through the earlier snapshot.
    EXPECT_NE(later.vec4Data.ref, earlier.vec4Data.ref);
    ASSERT_EQ(earlier.vec4Data.ref->size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        EXPECT_EQ(std::memcmp(&(*earlier.vec4Data.ref)[i], &colours[i], sizeof colours[i]), 0);
    // The size is asserted before the bytes are compared, so that memcmp does not read beyond the
    // shorter array.
    ASSERT_EQ(earlier.shaderNodes.ref->size(), program.size());
    EXPECT_EQ(std::memcmp(earlier.shaderNodes.ref->data(), program.data(), program.size() * sizeof(ShaderNode)), 0);
}
