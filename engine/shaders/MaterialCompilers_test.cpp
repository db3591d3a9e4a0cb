#include "shaders/MaterialCompilers.h"

#include <gtest/gtest.h>

#include "nodes/ConstRefArray.h"
#include "nodes/IdNameRegistry.h"
#include "shaders/ShaderTestSupport.h"

namespace materialCompilersTest
{
using shaderTest::N;
using shaderTest::Words;

// Entries appended behind the 26 entries of the defaults.
constexpr uint16_t first = 26;
constexpr size_t firstFloat = 16;
constexpr size_t firstColour = 5;

class MaterialCompilersTest : public shaderTest::ShaderTest
{
protected:
    ShaderSystem system;

    uint16_t compile(Node* material)
    {
        system.addMaterialSlot(material, nullptr);
        return system.materialSlotList().back().index;
    }
    MaterialRecord& recordOf(Node* material) { return *system.findInfo(material)->material; }
    std::vector<Words> entriesFrom(uint16_t start)
    {
        std::vector<Words> entries;
        for (uint16_t i = start; i < system.entryCount(); ++i)
            entries.push_back(shaderTest::entryWords(system, i));
        return entries;
    }
};

// An image texture with pixels, as a loaded file leaves it.
void givePixels(Node& image)
{
    const unsigned char bytes[16] = {};
    image.attributes().valueById(A_BUFFER).setByteArray(ConstRefArray<unsigned char>::copyOf(bytes, 16));
    image.attributes().valueById(A_SIZE).setInt2({2, 2});
}

// The image's UV transform scales by (u, v): its transform value node keeps scale, rotation and
// translation apart.
void scaleImage(Node& image, float u, float v)
{
    Node* transform = image.pin(P_TRANSFORM).connectedItem();
    ASSERT_NE(transform, nullptr);
    transform->attributes().valueById(A_SCALE).setFloat3({u, v, 1.0f});
}

} // namespace materialCompilersTest

using materialCompilersTest::MaterialCompilersTest;
using shaderTest::N;
using shaderTest::Words;

TEST_F(MaterialCompilersTest, GlossyHasItsExtensionRightBehindItsMainEntry)
{
    using materialCompilersTest::first;
    const uint16_t glossy = compile(make(NT_MAT_GLOSSY));
    ASSERT_EQ(glossy, first);
    const std::vector<Words> expected = {
        {0x22, 28, 29, 30, 31, 32, 27, 33}, // glossy, smooth
        {N, 34, N, N, N, 35, N, N},         // extension: index, no normal, edge rounding
        {103, 16, N, N, N, N, N, N},        // roughness
        {102, 5, N, N, N, N, N, N},         // diffuse
        {103, 17, N, N, N, N, N, N},        // specular
        {103, 18, N, N, N, N, N, N},        // film width
        {401, 19, N, N, N, N, N, N},        // film index
        {103, 20, N, N, N, N, N, N},        // opacity
        {401, 21, N, N, N, N, N, N},        // index of refraction
        {401, 22, N, N, N, N, N, N},        // edge rounding
    };
    EXPECT_EQ(entriesFrom(first), expected);
    EXPECT_FLOAT_EQ(system.floatAt(materialCompilersTest::firstFloat + 5), 1.3f);
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(MaterialCompilersTest, DiffuseGetsAnExtensionOnlyWhenSomethingNeedsIt)
{
    using materialCompilersTest::first;
    Node* diffuse = make(NT_MAT_DIFFUSE);
    clearPin(*diffuse, P_EDGES_ROUNDING);
    // A medium without transmission is not compiled at all.
    put(*diffuse, P_MEDIUM, NT_MED_ABSORPTION);
    ASSERT_EQ(compile(diffuse), first);
    const std::vector<Words> expected = {
        {0x21, 27, 28, N, N, N, N, 29},
        {103, 16, N, N, N, N, N, N},
        {102, 5, N, N, N, N, N, N},
        {103, 17, N, N, N, N, N, N},
    };
    EXPECT_EQ(entriesFrom(first), expected);

    // With a transmission the medium is compiled and the extension carries it.
    Node* translucent = make(NT_MAT_DIFFUSE);
    clearPin(*translucent, P_EDGES_ROUNDING);
    put(*translucent, P_TRANSMISSION, NT_TEX_RGB);
    put(*translucent, P_MEDIUM, NT_MED_ABSORPTION);
    const uint16_t index = compile(translucent);
    const uint16_t extension = system.wordAt(index, 6);
    ASSERT_NE(extension, N);
    EXPECT_EQ(extension, system.entryCount() - 1);
    EXPECT_EQ(system.wordAt(extension, 0), system.findInfo(held(*translucent, P_MEDIUM))->index);
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(MaterialCompilersTest, SpecularEntriesAndFlags)
{
    Node* specular = make(NT_MAT_SPECULAR);
    specular->pin(P_FAKE_SHADOWS).writeBool(true, 0);
    specular->pin(P_DISPERSION_COEFFICIENT_B).writeFloat(0.5f, 0);
    const uint16_t index = compile(specular);
    const Words main = shaderTest::entryWords(system, index);
    // Code 4, smooth, fake shadows, dispersion.
    EXPECT_EQ(main[0], 4 | 0x20 | 0x800 | 0x1000);
    EXPECT_EQ(main[6], index + 1);
    const Words extension = shaderTest::entryWords(system, main[6]);
    EXPECT_EQ(extension[0], system.findInfo(held(*specular, P_MEDIUM))->index);
    // The default absorption medium absorbs nothing: no flag.
    EXPECT_EQ(system.wordAt(extension[0], 0), 0);
    EXPECT_EQ(system.wordAt(extension[1], 0), 401);
    EXPECT_FLOAT_EQ(system.floatAt(system.wordAt(extension[1], 1)), 0.5f);
    EXPECT_EQ(system.wordAt(extension[2], 0), 103);
    EXPECT_TRUE(faultsOf(system).empty());
}

// Every value input of a material lands in its own word: each input holds a value no other
// holds, so two inputs whose words were swapped (reflection and transmission, say) show.
TEST_F(MaterialCompilersTest, EachInputOfAMaterialReachesItsOwnWord)
{
    enum Where
    {
        MAIN,
        EXTENSION
    };
    struct Input
    {
        PinId pin;
        Where where;
        int word;
        bool colour;
    };
    struct Case
    {
        NodeType material;
        std::vector<Input> inputs;
    };
    const Case cases[] = {
        {NT_MAT_DIFFUSE,
         {{P_ROUGHNESS, MAIN, 1, false}, {P_DIFFUSE, MAIN, 2, true}, {P_TRANSMISSION, MAIN, 3, true},
          {P_OPACITY, MAIN, 7, false}, {P_EDGES_ROUNDING, EXTENSION, 5, false}}},
        {NT_MAT_GLOSSY,
         {{P_ROUGHNESS, MAIN, 1, false}, {P_DIFFUSE, MAIN, 2, true}, {P_SPECULAR, MAIN, 3, true},
          {P_FILM_WIDTH, MAIN, 4, false}, {P_FILM_INDEX, MAIN, 5, false}, {P_OPACITY, MAIN, 7, false},
          {P_INDEX, EXTENSION, 1, false}, {P_EDGES_ROUNDING, EXTENSION, 5, false}}},
        {NT_MAT_SPECULAR,
         {{P_INDEX, MAIN, 1, false}, {P_REFLECTION, MAIN, 2, true}, {P_TRANSMISSION, MAIN, 3, true},
          {P_FILM_WIDTH, MAIN, 4, false}, {P_FILM_INDEX, MAIN, 5, false}, {P_OPACITY, MAIN, 7, false},
          {P_ROUGHNESS, EXTENSION, 2, false}, {P_EDGES_ROUNDING, EXTENSION, 5, false}}},
    };
    for (const Case& c : cases)
    {
        Node* material = make(c.material);
        SCOPED_TRACE(IdNameRegistry::instance().nodeTypeName(c.material));
        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            const Input& input = c.inputs[i];
            const float v = 0.05f + 0.1f * float(i);
            Node* held = this->held(*material, input.pin);
            if (input.colour)
                setColour(*put(*material, input.pin, NT_TEX_RGB), v, v + 0.01f, v + 0.02f);
            else if (held != nullptr && held->type() == NT_FLOAT)
                setFloat(*held, v);
            else
                setFloat(*put(*material, input.pin, NT_TEX_FLOAT), v);
        }
        const uint16_t index = compile(material);
        ASSERT_NE(system.wordAt(index, 6), N) << "every case has an extension";
        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            const Input& input = c.inputs[i];
            SCOPED_TRACE(IdNameRegistry::instance().pinIdName(input.pin));
            const float v = 0.05f + 0.1f * float(i);
            const uint16_t entry = system.wordAt(input.where == MAIN ? index : system.wordAt(index, 6), input.word);
            ASSERT_NE(entry, N);
            const uint16_t slot = system.wordAt(entry, 1);
            if (input.colour)
            {
                const Zizuza::Vec4<float> colour = system.vec4At(slot);
                EXPECT_FLOAT_EQ(colour.x, v);
                EXPECT_FLOAT_EQ(colour.z, v + 0.02f);
            }
            else
                EXPECT_FLOAT_EQ(system.floatAt(slot), v);
        }
        EXPECT_TRUE(faultsOf(system).empty());
    }
}

TEST_F(MaterialCompilersTest, MixTakesFlagsAndHalvesTheEmission)
{
    Node* mix = make(NT_MAT_MIX);
    Node* first = put(*mix, P_MATERIAL1, NT_MAT_DIFFUSE);
    Node* second = put(*mix, P_MATERIAL2, NT_MAT_DIFFUSE);
    Node* strong = put(*first, P_EMISSION, NT_EMIS_BLACKBODY);
    Node* weak = put(*second, P_EMISSION, NT_EMIS_BLACKBODY);
    strong->pin(P_POWER).writeFloat(4.0f, 0);
    weak->pin(P_POWER).writeFloat(2.0f, 0);
    first->pin(P_MATTE).writeBool(true, 0);
    second->pin(P_SMOOTH).writeBool(false, 0);
    setColour(*put(*second, P_OPACITY, NT_TEX_RGB), 0.5f, 0.5f, 0.5f);

    setFloat(*put(*mix, P_AMOUNT, NT_TEX_FLOAT), 0.25f);
    const uint16_t index = compile(mix);
    // The amount in word 2, the first material in word 3 and the second in word 4.
    EXPECT_EQ(system.wordAt(index, 2), system.findInfo(held(*mix, P_AMOUNT))->index);
    EXPECT_EQ(system.wordAt(index, 3), system.findInfo(first)->index);
    EXPECT_EQ(system.wordAt(index, 4), system.findInfo(second)->index);
    // Bits 5 to 14 of both: smooth and matte of the first, opacity of the second, emission of both.
    EXPECT_EQ(system.wordAt(index, 0), 8 | 0x20 | 0x4000 | 0x40 | 0x400);
    const EmitterMaterialData& emitter = recordOf(mix).emitter;
    EXPECT_EQ(emitter.kind, 0);
    EXPECT_FLOAT_EQ(emitter.power, 3.0f);
    EXPECT_FLOAT_EQ(emitter.samplingRate, 1.0f);
    EXPECT_EQ(recordOf(first).emitter.kind, 1);
    EXPECT_FLOAT_EQ(recordOf(first).emitter.power, 4.0f);
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(MaterialCompilersTest, PortalIsAnEmitterWhateverItsPinsHold)
{
    Node* portal = make(NT_MAT_PORTAL);
    const uint16_t index = compile(portal);
    const uint16_t value = system.defaults().floatValue;
    EXPECT_EQ(shaderTest::entryWords(system, index), (Words{64 | 0x10, N, value, value, N, N, N, value}));
    const EmitterMaterialData& emitter = recordOf(portal).emitter;
    EXPECT_EQ(emitter.kind, 2);
    EXPECT_FLOAT_EQ(emitter.power, 1.0f);
    EXPECT_EQ(emitter.surfaceBrightness, 0);
    EXPECT_FLOAT_EQ(emitter.samplingRate, 1.0f);

    portal->pin(P_ENABLED).writeBool(false, 0);
    system.invalidate();
    system.update(1);
    EXPECT_EQ(system.wordAt(system.materialSlotList()[0].index, 0), 64);
}

TEST_F(MaterialCompilersTest, SurfaceNormalInputs)
{
    struct Case
    {
        NodeType bump;
        NodeType normal;
        uint16_t bits;
        const char* what;
    };
    const Case cases[] = {
        {NT_TEX_FLOAT, NT_UNKNOWN, 0, "a constant bump is no bump"},
        {NT_TEX_RGB, NT_UNKNOWN, 0, "a colour bump neither"},
        {NT_TEX_MIX, NT_UNKNOWN, 0x80, "a mix texture bumps"},
        {NT_TEX_MIX, NT_TEX_IMAGE, 0x100, "an image normal map wins"},
        {NT_TEX_MIX, NT_TEX_RGB, 0x80, "another normal input falls back to the bump"},
        {NT_UNKNOWN, NT_TEX_RGB, 0, "nothing without a bump"},
    };
    for (const Case& c : cases)
    {
        Node* diffuse = make(NT_MAT_DIFFUSE);
        Node* bump = c.bump != NT_UNKNOWN ? put(*diffuse, P_BUMP, c.bump) : nullptr;
        Node* normal = c.normal != NT_UNKNOWN ? put(*diffuse, P_NORMAL, c.normal) : nullptr;
        const uint16_t index = compile(diffuse);
        EXPECT_EQ(system.wordAt(index, 0) & 0x180, c.bits) << c.what;
        const uint16_t surface = system.wordAt(system.wordAt(index, 6), 3);
        const uint16_t expected = c.bits == 0x80 ? system.findInfo(bump)->index
                                  : c.bits == 0x100 ? system.findInfo(normal)->index
                                                    : N;
        EXPECT_EQ(surface, expected) << c.what;
    }
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(MaterialCompilersTest, DisplacementRecordFromTheImageAndItsTransform)
{
    struct Case
    {
        float scaleU;
        float scaleV;
        bool enabled;
        float uv[6];
    };
    const Case cases[] = {
        {1, 1, true, {1, 0, 0, 0, 1, 0}},
        {2, 2, true, {0.5f, 0, 0.25f, 0, 0.5f, 0.25f}},
        // A singular transform leaves the displacement off rather than holding NaNs.
        {0, 1, false, {1, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        Node* diffuse = make(NT_MAT_DIFFUSE);
        Node* displacement = put(*diffuse, P_DISPLACEMENT, NT_DISPLACEMENT);
        Node* image = put(*displacement, P_TEXTURE, NT_TEX_IMAGE);
        materialCompilersTest::givePixels(*image);
        materialCompilersTest::scaleImage(*image, c.scaleU, c.scaleV);
        displacement->pin(P_AMOUNT).writeFloat(0.5f, 0);
        const shaderTest::LogLineCount errors("cannot be inverted");
        compile(diffuse);
        EXPECT_EQ(errors.count(), c.enabled ? 0 : 1);
        const DisplacementMaterialData& record = recordOf(diffuse).displacement;
        EXPECT_EQ(record.enabled, c.enabled ? 1 : 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(record.uvTransform[i], c.uv[i]) << i;
        EXPECT_TRUE(record == record);
        if (c.enabled)
        {
            EXPECT_FLOAT_EQ(record.amount, 0.5f);
            EXPECT_EQ(record.width, 2);
            EXPECT_EQ(record.levelOfDetail, 10);
        }
        // The displacement entry is code 800 alone; no material word names it.
        EXPECT_EQ(shaderTest::entryWords(system, system.findInfo(displacement)->index),
                  (Words{800, N, N, N, N, N, N, N}));
    }
}

TEST_F(MaterialCompilersTest, DisplacementWithoutAnImageIsOff)
{
    Node* diffuse = make(NT_MAT_DIFFUSE);
    Node* displacement = put(*diffuse, P_DISPLACEMENT, NT_DISPLACEMENT);
    put(*displacement, P_TEXTURE, NT_TEX_FLOAT);
    compile(diffuse);
    EXPECT_EQ(recordOf(diffuse).displacement.enabled, 0);
    Node* empty = make(NT_MAT_DIFFUSE);
    put(*put(*empty, P_DISPLACEMENT, NT_DISPLACEMENT), P_TEXTURE, NT_TEX_IMAGE);
    compile(empty);
    EXPECT_EQ(recordOf(empty).displacement.enabled, 0);
}

TEST_F(MaterialCompilersTest, RoundedEdgesFollowTheRadius)
{
    Node* glossy = make(NT_MAT_GLOSSY);
    compile(glossy);
    EXPECT_FALSE(recordOf(glossy).roundedEdges);
    Node* rounded = make(NT_MAT_GLOSSY);
    rounded->pin(P_EDGES_ROUNDING).writeFloat(0.01f, 0);
    compile(rounded);
    EXPECT_TRUE(recordOf(rounded).roundedEdges);
}
