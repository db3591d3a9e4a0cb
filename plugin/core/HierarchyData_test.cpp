/*
 * Checks the records that walks over small built scenes produce: what a child takes from its
 * parent, how tags and render modes change it, and how paths, names and clone indices are formed.
 * Each test builds a tree with SceneBuilder, runs a walk or a single helper on it and compares the
 * results with expected values. Records hold borrowed pointers, so the scene stays alive until the
 * last comparison. The mesh group test also depends on two globals that it sets and clears itself.
 */
#include "core/HierarchyData.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"
#include "core/MyPrefs.h"

namespace plugintest {

// The plug-in's object tag as a plain container, as documents hold it before its class exists.
class PlainObjectTag : public TagData
{
public:
    static NodeData* Alloc() { return new PlainObjectTag(); }
};

// Has to run before a scene gets tags of this id. The ASSERT_TRUE in here returns from this helper
// only, so a failed registration is reported but the calling test carries on.
void registerPlainObjectTag()
{
    ASSERT_TRUE(RegisterTagPlugin(ID_ZIZUZA_OBJECT_TAG, String("Zizuza Object"), 0, PlainObjectTag::Alloc, String(), nullptr, 0));
}

TagSpec objectTagWith(std::initializer_list<std::pair<Int32, GeData>> values)
{
    BaseContainer bc;
    for (const auto& v : values)
        bc.SetData(v.first, v.second);
    return tagOf(ID_ZIZUZA_OBJECT_TAG, bc);
}

TagSpec restrictedTexture(const std::string& material)
{
    TagSpec spec = texture(material);
    spec.data.SetString(TEXTURETAG_RESTRICTION, String("sel"));
    return spec;
}

// Walks each top-level object on its own, because realObjCollector leaves out siblings, and starts
// each walk from a fresh record with the three visibility flags at 1. emplace keeps the first
// record of a name, so the objects of a test scene need distinct names.
std::map<std::string, HierarchyData> recordsByName(BaseDocument* doc)
{
    GeDynamicArray<HierarchyData> list;
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        realObjCollector(doc, &list, op, HierarchyData(1), -1);
    std::map<std::string, HierarchyData> byName;
    for (const HierarchyData& rec : list)
        byName.emplace(rec.object->GetName().GetStdString(), rec);
    return byName;
}

TEST_F(PluginTest, ChildrenInheritWhatTheyDoNotSetThemselves)
{
    registerPlainObjectTag();
    SceneBuilder scene;
    scene.material("Red").material("Blue");
    scene.null("Parent").at(Vector64(1, 2, 3)).tag(texture("Red")).begin();
    scene.null("Plain").at(Vector64(5, 0, 0));
    scene.null("Restricted").tag(restrictedTexture("Blue"));
    scene.null("WithoutMaterial").tag(texture("none"));
    scene.null("Half").tag(objectTagWith({{1282, GeData(0.5)}}));
    scene.null("Hidden").tag(objectTagWith({{1282, GeData(0.0)}}));
    scene.null("Layer3").tag(objectTagWith({{1288, GeData(Int32(3))}}));
    // With 1288 at 1 no object layer is needed, while the 3 above asks for one; 1310 beside it
    // makes no difference to that.
    scene.null("Layer1").tag(objectTagWith({{1288, GeData(Int32(1))}, {1310, GeData(Int32(1))}}));
    scene.null("NoShadow").tag(objectTagWith({{1284, GeData(Int32(0))}}));
    scene.null("DisplayHalf").tag(tagOf(Tdisplay, [] {
        BaseContainer bc;
        bc.SetFloat(DISPLAYTAG_VISIBILITY, 0.5);
        return bc;
    }()));
    // 12 lies above the last group and ends at 7, which is MESH_GROUP_COUNT - 1; -3 ends at 0.
    // Group5Child has no tag and must get the 5 from its parent.
    scene.null("GroupHigh").tag(objectTagWith({{1281, GeData(Int32(12))}}));
    scene.null("GroupNegative").tag(objectTagWith({{1281, GeData(Int32(-3))}}));
    scene.null("Group5").tag(objectTagWith({{1281, GeData(Int32(5))}})).begin().null("Group5Child").end();
    scene.end();
    scene.null("Off").begin().null("Undefined").null("On").end();
    // Undefined takes the state of its parent, so it ends at renderVisible 0 like Off, while On
    // sets itself back to 1 under the same parent.
    scene.objectNamed("Off")->SetRenderMode(MODE_OFF);
    scene.objectNamed("Undefined")->SetRenderMode(MODE_UNDEF);
    scene.objectNamed("On")->SetRenderMode(MODE_ON);
    BaseMaterial* red = scene.materialNamed("Red");
    const TextureTag* parentTag = static_cast<TextureTag*>(scene.objectNamed("Parent")->GetTag(Ttexture));
    const Matrix64 parentMatrix = scene.objectNamed("Parent")->GetMg();

    const std::map<std::string, HierarchyData> records = recordsByName(scene.document());
    struct Case
    {
        const char* name;
        bool parentsTexture;  // the parent's tag, material and texture matrix
        Int32 noTagMaterial, needsObjectLayer, renderVisible, group;
    };
    const Case cases[] = {
        {"Plain", true, 0, 0, 1, 0},
        {"Restricted", false, 1, 0, 1, 0},
        {"WithoutMaterial", false, 1, 0, 1, 0},
        {"Half", true, 0, 1, 1, 0},
        {"Hidden", true, 0, 1, 0, 0},
        {"Layer3", true, 0, 1, 1, 0},
        {"Layer1", true, 0, 0, 1, 0},
        {"NoShadow", true, 0, 1, 1, 0},
        {"DisplayHalf", true, 0, 1, 1, 0},
        {"GroupHigh", true, 0, 0, 1, 7},
        {"GroupNegative", true, 0, 0, 1, 0},
        {"Group5Child", true, 0, 0, 1, 5},
        {"Off", false, 0, 0, 0, 0},
        {"Undefined", false, 0, 0, 0, 0},
        {"On", false, 0, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(records.count(c.name), 1u);
        const HierarchyData& rec = records.at(c.name);
        EXPECT_EQ(rec.noTagMaterial, c.noTagMaterial);
        EXPECT_EQ(rec.needsObjectLayer, c.needsObjectLayer);
        EXPECT_EQ(rec.renderVisible, c.renderVisible);
        EXPECT_EQ(rec.group, c.group);
        // False only skips these checks; it does not claim that the fields differ. Restricted gets
        // its own checks after the loop.
        if (c.parentsTexture)
        {
            EXPECT_EQ(rec.textureTag, parentTag);
            EXPECT_EQ(rec.material, red);
            EXPECT_EQ(rec.textureMatrix(), parentMatrix);
        }
    }
    // A restricted tag clears the texture tag and keeps the inherited material; its own matrix
    // becomes the texture matrix.
    const HierarchyData& restricted = records.at("Restricted");
    EXPECT_EQ(restricted.textureTag, nullptr);
    EXPECT_EQ(restricted.material, red);
    EXPECT_EQ(restricted.textureMatrix(), scene.objectNamed("Restricted")->GetMg());
    EXPECT_NE(records.at("Plain").matrix, parentMatrix);
    EXPECT_EQ(records.at("Half").visibility, 0.5);
}

// With all objects movable, group 0 becomes 1 outside a final render only.
TEST_F(PluginTest, AllMovableMovesGroupZeroOutsideFinalRenders)
{
    SceneBuilder scene;
    scene.null("Static");
    zizuzaLive live;
    RVLLIVE = &live;
    MyPrefs prefs;
    // The preferences stay at their constructed values; the expected group 1 rests on these having
    // all objects movable.
    rvlPrefs = &prefs;
    for (const auto& c : {std::make_pair(0, 1), std::make_pair(1, 0)})
    {
        live.finalRenderActive.store(c.first);
        HierarchyData rec(1);
        setHDATAVisibility(scene.document(), scene.objectNamed("Static"), rec);
        EXPECT_EQ(rec.group, c.second) << "final render " << c.first;
    }
    // Both globals point at locals of this test and must be cleared before those go out of scope.
    rvlPrefs = nullptr;
    RVLLIVE = nullptr;
}

// The cache belongs to Cloner and inner lies below it; neither has an index of its own, so both
// answer the cloner's 4. Clone answers its own 2, and Lonely, with no index and no cache parent,
// keeps the record's initial -1.
TEST_F(PluginTest, CloneIndexComesFromTheObjectOrItsCacheParent)
{
    SceneBuilder scene;
    scene.null("Cloner").null("Clone").null("Lonely");
    BaseObject* cloner = scene.objectNamed("Cloner");
    cloner->GetDataInstance()->SetInt32(MOGRAPH_CLONE_INDEX, 4);
    scene.objectNamed("Clone")->GetDataInstance()->SetInt32(MOGRAPH_CLONE_INDEX, 2);
    BaseObject* cache = BaseObject::Alloc(Onull);
    cloner->HostSetCache(cache);
    BaseObject* inner = BaseObject::Alloc(Onull);
    inner->InsertUnder(cache);

    const struct
    {
        BaseObject* object;
        Int32 cloneIndex;
    } cases[] = {{scene.objectNamed("Clone"), 2}, {cache, 4}, {inner, 4}, {scene.objectNamed("Lonely"), -1}};
    for (const auto& c : cases)
    {
        HierarchyData rec(1);
        rec.object = c.object;
        findCloneIndex(&rec);
        EXPECT_EQ(rec.cloneIndex, c.cloneIndex);
    }
}

TEST_F(PluginTest, ObjectPathsNamesAndWalks)
{
    registerPlainObjectTag();
    SceneBuilder scene;
    scene.null("Cube").tag(objectTagWith({{1281, GeData(Int32(3))}})).begin();
    scene.null("A").tag(objectTagWith({{1281, GeData(Int32(5))}})).null("B").end();
    scene.object(Osphere, "Sphere", [] {
        BaseContainer bc;
        bc.SetInt32(1113, 1);
        return bc;
    }());
    scene.null("Third").begin().object(Osphere, "Inner", [] {
        BaseContainer bc;
        bc.SetInt32(1113, 1);
        return bc;
    }()).end();
    BaseObject* cache = BaseObject::Alloc(Onull);
    scene.objectNamed("Sphere")->HostSetCache(cache);

    // Each level adds its zero-based position and a dot: B is the second child of the first
    // object, hence "0.1.". A cache counts as position 0 below its generator, here the second
    // object at the top, hence "1.0.".
    const struct
    {
        BaseObject* object;
        const char* path;
    } paths[] = {{scene.objectNamed("Third"), "2."}, {scene.objectNamed("B"), "0.1."}, {cache, "1.0."}};
    for (const auto& p : paths)
    {
        ObjectPath path;
        calcIP(p.object, path);
        EXPECT_EQ(path.GetStdString(), p.path);
    }

    std::vector<HierarchyData> all;
    collectRealObjects(scene.document(), &all, -1);
    std::vector<std::pair<std::string, Int32>> seen;
    for (const HierarchyData& rec : all)
        seen.emplace_back(rec.object->GetName().GetStdString(), rec.group);
    // B has no tag and gets 3 from Cube, not the 5 of its sibling A: what one record sets must not
    // leak to the next sibling.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, Int32>> {{"Cube", 3}, {"A", 5}, {"B", 3}, {"Sphere", 0}, {"Third", 0}, {"Inner", 0}}));
    // The type restricts the top level only: children of other objects come all the same.
    std::vector<HierarchyData> spheres;
    collectRealObjects(scene.document(), &spheres, Osphere);
    std::vector<std::string> names;
    for (const HierarchyData& rec : spheres)
        names.push_back(rec.object->GetName().GetStdString());
    EXPECT_EQ(names, (std::vector<std::string> {"A", "B", "Sphere", "Inner"}));

    GeDynamicArray<HierarchyData> two;
    two.Push(all[0]);
    two.Push(all[3]);
    EXPECT_EQ(getObjeNames(two).GetStdString(), "Cube, Sphere, ");
    GeDynamicArray<HierarchyData> none;
    EXPECT_EQ(getObjeNames(none).GetStdString(), "");

    // findFirstObject takes no document and searches the active one, so the scene's document goes
    // to the host first.
    InsertBaseDocument(scene.release());
    EXPECT_EQ(findFirstObject(Osphere), scene.objectNamed("Sphere"));
    EXPECT_EQ(findFirstObject(Ocamera), nullptr);
    // Both spheres start with 1113 at 1. Inner lies under Third, so its 0 shows that the walk goes
    // below the top level.
    changeRenderPerfects(GetActiveDocument());
    EXPECT_EQ(scene.objectNamed("Sphere")->GetDataInstance()->GetInt32(1113), 0);
    EXPECT_EQ(scene.objectNamed("Inner")->GetDataInstance()->GetInt32(1113), 0);
}

} // namespace plugintest
