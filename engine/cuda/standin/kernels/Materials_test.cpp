// Materials compiled by the shader system from live nodes, uploaded into a bound device's data
// textures and evaluated as a kernel reads them, against closed forms.
#include "cuda/standin/kernels/ShadingInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cuda/standin/kernels/ClosureTestSupport.h"
#include "cuda/standin/kernels/PathTraceTestSupport.h"
#include "cuda/standin/kernels/ShaderProgram.h"
#include "cuda/standin/kernels/TextureKernelTestSupport.h"

namespace materialsTest {

using namespace textureKernelTest;
using cudaStandIn::shading::ClosureSample;
using cudaStandIn::shading::ShadingContext;
using cudaStandIn::shading::Spectrum;
using cudaStandIn::shading::SurfaceClosure;
using cudaStandIn::shading::SurfaceHit;
using cudaStandIn::shading::spectralSamples;
namespace closures = cudaStandIn::closureTests;

// Creates a node of the given type straight on a pin and returns it, so that calls can nest:
// setRamp puts a saw wave on the amount of a mix it has itself just put there. A pin that already
// holds a node takes the new one in its place, which setRamp and the plane's render rely on.
Node* put(Node& node, PinId pin, NodeType type)
{
    return node.pin(pin).createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f});
}

// The value starts from the node's own A_VALUE attribute and then has its number overwritten, so
// it goes back in the form the attribute came in. The colour reaches the material as a texture
// node on the pin, not as a number written to the pin itself.
void setColour(Node& node, PinId pin, float r, float g, float b)
{
    Node* rgb = put(node, pin, NT_TEX_RGB);
    AttributeValue value(rgb->attributes().valueById(A_VALUE));
    value.setFloat3({r, g, b});
    rgb->setAttrValue(A_VALUE, value, 0);
}

// Works as setColour does, with a single float on an NT_TEX_FLOAT node. It serves pins that take a
// texture, such as opacity or roughness; plain number pins are set with writeFloat instead.
void setGrey(Node& node, PinId pin, float v)
{
    Node* grey = put(node, pin, NT_TEX_FLOAT);
    AttributeValue value(grey->attributes().valueById(A_VALUE));
    value.setFloat(v);
    grey->setAttrValue(A_VALUE, value, 0);
}

// Equal channels give an albedo that is the same at every wavelength, so the checks can compare
// any spectral sample with the one number grey.
Node* diffuse(NodeScene& scene, float grey)
{
    Node* node = scene.make(NT_MAT_DIFFUSE);
    setColour(*node, P_DIFFUSE, grey, grey, grey);
    return node;
}

// A hit facing +z, seen from above at an angle.
SurfaceHit hitOn(std::uint16_t material, std::uint16_t objectLayer = cudaStandIn::shading::noEntry)
{
    // The material entry must be one that compileMaterial returned for the program being read,
    // unless the check is about missing entries. Without an object layer argument the hit carries
    // noEntry, which reads as visible to everything.
    SurfaceHit hit = closures::flatHit();
    hit.materialEntry = material;
    hit.objectLayerEntry = objectLayer;
    return hit;
}

// Of unit length: 0.09 + 0.01 + 0.9 = 1. It leans off the normal, so that a closure which mixes up
// its axes or forgets the cosine does not pass by symmetry.
const Float3 fromAbove{0.3f, 0.1f, 0.948683f};

// Adds a shading context to the texture kernel fixture. Nodes are made in the fixture's scene and
// compiled first; withProgram then uploads the finished program, so everything a check looks up
// must have been compiled before that call.
class MaterialsTest : public TextureKernelTest
{
protected:
    // Runs the check with a shading context reading the uploaded program.
    template <typename Check>
    void withProgram(ShaderSystem& system, Check check)
    {
        withUploadedProgram(system, [&](KernelReads& reads) {
            // One context serves the whole check, so hits evaluated in it can share what the
            // context keeps. It reads through reads.context and is used up within the callback.
            // Tests that need several contexts over one upload call withUploadedProgram
            // themselves.
            const ShadingContext context(reads.context);
            check(context);
        });
    }
};

TEST_F(MaterialsTest, DiffuseAlbedoIsItsColourAndWhiteLosesNothing)
{
    // White must come back as exactly all the light, 0.5 as half of it. Black is the edge case:
    // its closure has no lobe at all, and both estimates must still give 0.
    for (float grey : {1.0f, 0.5f, 0.0f})
    {
        ShaderSystem system;
        const std::uint16_t material = system.compileMaterial(diffuse(scene, grey), noneOperand);
        withProgram(system, [&](const ShadingContext& context) {
            const SurfaceClosure closure = context.evaluateSurface(hitOn(material));
            // Two independent routes to the same albedo: the integral evaluates the closure over
            // directions, the sampled one averages the weights of directions the closure picks. An
            // error in the evaluation, the sampling or the pdf makes them part.
            const Spectrum integrated = closures::integrateOverSphere(closure, fromAbove);
            const Spectrum sampled = closures::sampledAlbedo(closure, fromAbove, 2000);
            for (int w = 0; w < spectralSamples; ++w)
            {
                EXPECT_NEAR(integrated[w], grey, 0.01f) << grey;
                // The bound is a hundred times tighter than that of the integral. With 2000 random
                // samples it can hold only if the weight of a sample hardly varies, as it does
                // when directions are picked in proportion to the cosine.
                EXPECT_NEAR(sampled[w], grey, 1e-4f) << grey;
            }
            EXPECT_EQ(closure.opacity, 1.0f);
            EXPECT_FALSE(closure.matte);
            EXPECT_TRUE(closure.emission.radiance.isBlack());
        });
    }
}

TEST_F(MaterialsTest, ColoursBecomeSpectraPerWavelength)
{
    ShaderSystem system;
    Node* red = scene.make(NT_MAT_DIFFUSE);
    setColour(*red, P_DIFFUSE, 0.9f, 0.1f, 0.0f);
    const std::uint16_t material = system.compileMaterial(red, noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        SurfaceHit hit = hitOn(material);
        // In nanometres, from blue through green to two reds, so index 0 is blue and indices 2 and
        // 3 are red in the checks below. They are set before the evaluation because the closure's
        // spectra are worked out for the wavelengths of the hit.
        hit.wavelengths = {{450.0f, 540.0f, 650.0f, 700.0f}};
        const Spectrum albedo = closures::sampledAlbedo(context.evaluateSurface(hit), fromAbove, 500);
        // Long wavelengths reflect the red, short ones the (absent) blue.
        EXPECT_GT(albedo[2], 0.5f);
        EXPECT_GT(albedo[3], 0.5f);
        EXPECT_LT(albedo[0], 0.2f);
        // At 540 nm the green channel's 0.1 counts, at 450 nm the blue channel's 0, so the green
        // sample must lie above the blue one though both are dark.
        EXPECT_LT(albedo[0], albedo[1]);
    });
}

TEST_F(MaterialsTest, MixWeightsItsMaterialsByItsAmount)
{
    // The ends 0 and 1 must give one material alone; 0.25 tells the two apart, since swapped
    // weights would give 0.4 instead of 0.8.
    for (float amount : {0.0f, 0.25f, 1.0f})
    {
        ShaderSystem system;
        Node* mix = scene.make(NT_MAT_MIX);
        mix->pin(P_MATERIAL1).connectTo(diffuse(scene, 1.0f), 0);
        mix->pin(P_MATERIAL2).connectTo(diffuse(scene, 0.2f), 0);
        setGrey(*mix, P_AMOUNT, amount);
        const std::uint16_t material = system.compileMaterial(mix, noneOperand);
        withProgram(system, [&](const ShadingContext& context) {
            const SurfaceClosure closure = context.evaluateSurface(hitOn(material));
            // The amount is the share of the second material. For 0.25: 0.75 · 1 + 0.25 · 0.2 =
            // 0.8.
            const float expected = (1.0f - amount) * 1.0f + amount * 0.2f;
            EXPECT_NEAR(closures::sampledAlbedo(closure, fromAbove, 4000)[0], expected, 1e-3f) << amount;
            EXPECT_NEAR(closures::integrateOverSphere(closure, fromAbove)[0], expected, 0.01f) << amount;
            // A direction picked from one part could as well have come from the other, so the pdf
            // of a mix has to count both parts. A pdf of the picked part alone would not match how
            // the samples fall.
            closures::expectPdfMatchesSampling(closure, fromAbove, 20000);
        });
    }
}

TEST_F(MaterialsTest, FlagsReachTheClosure)
{
    // The three materials share one program and set different flags, so a flag read from a
    // neighbour's entry shows up as a wrong value in one of the closures.
    ShaderSystem system;
    Node* seeThrough = diffuse(scene, 0.5f);
    setGrey(*seeThrough, P_OPACITY, 0.3f);
    seeThrough->pin(P_MATTE).writeBool(true, 0);
    Node* glass = scene.make(NT_MAT_SPECULAR);
    glass->pin(P_FAKE_SHADOWS).writeBool(true, 0);
    glass->pin(P_REFRACTION_ALPHA).writeBool(true, 0);
    // With fake shadows on, this is the transmission expected back as shadowTransmission, the
    // share of light a shadow ray keeps on its way through.
    setColour(*glass, P_TRANSMISSION, 0.2f, 0.2f, 0.2f);
    Node* portal = scene.make(NT_MAT_PORTAL);
    portal->pin(P_ENABLED).writeBool(true, 0);
    const std::uint16_t first = system.compileMaterial(seeThrough, noneOperand);
    const std::uint16_t second = system.compileMaterial(glass, noneOperand);
    const std::uint16_t third = system.compileMaterial(portal, noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        const SurfaceClosure a = context.evaluateSurface(hitOn(first));
        EXPECT_NEAR(a.opacity, 0.3f, 1e-6f);
        EXPECT_TRUE(a.matte);
        // The first material did not ask for fake shadows; the second, in the same program, did.
        EXPECT_FALSE(a.fakeShadows);
        const SurfaceClosure b = context.evaluateSurface(hitOn(second));
        EXPECT_TRUE(b.fakeShadows);
        EXPECT_TRUE(b.refractionAlpha);
        EXPECT_NEAR(b.shadowTransmission[0], 0.2f, 1e-6f);
        // Glass lets light through by its transmission, not by its opacity, which stays whole.
        EXPECT_EQ(b.opacity, 1.0f);
        const SurfaceClosure c = context.evaluateSurface(hitOn(third));
        EXPECT_TRUE(c.portal);
        EXPECT_TRUE(c.portalEnabled);
        // A portal scatters nothing, so its closure comes without lobes and carries only its
        // flags.
        EXPECT_EQ(c.lobeCount(), 0);
    });
}

TEST_F(MaterialsTest, EachSurfaceMaterialCarriesItsEdgeRoundingRadius)
{
    ShaderSystem system;
    // The rows cover a radius handed through for three kinds of material, the default of the pin,
    // which means no rounding, and a negative radius, which reads as 0 and not as -0.2.
    const struct
    {
        NodeType type;
        float radius; // NaN: the pin keeps its default
        float expected;
    } cases[] = {
        {NT_MAT_DIFFUSE, 0.3f, 0.3f},
        {NT_MAT_GLOSSY, 0.05f, 0.05f},
        {NT_MAT_SPECULAR, 1.5f, 1.5f},
        {NT_MAT_DIFFUSE, std::nanf(""), 0.0f},
        {NT_MAT_GLOSSY, -0.2f, 0.0f},
    };
    // Runs parallel to cases: materials[i] is the entry compiled from cases[i].
    std::vector<std::uint16_t> materials;
    for (const auto& c : cases)
    {
        Node* material = scene.make(c.type);
        // NaN compares unequal even to itself, so the marker for an untouched pin has to be found
        // with isnan.
        if (!std::isnan(c.radius))
            material->pin(P_EDGES_ROUNDING).writeFloat(c.radius, 0);
        materials.push_back(system.compileMaterial(material, noneOperand));
    }
    withProgram(system, [&](const ShadingContext& context) {
        for (size_t i = 0; i < materials.size(); ++i)
        {
            EXPECT_NEAR(context.edgeRadius(materials[i]), cases[i].expected, 1e-6f) << i;
            // Without a scene to look around in, nothing is rounded.
            const SurfaceHit hit = hitOn(materials[i]);
            EXPECT_NEAR(context.evaluateSurface(hit).normal.z, hit.shadingNormal.z, 1e-6f) << i;
        }
        // A hit without a material has no radius to look up and must read as unrounded, not as
        // whatever lies at that index.
        EXPECT_EQ(context.edgeRadius(cudaStandIn::shading::noEntry), 0.0f);
    });
}

TEST_F(MaterialsTest, GlassAndGlossConserveEnergyAndSampleTheirPdf)
{
    // Three lobes of different nature: a clear refracting one, a rough refracting one and a rough
    // coat over a white base. The white base makes a loss or a gain of energy in the glossy
    // visible directly in its albedo.
    ShaderSystem system;
    Node* glass = scene.make(NT_MAT_SPECULAR);
    glass->pin(P_INDEX).writeFloat(1.5f, 0);
    Node* roughGlass = scene.make(NT_MAT_SPECULAR);
    setGrey(*roughGlass, P_ROUGHNESS, 0.4f);
    Node* gloss = scene.make(NT_MAT_GLOSSY);
    setColour(*gloss, P_DIFFUSE, 1.0f, 1.0f, 1.0f);
    setGrey(*gloss, P_ROUGHNESS, 0.3f);
    const std::uint16_t smooth = system.compileMaterial(glass, noneOperand);
    const std::uint16_t rough = system.compileMaterial(roughGlass, noneOperand);
    const std::uint16_t glossy = system.compileMaterial(gloss, noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        // White clear glass passes on all the light, split between reflection and refraction.
        const SurfaceClosure clear = context.evaluateSurface(hitOn(smooth));
        // The clear glass is checked by sampling alone. It sends light into two single directions,
        // reflection and refraction, which a grid over the sphere would miss, so an integral or a
        // histogram of its pdf would say nothing.
        EXPECT_NEAR(closures::sampledAlbedo(clear, fromAbove, 5000)[0], 1.0f, 1e-4f);
        for (std::uint16_t material : {rough, glossy})
        {
            const SurfaceClosure closure = context.evaluateSurface(hitOn(material));
            const Spectrum integrated = closures::integrateOverSphere(closure, fromAbove, 400);
            // The upper bound allows 0.01 of error in the integral but no real gain of light. The
            // lower one leaves room for the light that a rough lobe loses between its facets.
            EXPECT_LE(integrated[0], 1.01f);
            EXPECT_GT(integrated[0], 0.6f);
            // More samples and a looser bound than for the diffuse: the weight of a rough sample
            // varies with its direction, so the average carries noise.
            EXPECT_NEAR(closures::sampledAlbedo(closure, fromAbove, 40000)[0], integrated[0], 0.03f);
            closures::expectPdfMatchesSampling(closure, fromAbove);
        }
        // Swapping the two directions must give the same value for a reflecting material. The
        // rough glass is left out, since refraction is not symmetric in this way in general:
        // radiance changes with the square of the index ratio.
        closures::expectReciprocal(context.evaluateSurface(hitOn(glossy)), 2e-3f);
    });
}

TEST_F(MaterialsTest, DispersionSpreadsTheIndexOverWavelengths)
{
    ShaderSystem system;
    Node* prism = scene.make(NT_MAT_SPECULAR);
    prism->pin(P_INDEX).writeFloat(1.5f, 0);
    prism->pin(P_DISPERSION_COEFFICIENT_B).writeFloat(0.01f, 0);
    const std::uint16_t material = system.compileMaterial(prism, noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        SurfaceHit hit = hitOn(material);
        // The D line comes first, because there the Cauchy term cancels and the index must be the
        // nominal one. The other three run from blue to red, so their indices must fall in that
        // order.
        hit.wavelengths = {{589.3f, 400.0f, 500.0f, 700.0f}};
        const SurfaceClosure closure = context.evaluateSurface(hit);
        // Lobe 0 is read next, so a closure without it has to end the check here.
        ASSERT_EQ(closure.lobeCount(), 1);
        const auto& lobe = closure.lobe(0);
        EXPECT_TRUE(lobe.dispersive);
        // Cauchy with B = 0.01 µm²: the nominal index at the D line, higher for blue.
        EXPECT_NEAR(lobe.ior[0], 1.5f, 1e-5f);
        // Wavelengths in µm, so 400 nm squared is 0.16. Worked out: 1 / 0.16 = 6.25 and 1 /
        // 0.5893² = 2.88, their difference times 0.01 is 0.034, and the index comes to about
        // 1.534.
        EXPECT_NEAR(lobe.ior[1], 1.5f + 0.01f * (1.0f / 0.16f - 1.0f / (0.5893f * 0.5893f)), 1e-4f);
        EXPECT_GT(lobe.ior[1], lobe.ior[2]);
        EXPECT_GT(lobe.ior[2], lobe.ior[3]);
        // From inside the glass the ratio turns over.
        hit.backface = true;
        // The lobe holds the ratio across the surface, not the index of the glass: 1.5 on the way
        // in, 1 / 1.5 = 0.667 on the way out. The hit's backface flag decides which.
        EXPECT_NEAR(context.evaluateSurface(hit).lobe(0).ior[0], 1.0f / 1.5f, 1e-5f);
    });
}

TEST_F(MaterialsTest, EmissionGivesRadianceOnTheFrontOnly)
{
    ShaderSystem system;
    Node* lamp = diffuse(scene, 0.5f);
    Node* emission = put(*lamp, P_EMISSION, NT_EMIS_TEXTURE);
    // White times a power of 2.5 has to give a radiance of 2.5 at every wavelength; the 0.5 of the
    // diffuse beneath must not enter into it.
    emission->pin(P_POWER).writeFloat(2.5f, 0);
    setColour(*emission, P_TEX_OR_EFF, 1.0f, 1.0f, 1.0f);
    emission->pin(P_LIGHT_PASS_ID).writeInt(3, 0);
    Node* hot = diffuse(scene, 0.5f);
    Node* body = put(*hot, P_EMISSION, NT_EMIS_BLACKBODY);
    body->pin(P_POWER).writeFloat(1.0f, 0);
    body->pin(P_TEMPERATURE).writeFloat(3000.0f, 0);
    // Normalised, the body has the power as its radiance at its brightest visible wavelength. That
    // makes the closed form below a plain ratio without units.
    body->pin(P_NORMALIZE).writeBool(true, 0);
    setColour(*body, P_TEX_OR_EFF, 1.0f, 1.0f, 1.0f);
    const std::uint16_t lit = system.compileMaterial(lamp, noneOperand);
    const std::uint16_t warm = system.compileMaterial(hot, noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        const SurfaceClosure closure = context.evaluateSurface(hitOn(lit));
        for (int w = 0; w < spectralSamples; ++w)
            EXPECT_NEAR(closure.emission.radiance[w], 2.5f, 1e-5f);
        EXPECT_EQ(closure.emission.lightPassId, 3);
        EXPECT_TRUE(closure.emission.illuminates);
        SurfaceHit behind = hitOn(lit);
        // Only the flag changes. The position, the normal and the ray stay those of the lit hit,
        // so the black answer comes from the side alone.
        behind.backface = true;
        EXPECT_TRUE(context.evaluateSurface(behind).emission.radiance.isBlack());
        // A normalised 3000 K body: Planck's law relative to its visible maximum (720 nm here,
        // its peak lies at 966 nm).
        SurfaceHit hit = hitOn(warm);
        // The wavelength of the visible maximum comes first, where the radiance must equal the
        // power, 1. The next two are measured against it.
        hit.wavelengths = {{720.0f, 400.0f, 550.0f, 650.0f}};
        const Spectrum radiance = context.evaluateSurface(hit).emission.radiance;
        EXPECT_NEAR(radiance[0], 1.0f, 1e-4f);
        // Planck's law without its constant factor, which cancels in the ratios below. The
        // wavelength is turned from nm into metres. The ratios come to about 0.09 at 400 nm and
        // 0.49 at 550 nm.
        auto planck = [](double nm) { return 1.0 / (std::pow(nm * 1e-9, 5.0) * std::expm1(1.4387769e-2 / (nm * 1e-9 * 3000.0))); };
        EXPECT_NEAR(radiance[1], planck(400.0) / planck(720.0), 1e-4);
        EXPECT_NEAR(radiance[2], planck(550.0) / planck(720.0), 1e-4);
    });
}

TEST_F(MaterialsTest, ObjectLayersSetVisibility)
{
    ShaderSystem system;
    // General visibility is a fraction while camera and shadow are switches. The values differ
    // from those a hit without a layer gets, except for the shadow, so a layer that is not read
    // shows up.
    Node* layer = scene.make(NT_OBJECTLAYER);
    layer->pin(P_GENERAL_VISIBILITY).writeFloat(0.25f, 0);
    layer->pin(P_CAMERA_VISIBILITY).writeBool(false, 0);
    layer->pin(P_SHADOW_VISIBILITY).writeBool(true, 0);
    layer->pin(P_LAYER_ID).writeInt(7, 0);
    // The object layer gets an entry of its own in the same program. A hit names it beside its
    // material, and the material knows nothing of it.
    const std::uint16_t entry = system.compileObjectLayer(layer, noneOperand);
    const std::uint16_t material = system.compileMaterial(diffuse(scene, 0.5f), noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        const auto visibility = context.evaluateSurface(hitOn(material, entry)).visibility;
        EXPECT_NEAR(visibility.general, 0.25f, 1e-6f);
        EXPECT_FALSE(visibility.camera);
        EXPECT_TRUE(visibility.shadow);
        EXPECT_EQ(visibility.layerId, 7);
        // No object layer: everything is seen.
        const auto plain = context.visibility(hitOn(material));
        EXPECT_EQ(plain.general, 1.0f);
        EXPECT_TRUE(plain.camera);
        EXPECT_TRUE(plain.shadow);
    });
}

TEST_F(MaterialsTest, MediaScaleAbsorptionAndScattering)
{
    ShaderSystem system;
    Node* glass = scene.make(NT_MAT_SPECULAR);
    Node* medium = put(*glass, P_MEDIUM, NT_MED_SCATTERING);
    setColour(*medium, P_ABSORPTION, 0.1f, 0.1f, 0.1f);
    setColour(*medium, P_SCATTERING, 0.4f, 0.4f, 0.4f);
    // The scale multiplies both coefficients: 0.1 · 5 = 0.5 for absorption and 0.4 · 5 = 2 for
    // scattering. The direction of the phase function is no density and has to stay at 0.3.
    medium->pin(P_SCALE).writeFloat(5.0f, 0);
    Node* phase = put(*medium, P_PHASE, NT_PHASE_SCHLICK);
    phase->pin(P_SCATTERING_DIRECTION).writeFloat(0.3f, 0);
    const std::uint16_t material = system.compileMaterial(glass, noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        const SurfaceHit hit = hitOn(material);
        const SurfaceClosure closure = context.evaluateSurface(hit);
        // The closure holds the entry of the medium, not its properties. These are looked up in a
        // second step, which needs a real entry, hence the assertion.
        ASSERT_NE(closure.medium, cudaStandIn::shading::noEntry);
        // The hit goes along because absorption and scattering come from textures and are spectra
        // for the hit's wavelengths.
        const auto properties = context.medium(closure.medium, hit);
        EXPECT_TRUE(properties.present);
        EXPECT_NEAR(properties.absorption[0], 0.5f, 1e-5f);
        EXPECT_NEAR(properties.scattering[0], 2.0f, 1e-5f);
        EXPECT_NEAR(properties.anisotropy, 0.3f, 1e-6f);
        // A material entry is no medium.
        EXPECT_FALSE(context.medium(material, hit).present);
    });
}

TEST_F(MaterialsTest, IndicesOutsideTheProgramReadAsNone)
{
    ShaderSystem system;
    const std::uint16_t material = system.compileMaterial(diffuse(scene, 0.5f), noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        // An index past the end of this small program, the largest 16-bit value and the marker for
        // no entry must all take the same way out, without a read beyond the uploaded data.
        for (std::uint16_t outside : {std::uint16_t(60000), std::uint16_t(0xFFFF), cudaStandIn::shading::noEntry})
        {
            // The built-in grey diffuse stands in for a material that is not there.
            const SurfaceClosure closure = context.evaluateSurface(hitOn(outside, outside));
            EXPECT_NEAR(closures::sampledAlbedo(closure, fromAbove, 200)[0], 0.8f, 1e-4f);
            EXPECT_TRUE(closure.visibility.camera);
            // The hit itself names a valid material, so what is tested is the entry passed as the
            // first argument and not the one in the hit.
            EXPECT_FALSE(context.medium(outside, hitOn(material)).present);
            EXPECT_TRUE(context.emission(outside, hitOn(material)).radiance.isBlack());
        }
    });
}

TEST_F(MaterialsTest, BumpAndNormalMapsTurnTheShadingNormal)
{
    ShaderSystem system;
    // A saw wave along world x rises by one per unit: the bumped normal leans back by 45°.
    Node* bumped = diffuse(scene, 0.5f);
    Node* ramp = put(*bumped, P_BUMP, NT_TEX_SAWWAVE);
    setGrey(*ramp, P_OFFSET, 0.0f);
    // A normal map texel (1, 0.5, 0.5) leans the normal fully along the tangent (x); one of
    // (0.5, 0.5, 1) keeps it.
    const unsigned char leaning[4] = {255, 128, 128, 255};
    Node* mapped = diffuse(scene, 0.5f);
    mapped->pin(P_NORMAL).connectTo(scene.image(NT_TEX_IMAGE, LDR_RGBA, 1, 1, pixelBytes(leaning, 4)), 0);
    const std::uint16_t bumpMaterial = system.compileMaterial(bumped, noneOperand);
    const std::uint16_t mapMaterial = system.compileMaterial(mapped, noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        SurfaceHit hit = hitOn(bumpMaterial);
        hit.shadingNormal = {0, 0, 1};
        // On a rising stretch of the wave, away from its jump, where a slope taken from
        // neighbouring heights would not be 1.
        hit.position = {0.3f, 0.0f, 0.0f};
        const SurfaceClosure closure = context.evaluateSurface(hit);
        // A height with slope 1 along x has the normal (-1, 0, 1), of length √2, so x is -0.707
        // and z is 0.707.
        EXPECT_NEAR(closure.normal.x, -std::sqrt(0.5f), 2e-3f);
        EXPECT_NEAR(closure.normal.z, std::sqrt(0.5f), 2e-3f);
        // The tangent has to follow the bumped normal. Lobes measured in a frame whose axes are
        // not at right angles would gain or lose energy.
        EXPECT_NEAR(geomath::dot(closure.tangent, closure.normal), 0.0f, 1e-5f);
        // (2 · 1 - 1, 2 · 128 / 255 - 1, 2 · 128 / 255 - 1) normalised. Seen along it: from
        // straight above, its mirror direction would lie below the surface, and the closure would
        // bend it back.
        const float small = 2.0f * 128.0f / 255.0f - 1.0f;
        SurfaceHit mappedHit = hitOn(mapMaterial);
        mappedHit.shadingNormal = {0, 0, 1};
        // The ray runs against the expected normal, which puts the viewer exactly along it.
        mappedHit.rayDirection = geomath::normalize(Float3{-1.0f, -small, -small});
        const SurfaceClosure turned = context.evaluateSurface(mappedHit);
        const float length = std::sqrt(1.0f + 2.0f * small * small);
        EXPECT_NEAR(turned.normal.x, 1.0f / length, 1e-3f);
        EXPECT_NEAR(turned.normal.z, small / length, 1e-3f);
    });
}

TEST_F(MaterialsTest, AGlossyFilmColoursItsReflection)
{
    ShaderSystem system;
    Node* bare = scene.make(NT_MAT_GLOSSY);
    // A black base leaves the coat as the only thing that reflects, so the sampled albedo is the
    // reflectance of the coat itself. The two materials differ in nothing but the film.
    setColour(*bare, P_DIFFUSE, 0.0f, 0.0f, 0.0f);
    setGrey(*bare, P_ROUGHNESS, 0.0f);
    Node* coated = scene.make(NT_MAT_GLOSSY);
    setColour(*coated, P_DIFFUSE, 0.0f, 0.0f, 0.0f);
    setGrey(*coated, P_ROUGHNESS, 0.0f);
    setGrey(*coated, P_FILM_WIDTH, 0.1f); // 100 nm
    coated->pin(P_FILM_INDEX).writeFloat(1.45f, 0);
    const std::uint16_t bareMaterial = system.compileMaterial(bare, noneOperand);
    const std::uint16_t coatedMaterial = system.compileMaterial(coated, noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        // Looking along the normal makes the cosine 1, the first argument of thinFilmReflectance
        // below, and gives the bare coat its simple closed form.
        const Float3 straight{0, 0, 1};
        const Spectrum plain = closures::sampledAlbedo(context.evaluateSurface(hitOn(bareMaterial)), straight, 50);
        SurfaceHit hit = hitOn(coatedMaterial);
        const Spectrum film = closures::sampledAlbedo(context.evaluateSurface(hit), straight, 50);
        // A mirror coat of index 1.3 (the glossy default) reflects ((1.3 - 1) / 2.3)² head on.
        for (int w = 0; w < spectralSamples; ++w)
        {
            // 0.09 / 5.29 = 0.017, the same at every wavelength, since the coat's index does not
            // vary.
            EXPECT_NEAR(plain[w], 0.3f * 0.3f / (2.3f * 2.3f), 1e-5f);
            // The film width set as 0.1 goes in here as 100 nm, with the film's index 1.45 over
            // the coat's 1.3. The wavelength is that of the same spectral sample, so a mixed-up
            // order would show.
            EXPECT_NEAR(film[w],
                        cudaStandIn::shading::thinFilmReflectance(1.0f, hit.wavelengths.nm[w], 100.0f, 1.45f, 1.3f), 1e-5f);
        }
        // The maximum equals the average only for a flat spectrum. This rules out that film and
        // formula agree merely because neither depends on the wavelength.
        EXPECT_GT(film.maximum() - film.average(), 1e-3f) << "interference varies with wavelength";
    });
}

// A white lamp of power 2 whose distribution image has its bottom row (below the horizon) dark
// and its top row (above it) bright, clamped at the edges.
Node* lampOverTwoRows(NodeScene& scene)
{
    Node* lamp = diffuse(scene, 0.5f);
    Node* emission = scene.make(NT_EMIS_TEXTURE);
    lamp->pin(P_EMISSION).connectTo(emission, 0);
    emission->pin(P_POWER).writeFloat(2.0f, 0);
    setColour(*emission, P_TEX_OR_EFF, 1.0f, 1.0f, 1.0f);
    // One pixel wide and two high, the first byte being the bottom row.
    const unsigned char rows[2] = {0, 255};
    Node* distribution = scene.image(NT_TEX_FLOATIMAGE, LDR_MONO, 1, 2, pixelBytes(rows, 2));
    // The border matters at the zenith: at v = 1 a filtered lookup reaches past the centre of the
    // top row, and with a repeating border it would blend the bright row with the dark one.
    distribution->pin(P_BORDER_MODE).writeInt(3, 0);
    emission->pin(P_DISTRIBUTION).connectTo(distribution, 0);
    return lamp;
}

TEST_F(MaterialsTest, ADistributionImageShapesEmissionOverTheHemisphere)
{
    ShaderSystem system;
    const std::uint16_t material = system.compileMaterial(lampOverTwoRows(scene), noneOperand);
    withProgram(system, [&](const ShadingContext& context) {
        SurfaceHit hit = hitOn(material);
        hit.shadingNormal = {0, 0, 1};
        // Seen along the normal: v = 1, the bright row.
        hit.rayDirection = {0, 0, -1};
        // Full white times the power: 1 · 2.
        EXPECT_NEAR(context.evaluateSurface(hit).emission.radiance[0], 2.0f, 1e-4f);
        // Seen 10° above the horizon: v = 0.5 + 10 / 180, between the row centres 0.25 and 0.75.
        const float elevation = 10.0f * 3.14159265f / 180.0f;
        // The ray travels towards the surface, so the direction to the viewer is its negative, 10°
        // above the plane of the surface.
        hit.rayDirection = {-std::cos(elevation), 0.0f, -std::sin(elevation)};
        const float v = 0.5f + 10.0f / 180.0f;
        // Linear between the two rows: v = 0.556 lies (0.556 - 0.25) / 0.5 = 0.61 of the way from
        // dark to bright, which gives 2 · 0.61 = 1.22.
        EXPECT_NEAR(context.evaluateSurface(hit).emission.radiance[0], 2.0f * (v - 0.25f) / 0.5f, 1e-3f);
    });
}

// A grey that rises from black to white along x.
void setRamp(Node& node, PinId pin)
{
    // The saw wave sits on the amount and the mix turns it into a colour between black and white.
    // Hits see different greys only if they differ in x, which is why the hits of the tests using
    // it lie at x = 0.2 and x = 0.7.
    Node* mix = put(node, pin, NT_TEX_MIX);
    setColour(*mix, P_TEXTURE1, 0.0f, 0.0f, 0.0f);
    setColour(*mix, P_TEXTURE2, 1.0f, 1.0f, 1.0f);
    setGrey(*put(*mix, P_AMOUNT, NT_TEX_SAWWAVE), P_OFFSET, 0.0f);
}

// Compares with EXPECT_EQ and no tolerance: a kept part has to be the very number that a new
// evaluation gives, not one close to it. The emission is not compared here; it has a test of its
// own further down.
void expectSameClosure(const SurfaceClosure& a, const SurfaceClosure& b, const std::string& name)
{
    SCOPED_TRACE(name);
    // Has to hold before the loop, which reads the lobes of both closures by the same index. On
    // failure it leaves this function, and the caller goes on with its next comparison.
    ASSERT_EQ(a.lobeCount(), b.lobeCount());
    for (int i = 0; i < a.lobeCount(); ++i)
    {
        EXPECT_EQ(a.lobe(i).kind, b.lobe(i).kind);
        EXPECT_EQ(a.lobe(i).roughness, b.lobe(i).roughness);
        EXPECT_EQ(a.lobe(i).selection, b.lobe(i).selection);
        for (int w = 0; w < spectralSamples; ++w)
        {
            EXPECT_EQ(a.lobe(i).weight[w], b.lobe(i).weight[w]);
            EXPECT_EQ(a.lobe(i).transmission[w], b.lobe(i).transmission[w]);
            EXPECT_EQ(a.lobe(i).ior[w], b.lobe(i).ior[w]);
            EXPECT_EQ(a.lobe(i).filmThickness[w], b.lobe(i).filmThickness[w]);
            EXPECT_EQ(a.shadowTransmission[w], b.shadowTransmission[w]);
        }
        EXPECT_EQ(a.lobe(i).filmIor, b.lobe(i).filmIor);
        EXPECT_EQ(a.lobe(i).coatReflectance, b.lobe(i).coatReflectance);
    }
    EXPECT_EQ(a.fakeShadows, b.fakeShadows);
    EXPECT_EQ(a.refractionAlpha, b.refractionAlpha);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(a.normal[axis], b.normal[axis]);
        EXPECT_EQ(a.tangent[axis], b.tangent[axis]);
    }
    EXPECT_EQ(a.opacity, b.opacity);
    EXPECT_EQ(a.medium, b.medium);
    EXPECT_EQ(a.matte, b.matte);
}

// A context keeps what the hits of a material share; every later hit must still get exactly the
// closure a context that never met the material gives it, whatever varies with the hit.
TEST_F(MaterialsTest, AMaterialMetAgainGivesEachHitItsOwnClosure)
{
    ShaderSystem system;
    Node* grey = diffuse(scene, 0.5f);
    setColour(*grey, P_TRANSMISSION, 0.7f, 0.7f, 0.7f); // capped with the albedo
    setGrey(*grey, P_OPACITY, 0.3f);
    setGrey(*grey, P_ROUGHNESS, 0.4f);
    // Untextured, so position plays no part; its closure differs between hits through their
    // wavelengths alone.
    Node* red = scene.make(NT_MAT_DIFFUSE);
    setColour(*red, P_DIFFUSE, 0.9f, 0.1f, 0.0f);
    Node* ramp = scene.make(NT_MAT_DIFFUSE);
    setRamp(*ramp, P_DIFFUSE);
    Node* rampOpacity = diffuse(scene, 0.5f);
    setRamp(*rampOpacity, P_OPACITY);
    // The albedo shares light with the transmission: neither is kept.
    Node* rampTransmitting = scene.make(NT_MAT_DIFFUSE);
    setRamp(*rampTransmitting, P_DIFFUSE);
    setColour(*rampTransmitting, P_TRANSMISSION, 0.7f, 0.7f, 0.7f);
    Node* mix = scene.make(NT_MAT_MIX);
    mix->pin(P_MATERIAL1).connectTo(diffuse(scene, 0.25f), 0);
    Node* mixedRamp = scene.make(NT_MAT_DIFFUSE);
    setRamp(*mixedRamp, P_DIFFUSE);
    mix->pin(P_MATERIAL2).connectTo(mixedRamp, 0);
    setGrey(*mix, P_AMOUNT, 0.5f);
    Node* glass = scene.make(NT_MAT_SPECULAR);
    glass->pin(P_FAKE_SHADOWS).writeBool(true, 0);
    glass->pin(P_REFRACTION_ALPHA).writeBool(true, 0);
    setColour(*glass, P_TRANSMISSION, 0.8f, 0.8f, 0.8f);
    Node* tintedGlass = scene.make(NT_MAT_SPECULAR);
    setRamp(*tintedGlass, P_TRANSMISSION);
    // A glossy with plain values on all of its pins, of which one may then be replaced by the
    // ramp. Comparing the variants shows for each input whether a context wrongly keeps it from
    // one hit to the next.
    auto glossy = [&](PinId ramped) {
        Node* node = scene.make(NT_MAT_GLOSSY);
        setColour(*node, P_SPECULAR, 0.6f, 0.6f, 0.6f);
        setColour(*node, P_DIFFUSE, 0.2f, 0.2f, 0.2f);
        setGrey(*node, P_ROUGHNESS, 0.3f);
        setGrey(*node, P_FILM_WIDTH, 0.1f);
        setGrey(*node, P_OPACITY, 0.8f);
        // P_UNKNOWN asks for no ramp. The ramp has to come last, since it takes the place of the
        // plain value set above.
        if (ramped != P_UNKNOWN)
            setRamp(*node, ramped);
        return node;
    };
    Node* tintedGloss = glossy(P_UNKNOWN);
    setColour(*tintedGloss, P_SPECULAR, 0.9f, 0.5f, 0.1f);
    Node* plainMix = scene.make(NT_MAT_MIX);
    plainMix->pin(P_MATERIAL1).connectTo(glossy(P_UNKNOWN), 0);
    plainMix->pin(P_MATERIAL2).connectTo(diffuse(scene, 0.4f), 0);
    setGrey(*plainMix, P_AMOUNT, 0.3f);
    // Both parts are plain; the amount between them is what changes with the position.
    Node* rampedMix = scene.make(NT_MAT_MIX);
    rampedMix->pin(P_MATERIAL1).connectTo(diffuse(scene, 0.9f), 0);
    rampedMix->pin(P_MATERIAL2).connectTo(diffuse(scene, 0.1f), 0);
    setRamp(*rampedMix, P_AMOUNT);
    struct Case
    {
        const char* name;
        std::uint16_t material;
        bool varies; // the two hits' closures differ
    };
    // The cases marked false are grey and untextured, so neither the position nor the wavelengths
    // may alter the values compared below. Those marked true vary by a colour, through the
    // wavelengths, or by a ramp, through the position.
    const Case cases[] = {
        {"grey", system.compileMaterial(grey, noneOperand), false},
        {"coloured", system.compileMaterial(red, noneOperand), true},
        {"textured", system.compileMaterial(ramp, noneOperand), true},
        {"textured opacity", system.compileMaterial(rampOpacity, noneOperand), true},
        {"textured beside a transmission", system.compileMaterial(rampTransmitting, noneOperand), true},
        {"mix", system.compileMaterial(mix, noneOperand), true},
        {"glass", system.compileMaterial(glass, noneOperand), false},
        {"textured glass", system.compileMaterial(tintedGlass, noneOperand), true},
        {"glossy", system.compileMaterial(glossy(P_UNKNOWN), noneOperand), false},
        {"coloured glossy", system.compileMaterial(tintedGloss, noneOperand), true},
        {"glossy of textured roughness", system.compileMaterial(glossy(P_ROUGHNESS), noneOperand), true},
        {"glossy of textured specular", system.compileMaterial(glossy(P_SPECULAR), noneOperand), true},
        {"glossy of textured diffuse", system.compileMaterial(glossy(P_DIFFUSE), noneOperand), true},
        {"glossy of textured film", system.compileMaterial(glossy(P_FILM_WIDTH), noneOperand), true},
        {"glossy of textured opacity", system.compileMaterial(glossy(P_OPACITY), noneOperand), true},
        {"mix of plain materials", system.compileMaterial(plainMix, noneOperand), false},
        {"mix of a textured amount", system.compileMaterial(rampedMix, noneOperand), true},
    };
    withUploadedProgram(system, [&](KernelReads& reads) {
        for (const Case& c : cases)
        {
            // The two hits differ in all that a closure may depend on: orientation, position, ray
            // and wavelengths. A part wrongly kept from the first would reappear in the second.
            SurfaceHit first = cudaStandIn::closureTests::tiltedHit();
            first.materialEntry = c.material;
            // World position, object position and uvw are all set to the same point, so the ramp
            // changes between the hits whichever of them a texture reads.
            first.position = first.objectPosition = first.uvw[0] = {0.2f, 0.0f, 0.0f};
            SurfaceHit second = hitOn(c.material);
            second.position = second.objectPosition = second.uvw[0] = {0.7f, 0.3f, 0.0f};
            second.rayDirection = geomath::normalize(Float3{-0.5f, 0.2f, -1.0f});
            second.wavelengths = {{620.0f, 560.0f, 450.0f, 700.0f}};
            // A new context for each material: its first hit meets the material and the next two
            // may read what was kept.
            const ShadingContext shared(reads.context);
            const SurfaceClosure atFirst = shared.evaluateSurface(first);
            const SurfaceClosure again = shared.evaluateSurface(second);
            // Seen from behind, a glass's index turns over.
            SurfaceHit behind = second;
            behind.backface = true;
            const SurfaceClosure fromBehind = shared.evaluateSurface(behind);
            const ShadingContext fresh(reads.context);
            expectSameClosure(again, fresh.evaluateSurface(second), c.name);
            // By now fresh has met the material at the second hit, so here the hits come in the
            // opposite order to that of shared. What is kept must not depend on which hit came
            // first.
            expectSameClosure(atFirst, fresh.evaluateSurface(first), c.name);
            expectSameClosure(fromBehind, ShadingContext(reads.context).evaluateSurface(behind), c.name);
            // Guards the comparisons above. If a case marked as varying gave the same closure at
            // both hits, they would hold even for a context that handed out the first closure
            // again.
            bool differ = atFirst.opacity != again.opacity;
            for (int i = 0; i < std::min(atFirst.lobeCount(), again.lobeCount()); ++i)
                differ = differ || atFirst.lobe(i).weight[0] != again.lobe(i).weight[0] ||
                         atFirst.lobe(i).transmission[0] != again.lobe(i).transmission[0] ||
                         atFirst.lobe(i).roughness != again.lobe(i).roughness ||
                         atFirst.lobe(i).filmThickness[0] != again.lobe(i).filmThickness[0];
            EXPECT_EQ(differ, c.varies) << c.name;
        }
    });
}

// More materials than a context keeps at once, met in turns: each keeps its own albedo.
TEST_F(MaterialsTest, ManyMaterialsMetInTurnsKeepTheirOwnAlbedo)
{
    ShaderSystem system;
    std::vector<std::uint16_t> materials;
    for (int i = 0; i < 40; ++i)
        materials.push_back(system.compileMaterial(diffuse(scene, float(i) / 40.0f), noneOperand));
    withProgram(system, [&](const ShadingContext& context) {
        // The second round comes back to materials that others may have pushed out in the
        // meantime. They have to be worked out anew and not be answered from a slot that now
        // belongs to another material.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 40; ++i)
            {
                const SurfaceClosure closure = context.evaluateSurface(hitOn(materials[i]));
                // The first diffuse is black and has no lobe. For the others the assertion makes
                // sure that lobe 0 exists before it is read.
                ASSERT_EQ(closure.lobeCount(), i == 0 ? 0 : 1) << i;
                if (i > 0)
                {
                    // The quotient is formed exactly as at compile time, so the weight can be
                    // compared without a tolerance. No two of the materials share a value, so a
                    // neighbour's albedo would be noticed.
                    EXPECT_EQ(closure.lobe(0).weight[0], float(i) / 40.0f) << i;
                }
            }
    });
}

// Materials of every kind a context keeps, more of them than it has slots, and mixes of them: a
// slot that a material of another kind held never gives its parts to the next one.
TEST_F(MaterialsTest, MaterialsOfEveryKindSharingSlotsKeepTheirOwnParts)
{
    ShaderSystem system;
    std::vector<std::uint16_t> materials;
    for (int i = 0; i < 36; ++i)
    {
        // Runs from 0.05 to 0.75 in steps of 0.02, a different value for each material, so that a
        // part left over from another one changes the closure.
        const float v = 0.05f + 0.02f * float(i);
        Node* node = nullptr;
        // Kinds take turns from one entry to the next, nine materials of each, so slots pass
        // between kinds and not merely between materials of one kind.
        switch (i % 4)
        {
        case 0: node = diffuse(scene, v); break;
        case 1:
            node = scene.make(NT_MAT_GLOSSY);
            setColour(*node, P_SPECULAR, v, v, v);
            setGrey(*node, P_ROUGHNESS, 1.0f - v);
            break;
        case 2:
            node = scene.make(NT_MAT_SPECULAR);
            setColour(*node, P_TRANSMISSION, v, v, v);
            break;
        case 3:
            node = scene.make(NT_MAT_MIX);
            // The parts mirror each other around 0.5 and are mixed by v too. For i = 3, v is 0.11:
            // diffuses of 0.89 and 0.11, with 0.11 as the share of the second.
            node->pin(P_MATERIAL1).connectTo(diffuse(scene, 1.0f - v), 0);
            node->pin(P_MATERIAL2).connectTo(diffuse(scene, v), 0);
            setGrey(*node, P_AMOUNT, v);
            break;
        }
        materials.push_back(system.compileMaterial(node, noneOperand));
    }
    withUploadedProgram(system, [&](KernelReads& reads) {
        // Lives through all the materials, since the reuse of its slots is what is tested. The
        // closure to compare with comes from a new context at every hit.
        const ShadingContext shared(reads.context);
        // Twice in a row: the second hit reads what the first kept, in a slot that materials of
        // other kinds held before.
        for (std::size_t i = 0; i < materials.size(); ++i)
            for (int time = 0; time < 2; ++time)
                expectSameClosure(shared.evaluateSurface(hitOn(materials[i])),
                                  ShadingContext(reads.context).evaluateSurface(hitOn(materials[i])),
                                  "material " + std::to_string(i) + " hit " + std::to_string(time));
    });
}

// A light sample asks for an emitter's emission alone; it must be what the whole closure carries,
// to the bit, on a context that has kept the material and on one that has not.
TEST_F(MaterialsTest, TheEmissionAloneIsTheClosuresEmissionToTheBit)
{
    ShaderSystem system;
    // A diffuse with a white texture emission of the given power. With a distribution pin it also
    // gets a constant distribution of 0.6, which scales the radiance; P_UNKNOWN leaves the
    // distribution out.
    auto lamp = [&](float power, PinId distributionPin) {
        Node* node = diffuse(scene, 0.5f);
        Node* emission = put(*node, P_EMISSION, NT_EMIS_TEXTURE);
        emission->pin(P_POWER).writeFloat(power, 0);
        setColour(*emission, P_TEX_OR_EFF, 1.0f, 1.0f, 1.0f);
        emission->pin(P_LIGHT_PASS_ID).writeInt(3, 0);
        if (distributionPin != P_UNKNOWN)
            setGrey(*emission, distributionPin, 0.6f);
        return node;
    };
    // Its spectrum differs between wavelengths.
    Node* coloured = lamp(2.0f, P_UNKNOWN);
    // The emission node is reached back through the pin that lamp put it on, and its white is
    // replaced.
    setColour(*coloured->pin(P_EMISSION).inputNode(), P_TEX_OR_EFF, 0.9f, 0.4f, 0.1f);
    Node* ramped = lamp(2.0f, P_UNKNOWN);
    setRamp(*ramped->pin(P_EMISSION).inputNode(), P_TEX_OR_EFF);
    Node* hot = diffuse(scene, 0.5f);
    Node* body = put(*hot, P_EMISSION, NT_EMIS_BLACKBODY);
    body->pin(P_POWER).writeFloat(1.0f, 0);
    body->pin(P_TEMPERATURE).writeFloat(3000.0f, 0);
    setColour(*body, P_TEX_OR_EFF, 1.0f, 1.0f, 1.0f);
    // Has no emission, so its radiance must be 0 from either side, alone as well as within a mix.
    Node* gloss = scene.make(NT_MAT_GLOSSY);
    setColour(*gloss, P_SPECULAR, 0.6f, 0.6f, 0.6f);
    Node* plainMix = scene.make(NT_MAT_MIX);
    plainMix->pin(P_MATERIAL1).connectTo(lamp(2.5f, P_UNKNOWN), 0);
    plainMix->pin(P_MATERIAL2).connectTo(gloss, 0);
    setGrey(*plainMix, P_AMOUNT, 0.3f);
    Node* rampedMix = scene.make(NT_MAT_MIX);
    rampedMix->pin(P_MATERIAL1).connectTo(lamp(1.0f, P_UNKNOWN), 0);
    rampedMix->pin(P_MATERIAL2).connectTo(lamp(4.0f, P_UNKNOWN), 0);
    setRamp(*rampedMix, P_AMOUNT);
    // A row gives the expected radiance, where one is known, and what the emission depends on. The
    // latter picks the pair of hits that must give different light at the end of the loop.
    const struct Case
    {
        const char* name;
        std::uint16_t material;
        float front; // the radiance from the front at every wavelength; < 0: not of a closed form
        enum Varies { no, byWavelength, byHit } varies;
    } cases[] = {
        {"plain", system.compileMaterial(lamp(2.5f, P_UNKNOWN), noneOperand), 2.5f, Case::no},
        {"plain colour", system.compileMaterial(coloured, noneOperand), -1.0f, Case::byWavelength},
        {"black body", system.compileMaterial(hot, noneOperand), -1.0f, Case::byWavelength},
        {"plain distribution", system.compileMaterial(lamp(2.0f, P_DISTRIBUTION), noneOperand), 2.0f * 0.6f, Case::no},
        {"distribution image", system.compileMaterial(lampOverTwoRows(scene), noneOperand), -1.0f, Case::byHit},
        {"textured colour", system.compileMaterial(ramped, noneOperand), -1.0f, Case::byHit},
        {"mix of a plain amount", system.compileMaterial(plainMix, noneOperand), 0.7f * 2.5f, Case::no},
        {"mix of a textured amount", system.compileMaterial(rampedMix, noneOperand), -1.0f, Case::byHit},
        {"glossy", system.compileMaterial(gloss, noneOperand), 0.0f, Case::no},
    };
    auto expectSame = [](const cudaStandIn::shading::SurfaceEmission& alone,
                         const cudaStandIn::shading::SurfaceEmission& whole, const std::string& name) {
        for (int w = 0; w < spectralSamples; ++w)
            EXPECT_EQ(alone.radiance[w], whole.radiance[w]) << name << " wavelength " << w;
        EXPECT_EQ(alone.lightPassId, whole.lightPassId) << name;
        EXPECT_EQ(alone.illuminates, whole.illuminates) << name;
    };
    withUploadedProgram(system, [&](KernelReads& reads) {
        for (const auto& c : cases)
        {
            // The normal and the ray are then set by hand, so that the near hit is seen straight
            // on, where the distribution image is at its brightest.
            SurfaceHit near = cudaStandIn::closureTests::tiltedHit();
            near.materialEntry = c.material;
            near.position = near.objectPosition = near.uvw[0] = {0.2f, 0.0f, 0.0f};
            near.shadingNormal = {0, 0, 1};
            near.rayDirection = {0, 0, -1};
            // Of the same wavelengths as the near hit, seen from low down.
            SurfaceHit far = near;
            far.position = far.objectPosition = far.uvw[0] = {0.7f, 0.3f, 0.0f};
            // About 18° above the horizon, where the distribution image reads v = 0.60 and so only
            // about 0.7 of its bright row. That gives the image case a different radiance at this
            // hit.
            far.rayDirection = geomath::normalize(Float3{-0.9f, 0.0f, -0.3f});
            SurfaceHit otherWavelengths = far;
            // Position and ray stay those of the far hit, so whatever was kept for it is asked for
            // again with nothing but the wavelengths changed.
            otherWavelengths.wavelengths = {{620.0f, 560.0f, 450.0f, 700.0f}};
            SurfaceHit behind = otherWavelengths;
            behind.backface = true;
            // The first answers every hit in turn alone, the second after the whole closure.
            const ShadingContext alone(reads.context);
            const ShadingContext afterClosure(reads.context);
            const std::pair<const char*, const SurfaceHit*> hits[] = {
                {"near", &near}, {"far", &far}, {"other wavelengths", &otherWavelengths}, {"behind", &behind}};
            for (const auto& [where, hit] : hits)
            {
                const std::string name = std::string(c.name) + ", " + where;
                // The reference comes from a context that has met nothing before.
                const SurfaceClosure whole = ShadingContext(reads.context).evaluateSurface(*hit);
                const cudaStandIn::shading::SurfaceEmission emission = alone.surfaceEmission(*hit);
                expectSame(emission, whole.emission, name);
                // The whole closure has to be evaluated before the emission alone is asked for:
                // this line makes the context meet the material, the next one reads what it kept.
                expectSame(afterClosure.evaluateSurface(*hit).emission, whole.emission, name + ", whole again");
                expectSame(afterClosure.surfaceEmission(*hit), whole.emission, name + ", after the closure");
                // A closed form holds at every hit from the front, wherever it lies, since these
                // lamps depend on neither position, direction nor wavelength.
                if (c.front >= 0.0f && hit != &behind)
                    for (int w = 0; w < spectralSamples; ++w)
                        EXPECT_NEAR(emission.radiance[w], c.front, 1e-5f) << name;
                if (hit == &behind)
                    EXPECT_TRUE(emission.radiance.isBlack()) << name;
            }
            // The hits these vary by do give different light, so that the comparisons above
            // would see an answer for the wrong hit.
            const ShadingContext context(reads.context);
            // Far has the near hit's wavelengths, so it would not tell the coloured lamps apart;
            // they need the hit with other wavelengths. Lamps that vary over the surface or with
            // direction already differ at far.
            const SurfaceHit& other = c.varies == Case::byWavelength ? otherWavelengths : far;
            if (c.varies != Case::no)
                EXPECT_NE(context.evaluateSurface(near).emission.radiance[0],
                          context.evaluateSurface(other).emission.radiance[0])
                    << c.name;
        }
    });
}

// A shadow ray passes a blocker by the material a context has kept when its coverage is whole;
// whatever lets light through, or was never met, must not be known opaque.
TEST_F(MaterialsTest, OnlyKeptMaterialsOfWholeCoverageAreKnownOpaque)
{
    ShaderSystem system;
    auto glossy = [&](float opacity) {
        Node* node = scene.make(NT_MAT_GLOSSY);
        setColour(*node, P_SPECULAR, 0.6f, 0.6f, 0.6f);
        setGrey(*node, P_OPACITY, opacity);
        return node;
    };
    Node* seeThrough = diffuse(scene, 0.5f);
    setGrey(*seeThrough, P_OPACITY, 0.3f);
    Node* rampedOpacity = diffuse(scene, 0.5f);
    setRamp(*rampedOpacity, P_OPACITY);
    Node* glass = scene.make(NT_MAT_SPECULAR);
    // Both parts have whole coverage, yet a mix is expected not to be known opaque. A false answer
    // says that nothing is known, not that light passes.
    Node* mix = scene.make(NT_MAT_MIX);
    mix->pin(P_MATERIAL1).connectTo(diffuse(scene, 0.2f), 0);
    mix->pin(P_MATERIAL2).connectTo(diffuse(scene, 0.7f), 0);
    const struct
    {
        const char* name;
        std::uint16_t material;
        // Whether the material is evaluated before the question. The diffuse that was not met is
        // as opaque as the first one, so its false shows that the answer comes from what is kept
        // and not from the program.
        bool met;
        bool opaque;
    } cases[] = {
        {"diffuse", system.compileMaterial(diffuse(scene, 0.5f), noneOperand), true, true},
        {"diffuse never met", system.compileMaterial(diffuse(scene, 0.4f), noneOperand), false, false},
        {"diffuse of opacity 0.3", system.compileMaterial(seeThrough, noneOperand), true, false},
        {"diffuse of textured opacity", system.compileMaterial(rampedOpacity, noneOperand), true, false},
        {"glossy", system.compileMaterial(glossy(1.0f), noneOperand), true, true},
        {"glossy of opacity 0.8", system.compileMaterial(glossy(0.8f), noneOperand), true, false},
        {"glass", system.compileMaterial(glass, noneOperand), true, false},
        {"mix", system.compileMaterial(mix, noneOperand), true, false},
    };
    withUploadedProgram(system, [&](KernelReads& reads) {
        for (const auto& c : cases)
        {
            // New for each case, or a material met in an earlier case could influence the answer.
            const ShadingContext context(reads.context);
            if (c.met)
                context.evaluateSurface(hitOn(c.material));
            EXPECT_EQ(context.knownOpaque(hitOn(c.material)), c.opaque) << c.name;
        }
    });
}

// Two materials met in turn stay kept together, wherever the program put their entries.
TEST_F(MaterialsTest, AnyTwoMaterialsMetInTurnAreBothKept)
{
    ShaderSystem system;
    std::vector<std::uint16_t> materials;
    // More than a context has sets: some two of them share one.
    for (int i = 0; i < 20; ++i)
        materials.push_back(system.compileMaterial(diffuse(scene, 0.02f + 0.04f * float(i)), noneOperand));
    withUploadedProgram(system, [&](KernelReads& reads) {
        // Goes through all 190 pairs, so the pairs that share a set are among them without the
        // test knowing how entries are assigned to sets.
        for (std::size_t a = 0; a < materials.size(); ++a)
            for (std::size_t b = a + 1; b < materials.size(); ++b)
            {
                const ShadingContext context(reads.context);
                // In the second turn each material is met again after the other. If the two pushed
                // each other out, the one met first would be gone at the end.
                for (int turn = 0; turn < 2; ++turn)
                {
                    context.evaluateSurface(hitOn(materials[a]));
                    context.evaluateSurface(hitOn(materials[b]));
                }
                // Only a kept material is known opaque, so for these diffuses of whole coverage
                // the answer tells whether both are still there.
                EXPECT_TRUE(context.knownOpaque(hitOn(materials[a])) && context.knownOpaque(hitOn(materials[b])))
                    << "entries " << materials[a] << " and " << materials[b];
            }
    });
}

// A plane under checks of one unit in a white furnace, path traced; a context serves many pixels.
class TexturedPlaneTest : public pathTraceTest::PathTraceSceneTest
{
protected:
    // The plane's beauty seen from above, with the checks in the material's pin.
    pathTraceTest::PassFilm render(Node* material, PinId checked)
    {
        // Changes the material it is given: the checks replace whatever the pin held. This has to
        // happen before the scene is compiled.
        put(*material, checked, NT_TEX_CHECKS);
        // The environment is white and even, so what a pixel shows is the share of light the plane
        // reflects there. A pixel is black just where the plane reflects nothing.
        compile(rectangle(-3, -3, 3, 3, 0.5f, material), colourEnvironment(1.0f, 1.0f, 1.0f));
        pathTraceTest::CameraView view;
        view.position = {0, 0, 6};
        view.target = {0, 0, 0};
        // From 6 units away this covers about 2.2 units to each side of the centre, less than the
        // plane's 3, so the environment is not seen beside it. The test asserts this by the
        // coverage.
        view.fov = 40.0f;
        pathTraceTest::PassFilm film;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            // Named with its class because this function's own name hides the one inherited.
            PathTraceSceneTest::render(pathTraceTest::pathTracingSettings(), view, 16);
            film = read(RENDER_PASS_BEAUTY, view);
        });
        return film;
    }
};

// A glossy whose colour is a texture shows the texture: its pixels are black exactly where a
// diffuse of the same texture, worked out at every hit, is.
TEST_F(TexturedPlaneTest, AGlossyOfATexturedColourShowsItsTextureWhereADiffuseDoes)
{
    // The fixture's own diffuse, which takes a colour, not the function of the same name above.
    // Its black is replaced by the checks, and the result serves as the map of which pixels lie on
    // which squares.
    const pathTraceTest::PassFilm map = render(diffuse(0.0f, 0.0f, 0.0f), P_DIFFUSE);
    Node* gloss = add(NT_MAT_GLOSSY);
    // With a black base, light can come back from the specular coat alone, the part that the
    // checks colour.
    setColour(*put(*gloss, P_DIFFUSE, NT_TEX_RGB), 0.0f, 0.0f, 0.0f);
    setFloat(*put(*gloss, P_ROUGHNESS, NT_TEX_FLOAT), 0.2f);
    const pathTraceTest::PassFilm glossy = render(gloss, P_SPECULAR);
    // Where the pixel and its neighbours lie inside one square, by the map: the pixels on an
    // edge of the checks see both sides, each render with samples of its own.
    auto inside = [&](uint32_t x, uint32_t y, bool lit) {
        for (uint32_t ny = y - 1; ny <= y + 1; ++ny)
            for (uint32_t nx = x - 1; nx <= x + 1; ++nx)
                if (lit ? !(map.luminance(nx, ny) > 0.5) : map.luminance(nx, ny) != 0.0)
                    return false;
        return true;
    };
    int black = 0, bright = 0;
    // Leaves out the outermost pixels, which lack a neighbour on some side.
    for (uint32_t y = 1; y + 1 < map.height; ++y)
        for (uint32_t x = 1; x + 1 < map.width; ++x)
        {
            ASSERT_EQ(map.coverage(x, y), 1.0) << "the plane fills the view";
            if (inside(x, y, false))
            {
                ++black;
                // Exactly zero, not merely small: a black square reflects nothing, so no sample,
                // however it falls, may add light.
                EXPECT_EQ(glossy.luminance(x, y), 0.0) << "pixel " << x << ", " << y;
            }
            else if (inside(x, y, true))
            {
                ++bright;
                // The bound is low because the coat reflects little: with the default index of
                // 1.3, about 0.017 of the light head on. A bright square shows that dimly, but
                // clearly apart from 0.
                EXPECT_GT(glossy.luminance(x, y), 0.01) << "pixel " << x << ", " << y;
            }
        }
    // Without enough pixels of both sorts the loop would have compared little or nothing and still
    // have passed.
    EXPECT_GT(black, 16);
    EXPECT_GT(bright, 16);
}

} // namespace materialsTest
