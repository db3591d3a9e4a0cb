/*
 * Exercises the illumination model, the copying of container ranges, the search for unused
 * materials, their removal, the listing of equal ones and the assignment to an object. The
 * illumination tests fill a VolumeData by hand and let IlluminanceSimple or a material's
 * CalcSurface call the model, so the expected light can be worked out from one angle. The
 * housekeeping tests build a scene, make its document the active one and compare material names in
 * document order, undo step counts and console lines. Materials and objects are looked up by name,
 * so a name must be used once per scene.
 */
#include "core/MaterialHousekeeping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

// A point on a surface facing up, seen from above; lights as the host's render lists them.
class IlluminationTest : public PluginTest
{
protected:
    // Looking along (0, -1, 0) at the normal (0, 1, 0) mirrors the view ray to (0, 1, 0), the
    // normal itself. A light's angle to the normal is therefore also its angle to the highlight,
    // and one cosine gives both the diffuse and the specular expectation.
    void SetUp() override
    {
        vd = VolumeData::Alloc();
        hit = RayObject::Alloc();
        // The hit needs a real object, because the restriction list in the first test names it by
        // this pointer.
        hit->link = BaseObject::Alloc(Onull);
        vd->op = hit;
        vd->bumpn = vd->orign = vd->n = Vector64(0, 1, 0);
        vd->ray.v = Vector64(0, -1, 0);
        // cosc is set by hand and does not follow from ray.v; each case sets it again, so a view
        // from behind needs no other change.
        vd->cosc = 1.0;
    }
    void TearDown() override
    {
        // The object is reachable only through the hit, so its pointer is taken before the hit is
        // freed.
        BaseObject* object = hit->link;
        BaseObject::Free(object);
        RayObject::Free(hit);
        VolumeData::Free(vd);
    }

    // A light at the distance 4 whose direction makes the angle (in degrees) with the normal.
    static RayLight at(Float degrees)
    {
        RayLight light;
        const Float a = degrees * PI / 180.0;
        // For 60 degrees the light stands at about (3.46, 2, 0): its unit direction has the y part
        // 0.5, the cosine the expectations use. The distance 4 must not matter, as the light along
        // the normal is expected to give exactly 1.
        light.m.off = Vector64(std::sin(a), std::cos(a), 0.0) * 4.0;
        return light;
    }

    VolumeData* vd = nullptr;
    RayObject* hit = nullptr;
};

TEST_F(IlluminationTest, DiffuseAndSpecularLightOfEachKind)
{
    // The restricted light keeps a pointer to this list, so the list has to outlive the cases.
    ObjectRestriction specularOnly;
    specularOnly.entries.push_back(ObjectRestriction::Entry {hit->link, true, false});
    struct Case
    {
        const char* what;
        RayLight light;
        Float cosc;
        Vector64 diffuse, specular;
    };
    std::vector<Case> cases;
    cases.push_back({"along the normal", at(0), 1.0, Vector64(1), Vector64(1)});
    // n . l is cos 60 = 0.5, which is the diffuse light; the highlight is 0.5 to the power 5 =
    // 0.03125.
    cases.push_back({"at 60 degrees", at(60), 1.0, Vector64(0.5), Vector64(std::pow(0.5, 5.0))});
    // The contrast exponent acts on the diffuse part alone: 0.5 squared is 0.25, while the
    // highlight stays at 0.03125.
    RayLight contrast = at(60);
    contrast.contrast = 2.0;
    cases.push_back({"contrast 2 at 60 degrees", contrast, 1.0, Vector64(0.25), Vector64(std::pow(0.5, 5.0))});
    RayLight red = at(0);
    red.color = Vector64(1, 0, 0);
    cases.push_back({"a red light", red, 1.0, Vector64(1, 0, 0), Vector64(1, 0, 0)});
    RayLight noDiffuse = at(0);
    noDiffuse.nodiffuse = true;
    cases.push_back({"diffuse switched off", noDiffuse, 1.0, Vector64(), Vector64(1)});
    RayLight noSpecular = at(0);
    noSpecular.nospecular = true;
    cases.push_back({"specular switched off", noSpecular, 1.0, Vector64(1), Vector64()});
    RayLight restricted = at(0);
    restricted.lr = &specularOnly;
    cases.push_back({"restricted to specular on the object", restricted, 1.0, Vector64(), Vector64(1)});
    // The light still stands on the normal's side while cosc says the viewer is on the other: the
    // diffuse light goes, the highlight stays.
    cases.push_back({"seen from behind", at(0), -1.0, Vector64(), Vector64(1)});
    // Left at the default position, like onThePoint below, yet expected to give its full colour:
    // an ambient light needs no light vector.
    RayLight ambient;
    ambient.ambient = true;
    ambient.color = Vector64(0.1, 0.2, 0.3);
    cases.push_back({"ambient", ambient, 1.0, Vector64(0.1, 0.2, 0.3), Vector64()});
    // The diffuse part comes from the host's area calculation here, which for this light along the
    // normal has to give the same 1 as the plain light.
    RayLight area = at(0);
    area.type = RT_LT_AREA;
    cases.push_back({"an area light", area, 1.0, Vector64(1), Vector64(1)});
    RayLight onThePoint;  // its light vector is zero: it reaches nothing
    cases.push_back({"on the point", onThePoint, 1.0, Vector64(), Vector64()});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vd->lights = {c.light};
        vd->cosc = c.cosc;
        // Starting at -1 makes an output that is never written fail, even where black is expected.
        Vector64 d(-1), s(-1);
        vd->IlluminanceSimple(&d, &s, 5.0, SimpleIllumModel, nullptr);
        EXPECT_NEAR((d - c.diffuse).GetLength(), 0.0, 1e-9);
        EXPECT_NEAR((s - c.specular).GetLength(), 0.0, 1e-9);
    }
    // Per channel the diffuse light is 1 + 0.5 + the ambient colour: 1.5 + 0.1, 1.5 + 0.2 and 1.5
    // + 0.3.
    vd->lights = {at(0), at(60), ambient};
    Vector64 d, s;
    vd->IlluminanceSimple(&d, &s, 5.0, SimpleIllumModel, nullptr);
    EXPECT_NEAR((d - Vector64(1.6, 1.7, 1.8)).GetLength(), 0.0, 1e-9) << "the lights add up";
}

// The host's renderer shades the main material and the mix: colour x (diffuse + ambient) +
// specular, the main material with its diffuse colour, the mix in white, each with its own
// volume information flags.
TEST_F(IlluminationTest, ThePluginMaterialsSurfaceForTheHostsRenderer)
{
    ASSERT_TRUE(registerMaterialsAndShaders());
    const struct
    {
        Int32 type;
        Vector64 colour;
        // Unsigned, because 0x80000000 is the top bit, which a positive Int32 cannot hold; the
        // value of GetRenderInfo is cast to match.
        UInt32 renderInfo;
    } cases[] = {{1029501, Vector64(0.5, 0.25, 1.0), 0x4 | 0x8 | 0x200000 | 0x2000000 | 0x4000000},
                 {1029622, Vector64(1.0), 0x200000 | 0x80000000u | 0x4000000 | 0x2000000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        BaseMaterial* material = makeNode<BaseMaterial>(c.type);
        ASSERT_NE(material, nullptr);
        // Both materials get this colour, but the mix is expected to shade in white, so a mix that
        // picked up the entry would fail.
        material->GetDataInstance()->SetVector(2515, Vector64(0.5, 0.25, 1.0));
        auto* data = material->GetNodeData<MaterialData>();
        EXPECT_EQ(UInt32(data->GetRenderInfo(material)), c.renderInfo);
        InitRenderStruct irs;
        ASSERT_EQ(data->InitRender(material, irs), INITRENDERRESULT_OK);
        vd->lights = {at(60)};
        vd->ambient = Vector64(0.1);
        // One diffuse and one specular entry, matching the single light. The diffuse 1.0 has to
        // come back as the material's colour, the specular 2.0 unchanged, which shows that the
        // colour does not tint the highlight.
        VolumeMultipass passes;
        passes.diffuse = {Vector64(1.0)};
        passes.specular = {Vector64(2.0)};
        vd->multipass = &passes;
        data->CalcSurface(material, vd);
        const Vector64 a = c.colour;
        // The light at 60 degrees gives 0.5 and the ambient light 0.1, hence the factor 0.6. The
        // main material's first channel is 0.5 x 0.6 + 0.03125 = 0.33125.
        EXPECT_NEAR((vd->col - (a * Vector64(0.6) + Vector64(std::pow(0.5, 5.0)))).GetLength(), 0.0, 1e-9);
        EXPECT_EQ(passes.materialColor, a);
        EXPECT_EQ(passes.materialSpecularColor, Vector64(1.0));
        EXPECT_EQ(passes.materialSpecular, 0.4);
        EXPECT_NEAR((passes.ambient - a * 0.1).GetLength(), 0.0, 1e-12);
        EXPECT_EQ(passes.diffuse[0], a);
        EXPECT_EQ(passes.specular[0], Vector64(2.0));
        // passes ends with this turn of the loop, so vd must not keep pointing to it.
        vd->multipass = nullptr;
        BaseMaterial::Free(material);
    }
}

TEST_F(PluginTest, ContainerRangesAreCopiedWithBothEnds)
{
    BaseContainer from, to;
    // Each entry's value is its own id, and 2999 and 4001 lie just outside the copied range, so an
    // end that is off by one shows up at once.
    for (Int32 id : {2999, 3000, 3500, 4000, 4001})
        from.SetInt32(id, id);
    // A different type under the same id, so the copy has to replace the entry's type along with
    // its value.
    to.SetString(3500, String("old"));
    to.SetInt32(10, 1);
    EXPECT_TRUE(copyBaseContainer(&from, &to, 3000, 4000));
    EXPECT_EQ(to.GetDataPointer(2999), nullptr);
    EXPECT_EQ(to.GetInt32(3000), 3000);
    EXPECT_EQ(to.GetInt32(3500), 3500) << "an entry there is overwritten";
    EXPECT_EQ(to.GetInt32(4000), 4000);
    EXPECT_EQ(to.GetDataPointer(4001), nullptr);
    EXPECT_EQ(to.GetInt32(10), 1);
    EXPECT_FALSE(copyBaseContainer(nullptr, &to, 0, 1));
    EXPECT_FALSE(copyBaseContainer(&from, nullptr, 0, 1));
}

// A scene of materials and the objects that carry them.
class HousekeepingTest : public PluginTest
{
protected:
    void SetUp() override
    {
        // Registration comes before any scene is built, since the tests create materials of the
        // plug-in's own types.
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = scene.document();
        // removeUnusedMaterials and findDoubleMaterials take no document and work on the active
        // one.
        SetActiveDocument(doc);
    }
    // The first material of that name in document order, or null when there is none; the tests
    // pass the result on without checking it.
    BaseMaterial* named(const char* name) const
    {
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            if (m->GetName() == String(name))
                return m;
        return nullptr;
    }
    std::vector<std::string> names(const GeDynamicArray<BaseMaterial*>& list) const
    {
        std::vector<std::string> out;
        for (BaseMaterial* m : list)
            out.push_back(m->GetName().GetStdString());
        return out;
    }
    std::vector<std::string> documentMaterials() const
    {
        GeDynamicArray<BaseMaterial*> all;
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            all.Push(m);
        return names(all);
    }
    std::vector<std::string> unused(Int32 renderVisibleOnly)
    {
        // second only fills the parameter. The 0 in the call leaves objects with node bit 78 in
        // the search.
        GeDynamicArray<BaseMaterial*> found, second;
        findUsedMaterials(doc, found, second, renderVisibleOnly, 0);
        return names(found);
    }

    // Built together with the fixture object, before SetUp runs, so the base class must already
    // have its session by then.
    SceneBuilder scene {session->newDocument()};
    BaseDocument* doc = nullptr;
};

// A material of an object hidden for rendering is unused for the export, yet used once a visible
// instance refers to the object; a used mix keeps its materials; a loop of instances ends.
TEST_F(HousekeepingTest, UsedMaterialsFollowInstancesAndMixes)
{
    scene.material("Hidden").material("A", ID_ZIZUZA_MATERIAL).material("B", ID_ZIZUZA_MATERIAL).material("Mix", ID_ZIZUZA_MIX_MATERIAL)
        .material("Orphan");
    // 1271 and 1272 are the links to the mix's first and second material.
    named("Mix")->GetDataInstance()->SetLink(1271, named("A"));
    named("Mix")->GetDataInstance()->SetLink(1272, named("B"));
    scene.box("Source", Vector64(1)).tag(texture("Hidden")).box("Mixed", Vector64(1)).tag(texture("Mix"));
    BaseObject* source = scene.objectNamed("Source");
    source->SetRenderMode(MODE_OFF);
    // No tag names A or B; they are missing from this list only because the walk goes through the
    // used mix.
    EXPECT_EQ(unused(1), (std::vector<std::string> {"Hidden", "Orphan"}));
    EXPECT_EQ(unused(0), (std::vector<std::string> {"Orphan"}));

    BaseObject* instance = BaseObject::Alloc(Oinstance);
    instance->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, source);
    doc->InsertObject(instance, nullptr, nullptr);
    // A second instance that refers to the first, so the search has to follow a chain of
    // references.
    BaseObject* loop = BaseObject::Alloc(Oinstance);
    loop->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, instance);
    instance->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, loop);
    doc->InsertObject(loop, nullptr, nullptr);
    instance->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, source);
    // The chain now runs loop, instance, source. The source itself is still hidden, but it is
    // reached through a visible instance, so its material counts as used.
    EXPECT_EQ(unused(1), (std::vector<std::string> {"Orphan"})) << "the instance's record decides";
    instance->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, loop);
    // With the links closed into a ring neither instance reaches the source, so Hidden is unused
    // again; the call returning at all shows that the walk stops.
    EXPECT_EQ(unused(1), (std::vector<std::string> {"Hidden", "Orphan"})) << "two instances naming each other";
}

// The unused materials go in one undo step and come back with one undo; the mix family a tag
// carries stays.
TEST_F(HousekeepingTest, UnusedMaterialsGoInOneUndoStep)
{
    scene.material("A", ID_ZIZUZA_MATERIAL).material("B", ID_ZIZUZA_MATERIAL).material("Mix", ID_ZIZUZA_MIX_MATERIAL).material("Gone1").material("Gone2");
    named("Mix")->GetDataInstance()->SetLink(1271, named("A"));
    named("Mix")->GetDataInstance()->SetLink(1272, named("B"));
    scene.box("Box", Vector64(1)).tag(texture("Mix"));
    // Building the scene may have left undo steps of its own, so the test compares with this count
    // and not with zero.
    const Int32 steps = doc->HostUndoStepCount();
    removeUnusedMaterials();
    EXPECT_EQ(documentMaterials(), (std::vector<std::string> {"A", "B", "Mix"}));
    EXPECT_EQ(doc->HostUndoStepCount(), steps + 1);
    EXPECT_EQ(consoleCount("------- UNUSED MATERIALS -------"), 1);
    EXPECT_TRUE(doc->DoUndo());
    // The order is compared too: the restored materials must stand at their old places.
    EXPECT_EQ(documentMaterials(), (std::vector<std::string> {"A", "B", "Mix", "Gone1", "Gone2"}));
}

// Three equal materials: every ordered pair is one line.
TEST_F(HousekeepingTest, EqualMaterialsAreListedFromEachSide)
{
    scene.material("One").material("Two").material("Three").material("Other");
    // One changed value is enough to take Other out of the equal group, whereas the differing
    // names of the first three do not count.
    named("Other")->GetDataInstance()->SetFloat(2101, 0.5);
    findDoubleMaterials();
    int doubles = 0;
    for (const std::string& line : HostState::get().consoleLines())
        doubles += line.rfind("DOUBLE ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(doubles, 6);
    EXPECT_EQ(consoleCount("DOUBLE One = Two"), 1);
    EXPECT_EQ(consoleCount("DOUBLE Two = One"), 1);
}

// A material put on an object without texture tags comes in a new UVW tag, active, and one undo
// takes the tag away again; an existing tag of the old material is re-pointed.
TEST_F(HousekeepingTest, AssigningAMaterialAddsAUvwTagInOneUndoStep)
{
    scene.material("Old").material("New").box("Bare", Vector64(1)).box("Tagged", Vector64(1)).tag(texture("Old"));
    BaseObject* bare = scene.objectNamed("Bare");
    const Int32 steps = doc->HostUndoStepCount();
    // A null old material stands for an object that has nothing to replace.
    assignMaterialToObject(doc, bare, nullptr, named("New"));
    auto* tag = static_cast<TextureTag*>(bare->GetFirstTag());
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->IsInstanceOf(Ttexture));
    EXPECT_EQ(tag->GetMaterial(), named("New"));
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(TEXTURETAG_PROJECTION), TEXTURETAG_PROJECTION_UVW);
    EXPECT_EQ(doc->GetActiveTag(), tag);
    EXPECT_EQ(doc->GetActiveObject(), bare);
    EXPECT_EQ(doc->HostUndoStepCount(), steps + 1);
    EXPECT_TRUE(doc->DoUndo());
    // The object is looked up afresh after the undo instead of going through the earlier pointer.
    EXPECT_EQ(scene.objectNamed("Bare")->GetFirstTag(), nullptr);

    BaseObject* tagged = scene.objectNamed("Tagged");
    assignMaterialToObject(doc, tagged, named("Old"), named("New"));
    EXPECT_EQ(static_cast<TextureTag*>(tagged->GetFirstTag())->GetMaterial(), named("New"));
    // No second tag: the existing one was re-pointed.
    EXPECT_EQ(tagged->GetFirstTag()->GetNext(), nullptr);
}

} // namespace plugintest
