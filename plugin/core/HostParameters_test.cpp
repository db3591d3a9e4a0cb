/*
 * Tests the parameter readers and writers, the tag, selection and material look-ups, the colour
 * transform and the open-document check, then the helpers that hide description entries and build
 * bitmap buttons and combos. Scenes come from SceneBuilder, and values are put straight into a
 * node's container so that the readers meet data of a known type. Several tests keep their cases
 * in tables whose rows hold input and expected result. The last test opens a small dialog and
 * inspects the gadgets it made.
 */
#include "core/HostParameters.h"

#include <gtest/gtest.h>

#include "core/DescriptionHelpers.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

// Copies the names in array order, so comparisons also cover the order of the materials.
std::vector<std::string> namesOf(const GeDynamicArray<BaseMaterial*>& materials)
{
    std::vector<std::string> names;
    for (const BaseMaterial* m : materials)
        names.push_back(m->GetName().GetStdString());
    return names;
}

TEST_F(PluginTest, ReadersFallBackToTheDefaultAsEachTests)
{
    SceneBuilder scene;
    scene.null("Node").null("Target").material("Mat").shader(2000, Xcolor);
    BaseObject* node = scene.objectNamed("Node");
    BaseShader* shader = scene.lastShader();
    BaseContainer& bc = *node->GetDataInstance();
    // Each id holds one type: 10 a float, 11 an integer, 13 and 14 links, 15 a string; 12 stays
    // unset. Reading an id with a reader of another type shows which readers test the type.
    bc.SetFloat(10, 2.5);
    bc.SetInt32(11, 5);
    bc.SetLink(13, scene.objectNamed("Target"));
    bc.SetLink(14, shader);
    bc.SetString(15, String("text"));

    EXPECT_EQ(getParameterLong(*node, 10, 7), 7) << "a float is no integer";
    EXPECT_EQ(getParameterLong(*node, 11, 7), 5);
    EXPECT_EQ(getParameterLong(*node, 12, 7), 7);
    EXPECT_TRUE(getParameterBool(*node, 11, 0)) << "an integer 5 reads as true";
    EXPECT_TRUE(getParameterBool(*node, 10, 0));
    EXPECT_EQ(getParameterReal(*node, 10, 1.5), 2.5);
    EXPECT_EQ(getParameterReal(*node, 11, 1.5), 1.5) << "an integer is no float";
    // Id 10 holds a float, so the vector and time readers must return their presets.
    EXPECT_EQ(getParameterVector(*node, 10, Vector64(1, 2, 3)), Vector64(1, 2, 3));
    EXPECT_EQ(getParameterTime(*node, 10, BaseTime(2.0)).Get(), 2.0);
    EXPECT_EQ(getParameterString(*node, 15).GetStdString(), "text");
    EXPECT_EQ(getParameterLink(*node, 13, Xbase), nullptr) << "an object is no shader";
    EXPECT_EQ(getParameterLink(*node, 14, Xbase), shader);
    // Type 0 filters nothing out here: the null object comes through, though Xbase above refused
    // it.
    EXPECT_EQ(getParameterLink(*node, 13, 0), scene.objectNamed("Target"));
    EXPECT_EQ(getParameterLink(node, 13), scene.objectNamed("Target"));
    EXPECT_EQ(getParameterLink(node, 11), nullptr);
    EXPECT_EQ(getParameterLink(static_cast<BaseList2D*>(nullptr), 13), nullptr);

    setParameterLong(*node, 20, 3);
    setParameterReal(*node, 21, 0.25);
    // The stored type matters as much as the value: getParameterLong accepts only DA_LONG and
    // getParameterReal only DA_REAL.
    EXPECT_EQ(bc.GetData(20).GetType(), DA_LONG);
    EXPECT_EQ(bc.GetData(21).GetType(), DA_REAL);
    EXPECT_EQ(getTag(node, Ttexture), nullptr);
}

TEST_F(PluginTest, TagsAndSelectionsAreFoundByTypeAndName)
{
    SceneBuilder scene;
    scene.box("Box", Vector64(1, 1, 1)).tag(texture("none")).tag(tagOf(Tpolygonselection)).tag(tagOf(Tpolygonselection));
    auto* box = static_cast<PolygonObject*>(scene.objectNamed("Box"));
    // Two tags of the same type on purpose: the name must pick the second, while the look-up by
    // type alone must return the first.
    auto* first = static_cast<SelectionTag*>(box->GetTag(Tpolygonselection, 0));
    auto* second = static_cast<SelectionTag*>(box->GetTag(Tpolygonselection, 1));
    ASSERT_NE(second, nullptr);
    first->SetName(String("top"));
    second->SetName(String("side"));
    EXPECT_EQ(getPolygonSelection(box, String("side")), second->GetBaseSelect());
    EXPECT_EQ(getPolygonSelection(box, String("bottom")), nullptr);
    EXPECT_EQ(getTag(box, Tpolygonselection), first);
    EXPECT_EQ(getTag(box, Tbase), nullptr) << "the exact type, not a base type";
    EXPECT_EQ(getTag(nullptr, Ttexture), nullptr);
}

TEST_F(PluginTest, InExcludeListsSkipEntriesThatAreGone)
{
    SceneBuilder scene;
    scene.null("List").null("Kept").null("Gone");
    InExcludeData list;
    // Gone goes in first, so the reader must step over a dead entry and still reach Kept behind
    // it.
    list.InsertObject(scene.objectNamed("Gone"), 1);
    list.InsertObject(scene.objectNamed("Kept"), 1);
    scene.objectNamed("List")->GetDataInstance()->SetData(30, GeData(CUSTOMDATATYPE_INEXCLUDE_LIST, list));
    BaseObject* gone = scene.objectNamed("Gone");
    // Taken out of the tree before it is freed; the list keeps an entry whose link no longer
    // resolves.
    gone->Remove();
    BaseObject::Free(gone);
    const GeDynamicArray<BaseList2D*> found = getParameterInExclude(scene.document(), scene.objectNamed("List"), 30);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], scene.objectNamed("Kept"));
    // Kept has nothing stored at 30, which gives an empty array rather than a failure.
    EXPECT_EQ(getParameterInExclude(scene.document(), scene.objectNamed("Kept"), 30).GetCount(), 0);
}

TEST_F(PluginTest, MaterialsClimbUntilATagStopsThem)
{
    SceneBuilder scene;
    scene.material("Red").material("Blue").material("Green");
    // The scene has no material called none, but it has Green: both restricted tags must stop the
    // climb, the second with its own material collected.
    TagSpec restricted = texture("none");
    restricted.data.SetString(TEXTURETAG_RESTRICTION, String("sel"));
    TagSpec restrictedGreen = texture("Green");
    restrictedGreen.data.SetString(TEXTURETAG_RESTRICTION, String("sel"));
    scene.null("Parent").tag(texture("Red")).tag(texture("Blue")).begin();
    scene.null("Child").null("RestrictedEmpty").tag(restricted).null("Bare").tag(texture("none"));
    scene.null("RestrictedGreen").tag(restrictedGreen);
    scene.end();
    BaseObject* cache = BaseObject::Alloc(Onull);
    scene.objectNamed("Parent")->HostSetCache(cache);

    // materials is what getObjectMaterials should give, tagMaterials and tags what
    // getObjectTextureTags should. Bare shows the difference: its tag has no material, so the
    // first climbs on to Red and Blue, while the second stops at that one tag and lists no
    // material.
    const struct
    {
        const char* name;
        BaseObject* object;
        std::vector<std::string> materials, tagMaterials;
        Int tags;
    } cases[] = {
        {"inherits both", scene.objectNamed("Child"), {"Red", "Blue"}, {"Red", "Blue"}, 2},
        {"restricted stops", scene.objectNamed("RestrictedEmpty"), {}, {}, 1},
        {"tag without material", scene.objectNamed("Bare"), {"Red", "Blue"}, {}, 1},
        {"restricted keeps its own", scene.objectNamed("RestrictedGreen"), {"Green"}, {"Green"}, 1},
        {"from the generator", cache, {"Red", "Blue"}, {"Red", "Blue"}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New arrays for each case: the climb ends as soon as they hold something, so leftovers
        // would hide the parents' materials.
        GeDynamicArray<BaseMaterial*> materials, tagMaterials;
        GeDynamicArray<TextureTag*> tags;
        getObjectMaterials(c.object, false, materials);
        getObjectTextureTags(c.object, false, tagMaterials, tags);
        EXPECT_EQ(namesOf(materials), c.materials);
        EXPECT_EQ(namesOf(tagMaterials), c.tagMaterials);
        EXPECT_EQ(tags.GetCount(), c.tags);
    }
}

TEST_F(PluginTest, DocumentsAnswerTheirColourTransformAndWhetherTheyAreOpen)
{
    BaseDocument* doc = session->newDocument();
    // The last two rows each put in one value outside 0 and 1, which gives no transform.
    const struct
    {
        Int32 linear, profile;
        COLORSPACETRANSFORMATION expected;
    } cases[] = {
        {1, 0, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR}, {1, 1, COLORSPACETRANSFORMATION_NONE},
        {0, 0, COLORSPACETRANSFORMATION_SRGB_TO_VIEW},   {0, 1, COLORSPACETRANSFORMATION_LINEAR_TO_VIEW},
        {0, 2, COLORSPACETRANSFORMATION_NONE},           {2, 0, COLORSPACETRANSFORMATION_NONE},
    };
    for (const auto& c : cases)
    {
        doc->GetDataInstance()->SetInt32(DOCUMENT_LINEARWORKFLOW, c.linear);
        doc->GetDataInstance()->SetInt32(DOCUMENT_COLORPROFILE, c.profile);
        EXPECT_EQ(getColorTransform(doc), c.expected) << c.linear << " " << c.profile;
        EXPECT_EQ(getSceneColorProfile(doc), c.profile);
    }
    EXPECT_EQ(getColorTransform(nullptr), COLORSPACETRANSFORMATION_NONE);

    BaseDocument* other = session->newDocument();
    // A second copy of the address, so that the check after KillDocument does not rest on what
    // other holds by then. DocIsValid only compares it.
    const BaseDocument* closed = other;
    EXPECT_TRUE(DocIsValid(other));
    KillDocument(other);
    EXPECT_FALSE(DocIsValid(const_cast<BaseDocument*>(closed)));
    EXPECT_TRUE(DocIsValid(doc));
    EXPECT_FALSE(DocIsValid(nullptr));
}

Bool hidden(const Description& description, Int32 id)
{
    return description.HostIsHidden(DescID(DescLevel(id)));
}

TEST_F(PluginTest, DescriptionsHideWhatTheHostAsksFor)
{
    SceneBuilder scene;
    scene.null("Node").material("Mat").shader(2001, Xcolor);
    BaseObject* node = scene.objectNamed("Node");
    Description description;
    for (Int32 id : {1000, 1001, 2000})
        description.SetParameter(DescID(DescLevel(id)), BaseContainer(), DescID(DescLevel(ID_DEFAULT_GROUP)));

    // A null asked-for id stands for the whole description, so the entry is changed. With an id
    // given, the entry must be concerned by it: 2000 leaves 1000 hidden, while 1000 with sublevel
    // 3 shows it again.
    hideTab(&description, nullptr, 1000, 1);
    EXPECT_TRUE(hidden(description, 1000));
    const DescID other(DescLevel(2000));
    hideTab(&description, &other, 1000, 0);
    EXPECT_TRUE(hidden(description, 1000)) << "asked for another parameter";
    const DescID below(DescLevel(1000), DescLevel(3));
    hideTab(&description, &below, 1000, 0);
    EXPECT_FALSE(hidden(description, 1000));
    hideTab(&description, nullptr, 4242, 1);  // absent: nothing to hide

    // The value shows while no shader is linked, the link while one is.
    node->GetDataInstance()->SetLink(2000, scene.objectNamed("Node"));
    switchTextureCTRLS(node, &description, nullptr, 1001, 2000);
    EXPECT_FALSE(hidden(description, 1001));
    EXPECT_TRUE(hidden(description, 2000));
    node->GetDataInstance()->SetLink(2000, scene.lastShader());
    switchTextureCTRLS(node, &description, nullptr, 1001, 2000);
    EXPECT_TRUE(hidden(description, 1001));
    EXPECT_FALSE(hidden(description, 2000));

    ASSERT_TRUE(addBitmapButton(3000, &description, 32));
    BaseContainer button;
    ASSERT_TRUE(description.GetParameter(DescID(DescLevel(3000, CUSTOMDATATYPE_BITMAPBUTTON, 0)), button, nullptr));
    // The -1 default tells a stored 0 from a missing entry.
    EXPECT_EQ(button.GetInt32(BITMAPBUTTON_BORDER, -1), 0);
    EXPECT_TRUE(button.GetBool(BITMAPBUTTON_BUTTON));
    EXPECT_EQ(button.GetInt32(BITMAPBUTTON_ICONSIZE), 32);
    EXPECT_EQ(description.HostGroupOf(DescID(DescLevel(3000))), DescID(DescLevel(ID_DEFAULT_GROUP)));
}

TEST_F(PluginTest, BitmapButtonsAnswerOnlyTheirOwnImageRequest)
{
    AutoAlloc<BaseBitmap> image;
    image->Init(12, 10);
    // The button is asked for by file name only and its picture is expected in the plug-in's res
    // folder, so the test writes one there.
    ASSERT_EQ(image->Save(GeGetPluginPath() + Filename("res/button.png"), FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
    const struct
    {
        const char* what;
        Int32 message, askedId;
        bool answered;
    } cases[] = {
        {"its own", MSG_DESCRIPTION_GETBITMAP, 500, true},
        {"another message", MSG_DESCRIPTION_POSTSETPARAMETER, 500, false},
        {"another parameter", MSG_DESCRIPTION_GETBITMAP, 501, false},
    };
    for (const auto& c : cases)
    {
        DescriptionGetBitmap request;
        request.id = DescID(DescLevel(c.askedId, CUSTOMDATATYPE_BITMAPBUTTON, 0));
        // bmp starts null and must stay so when the message or the id is not the button's own.
        setBitmapButton(500, String("button.png"), c.message, &request);
        ASSERT_EQ(request.bmp != nullptr, c.answered) << c.what;
        if (request.bmp)
        {
            // Width and height differ so that swapping them would show: 12 * 100 + 10 is 1210.
            EXPECT_EQ(request.bmp->GetBw() * 100 + request.bmp->GetBh(), 1210);
        }
    }
}

// The two groups differ in the label given to their combo, so the gadget count of a group tells
// whether a label was added. The last image name decides whether a button toggles: 20 gets one, 21
// an empty string.
class ComboDialog : public GeDialog
{
public:
    Bool CreateLayout() override
    {
        GeDynamicArray<String> entries;
        for (const char* e : {"Diffuse", "Glossy", "Specular"})
            entries.Push(String(e));
        GroupBegin(1, BFH_SCALEFIT, 2, 0, String(), 0);
        addMyCombo(this, 10, String(), 80, entries);
        GroupEnd();
        GroupBegin(2, BFH_SCALEFIT, 2, 0, String(), 0);
        addMyCombo(this, 11, String("Kind"), 80, entries);
        GroupEnd();
        addMyBitmapButton(this, 20, String("Lock"), String("Keep the view"), String("lock.png"), String("locked.png"));
        addMyBitmapButton(this, 21, String("Help"), String("Help"), String("help.png"), String());
        return true;
    }
};

TEST_F(PluginTest, CombosNumberTheirEntriesAndButtonsToggleWithASecondImage)
{
    ComboDialog dialog;
    // The layout is built on opening, so the gadgets can be looked up only after this.
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1029499));
    // Group 1 holds the combo alone, group 2 a label and the combo.
    const struct
    {
        Int32 group, combo;
        size_t gadgets;
    } cases[] = {{1, 10, 1}, {2, 11, 2}};
    for (const auto& c : cases)
    {
        ASSERT_NE(dialog.HostGadget(c.group), nullptr);
        EXPECT_EQ(dialog.HostGadget(c.group)->children.size(), c.gadgets) << "a label only when given";
        const C4DGadget* combo = dialog.HostGadget(c.combo);
        ASSERT_NE(combo, nullptr);
        // Stops the test before the loop would index entries that are not there.
        ASSERT_EQ(combo->entries.size(), 3u);
        for (Int32 i = 0; i < 3; ++i)
            EXPECT_EQ(combo->entries[size_t(i)].first, i);
        EXPECT_EQ(combo->entries[2].second, String("Specular"));
    }
    EXPECT_EQ(dialog.HostGadget(2)->children[0]->text, String("Kind"));

    auto* toggle = static_cast<BitmapButtonCustomGui*>(dialog.FindCustomGui(20, CUSTOMGUI_BITMAPBUTTON));
    auto* plain = static_cast<BitmapButtonCustomGui*>(dialog.FindCustomGui(21, CUSTOMGUI_BITMAPBUTTON));
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(toggle->settings.GetBool(BITMAPBUTTON_TOGGLE));
    EXPECT_FALSE(plain->settings.GetBool(BITMAPBUTTON_TOGGLE));
    EXPECT_EQ(toggle->imageFile[1], Filename("locked.png"));
    EXPECT_EQ(toggle->settings.GetString(BITMAPBUTTON_TOOLTIP), String("Keep the view"));
    // Packs both sizes into one number: 24 * 100 + 24 is 2424.
    EXPECT_EQ(toggle->initw * 100 + toggle->inith, 2424);
    dialog.Close();
}

} // namespace plugintest
