/*
 * Checks the plug-in's materials and shaders as the host sees them: registration order and flags,
 * start values, add-input buttons, visible description rows, preview colours and resets.
 * ShaderFamilyTest registers everything, opens a document and puts one material in it; its tests
 * hang shaders below that material, act on them through the session, then read the node's
 * container or a newly built description. Start values are compared from a text table by
 * checkEntry, which returns the reason for a mismatch. The start test stands on another fixture,
 * since it runs the plug-in's start itself.
 */
#include "src/ShaderFamily.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// The start values of every material and shader, in the notation "id=value": a number is a
// Float, iN an Int32, on and off a Bool, (x,y,z) a Vector, link an empty link, text an empty
// String, file an empty Filename, gradient and preview the custom data, clock a Float.
struct Defaults
{
    // Plug-in id of the material or shader, handed to makeNode to create the node under test.
    Int32 type;
    // Entries are separated by blanks, so a value may hold none: a vector is written (4,4,4), not
    // (4, 4, 4). Their order is free, but an id may stand only once in a row, because the entries
    // are counted against the container.
    const char* entries;
};
// A row has to name every entry of the new node, also the zeros, the off switches and the empty
// links. A start value added to a shader without an entry here fails the count in
// NewNodesHoldTheirStartValues.
const Defaults kDefaults[] = {
    {1029501,
     "2509=i2510 2515=(0.9,0.9,0.9) 2518=0 2519=1 2517=link 2563=on 2522=(0,0,0) 2523=1 2525=1 2524=link 2564=on "
     "2531=(0,0,0) 2532=0 2534=1 2533=link 2565=on 2528=link 2566=on 2536=(0,0,0) 2537=0 2535=link 2567=on "
     "2540=(0,0,0) 2541=0 2539=link 2569=on 2543=(0,0,0) 2544=0 2542=link 2570=on 2546=(0,0,0) 2547=1 2548=1 2545=link 2571=on "
     "2554=(0,0,0) 2556=0 2555=link 2574=on 2557=link 2575=on 2560=link 2576=on 2580=link 2578=on "
     "2538=1.45 2551=1.3 2552=0 2572=on 2559=on 2558=off 2568=on 2573=on 2577=on 2579=on 2550=link 2561=preview 2586=clock"},
    {1029622, "1277=0.5 1275=preview 1283=on 1285=on"},
    {1029623, "1096=on"},
    {1029504, "1200=(0.9,0.9,0.9)"},
    {1029503, "1160=0 1161=1 1162=6"},
    {1029505, "1133=0.5 1130=link 1131=link 1132=link"},
    {1029517, "1030=(4,4,4) 1031=(0,0,0) 1032=(0,0,0) 1034=link"},
    {1029511, "1040=link 1041=link 1042=link 1043=0.5 1044=0 1045=1"},
    {1029512, "1050=link 1051=off 1052=link 1057=1 1053=1 1055=1 1058=0 1059=1 1060=0.001"},
    {1029515, "1063=0.5 1060=link 1061=link 1062=link"},
    {1029506, "1080=0.5"},
    {1029507, "1093=1 1094=0.255 1095=0.9"},
    {1029513, "1130=link 1131=gradient 1134=(1,0,0) 1136=(1,1,1)"},
    {1029508,
     "1100=text 1108=file 1101=link 1109=1 1110=link 1111=link 1102=2.2 1104=off 1105=i0 1113=on 1114=off 991=off "
     "2000=i0 2001=i0 2002=25 1106=1 1107=1"},
    {1029514, ""},
    {1029523,
     "1120=link 1122=link 1124=link 1125=link 1135=link 1131=1 1132=0 1133=0.5 1134=0.5 1136=i2 1123=5 1126=1 1127=1 1128=1"},
    {1029516, "1140=link 1141=link"},
    {1029518, "1210=link 1211=link 1214=link 1219=0.9 1220=0 1221=0.5 1223=i2 1212=3 1215=1 1216=1 1217=1"},
    {1029520, "1261=i0 1251=off 1252=0 1253=0 1254=0 1255=0 1256=0 1257=0 1258=1 1259=1 1260=1"},
    {1029522,
     "1220=link 1221=link 1224=link 1228=link 1231=link 1232=1 1233=0 1234=0.5 1235=i2 1237=on 1238=off 1239=1 1222=3 "
     "1225=1 1226=1 1227=1 1230=(0,0,0)"},
    {1033698, "1226=i0 1225=i5 1227=off 1230=0.5 1231=1 1232=0.01 1228=1 1229=0 1236=(0,0,0) 1223=link 1224=link"},
    {1029510, "2000=link 2001=0.01 2002=0.0001"},
    {1029509, "2020=link 2021=link 2023=link 2022=0 2024=100 2025=1000"},
    {1029641, "2020=6500 2021=100 2022=on 2023=link 2024=link 2025=(0,0,0) 2026=100 2027=off 2028=on"},
    {1029642, "2170=link 2171=100 2172=link 2173=(0,0,0) 2174=100 2175=off 2176=on"},
    {1029975, "1240=1 1241=1 1242=1 1243=off"},
    {1031901, "2051=i8 2050=link 2052=10 2053=0 2054=0"},
    {1030961,
     "1264=i4 1266=0 1267=0 1268=0 1269=1 1270=1 1271=1 1272=0 1273=0 1274=0 1275=off 1260=(0,0,0) 1262=(0,0,0) "
     "1263=(0,0,0) 1261=(1,1,1) 1265=i0"},
    {1031460, "1360=i2 1361=i1 1367=i4 1387=link 1369=0 1370=0 1371=0 1372=1 1373=1 1374=1 1375=0 1376=0 1377=0"},
    {1031605, "1400=link"},
    {1032069, "1500=1"},
    {1034143, "3020=off"},
};

// What is wrong with the entry of the container against the notation; empty when nothing.
std::string checkEntry(const BaseContainer& bc, Int32 id, const std::string& value)
{
    // The raw entry tells an id that was never set from one set to zero or off; a typed getter
    // would return its default for both.
    const GeData* d = bc.GetDataPointer(id);
    if (d == nullptr)
        return "missing";
    const Int32 t = d->GetType();
    // The word values come before the number cases, because std::stod at the end throws on text
    // that is no number. ForceGetLink needs no document.
    if (value == "link")
        return t == DA_ALIASLINK && d->GetBaseLink()->ForceGetLink() == nullptr ? "" : "no empty link";
    if (value == "text")
        return t == DA_STRING && !d->GetString().Content() ? "" : "no empty text";
    if (value == "file")
        return t == DA_FILENAME && !d->GetFilename().Content() ? "" : "no empty file name";
    // For the gradient and the preview only the presence of the custom data is checked, not what
    // it contains.
    if (value == "gradient")
        return d->GetCustomDataType(CUSTOMDATATYPE_GRADIENT) ? "" : "no gradient";
    if (value == "preview")
        return d->GetCustomDataType(CUSTOMDATATYPE_MATPREVIEW) ? "" : "no preview data";
    // Only the type is compared, since the table gives no fixed number for a clock value.
    if (value == "clock")
        return t == DA_REAL ? "" : "no time";
    // A Bool lies in the container as a DA_LONG of 1 or 0, so "on" would also accept an Int32
    // start value of 1.
    if (value == "on" || value == "off")
        return t == DA_LONG && d->GetInt32() == (value == "on" ? 1 : 0) ? "" : "not " + value;
    // The words that may start a value are handled above, so a leading i marks an integer here:
    // "i2510" drops its first letter and compares 2510 with the stored Int32.
    if (value[0] == 'i')
        return t == DA_LONG && d->GetInt32() == std::stoi(value.substr(1)) ? "" : "int " + std::to_string(d->GetInt32());
    if (value[0] == '(')
    {
        // "(0.9,0.5,0)" would fill x, y and z with 0.9, 0.5 and 0. The comparison is exact in all
        // three components.
        Vector64 v;
        std::sscanf(value.c_str(), "(%lf,%lf,%lf)", &v.x, &v.y, &v.z);
        return t == DA_VECTOR && d->GetVector() == v ? "" : "vector " + String::VectorToString(d->GetVector()).GetStdString();
    }
    // Exact equality works because "0.255" parsed here gives the same double as the literal 0.255
    // in code; a start value that is computed could differ in its last bit. An Int32 0 where a
    // Float 0 is expected fails on the type.
    return t == DA_REAL && d->GetFloat() == std::stod(value) ? "" : "float " + std::to_string(d->GetFloat());
}

// Base of the tests that need registered plug-ins and a material to carry shaders.
class ShaderFamilyTest : public PluginTest
{
protected:
    void SetUp() override
    {
        // Registration comes first, as the material below can only be created once its type is
        // known to the host. A failure here is fatal, so GoogleTest skips the test body.
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        material = makeNode<BaseMaterial>(ID_ZIZUZA_MATERIAL);
        doc->InsertMaterial(material);
    }

    // A shader of the type in the material's tree.
    BaseShader* shader(Int32 type)
    {
        // The material takes ownership on insertion, so the tests do not free these shaders. Each
        // call adds another one, which lets a test compare a used shader with a fresh one of the
        // same type.
        auto* s = makeNode<BaseShader>(type);
        material->InsertShader(s);
        return s;
    }

    // Passed to GetLink to resolve links and to InitRenderStruct for the preview renders.
    BaseDocument* doc = nullptr;
    // Also serves as the linked object that is not a shader, where a test needs a link that is set
    // but holds something else.
    BaseMaterial* material = nullptr;
};

// The plug-in's start registers the materials and shaders at their places, each with its name
// and a description that loads without a fault.
TEST_F(PluginEngineTest, StartRegistersTheMaterialsAndShadersInTheirOrder)
{
    // The system initialisation message has to be answered with true before the start is run.
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    std::vector<Int32> materials, shaders;
    // The ids are collected as the host lists them, so moving one registration call in the start
    // breaks the comparisons below even when nothing is missing.
    for (const PluginEntry* e : PluginsOfKind(PluginKind::Material))
        materials.push_back(e->id);
    for (const PluginEntry* e : PluginsOfKind(PluginKind::Shader))
        shaders.push_back(e->id);
    EXPECT_EQ(materials, (std::vector<Int32> {1029501, 1029622, 1029623}));
    EXPECT_EQ(shaders, (std::vector<Int32> {1029504, 1029507, 1029506, 1029508, 1029503, 1029518, 1029522, 1033698, 1029523, 1029505,
                                            1029511, 1029512, 1029517, 1029515, 1029516, 1029514, 1029510, 1029509, 1029641, 1029642,
                                            1029975, 1029520, 1030961, 1031460, 1029513, 1031605, 1031901, 1032069, 1034143}));
    // A sample of the info flags, not all plug-ins. The values with the top bit set are written as
    // unsigned and cast, because they do not fit a positive Int32.
    const std::vector<std::pair<Int32, Int32>> info = {{1029501, 1}, {1029622, Int32(0x80000001u)}, {1029623, 0}, {1029510, 0},
                                                       {1029641, 0}, {1031901, 0}, {1029504, Int32(0x80000000u)}};
    for (const auto& [id, flags] : info)
        EXPECT_EQ(FindPlugin(id)->info, flags) << id;
    // Taken after the start, so only messages logged while the descriptions load count as faults.
    const size_t consoleBefore = session->console().size();
    // The materials join the list only now, after its order was compared; earlier they would break
    // the expected shader order.
    for (Int32 id : materials)
        shaders.push_back(id);
    for (Int32 id : shaders)
    {
        const PluginEntry* e = FindPlugin(id);
        EXPECT_TRUE(e->name.Content()) << id << " has no name";
        AutoAlloc<Description> description;
        EXPECT_TRUE(description->LoadDescription(id)) << id;
        EXPECT_GT(description->HostElementCount(), 1) << id;
    }
    // The text after << is evaluated only on failure, so back() is not called when the console is
    // empty and stays so.
    EXPECT_EQ(session->console().size(), consoleBefore) << session->console().back();
    // The shown name and the description's resource name are separate strings: one with a blank,
    // one without.
    EXPECT_EQ(FindPlugin(1029511)->name, String("Clamp Texture"));
    EXPECT_EQ(FindPlugin(1029511)->description, String("ClampTexture"));
    EXPECT_EQ(session->recorded("AddUserPreviewScene").size(), 1u);
}

// Creates one node of each type and compares its container with the table in both directions: each
// listed entry must match, and nothing else may be present.
TEST_F(ShaderFamilyTest, NewNodesHoldTheirStartValues)
{
    // Three materials and twenty-nine shaders; a new member of the family needs a row here and a
    // new total.
    ASSERT_EQ(std::size(kDefaults), 32u);
    for (const Defaults& d : kDefaults)
    {
        SCOPED_TRACE(d.type);
        BaseList2D* node = makeNode(d.type);
        ASSERT_NE(node, nullptr);
        const BaseContainer& bc = *node->GetDataInstance();
        std::istringstream entries(d.entries);
        std::string entry;
        Int32 count = 0;
        while (entries >> entry)
        {
            // For "1277=0.5" the sign is at position 4, giving id 1277 and the value text "0.5".
            const size_t eq = entry.find('=');
            const Int32 id = std::stoi(entry.substr(0, eq));
            EXPECT_EQ(checkEntry(bc, id, entry.substr(eq + 1)), "") << id;
            ++count;
        }
        // With every listed id found above, an equal count proves that the container has no
        // further entry.
        EXPECT_EQ(bc.GetDataCount(), count) << "entries beyond the start values";
        // This node was never inserted into a document or a tree, so the test still owns it.
        BaseList2D::Free(node);
    }
}

// A button acts while its link is empty and never again; a link to any object counts as full.
TEST_F(ShaderFamilyTest, AddInputButtonsFillOnlyEmptyLinks)
{
    struct Case
    {
        Int32 type, button, link, made;
        Float value;
    };
    // The first row reads: button 1046 of the clamp texture puts a Float texture holding 1.0 into
    // link 1040. The value is compared for Float textures only; in the transform and projection
    // rows the 0.0 is a filler, while in the Gaussian row it is the expected number.
    const Case cases[] = {
        {ID_CLAMP_TEXTURE, 1046, 1040, ID_FLOAT_TEXTURE, 1.0},    {ID_CLAMP_TEXTURE, 1048, 1042, ID_FLOAT_TEXTURE, 0.5},
        {ID_GAUSSIAN_SPECTRUM, 1097, 1091, ID_FLOAT_TEXTURE, 0.0}, {ID_NOISE_TEXTURE, 1239, 1222, ID_FLOAT_TEXTURE, 0.5},
        {ID_MARBLE_TEXTURE, 1147, 1130, ID_TRANSFORM, 0.0},        {ID_CHECKS_MIX_TEXTURE, 1039, 1034, ID_TEXTURE_PROJECTION, 0.0},
        {ID_RIDGED_FRACTAL, 1224, 1218, ID_TRANSFORM, 0.0},        {ID_IMAGE_TEXTURE, 1120, 1101, ID_FLOAT_TEXTURE, 1.0},
        {ID_IMAGE_TEXTURE, 1118, 1111, ID_TEXTURE_PROJECTION, 0.0}, {ID_MIX_TEXTURE, 1134, 1130, ID_FLOAT_TEXTURE, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.type << " button " << c.button);
        BaseShader* s = shader(c.type);
        session->pressDescriptionButton(s, c.button);
        BaseList2D* made = s->GetDataInstance()->GetLink(c.link, doc);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetType(), c.made);
        EXPECT_EQ(made->GetUp(), s) << "a child of the shader";
        if (c.made == ID_FLOAT_TEXTURE)
            EXPECT_EQ(made->GetDataInstance()->GetFloat(FLOATTEXTURE_VALUE), c.value);
        // The second press must leave the same node in the link and add no sibling: the first
        // child is still the made shader and nothing follows it.
        session->pressDescriptionButton(s, c.button);
        EXPECT_EQ(s->GetDataInstance()->GetLink(c.link, doc), made);
        EXPECT_EQ(s->GetDown(), made);
        EXPECT_EQ(made->GetNext(), nullptr);

        // A fresh shader whose link is filled by hand with the material. The button must neither
        // replace that link nor leave a new child behind, though the description of most members
        // would treat such a link as empty.
        BaseShader* full = shader(c.type);
        full->GetDataInstance()->SetLink(c.link, material);
        session->pressDescriptionButton(full, c.button);
        EXPECT_EQ(full->GetDataInstance()->GetLink(c.link, doc), material);
        EXPECT_EQ(full->GetDown(), nullptr);
    }
}

// The transform button frees the transforms below the texture, linked or not, before it links
// its own, but not the one a projection links.
TEST_F(ShaderFamilyTest, ATransformButtonFreesOlderTransforms)
{
    // All three helpers become direct children of the marble texture. The projection's transform
    // is therefore a sibling of the projection, and only link 1365 distinguishes it from the stray
    // one.
    BaseShader* marble = shader(ID_MARBLE_TEXTURE);
    auto* stray = makeNode<BaseShader>(ID_TRANSFORM);
    auto* projection = makeNode<BaseShader>(ID_TEXTURE_PROJECTION);
    auto* projectionTransform = makeNode<BaseShader>(ID_TRANSFORM);
    for (BaseShader* s : {stray, projection, projectionTransform})
        s->InsertUnderLast(marble);
    projection->GetDataInstance()->SetLink(1365, projectionTransform);
    marble->GetDataInstance()->SetLink(1135, projection);
    // The press frees the stray shader, so its plain pointer must not be used afterwards; a
    // BaseLink turns null when its target is gone.
    BaseLink strayLink;
    strayLink.SetLink(stray);
    session->pressDescriptionButton(marble, 1147);
    EXPECT_EQ(strayLink.ForceGetLink(), nullptr);
    BaseList2D* made = marble->GetDataInstance()->GetLink(1130, doc);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), ID_TRANSFORM);
    EXPECT_EQ(projectionTransform->GetUp(), marble);
    // The new transform is inserted behind the children that survive, the projection and its own
    // transform.
    EXPECT_EQ(marble->GetDownLast(), made);
}

// Either the element that adds a texture or the link shows; a single-id request touches only
// the element asked for.
TEST_F(ShaderFamilyTest, DescriptionsShowTheAddElementOrTheLink)
{
    // The three inputs get three states: 1040 holds a real shader, 1041 links the material and
    // 1042 stays empty. Only the first shows its link; the other two show their add elements 1050
    // and 1051.
    BaseShader* clamp = shader(ID_CLAMP_TEXTURE);
    session->pressDescriptionButton(clamp, 1046);
    clamp->GetDataInstance()->SetLink(1041, material);  // not a shader: counts as empty
    std::unique_ptr<Description> d = session->showDescription(clamp);
    const std::vector<std::pair<Int32, bool>> hidden = {{1049, true}, {1040, false}, {1050, false}, {1041, true}, {1051, false}, {1042, true}};
    for (const auto& [id, hide] : hidden)
        EXPECT_EQ(d->HostIsHidden(DescID(id)), hide) << id;

    // Input 1040 is full, so a complete request would hide its add element 1049, as seen above.
    // That 1049 stays visible here proves the single-id filter.
    Description single;
    const DescID asked(1050);
    single.HostSetSingleDescID(&asked);
    ASSERT_TRUE(clamp->GetDescription(&single, DESCFLAGS_DESC_0));
    EXPECT_FALSE(single.HostIsHidden(DescID(1049))) << "not asked for";
    EXPECT_FALSE(single.HostIsHidden(DescID(1050)));
    EXPECT_FALSE(single.HostIsHidden(DescID(1040)));

    // The Gaussian spectrum counts any linked object.
    BaseShader* gauss = shader(ID_GAUSSIAN_SPECTRUM);
    // The same material link that left the clamp texture's input empty hides the add element here
    // and shows the link. Element 1100 belongs to an input that was left alone.
    gauss->GetDataInstance()->SetLink(1090, material);
    d = session->showDescription(gauss);
    EXPECT_TRUE(d->HostIsHidden(DescID(1099)));
    EXPECT_FALSE(d->HostIsHidden(DescID(1090)));
    EXPECT_FALSE(d->HostIsHidden(DescID(1100)));

    BaseShader* displacement = shader(ID_ZIZUZA_DISPLACEMENT);
    d = session->showDescription(displacement);
    EXPECT_FALSE(d->HostIsHidden(DescID(2053)));
    EXPECT_TRUE(d->HostIsHidden(DescID(2054)));
}

// What the host's preview of each kind of member shows, between InitRender and FreeRender.
TEST_F(ShaderFamilyTest, PreviewColours)
{
    struct Case
    {
        Int32 type;
        Int32 id;  // a value set before the render, 0 for none
        GeData value;
        Vector64 colour;
    };
    // Rows with id 0 render with the start values, so the second RGB row expects the 0.9 grey of
    // the defaults table. A single number fills all three components, and a value above 1, such as
    // 3.0, must come back unclamped.
    const Case cases[] = {
        {ID_RANDOM_COLOR, 1500, GeData(3.0), Vector64(3.0)},
        {ID_FLOAT_TEXTURE, 1080, GeData(2.0), Vector64(2.0)},
        {ID_RGB_SPECTRUM, 1200, GeData(Vector64(0.1, 0.2, 0.3)), Vector64(0.1, 0.2, 0.3)},
        {ID_RGB_SPECTRUM, 0, GeData(), Vector64(0.9)},
        {ID_FALLOFF_MAP, 0, GeData(), Vector64(1, 0, 0)},
        {ID_DIRT_TEXTURE, 0, GeData(), Vector64(1, 0, 0)},
        {ID_TEXTURE_PROJECTION, 0, GeData(), Vector64(0.0)},
        {ID_REF_SHADER, 0, GeData(), Vector64(0.0)},
        {ID_POLYGON_SIDE, 0, GeData(), Vector64(0.0)},
        {ID_MARBLE_TEXTURE, 0, GeData(), Vector64(1.0)},
        {ID_TRANSFORM, 0, GeData(), Vector64(1.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        BaseShader* s = shader(c.type);
        // Values go in before InitRender, because some members, such as the RGB spectrum and the
        // random colour, answer Output from a field and not from the container.
        if (c.id != 0)
            s->GetDataInstance()->SetData(c.id, c.value);
        InitRenderStruct irs(doc);
        ASSERT_EQ(s->InitRender(irs), INITRENDERRESULT_OK);
        ChannelData cd;
        EXPECT_EQ(s->Sample(&cd), c.colour);
        s->FreeRender();
    }
    // A colour missing at the render's start previews black.
    BaseShader* rgb = shader(ID_RGB_SPECTRUM);
    rgb->GetDataInstance()->RemoveData(1200);
    InitRenderStruct irs(doc);
    rgb->InitRender(irs);
    ChannelData cd;
    EXPECT_EQ(rgb->Sample(&cd), Vector64(0.0));
}

// The rows a projection or a transform shows follow its kinds; the resets keep what they keep.
TEST_F(ShaderFamilyTest, ProjectionAndTransformShowTheRowsTheirKindsUse)
{
    // A new projection starts with kind 2, the mesh UV case, which is the one that hides group
    // 1391 and shows 1388.
    BaseShader* projection = shader(ID_TEXTURE_PROJECTION);
    std::unique_ptr<Description> d = session->showDescription(projection);
    EXPECT_TRUE(d->HostIsHidden(DescID(1391))) << "mesh UV";
    EXPECT_TRUE(d->HostIsHidden(DescID(1390)));
    EXPECT_FALSE(d->HostIsHidden(DescID(1388)));
    struct Kind
    {
        Int32 kind;
        const char* title;
    };
    // Kind 9 has no title of its own, yet the group still shows, with an empty name.
    for (const Kind& k : {Kind {0, "Box"}, Kind {1, "Cylindrical"}, Kind {3, "Perspective"}, Kind {4, "Sphere"}, Kind {5, "XYZ to UVW"}, Kind {9, ""}})
    {
        session->setParameter(projection, DescID(1360), GeData(k.kind));
        d = session->showDescription(projection);
        BaseContainer group;
        // The title is set while the description is built, so it is read from the group's entry in
        // the new description and not from the node.
        ASSERT_TRUE(d->GetParameter(DescID(1391), group, nullptr));
        EXPECT_EQ(group.GetString(DESC_NAME).GetStdString(), k.title);
        EXPECT_FALSE(d->HostIsHidden(DescID(1391)));
        EXPECT_TRUE(d->HostIsHidden(DescID(1388)));
    }
    struct Rows
    {
        Int32 kind;
        std::vector<bool> hidden;  // rotation, scale, translation
    };
    // Kind 1 shows only the rotation, kind 2 only the scale, 0 and 4 show all three, and the
    // unknown kind 7 none. Transform and projection must agree although they use different ids.
    const Rows rows[] = {{1, {false, true, true}}, {2, {true, false, true}}, {0, {false, false, false}}, {4, {false, false, false}}, {7, {true, true, true}}};
    BaseShader* transform = shader(ID_TRANSFORM);
    for (const Rows& r : rows)
    {
        SCOPED_TRACE(r.kind);
        session->setParameter(transform, DescID(1264), GeData(r.kind));
        session->setParameter(projection, DescID(1367), GeData(r.kind));
        d = session->showDescription(transform);
        std::unique_ptr<Description> p = session->showDescription(projection);
        EXPECT_EQ((std::vector<bool> {d->HostIsHidden(DescID(1277)), d->HostIsHidden(DescID(1278)), d->HostIsHidden(DescID(1279))}), r.hidden);
        EXPECT_EQ((std::vector<bool> {p->HostIsHidden(DescID(1395)), p->HostIsHidden(DescID(1396)), p->HostIsHidden(DescID(1397))}), r.hidden);
    }
    // Uniform scale shows scale X alone.
    session->setParameter(transform, DescID(1275), GeData(Int32(1)));
    // Both nodes still hold kind 7 from the loop, which hides their scale groups. The rows inside
    // keep their own flags, so scale X counts as visible here.
    session->setParameter(projection, DescID(1389), GeData(Int32(1)));
    projection->GetDataInstance()->SetLink(1365, transform);
    d = session->showDescription(transform);
    std::unique_ptr<Description> p = session->showDescription(projection);
    EXPECT_EQ((std::vector<bool> {d->HostIsHidden(DescID(1269)), d->HostIsHidden(DescID(1270)), d->HostIsHidden(DescID(1271))}),
              (std::vector<bool> {false, true, true}));
    EXPECT_EQ((std::vector<bool> {p->HostIsHidden(DescID(1372)), p->HostIsHidden(DescID(1373)), p->HostIsHidden(DescID(1374))}),
              (std::vector<bool> {false, true, true}));
    EXPECT_TRUE(p->HostIsHidden(DescID(1393))) << "a transform shader is linked";
    EXPECT_FALSE(p->HostIsHidden(DescID(1394)));

    // One value from each group of three is set to 7, which is neither 0 nor 1, so a reset that
    // did nothing cannot pass.
    for (Int32 id : {1266, 1269, 1272})
        transform->GetDataInstance()->SetFloat(id, 7.0);
    for (Int32 id : {1369, 1372, 1375})
        projection->GetDataInstance()->SetFloat(id, 7.0);
    session->pressDescriptionButton(transform, 1280);
    session->pressDescriptionButton(projection, 1398);
    const BaseContainer& t = *transform->GetDataInstance();
    const BaseContainer& q = *projection->GetDataInstance();
    // The first and third values of each node return to 0 and the middle one, a scale, to 1, as in
    // the start values.
    EXPECT_EQ((std::vector<Float> {t.GetFloat(1266), t.GetFloat(1269), t.GetFloat(1272), q.GetFloat(1369), q.GetFloat(1372), q.GetFloat(1375)}),
              (std::vector<Float> {0, 1, 0, 0, 1, 0}));
    EXPECT_FALSE(t.GetBool(1275)) << "the transform's reset clears uniform scale";
    EXPECT_TRUE(q.GetBool(1389)) << "the projection's keeps it";
}

} // namespace plugintest
