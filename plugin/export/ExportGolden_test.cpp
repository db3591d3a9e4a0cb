// The export of a fixture scene read back from the engine through the exported interface and
// compared with the arrays kept in testdata/export_golden.txt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "export/ExportTestSupport.h"
#include "export/hairmanager.h"
#include "export/meshcollector.h"
#include "export/mghelper.h"

namespace plugintest {

namespace goldentest {

using exporttest::float2s;
using exporttest::float3s;
using exporttest::floats;
using exporttest::ints;
using exporttest::texts;

// Collects the arrays of a run as text, one line per key: the key, a colon and the values, each
// after a blank. An empty array still gives a line with its key, so a missing array and an empty
// one stay distinct in the comparison.
class Lines
{
public:
    // A value with a blank in it, such as "Clone colours", counts as two words when sameArrays
    // splits the line; this does no harm because both sides are split alike.
    void add(const std::string& key, const std::vector<std::string>& values)
    {
        text_ << key << ":";
        for (const std::string& v : values)
            text_ << " " << v;
        text_ << "\n";
    }
    template <typename T>
    void numbers(const std::string& key, const std::vector<T>& values)
    {
        std::vector<std::string> out;
        for (const T& v : values)
            out.push_back(number(double(v)));
        add(key, out);
    }
    void vectors(const std::string& key, const std::vector<Zizuza::Vec3<float>>& values)
    {
        numbers(key, exporttest::flat(values));
    }
    void vectors(const std::string& key, const std::vector<Zizuza::Vec2<float>>& values)
    {
        std::vector<float> f;
        for (const auto& v : values)
            f.insert(f.end(), {v.x, v.y});
        numbers(key, f);
    }
    std::string str() const { return text_.str(); }

private:
    static std::string number(double v)
    {
        char buffer[32];
        // Nine significant digits are enough to restore any float exactly. The test v == 0.0 also
        // holds for negative zero, which is therefore written as 0 and not as -0.
        std::snprintf(buffer, sizeof buffer, "%.9g", v == 0.0 ? 0.0 : v);
        return buffer;
    }
    std::ostringstream text_;
};

// Same keys in the same order; numbers within a relative 1e-5, texts equal.
::testing::AssertionResult sameArrays(const std::string& actual, const std::string& golden)
{
    std::istringstream a(actual), g(golden);
    std::string la, lg;
    for (int line = 1;; ++line)
    {
        // Both streams are read before either result is tested, so they advance together and a
        // text that ends early is noticed on the first line it lacks.
        const bool moreA = bool(std::getline(a, la)), moreG = bool(std::getline(g, lg));
        if (!moreA && !moreG)
            return ::testing::AssertionSuccess();
        if (moreA != moreG)
            return ::testing::AssertionFailure() << "line " << line << ": " << (moreA ? la : lg) << " has no counterpart";
        std::istringstream ta(la), tg(lg);
        std::string wa, wg;
        while (true)
        {
            const bool hasA = bool(ta >> wa), hasG = bool(tg >> wg);
            if (!hasA && !hasG)
                break;
            if (hasA != hasG)
                return ::testing::AssertionFailure() << "line " << line << " differs in length: " << la;
            char* endA = nullptr;
            char* endG = nullptr;
            const double na = std::strtod(wa.c_str(), &endA), ng = std::strtod(wg.c_str(), &endG);
            // A word is a number only if strtod consumed it to its end; a key such as "normals:"
            // is not and must match exactly.
            const bool numbers = *endA == '\0' && *endG == '\0' && !wa.empty() && !wg.empty();
            // The tolerance never falls below 1e-5 in absolute terms: a golden 100 allows a
            // difference of 0.001, while a golden 0.01 still allows 1e-5. Values near zero would
            // otherwise fail on rounding noise.
            if (numbers ? std::fabs(na - ng) > 1e-5 * std::max(1.0, std::fabs(ng)) : wa != wg)
                return ::testing::AssertionFailure() << "line " << line << ": " << wa << " where the golden arrays have " << wg << "\n  " << la;
        }
    }
}

// Runs the export's own collector on one object and returns a copy of the first record, as the
// list ends with the call. The object must yield at least one record.
HierarchyData walked(BaseDocument* doc, BaseObject* op)
{
    GeDynamicArray<HierarchyData> list;
    realObjCollector(doc, &list, op, HierarchyData(1), -1);
    return list[0];
}

} // namespace goldentest

using namespace goldentest;

// Textured quads with a second material on a selection, textured triangles, a cloner whose
// clones an effector colours (mesh group 0, so the mesh carries UV set 3), a hair object and a
// closed spline rendered as hair.
TEST_F(ExportEngineTest, TheFixtureSceneExportsItsGoldenArrays)
{
    SceneBuilder scene(doc);
    scene.material("Red").material("Blue").material("Clone colours").shader(2001, Xmgcolor);
    BaseShader* cloneShader = scene.lastShader();
    // Nodes are printed by label because their addresses change from run to run. An unconnected
    // pin reads as a null node and gets a label of its own.
    std::map<Zizuza::ApiNode*, std::string> labels {{matManager->defaultMaterial, "default"}, {nullptr, "none"}};
    for (const char* name : {"Red", "Blue"})
        labels[link(scene.materialNamed(name))] = name;
    labels[link(scene.materialNamed("Clone colours"))] = "Clone colours";
    // Index 2 counts the links made just above: Red 0, Blue 1, Clone colours 2. Another link added
    // before them would shift it.
    Zizuza::ApiNode* image = matManager->convertZizuzaNodes(nullptr, P_UNKNOWN, cloneShader, matManager->getMatLink(2));
    ASSERT_NE(image, nullptr);

    BaseContainer red;
    red.SetFloat(TEXTURETAG_TILESX, 2.0);
    red.SetFloat(TEXTURETAG_OFFSETY, 0.25);
    TagSpec redTag = texture("Red");
    redTag.data = red;
    BaseContainer onS;
    onS.SetString(TEXTURETAG_RESTRICTION, String("S"));
    TagSpec blueOnS = texture("Blue");
    blueOnS.data = onS;
    scene.polygon("Quads", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {200, 0, 0}, {200, 100, 0}},
                  {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 5, 2)})
        .at(Vector64(0, 0, 50))
        .tag(redTag)
        .tag(blueOnS);
    BaseObject* quads = scene.objectNamed("Quads");
    UVWTag* quadUvs = UVWTag::Alloc(2);
    // The UVs follow the corner order of each polygon. Both quads have u = 0.5 at their shared
    // points 1 and 2, so the common edge is not a UV seam.
    quadUvs->GetDataAddressW()[0] = UVWStruct {{0, 0, 0}, {0.5, 0, 0}, {0.5, 1, 0}, {0, 1, 0}};
    quadUvs->GetDataAddressW()[1] = UVWStruct {{0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, 1, 0}};
    quads->InsertTag(quadUvs);
    // The tag's name has to equal the restriction S of the Blue texture tag. Only polygon 1 is
    // selected, which limits Blue to the second quad and leaves the first to Red.
    auto* selection = static_cast<SelectionTag*>(quads->MakeTag(Tpolygonselection));
    selection->SetName(String("S"));
    selection->GetBaseSelect()->Select(1);
    // Point 3 lies at z = 25, off the plane of the other three, so the two triangles have
    // different face normals along their shared edge.
    scene.polygon("Tris", {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {50, 50, 25}}, {CPolygon(0, 1, 2), CPolygon(1, 3, 2)})
        .rotated(Vector64(0.5, 0, 0))
        .tag(tagOf(Tphong, [] {
            BaseContainer phong;
            phong.SetBool(PHONGTAG_PHONG_ANGLELIMIT, true);
            phong.SetFloat(PHONGTAG_PHONG_ANGLE, 80.0);
            return phong;
        }()))
        .tag(texture("Blue"));
    UVWTag* triUvs = UVWTag::Alloc(2);
    // A CPolygon built from three points repeats the third as its fourth, which marks a triangle;
    // the fourth UV is just a filler.
    triUvs->GetDataAddressW()[0] = UVWStruct {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}};
    triUvs->GetDataAddressW()[1] = UVWStruct {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {}};
    scene.objectNamed("Tris")->InsertTag(triUvs);
    scene.effector("Paint", Vector64(), Vector64(1.0), Vector64(0.2, 0.4, 0.6));
    scene.cloner("Cloner", 3, Vector64(0, 0, 30)).tag(texture("Clone colours")).begin().polygon("Leaf", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}},
                                                                                              {CPolygon(0, 1, 2)});
    scene.end();
    scene.linkList("Cloner", ID_MG_MOTIONGENERATOR_EFFECTORLIST, {"Paint"});
    BaseContainer asHair;
    asHair.SetInt32(1303, 1);
    asHair.SetFloat(1305, 2.0);
    scene.hair("Hair", 3, 2, 40.0).at(Vector64(0, 0, -100));
    scene.spline("Loop", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true).tag(tagOf(ID_ZIZUZA_OBJECT_TAG, asHair));
    // Evaluates the scene so that the generators build their caches; the loop over the clones
    // below starts from the cloner's cache.
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);

    // The walk of the export: the two objects, the clones of the cloner's cache with the
    // generator's entry and their scene-wide numbers.
    GeDynamicArray<HierarchyData> group0;
    group0.Push(walked(doc, quads));
    group0.Push(walked(doc, scene.objectNamed("Tris")));
    mgManager->reset();
    HierarchyData cloner = walked(doc, scene.objectNamed("Cloner"));
    // The generator is registered before the loop because every clone's record starts as a copy of
    // this one and uses its mgHelper.
    ASSERT_NE(mgManager->addGenerator(&cloner), nullptr);
    for (BaseObject* clone = cloner.object->GetCache()->GetDown(); clone != nullptr; clone = clone->GetNext())
    {
        HierarchyData rec = cloner;
        rec.object = clone;
        rec.matrix = clone->GetMg();
        setHDATAVisibility(doc, clone, rec);
        findCloneIndex(&rec);
        // Turns the number within the generator into the scene-wide one: clone 1 of a generator
        // whose firstClone is 3 becomes 4.
        rec.cloneIndex += rec.mgHelper->firstClone;
        mgManager->extraUv = 1;
        group0.Push(rec);
    }
    mgManager->generateColors(0);

    meshCollector->freeBuffer();
    meshCollector->setNodeGraph(nullptr);
    Zizuza::ApiNode* mesh = meshCollector->createCollectedMesh(group0, 0.01f, 1);
    ASSERT_NE(mesh, nullptr);
    // Completes the mesh, so the arrays are read back only after this call.
    meshCollector->finishAndSendCollectedMesh();

    GeDynamicArray<HierarchyData> hairs;
    hairs.Push(walked(doc, scene.objectNamed("Hair")));
    hairs.Push(walked(doc, scene.objectNamed("Loop")));
    Zizuza::ApiNode* hairGroup = hairMngr->generateHairs(doc, nullptr, 11, 0.01, 0, 0, hairs, false);
    ASSERT_NE(hairGroup, nullptr);

    // The order of the calls from here on is the line order of the golden file; a key added, moved
    // or renamed here needs the same change there.
    Lines out;
    out.add("mesh", {mesh->name()});
    out.vectors("vertices", float3s(mesh, A_VERTICES));
    out.numbers("vertices per polygon", ints(mesh, A_VERTICES_PER_POLY));
    out.numbers("vertex indices", ints(mesh, A_POLY_VERTEX_INDICES));
    out.vectors("normals", float3s(mesh, A_NORMALS));
    out.numbers("normal indices", ints(mesh, A_POLY_NORMAL_INDICES));
    out.vectors("uvws", float3s(mesh, A_UVWS));
    out.numbers("uvw indices", ints(mesh, A_POLY_UVW_INDICES));
    out.vectors("uvws 3", float3s(mesh, A_UVWS_3));
    out.numbers("uvw indices 3", ints(mesh, A_POLY_UVW_INDICES_3));
    out.numbers("material indices", ints(mesh, A_POLY_MATERIAL_INDICES));
    out.numbers("object indices", ints(mesh, A_POLY_OBJECT_INDICES));
    out.add("object names", texts(mesh, A_OBJECT_NAMES));
    out.add("material names", texts(mesh, A_MATERIAL_NAMES));
    std::vector<std::string> pins;
    for (Zizuza::ApiNode* node : exporttest::pinNodes(mesh))
        pins.push_back(labels.count(node) ? labels[node] : "other");
    out.add("material pins", pins);
    out.numbers("clone image size", std::vector<int> {image->getInt2(A_SIZE).x, image->getInt2(A_SIZE).y});
    const Zizuza::ApiArray<unsigned char> bytes = image->getByteArray(A_BUFFER);
    // Sixteen floats are four pixels of four channels, 64 bytes in all. They are copied because
    // the engine hands the image out as bytes; a shorter buffer leaves the zeros in place.
    std::vector<float> firstPixels(16, 0.0f);
    if (bytes.size >= 64)
        std::memcpy(firstPixels.data(), bytes.data, 64);
    out.numbers("clone pixels 0-3", firstPixels);
    out.numbers("hair meshes", std::vector<int> {hairGroup->getInt(A_PIN_COUNT)});
    // One hair mesh is expected for each record pushed above, the hair object first and the spline
    // second.
    for (unsigned i = 0; i < 2; ++i)
    {
        Zizuza::ApiNode* hair = hairGroup->connectedNodeIx(i);
        ASSERT_NE(hair, nullptr);
        out.add("hair", {hair->name()});
        out.vectors("hair vertices", float3s(hair, A_HAIR_VERTICES));
        out.numbers("vertices per hair", ints(hair, A_VERTICES_PER_HAIR));
        out.numbers("hair thickness", floats(hair, A_HAIR_THICKNESS));
        out.vectors("hair uvs", float2s(hair, A_HAIR_UVS));
        out.numbers("hair material indices", ints(hair, A_HAIR_MATERIAL_INDICES));
        out.numbers("hair object indices", ints(hair, A_HAIR_OBJECT_INDICES));
        out.add("hair object names", texts(hair, A_OBJECT_NAMES));
        out.add("hair material names", texts(hair, A_MATERIAL_NAMES));
    }

    std::ifstream file(ZIZUZA_SOURCE_DIR "/plugin/export/testdata/export_golden.txt");
    std::stringstream golden;
    golden << file.rdbuf();
    const ::testing::AssertionResult same = sameArrays(out.str(), golden.str());
    if (!same)
    {
        const std::string kept = ::testing::TempDir() + "export_golden.txt";
        // The message names only the first difference, so the whole output is kept for comparison
        // with the golden file. The temporary stream is closed at the end of this statement, so
        // the file is complete before the failure points to it.
        std::ofstream(kept) << out.str();
        ADD_FAILURE() << same.message() << "\nthe arrays of this run are kept at " << kept;
    }
}

} // namespace plugintest
