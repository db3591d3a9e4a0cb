/*
 * Builds shaders in a host document, converts them, and checks the engine nodes that come back:
 * their type, their pin values, who owns them and what the link records about them. A typical test
 * makes a shader with shader(), fills its container by numeric parameter ID, calls convert() and
 * reads the result through the small readers in shadertree. The link is shared by the conversions
 * of a test, so its records grow from one to the next unless a prepareCheck()/endCheck() pair
 * brackets a repeat. The settings switches SHADERTOTEXTURE and sendBreak lie outside the fixture,
 * so a test that needs them must set them itself before it converts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "settings/Settings.h"
#include "materials/MaterialTestSupport.h"

namespace plugintest {

using Zizuza::ApiNode;

namespace shadertree {

// A null node reads as NaN, which compares equal to nothing, so a missing node fails the value
// check instead of crashing the test run.
float valueOf(const ApiNode* n)
{
    return n != nullptr ? n->getFloat(A_VALUE) : NAN;
}
// The node n itself must exist; only its input may be missing, and that then reads as NaN through
// valueOf().
float inputValue(const ApiNode* n, Zizuza::PinId p)
{
    return valueOf(n->inputNode(p));
}
// An empty pin reads as NodeType(0), so a type can be compared directly without testing the input
// for null first.
NodeType inputType(const ApiNode* n, Zizuza::PinId p)
{
    const ApiNode* i = n->inputNode(p);
    return i != nullptr ? i->type() : NodeType(0);
}
// The tolerance is absolute, per component, and suits colours and small factors. From 128 upwards
// neighbouring floats lie more than 1e-5 apart, so there only exactly equal values would pass. A
// NaN component gives false.
bool near3(const Zizuza::Vec3<float>& v, float x, float y, float z)
{
    return std::fabs(v.x - x) < 1e-5f && std::fabs(v.y - y) < 1e-5f && std::fabs(v.z - z) < 1e-5f;
}
// Derives expected colours with the host's own transformation instead of typed-in numbers. The
// curve maps 0 to 0 and 1 to 1, so pure red, green and blue come out as they went in, up to
// rounding.
Vector64 linear(const Vector64& srgb)
{
    return TransformColor(srgb, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
}
// Knots are inserted in the order given, not sorted here, so a caller can hand in positions out of
// order on purpose.
GeData gradientOf(const std::vector<std::pair<Float, Vector64>>& knots)
{
    Gradient g;
    for (const auto& k : knots)
    {
        GradientKnot knot;
        knot.pos = k.first;
        knot.col = k.second;
        // Not 1 on purpose: if the conversion multiplied the brightness in, a full red would
        // arrive darker than the colour the gradient test compares with.
        knot.brightness = 0.5;
        g.InsertKnot(knot);
    }
    return GeData(CUSTOMDATATYPE_GRADIENT, g);
}

} // namespace shadertree

using namespace shadertree;

// Adds to the engine fixture what these tests repeat: a real picture on disk and a shader hung
// below an owner. The tests work on the returned pointers.
class ShaderConversionTest : public MaterialEngineTest
{
protected:
    // A 2 x 2 PNG in the session's folder.
    Filename smallPicture()
    {
        const Filename file = session->root() + Filename("small.png");
        AutoAlloc<BaseBitmap> bmp;
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot be
        // used in a function that returns a Filename.
        EXPECT_EQ(bmp->Init(2, 2, 24), IMAGERESULT_OK);
        EXPECT_EQ(bmp->Save(file, FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
        return file;
    }
    // Without an owner the shader goes below the material. Repeated calls then use the same link
    // ID 9000, so tests keep the returned pointer rather than look the shader up by ID. For an
    // input of another shader, pass that shader as owner, or call addShader() with the ID its type
    // reads the input from.
    BaseShader* shader(Int32 type, const std::function<void(BaseContainer&)>& values = {}, BaseList2D* owner = nullptr, Int32 linkId = 9000)
    {
        return addShader(owner != nullptr ? owner : material, linkId, type, values);
    }
};

// One table for the plug-in's shaders and the host's own: the engine node each becomes and the
// values it takes from the shader's parameters.
TEST_F(ShaderConversionTest, EveryShaderTypeBecomesItsEngineNode)
{
    // A local copy, because the check lambdas further down capture it by value and a lambda can
    // only capture local variables by name.
    const Float scale = sceneScale;
    // Made before the table and kept for the whole test: the image row holds it by reference and
    // reads it only when the loop below runs the row.
    const Filename picture = smallPicture();
    // One row of the table. The loop runs build on the new shader, converts it, compares the type
    // with made and then hands the node to check. An empty build leaves the shader with its
    // default parameters; check must be set.
    struct Case
    {
        const char* what;
        Int32 type;
        std::function<void(BaseShader*)> build;
        NodeType made;
        std::function<void(ApiNode*)> check;
    };
    // Turns a function that fills a container into a build step. The function is copied into the
    // returned lambda, so it outlives the row's temporary. GetDataInstance() gives the shader's
    // live container, so the values land in the shader itself.
    const auto set = [](std::function<void(BaseContainer&)> f) { return [f](BaseShader* s) { f(*s->GetDataInstance()); }; };
    // Gives a build step that hangs a child shader at linkId. A row that needs both values of its
    // own and a child calls the returned step at once with its shader, as the mix and scattering
    // medium rows do.
    const auto below = [this](Int32 linkId, Int32 type, std::function<void(BaseContainer&)> f = {}) {
        return [=](BaseShader* s) { addShader(s, linkId, type, f); };
    };
    // Rows with several numbers use different ones, such as 0.3, 0.7 and 4.0 for the falloff, so
    // that two swapped parameters show up. A check on a pin whose parameter the row does not set
    // pins down the value that comes out when the user leaves it alone.
    const Case cases[] = {
        {"falloff", ID_FALLOFF_MAP, set([](BaseContainer& bc) { bc.SetFloat(1160, 0.3); bc.SetFloat(1161, 0.7); bc.SetFloat(1162, 4.0); }),
         NT_TEX_FALLOFF,
         [](ApiNode* n) {
             EXPECT_FLOAT_EQ(n->getPinFloat(P_NORMAL), 0.3f);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_GRAZING), 0.7f);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_FALLOFF), 4.0f);
         }},
        {"rgb spectrum", ID_RGB_SPECTRUM, set([](BaseContainer& bc) { bc.SetVector(1200, Vector64(0.1, 0.2, 0.3)); }), NT_TEX_RGB,
         [](ApiNode* n) { EXPECT_TRUE(near3(n->getFloat3(A_VALUE), 0.1f, 0.2f, 0.3f)) << "as given, no transformation"; }},
        {"mix", ID_MIX_TEXTURE,
         [&](BaseShader* s) {
             s->GetDataInstance()->SetFloat(1133, 0.25);
             below(1131, ID_FLOAT_TEXTURE, [](BaseContainer& bc) { bc.SetFloat(1080, 0.6); })(s);
         },
         NT_TEX_MIX,
         [](ApiNode* n) {
             EXPECT_FLOAT_EQ(inputValue(n, P_AMOUNT), 0.25f);
             EXPECT_FALSE(n->inputNode(P_AMOUNT)->graphOwned()) << "the value is the pin's own";
             EXPECT_FLOAT_EQ(inputValue(n, P_TEXTURE1), 0.6f);
             EXPECT_TRUE(n->inputNode(P_TEXTURE1)->graphOwned()) << "a linked shader is a free node";
         }},
        {"float", ID_FLOAT_TEXTURE, set([](BaseContainer& bc) { bc.SetFloat(1080, 0.42); }), NT_TEX_FLOAT,
         [](ApiNode* n) { EXPECT_FLOAT_EQ(valueOf(n), 0.42f); }},
        {"gaussian spectrum", ID_GAUSSIAN_SPECTRUM, set([](BaseContainer& bc) { bc.SetFloat(1093, 0.5); bc.SetFloat(1095, 2.0); }),
         NT_TEX_GAUSSIANSPECTRUM,
         [](ApiNode* n) {
             EXPECT_FLOAT_EQ(inputValue(n, P_WAVELENGTH), 0.5f);
             EXPECT_FLOAT_EQ(inputValue(n, P_POWER), 2.0f);
         }},
        {"image", ID_IMAGE_TEXTURE, set([&](BaseContainer& bc) { bc.SetString(1100, picture.GetString()); bc.SetInt32(1105, 1); }), NT_TEX_FLOATIMAGE,
         [&](ApiNode* n) {
             EXPECT_EQ(std::string(n->getString(A_FILENAME)), picture.GetString().GetStdString());
             // The row sets no gamma and no projection shader: 2.2 and a UVW projection are what
             // an image gets without them.
             EXPECT_FLOAT_EQ(n->getPinFloat(P_GAMMA), 2.2f);
             EXPECT_EQ(inputType(n, P_PROJECTION), NT_PROJ_UVW);
         }},
        {"scattering medium", ID_SCATTERING_MEDIUM,
         [&](BaseShader* s) {
             s->GetDataInstance()->SetFloat(2022, 0.4);
             s->GetDataInstance()->SetFloat(2024, 3.0);
             below(2023, ID_TEXTURE_EMISSION)(s);
         },
         NT_MED_SCATTERING,
         [](ApiNode* n) {
             // ASSERT leaves only this lambda, not the test. It guards the next line, which reads
             // through the phase node, and the loop still goes on to the following rows.
             ASSERT_EQ(inputType(n, P_PHASE), NT_PHASE_SCHLICK);
             EXPECT_FLOAT_EQ(n->inputNode(P_PHASE)->getPinFloat(P_SCATTERING_DIRECTION), 0.4f);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_SCALE), 3.0f);
             EXPECT_EQ(inputType(n, P_EMISSION), NT_EMIS_TEXTURE) << "the emission without a scattering input";
             EXPECT_EQ(n->connectedNode(P_SCATTERING), n->inputNode(P_SCATTERING)) << "no scattering shader: the pin's own value";
         }},
        {"absorption medium", ID_ABSORPTION_MEDIUM, set([](BaseContainer& bc) { bc.SetFloat(2001, 2.5); }), NT_MED_ABSORPTION,
         [](ApiNode* n) { EXPECT_FLOAT_EQ(n->getPinFloat(P_SCALE), 2.5f); }},
        {"clamp", ID_CLAMP_TEXTURE, set([](BaseContainer& bc) { bc.SetFloat(1043, 0.3); bc.SetFloat(1044, 0.1); bc.SetFloat(1045, 0.9); }),
         NT_TEX_CLAMP,
         [](ApiNode* n) {
             EXPECT_FLOAT_EQ(inputValue(n, P_INPUT), 0.3f);
             EXPECT_FLOAT_EQ(inputValue(n, P_MIN), 0.1f);
             EXPECT_FLOAT_EQ(inputValue(n, P_MAX), 0.9f);
         }},
        {"colour correction", ID_COLOR_CORRECTION_TEXTURE,
         set([](BaseContainer& bc) { bc.SetFloat(1058, 0.2); bc.SetFloat(1059, 1.5); bc.SetFloat(1055, 2.0); bc.SetFloat(1057, 0.8); }),
         NT_TEX_COLORCORRECTION,
         [](ApiNode* n) {
             EXPECT_FLOAT_EQ(n->getPinFloat(P_HUE), 0.2f);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_SATURATION), 1.5f);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_GAMMA), 2.0f);
             EXPECT_FLOAT_EQ(inputValue(n, P_BRIGHTNESS), 0.8f);
         }},
        {"gradient", ID_GRADIENT_TEXTURE, {}, NT_TEX_GRADIENT, [](ApiNode* n) { EXPECT_EQ(inputType(n, P_MIN), NT_TEX_RGB); }},
        {"invert", ID_INVERT_TEXTURE, below(1110, ID_FLOAT_TEXTURE), NT_TEX_INVERT,
         [](ApiNode* n) { EXPECT_EQ(inputType(n, P_TEXTURE), NT_TEX_FLOAT); }},
        {"cosine mix", ID_COSINEMIX_TEXTURE, set([](BaseContainer& bc) { bc.SetFloat(1063, 0.7); }), NT_TEX_COSINEMIX,
         [](ApiNode* n) { EXPECT_FLOAT_EQ(inputValue(n, P_AMOUNT), 0.7f); }},
        {"multiply", ID_MULTIPLY_TEXTURE, below(1141, ID_RGB_SPECTRUM), NT_TEX_MULTIPLY,
         [](ApiNode* n) { EXPECT_EQ(inputType(n, P_TEXTURE2), NT_TEX_RGB); }},
        {"checks", ID_CHECKS_MIX_TEXTURE, {}, NT_TEX_CHECKS, [](ApiNode* n) { EXPECT_EQ(inputType(n, P_PROJECTION), NT_PROJ_UVW); }},
        {"ridged fractal", ID_RIDGED_FRACTAL, set([](BaseContainer& bc) { bc.SetFloat(1212, 5.7); bc.SetFloat(1221, 2.5); }), NT_TEX_RGFRACTAL,
         [](ApiNode* n) {
             // The parameter is a float and the pin an integer: 5.7 gives 5, so the fraction is
             // cut off. Rounding would give 6.
             EXPECT_EQ(n->getPinInt(P_OCTAVES), 5);
             EXPECT_FLOAT_EQ(inputValue(n, P_LACUNARITY), 2.5f);
         }},
        {"triangle wave", ID_SINE_WAVE_TEXTURE, set([](BaseContainer& bc) { bc.SetInt32(1261, 1); }), NT_TEX_TRIANGLEWAVE,
         [](ApiNode* n) { EXPECT_EQ(n->connectedNode(P_OFFSET), nullptr) << "no offset shader, an empty pin"; }},
        {"turbulence", ID_TURBULENCE_TEXTURE, set([](BaseContainer& bc) { bc.SetFloat(1222, 3.0); bc.SetFloat(1239, 1.5); }), NT_TEX_TURBULENCE,
         [](ApiNode* n) {
             EXPECT_EQ(n->getPinInt(P_OCTAVES), 3);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_GAMMA), 1.5f);
             EXPECT_TRUE(n->getPinBool(P_TURBULENCE));
         }},
        {"marble", ID_MARBLE_TEXTURE, set([](BaseContainer& bc) { bc.SetFloat(1123, 4.0); bc.SetFloat(1134, 0.3); }), NT_TEX_MARBLE,
         [](ApiNode* n) {
             EXPECT_EQ(n->getPinInt(P_OCTAVES), 4);
             EXPECT_FLOAT_EQ(inputValue(n, P_VARIANCE), 0.3f);
         }},
        {"black body", ID_BLACK_BODY_EMISSION, set([](BaseContainer& bc) { bc.SetFloat(2020, 6500.0); bc.SetInt32(2029, 3); }), NT_EMIS_BLACKBODY,
         [](ApiNode* n) {
             EXPECT_FLOAT_EQ(n->getPinFloat(P_TEMPERATURE), 6500.0f);
             EXPECT_EQ(n->getPinInt(P_LIGHT_PASS_ID), 3);
             // The row sets neither of these two; they are the values an emission gets with its
             // distribution and efficiency left alone.
             EXPECT_FLOAT_EQ(inputValue(n, P_DISTRIBUTION), 1.0f);
             EXPECT_FLOAT_EQ(inputValue(n, P_TEX_OR_EFF), 0.025f);
         }},
        {"texture emission", ID_TEXTURE_EMISSION, set([](BaseContainer& bc) { bc.SetFloat(2171, 5.0); }), NT_EMIS_TEXTURE,
         [](ApiNode* n) {
             EXPECT_FLOAT_EQ(n->getPinFloat(P_POWER), 5.0f);
             EXPECT_FLOAT_EQ(inputValue(n, P_TEX_OR_EFF), 0.025f);
         }},
        {"dirt", ID_DIRT_TEXTURE, set([](BaseContainer& bc) { bc.SetFloat(1242, 50.0); bc.SetFloat(1240, 2.0); }), NT_TEX_DIRT,
         [scale](ApiNode* n) {
             // The radius is a length and goes through the scene scale, while the strength below
             // is a plain number and must arrive unscaled. The product is formed in double and
             // narrowed last.
             EXPECT_FLOAT_EQ(n->getPinFloat(P_RADIUS), float(50.0 * scale));
             EXPECT_FLOAT_EQ(n->getPinFloat(P_STRENGTH), 2.0f);
         }},
        {"transform", ID_TRANSFORM,
         set([](BaseContainer& bc) {
             bc.SetInt32(1264, 2);
             bc.SetBool(1275, false);
             bc.SetFloat(1269, 2.0);
             bc.SetFloat(1270, 3.0);
             bc.SetFloat(1271, 4.0);
         }),
         NT_TRANSFORM_SCALE, [](ApiNode* n) { EXPECT_TRUE(near3(n->getPinFloat3(P_SCALE), 2, 3, 4)); }},
        {"projection", ID_TEXTURE_PROJECTION, set([](BaseContainer& bc) { bc.SetInt32(1360, 0); bc.SetInt32(1361, 1); }), NT_PROJ_BOX,
         [](ApiNode* n) {
             // The row sets 0 and 1, yet the pin must read 3: the parameter's number is not passed
             // on as it stands.
             EXPECT_EQ(n->getPinInt(P_POSITION_TYPE), 3);
             EXPECT_EQ(inputType(n, P_TRANSFORM), NT_TRANSFORM_VALUE);
         }},
        {"reference", ID_REF_SHADER, below(1400, ID_FLOAT_TEXTURE, [](BaseContainer& bc) { bc.SetFloat(1080, 0.9); }), NT_TEX_FLOAT,
         [](ApiNode* n) { EXPECT_FLOAT_EQ(valueOf(n), 0.9f); }},
        {"displacement", ID_ZIZUZA_DISPLACEMENT, set([](BaseContainer& bc) { bc.SetFloat(2052, 100.0); bc.SetInt32(2051, 9); }), NT_DISPLACEMENT,
         [scale](ApiNode* n) {
             // As with the dirt radius, the amount is a length and is scaled; the level of detail
             // is a count and stays 9.
             EXPECT_FLOAT_EQ(n->getPinFloat(P_AMOUNT), float(100.0 * scale));
             EXPECT_EQ(n->getPinInt(P_LEVEL_OF_DETAIL), 9);
             EXPECT_EQ(n->connectedNode(P_TEXTURE), nullptr);
         }},
        {"random colour", ID_RANDOM_COLOR, set([](BaseContainer& bc) { bc.SetFloat(1500, 7.0); }), NT_TEX_RANDOMCOLOR,
         [](ApiNode* n) { EXPECT_EQ(n->getPinInt(P_RANDOM_SEED), 7); }},
        {"noise", ID_NOISE_TEXTURE, set([](BaseContainer& bc) { bc.SetInt32(1225, 3); bc.SetInt32(1226, 2); }), NT_TEX_NOISE,
         [](ApiNode* n) {
             EXPECT_EQ(n->getPinInt(P_OCTAVES), 3);
             EXPECT_EQ(n->getPinInt(P_NOISE_TYPE), 2);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_OMEGA), 0.5f);
         }},
        {"polygon side", ID_POLYGON_SIDE, set([](BaseContainer& bc) { bc.SetBool(3020, true); }), NT_TEX_SIDE,
         [](ApiNode* n) { EXPECT_TRUE(n->getPinBool(P_INVERT)); }},

        {"host bitmap", Xbitmap, set([](BaseContainer& bc) { bc.SetFilename(1000, Filename("gone.png")); }), NT_TEX_IMAGE,
         [](ApiNode* n) {
             // A picture that cannot be loaded still gives an image node and not null. Only its
             // buffer is empty.
             EXPECT_EQ(n->getByteArray(A_BUFFER).size, 0u) << "no file and no bitmap: no data";
             EXPECT_FLOAT_EQ(n->getPinFloat(P_GAMMA), 2.2f);
         }},
        {"host falloff", Xfalloff, set([](BaseContainer& bc) { bc.SetBool(1010, true); bc.SetFloat(1011, 3.0); }), NT_TEX_FALLOFF,
         [](ApiNode* n) {
             EXPECT_FLOAT_EQ(n->getPinFloat(P_FALLOFF), 3.0f);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_GRAZING), 1.0f);
         }},
        {"host fusion", Xfusion, {}, NT_TEX_MIX, [](ApiNode* n) { EXPECT_FLOAT_EQ(inputValue(n, P_AMOUNT), 1.0f); }},
        {"host gradient", Xcolorizer, {}, NT_TEX_GRADIENT,
         [](ApiNode* n) { EXPECT_TRUE(near3(n->inputNode(P_MAX)->getFloat3(A_VALUE), 0, 0, 0)) << "black without knots"; }},
        {"host filter", Xfilter,
         set([](BaseContainer& bc) {
             bc.SetFloat(1006, 0.25);
             bc.SetFloat(1004, 0.5);
             bc.SetFloat(1002, 1.5 * PI);
             bc.SetFloat(1003, 0.2);
         }),
         NT_TEX_COLORCORRECTION,
         [](ApiNode* n) {
             // 1.5 PI is the same angle as -0.5 PI, and the pin holds it in units of PI, hence
             // -0.5. The saturation goes from an offset to a factor: 0.2 becomes 1.2.
             EXPECT_FLOAT_EQ(n->getPinFloat(P_HUE), -0.5f);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_SATURATION), 1.2f);
             EXPECT_FLOAT_EQ(n->getPinFloat(P_CONTRAST), 0.01f);
             EXPECT_FLOAT_EQ(inputValue(n, P_BRIGHTNESS), 2.0f);
         }},
        {"host clone colours", Xmgcolor, {}, NT_TEX_IMAGE, [](ApiNode* n) { EXPECT_STREQ(n->getString(A_FILENAME), ""); }},
        {"host shader list", Xmgmulti, {}, NT_TEX_GRADIENT, [](ApiNode* n) { EXPECT_EQ(inputType(n, P_INPUT), NT_TEX_IMAGE); }},
        {"host multiply", Xmultiply, set([](BaseContainer& bc) { bc.SetVector(1000, Vector64(0.5, 0.25, 1.0)); }), NT_TEX_MULTIPLY,
         [](ApiNode* n) { EXPECT_TRUE(near3(n->inputNode(P_TEXTURE1)->getFloat3(A_VALUE), 0.5f, 0.25f, 1.0f)); }},
        {"host colour", Xcolor, set([](BaseContainer& bc) { bc.SetVector(1000, Vector64(1.0, 0.0, 1.0)); }), NT_TEX_RGB,
         [](ApiNode* n) { EXPECT_TRUE(near3(n->getFloat3(A_VALUE), 1, 0, 1)); }},
    };
    // Both lists run in step with cases: a null shader or node ends the test before anything is
    // pushed, so index i means the same row in all three.
    std::vector<BaseShader*> converted;
    std::vector<ApiNode*> results;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseShader* s = shader(c.type);
        ASSERT_NE(s, nullptr);
        // Calling an empty std::function throws, so rows without a build step must be skipped
        // here.
        if (c.build)
            c.build(s);
        ApiNode* n = convert(s);
        ASSERT_NE(n, nullptr);
        // Not fatal, so the row's own checks still run and report when the type is wrong.
        EXPECT_EQ(n->type(), c.made);
        EXPECT_TRUE(alive(n));
        c.check(n);
        converted.push_back(s);
        results.push_back(n);
    }

    // Converted again unchanged, as the update scan does: every node is taken over, nothing is
    // made or destroyed.
    const std::vector<KeptNode> before = recorded();
    // Counted apart from the records, so that a node made during the repeat without being recorded
    // shows up too.
    const size_t owned = ownedCount();
    // All rows are converted again inside one pair of prepareCheck() and endCheck(), because the
    // comparison afterwards is made over the whole link and not for a single shader.
    link->prepareCheck();
    for (size_t i = 0; i < converted.size(); ++i)
        EXPECT_EQ(convert(converted[i]), results[i]) << cases[i].what;
    link->endCheck(false);
    // Vector equality takes in the order as well, so the repeat must run through the shaders in
    // the same sequence as the first pass.
    EXPECT_EQ(recorded(), before);
    EXPECT_EQ(ownedCount(), owned);
}

// The colour correction, clamp and invert shaders with their bypass on stand for their input;
// any other shader with it on stands for nothing.
TEST_F(ShaderConversionTest, BypassStandsForTheInputOrForNothing)
{
    // The input member is the link ID below which each type looks for the shader that it passes on
    // when bypassed.
    const struct
    {
        Int32 type;
        Int32 input;
    } passing[] = {{ID_COLOR_CORRECTION_TEXTURE, 1050}, {ID_CLAMP_TEXTURE, 1040}, {ID_INVERT_TEXTURE, 1110}};
    for (const auto& p : passing)
    {
        SCOPED_TRACE(p.type);
        // 991 is the bypass switch for these three types and for the mix below alike.
        BaseShader* s = shader(p.type, [](BaseContainer& bc) { bc.SetBool(991, true); });
        addShader(s, p.input, ID_FLOAT_TEXTURE, [](BaseContainer& bc) { bc.SetFloat(1080, 0.33); });
        // Taken anew for each type: there is no prepareCheck() here, so the records of the earlier
        // rounds are still in the link.
        const size_t before = link->nodes.GetCount();
        ApiNode* n = convert(s);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->type(), NT_TEX_FLOAT);
        EXPECT_FLOAT_EQ(valueOf(n), 0.33f);
        EXPECT_EQ(size_t(link->nodes.GetCount()), before + 1) << "only the input was made";
    }
    BaseShader* mix = shader(ID_MIX_TEXTURE, [](BaseContainer& bc) { bc.SetBool(991, true); });
    // The mix gets an input it could have passed on. The unchanged count below shows that this
    // input is not converted either, and not merely dropped afterwards.
    addShader(mix, 1131, ID_FLOAT_TEXTURE);
    const size_t before = ownedCount();
    EXPECT_EQ(convert(mix), nullptr);
    EXPECT_EQ(ownedCount(), before);
}

// A float texture given a pin becomes that pin's own node and is not recorded; without one it
// is a free node recorded at 1080 and taken over by the next conversion.
TEST_F(ShaderConversionTest, PinOwnedNodesBelongToTheirPinAndFreeOnesAreRecordedForReuse)
{
    BaseShader* value = shader(ID_FLOAT_TEXTURE, [](BaseContainer& bc) { bc.SetFloat(1080, 0.5); });
    // The material only serves as a node with a roughness pin. It is made directly and not through
    // the conversion, so the link has no record of it.
    ApiNode* owner = ApiNode::create(NT_MAT_DIFFUSE, *root, true);
    ApiNode* owned = convert(value, owner, P_ROUGHNESS);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owner->inputNode(P_ROUGHNESS), owned);
    EXPECT_FALSE(owned->graphOwned());
    EXPECT_EQ(link->nodes.GetCount(), 0);

    ApiNode* free = convert(value);
    ASSERT_NE(free, nullptr);
    EXPECT_TRUE(free->graphOwned());
    // ASSERT guards the two reads of nodes[0] that follow.
    ASSERT_EQ(link->nodes.GetCount(), 1);
    EXPECT_EQ(link->nodes[0].index, 1080);
    EXPECT_EQ(link->nodes[0].hostNode, value);

    // The value changes before the repeat because the same pointer alone would also be returned by
    // a node kept with its old value. Reading 0.75 at the end shows that the node was taken over
    // and written again.
    value->GetDataInstance()->SetFloat(1080, 0.75);
    link->prepareCheck();
    EXPECT_EQ(convert(value), free) << "taken over";
    link->endCheck(false);
    // Asked after endCheck(), when the pass is closed, so that a node dropped at the close would
    // be noticed.
    EXPECT_TRUE(alive(free));
    EXPECT_FLOAT_EQ(valueOf(free), 0.75f);

    // A transform makes a free node even when given a pin.
    BaseShader* transform = shader(ID_TRANSFORM);
    ApiNode* t = convert(transform, owner, P_ROUGHNESS);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->graphOwned());
    EXPECT_EQ(owner->inputNode(P_ROUGHNESS), owned) << "the pin is left as it was";
}

// Knots go to the pins in position order; the knot shaders 1141 + i keep the gradient's order.
TEST_F(ShaderConversionTest, GradientKnotsAreWrittenByPosition)
{
    const Vector64 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    BaseShader* gradient = shader(ID_GRADIENT_TEXTURE, [&](BaseContainer& bc) {
        // The insertion order 0.8, 0.2, 0.5 differs from the position order on purpose. Sorted,
        // the colours run green, blue, red, which is the order of the two arrays below.
        bc.SetData(1131, gradientOf({{0.8, red}, {0.2, green}, {0.5, blue}}));
        bc.SetBool(1300, false);
    });
    ApiNode* n = convert(gradient);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->getInt(A_NUM_CONTROLPOINTS), 3);
    // The knot pins follow the static ones in pairs: knot k has its position at base + 2k and its
    // colour at base + 2k + 1. For k = 1 these are base + 2, with 0.5, and base + 3, with blue.
    const unsigned base = unsigned(n->staticPinCount());
    const float positions[] = {0.2f, 0.5f, 0.8f};
    const Vector64 colours[] = {green, blue, red};
    for (unsigned k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(valueOf(n->inputNodeIx(base + 2 * k)), positions[k]) << k;
        const Vector64 c = linear(colours[k]);
        EXPECT_TRUE(near3(n->inputNodeIx(base + 2 * k + 1)->getFloat3(A_VALUE), float(c.x), float(c.y), float(c.z))) << k << ": brightness not applied";
    }
    EXPECT_FALSE(n->getPinBool(P_SMOOTH));
    // Compared without linear(), since 0 and 1 are left unchanged by the transformation.
    EXPECT_TRUE(near3(n->inputNode(P_MIN)->getFloat3(A_VALUE), 0, 1, 0)) << "the first knot by position";
    EXPECT_TRUE(near3(n->inputNode(P_MAX)->getFloat3(A_VALUE), 1, 0, 0));

    // With knot shaders: the shaders of 1141, 1142, 1143 go to the ordered knots 0, 1, 2.
    gradient->GetDataInstance()->SetInt32(1138, 1);
    const float values[] = {0.11f, 0.22f, 0.33f};
    for (Int32 i = 0; i < 3; ++i)
        addShader(gradient, 1141 + i, ID_FLOAT_TEXTURE, [&](BaseContainer& bc) { bc.SetFloat(1080, values[i]); });
    n = convert(gradient);
    ASSERT_NE(n, nullptr);
    for (unsigned k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(valueOf(n->inputNodeIx(base + 2 * k)), positions[k]) << k;
        // The value 0.11 from link 1141 lands beside position 0.2, not beside 0.8, although the
        // knot at 0.8 was inserted first.
        EXPECT_FLOAT_EQ(valueOf(n->inputNodeIx(base + 2 * k + 1)), values[k]) << k;
    }

    // Equal positions: the later knot comes first.
    BaseShader* ties = shader(ID_GRADIENT_TEXTURE, [&](BaseContainer& bc) { bc.SetData(1131, gradientOf({{0.5, red}, {0.5, green}})); });
    n = convert(ties);
    ASSERT_NE(n, nullptr);
    const Vector64 g = linear(green);
    EXPECT_TRUE(near3(n->inputNodeIx(base + 1)->getFloat3(A_VALUE), float(g.x), float(g.y), float(g.z)));
}

// A reference to a shader converted before in this conversion is that very node; a reference
// back into its own conversion path is cut with one line instead of feeding itself.
TEST_F(ShaderConversionTest, AReferenceSharesTheVeryNodeAndLoopsAreCut)
{
    BaseShader* mix = shader(ID_MIX_TEXTURE);
    mix->SetName(String("Mixed"));
    BaseShader* value = addShader(mix, 1131, ID_FLOAT_TEXTURE);
    BaseShader* reference = addShader(mix, 1132, ID_REF_SHADER);
    // The reference links a shader that already hangs below the mix at 1131, so one shader is
    // reached by two ways within a single conversion.
    reference->GetDataInstance()->SetLink(1400, value);
    ApiNode* n = convert(mix);
    ASSERT_NE(n, nullptr);
    // Without this check the comparison below would also pass with both pins empty.
    ASSERT_NE(n->inputNode(P_TEXTURE1), nullptr);
    EXPECT_EQ(n->inputNode(P_TEXTURE2), n->inputNode(P_TEXTURE1));
    EXPECT_EQ(link->nodes.GetCount(), 2) << "the mix and one float node";

    const std::string line = "Shader " + mix->GetName().GetStdString() + " leads back into its own tree; that link is left out";
    // Now the path is mix, reference, mix: the target is a shader whose own conversion is still
    // running.
    reference->GetDataInstance()->SetLink(1400, mix);
    n = convert(mix);
    ASSERT_NE(n, nullptr);
    ApiNode* second = n->inputNode(P_TEXTURE2);
    // Either outcome counts as cut. A node owned by the graph would mean that the pin is linked to
    // a free node, which could only be the mix or a second copy of it.
    EXPECT_TRUE(second == nullptr || !second->graphOwned()) << "the loop is a leaf: the pin keeps its own value";
    EXPECT_EQ(consoleCount(line), 1);

    // The same through a plain link: a shader that links its own ancestor.
    BaseShader* invert = shader(ID_INVERT_TEXTURE);
    invert->SetName(String("Inverted"));
    BaseShader* inner = addShader(invert, 1110, ID_INVERT_TEXTURE);
    inner->GetDataInstance()->SetLink(1110, invert);
    n = convert(invert);
    ASSERT_NE(n, nullptr);
    // Fatal, because the next line goes through this input to reach the inner shader's own pin,
    // the place where the loop is cut.
    ASSERT_EQ(inputType(n, P_TEXTURE), NT_TEX_INVERT);
    ApiNode* back = n->inputNode(P_TEXTURE)->inputNode(P_TEXTURE);
    EXPECT_TRUE(back == nullptr || !back->graphOwned());
    EXPECT_EQ(consoleCount("Shader " + invert->GetName().GetStdString() + " leads back into its own tree; that link is left out"), 1);
}

// The fusion's amount: the strength alone, or the mask, inverted when asked and scaled by a
// strength other than exactly 1; the result inverted when asked.
TEST_F(ShaderConversionTest, FusionChainsTheMaskIntoTheAmount)
{
    // A mask value of 0.2 in the first row is inverted to 0.8 and then scaled by 0.5 to 0.4. The
    // chain lists the nodes backwards, from the amount pin, so the scaling comes first. At
    // strength 1 the scaling node must be missing altogether.
    const struct
    {
        const char* what;
        bool invertMask;
        Float strength;
        bool invertResult;
        std::vector<NodeType> chain;  // from the amount pin towards the mask
    } cases[] = {
        {"inverted mask at half strength", true, 0.5, false, {NT_TEX_COLORCORRECTION, NT_TEX_INVERT, NT_TEX_RGB}},
        {"full strength", true, 1.0, false, {NT_TEX_INVERT, NT_TEX_RGB}},
        {"plain mask, result inverted", false, 0.5, true, {NT_TEX_COLORCORRECTION, NT_TEX_RGB}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseShader* fusion = shader(Xfusion, [&](BaseContainer& bc) {
            bc.SetBool(1003, true);
            bc.SetBool(1004, c.invertMask);
            bc.SetBool(1005, c.invertResult);
            bc.SetFloat(1002, c.strength);
        });
        // The mask is at 1007, and the two layers are at 1008 and 1006. The layers have different
        // types so that the checks on P_TEXTURE1 and P_TEXTURE2 would notice a swap.
        addShader(fusion, 1007, Xcolor);
        addShader(fusion, 1008, ID_FLOAT_TEXTURE);
        addShader(fusion, 1006, ID_RGB_SPECTRUM);
        ApiNode* n = convert(fusion);
        ASSERT_NE(n, nullptr);
        // An inverted result puts an invert node on top, so the mix is one step further down.
        // Without it, n is the mix already.
        if (c.invertResult)
        {
            ASSERT_EQ(n->type(), NT_TEX_INVERT);
            n = n->inputNode(P_TEXTURE);
        }
        ASSERT_EQ(n->type(), NT_TEX_MIX);
        EXPECT_EQ(inputType(n, P_TEXTURE1), NT_TEX_FLOAT);
        EXPECT_EQ(inputType(n, P_TEXTURE2), NT_TEX_RGB);
        std::vector<NodeType> chain;
        // Both helper nodes take their input at P_TEXTURE, so one loop follows them. It stops at
        // the RGB node, which is the mask itself, or at an empty input; a chain cut short then
        // fails the comparison below.
        for (ApiNode* step = n->inputNode(P_AMOUNT); step != nullptr; step = step->type() == NT_TEX_RGB ? nullptr : step->inputNode(P_TEXTURE))
        {
            chain.push_back(step->type());
            // The strength travels as the brightness of the correction. Both rows that expect such
            // a node use 0.5, so the number can stand here for each.
            if (step->type() == NT_TEX_COLORCORRECTION)
                EXPECT_FLOAT_EQ(inputValue(step, P_BRIGHTNESS), 0.5f);
        }
        EXPECT_EQ(chain, c.chain);
    }
}

// Each entry of a shader list fills a hard-edged band around i / (n - 1).
TEST_F(ShaderConversionTest, ShaderListsFillHardBands)
{
    // With three entries the centres are 0, 0.5 and 1 and half a band is 0.25. The middle band
    // runs from 0.2501 to 0.7499, leaving 0.0001 on either side so that neighbours never share a
    // position; the outer bands end at 0 and 1. A single entry has no n - 1 to divide by and gets
    // a band from 0 to 0.4999.
    const struct
    {
        Int32 entries;
        std::vector<std::pair<float, float>> bands;
    } cases[] = {
        {3, {{0.0f, 0.2499f}, {0.2501f, 0.7499f}, {0.7501f, 1.0f}}},
        {1, {{0.0f, 0.4999f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entries);
        BaseShader* list = shader(Xmgmulti, [&](BaseContainer& bc) { bc.SetInt32(1000, c.entries); });
        for (Int32 i = 0; i < c.entries; ++i)
            addShader(list, 1050 + i, ID_FLOAT_TEXTURE, [i](BaseContainer& bc) { bc.SetFloat(1080, 0.1 * (i + 1)); });
        ApiNode* n = convert(list);
        ASSERT_NE(n, nullptr);
        // Two control points for each entry, one at either end of its band: three entries give
        // six.
        EXPECT_EQ(n->getInt(A_NUM_CONTROLPOINTS), 2 * c.entries);
        EXPECT_FALSE(n->getPinBool(P_SMOOTH));
        const unsigned base = unsigned(n->staticPinCount());
        for (size_t i = 0; i < c.bands.size(); ++i)
        {
            // Four pins for each entry: start position, colour, end position, colour. The second
            // entry of three therefore starts at base + 4.
            const unsigned b = base + unsigned(4 * i);
            EXPECT_NEAR(valueOf(n->inputNodeIx(b)), c.bands[i].first, 1e-6) << i;
            EXPECT_NEAR(valueOf(n->inputNodeIx(b + 2)), c.bands[i].second, 1e-6) << i;
            EXPECT_FLOAT_EQ(valueOf(n->inputNodeIx(b + 1)), 0.1f * float(i + 1)) << i;
            // Both ends of a band hold the very same node, not two equal ones, so the entry's
            // shader is converted once and the colour is constant across the band.
            EXPECT_EQ(n->inputNodeIx(b + 3), n->inputNodeIx(b + 1)) << i;
        }
        EXPECT_EQ(n->inputNode(P_MIN), n->inputNodeIx(base + 1));
        // The last entry's first colour: base + 9 with three entries, and base + 1 with one, where
        // both end pins then share a node.
        EXPECT_EQ(n->inputNode(P_MAX), n->inputNodeIx(base + unsigned(4 * (c.entries - 1)) + 1));
    }
}

// Under colour profile 0 the colour times its brightness is made linear; under any other the
// colour stands as read.
TEST_F(ShaderConversionTest, TheColourShaderFollowsTheColourProfile)
{
    // Colour and brightness multiply to exactly 1, so profile 0 must give linear(1), while profile
    // 1 must give 0.5 with neither the brightness nor the transformation applied.
    BaseShader* colour = shader(Xcolor, [](BaseContainer& bc) {
        bc.SetVector(1000, Vector64(0.5, 0.5, 0.5));
        bc.SetFloat(1001, 2.0);
    });
    const Vector64 one = linear(Vector64(1, 1, 1));
    const struct
    {
        Int32 profile;
        float expected;
    } cases[] = {{0, float(one.x)}, {1, 0.5f}};
    for (const auto& c : cases)
    {
        manager->colourProfile = c.profile;
        ApiNode* n = convert(colour);
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(near3(n->getFloat3(A_VALUE), c.expected, c.expected, c.expected)) << c.profile;
    }
    // The curve leaves 1 as it is, so the loop above cannot show the transformation. Here it can,
    // and it shows the order too: 0.5 * 0.5 = 0.25 made linear is about 0.051, whereas scaling
    // after the transformation would give about 0.107.
    const Vector64 half = linear(Vector64(0.25, 0.25, 0.25));
    // The loop ended with profile 1, so it has to be set back before the shader is converted
    // again.
    manager->colourProfile = 0;
    colour->GetDataInstance()->SetFloat(1001, 0.5);
    EXPECT_TRUE(near3(convert(colour)->getFloat3(A_VALUE), float(half.x), float(half.y), float(half.z)));
}

// A host shader the conversion has no node for is baked while the render settings ask for it;
// otherwise its pin stays empty. Nothing converts after an export was broken off.
TEST_F(ShaderConversionTest, OtherHostShadersAreBakedOnlyWhenAskedFor)
{
    // A constant grey evaluator stands behind the noise type, so that baking has something to
    // sample whatever the host would compute.
    HostRegisterShaderEvaluator(Xnoise, [](BaseShader*, ChannelData*) { return Vector64(0.5, 0.5, 0.5); });
    BaseShader* noise = shader(Xnoise);
    // The same shader is converted with the switch off and then on, so nothing but the setting can
    // account for the different result.
    SHADERTOTEXTURE.store(false);
    EXPECT_EQ(convert(noise), nullptr);
    SHADERTOTEXTURE.store(true);
    ApiNode* baked = convert(noise);
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(baked->type(), NT_TEX_IMAGE);
    EXPECT_GT(baked->getByteArray(A_BUFFER).size, 0u);

    sendBreak.store(1);
    // A float texture converts in any other state, as the tests above show, so null here comes
    // from the break alone.
    EXPECT_EQ(convert(shader(ID_FLOAT_TEXTURE)), nullptr);
    // The flag outlives this test and would make later conversions return null. Only an EXPECT
    // stands between setting and clearing it, so this line is reached even when that check fails.
    sendBreak.store(0);
}

} // namespace plugintest
