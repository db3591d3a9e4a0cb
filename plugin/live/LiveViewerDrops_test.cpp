/*
 * Compares the viewer's menus with expected lists of text and then runs file drops against a test
 * document. The menu tests need no fixture, because the builders take plain state and return a
 * container that is flattened into strings. The drop tests share one global, the pick function
 * pointer livePick, which is swapped for a function that reports no hit and put back afterwards.
 * Results are read back from the document's objects, tags and materials, from the session's
 * console, or from the info level.
 */
#include "live/LiveViewerDrops.h"

#include <gtest/gtest.h>

#include "core/HostParameters.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "live/LivePicking.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

namespace {

// The menu's entries in order as "id label", sub-menu entries after their title.
std::vector<std::string> entriesOf(const BaseContainer& menu)
{
    // The walk goes by index, so the order of the entries is part of what gets compared. A
    // sub-container is a sub-menu whose title sits under id 1: the title is printed in brackets on
    // the parent's line, and the id 1 item is skipped when the recursion reaches it. Nested
    // entries gain two spaces per level.
    std::vector<std::string> out;
    for (Int32 i = 0; i < menu.GetDataCount(); ++i)
    {
        const GeData* d = menu.GetIndexData(i);
        const Int32 id = menu.GetIndexId(i);
        if (const BaseContainer* sub = d->GetContainer())
        {
            out.push_back(std::to_string(id) + " [" + sub->GetString(1).GetStdString() + "]");
            for (const std::string& e : entriesOf(*sub))
                out.push_back("  " + e);
        }
        else if (id != 1)
            out.push_back(std::to_string(id) + " " + d->GetString().GetStdString());
    }
    return out;
}

// Reports zero intersections and leaves the caller's buffer unwritten, so every press or drop
// counts as falling on the background.
uint32_t nothingHit(uint32_t, uint32_t, bool, Zizuza::ApiRenderEngine::PickIntersection*, uint32_t)
{
    return 0;
}

// This makes five strings, the title and four indented entries, so whatever follows the sub-menu
// at the top of a menu has index 5.
const std::vector<std::string> kCreateMaterials = {"900013 [Create Materials]", "  900014 Diffuse", "  900015 Glossy", "  900016 Specular", "  900017 Mix"};

// The head is taken by value, so appending to it leaves the caller's list and the shared constant
// unchanged.
std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& middle, const std::vector<std::string>& tail)
{
    head.insert(head.end(), middle.begin(), middle.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

// The context menu by what the press found: the background offers no object entries; paste
// appears on a mesh without a linked material only while a material is held.
TEST(LiveViewerMenus, ContextMenuEntriesByWhatThePressFound)
{
    ContextMenuState background;
    background.imageExists = true;
    EXPECT_EQ(entriesOf(contextMenu(background)),
              with({}, kCreateMaterials, {"900005 Enable Color Picking", "900018 Toggle Info", "900019 Enable Render Region", "900020 Show In Picture Viewer", "10131 Interactive Help"}));
    // Three fields change together: without an image entry 900020 goes, while pickMode 3 and the
    // active region only turn "Enable" into "Disable" on 900005 and 900019, whose ids stay the
    // same.
    background.imageExists = false;
    background.pickMode = 3;
    background.regionActive = true;
    EXPECT_EQ(entriesOf(contextMenu(background)),
              with({}, kCreateMaterials, {"900005 Disable Color Picking", "900018 Toggle Info", "900019 Disable Render Region", "10131 Interactive Help"}));

    ContextMenuState bare;
    bare.hit = 2;
    EXPECT_EQ(entriesOf(contextMenu(bare)),
              with({}, kCreateMaterials, {"900002 Select Object......Shft+LMB", "900004 Pick Dof...........Ctrl+MMB", "900005 Enable Color Picking",
                                          "900006 Create ObjectTag", "900018 Toggle Info", "900019 Enable Render Region", "10131 Interactive Help"}));
    bare.materialHeld = true;
    // Index 5 is the first place after the sub-menu, so paste must come before "Select Object",
    // which held that place in the list above.
    EXPECT_EQ(entriesOf(contextMenu(bare))[5], "900001 Paste Material.....Ctrl+RMB");

    ContextMenuState material;
    material.hit = 1;
    material.materialFound = true;
    material.materialHeld = true;
    // The material entries go ahead of the sub-menu here, and the tag entry is the removing one,
    // 900008, in place of 900006.
    EXPECT_EQ(entriesOf(contextMenu(material)),
              with({"900009 Select Material", "900000 Copy Material......Ctrl+LMB", "900001 Paste Material.....Ctrl+RMB", "900003 Node Editor"}, kCreateMaterials,
                   {"900002 Select Object......Shft+LMB", "900004 Pick Dof...........Ctrl+MMB", "900005 Enable Color Picking", "900008 Remove ObjectTag",
                    "900018 Toggle Info", "900019 Enable Render Region", "10131 Interactive Help"}));
}

TEST(LiveViewerMenus, FileDropMenuByWhatLiesUnderTheDrop)
{
    // The environment entry is offered in all three cases and stays last; the second flag replaces
    // the single "create and assign" entry with the two slot entries.
    EXPECT_EQ(entriesOf(fileDropMenu(false, false)), (std::vector<std::string> {"900007 Create HDR Environment"}));
    EXPECT_EQ(entriesOf(fileDropMenu(true, false)), (std::vector<std::string> {"900010 Create And Assign Material", "900007 Create HDR Environment"}));
    EXPECT_EQ(entriesOf(fileDropMenu(true, true)),
              (std::vector<std::string> {"900011 Assign To Diffuse", "900012 Assign To Opacity", "900007 Create HDR Environment"}));
}

class DropTest : public PluginTest
{
protected:
    // The document has to be the active one because DropHdrFromFile is given only a file name, and
    // the results are looked up in doc.
    void SetUp() override
    {
        ASSERT_TRUE(registerTagsAndScatter());
        SetActiveDocument(doc);
        livePick = nothingHit;
    }
    // livePick outlives the fixture, so without this reset later tests in the same process would
    // still pick nothing.
    void TearDown() override { livePick = Zizuza::ApiRenderEngine::pick; }
    // Must stay declared before doc: members are initialised in declaration order, and doc is read
    // from scene.
    SceneBuilder scene {session->newDocument()};
    BaseDocument* doc = scene.document();
};

// An HDR dropped twice: the first makes the environment with its image texture, the second
// only changes that texture's file; a colour in its place is replaced by an image texture.
TEST_F(DropTest, ASecondHdrDropReusesTheTexture)
{
    DropHdrFromFile(String("/hdr/first.hdr"));
    BaseObject* sky = doc->GetFirstObject();
    ASSERT_NE(sky, nullptr);
    ASSERT_EQ(sky->GetType(), Osky);
    BaseTag* tag = sky->GetTag(ID_ZIZUZA_ENVIRONMENT_TAG);
    BaseList2D* texture = getParameterLink(tag, 1150);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataInstance()->GetString(IMAGETEXTURE_FILE).GetStdString(), "/hdr/first.hdr");
    DropHdrFromFile(String("/hdr/second.hdr"));
    EXPECT_EQ(sky->GetNext(), nullptr) << "one sky";
    // Comparing the pointers shows that the shader itself was kept, which comparing only the file
    // name would not.
    EXPECT_EQ(getParameterLink(tag, 1150), texture);
    EXPECT_EQ(texture->GetDataInstance()->GetString(IMAGETEXTURE_FILE).GetStdString(), "/hdr/second.hdr");

    addRgbSpectrumToNode(tag, 1150, Vector64(0.5));
    // Makes sure the slot really holds a colour; otherwise the third drop would just repeat the
    // reuse case.
    ASSERT_EQ(getParameterLink(tag, 1150)->GetType(), ID_RGB_SPECTRUM);
    DropHdrFromFile(String("/hdr/third.hdr"));
    BaseList2D* replaced = getParameterLink(tag, 1150);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetType(), ID_IMAGE_TEXTURE);
    EXPECT_EQ(replaced->GetDataInstance()->GetString(IMAGETEXTURE_FILE).GetStdString(), "/hdr/third.hdr");
}

// An image into a material slot: a new texture, then the same texture with the new file, and
// another shader replaced.
TEST_F(DropTest, FilesGoIntoTheMaterialsSlot)
{
    scene.material("Wood", ID_ZIZUZA_MATERIAL);
    BaseMaterial* wood = scene.materialNamed("Wood");
    AssignFileToMaterial(wood, 2517, String("/t/a.png"));
    BaseList2D* texture = getParameterLink(wood, 2517);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetType(), ID_IMAGE_TEXTURE);
    AssignFileToMaterial(wood, 2517, String("/t/b.png"));
    // The same pointer with a new file name means the shader was updated in place.
    EXPECT_EQ(getParameterLink(wood, 2517), texture);
    EXPECT_EQ(texture->GetDataInstance()->GetString(IMAGETEXTURE_FILE).GetStdString(), "/t/b.png");
    // A second slot is filled with a colour first, so finding an image texture there afterwards
    // proves a replacement and not a plain insertion.
    addRgbSpectrumToNode(wood, 2545, Vector64(1.0));
    AssignFileToMaterial(wood, 2545, String("/t/mask.png"));
    ASSERT_NE(getParameterLink(wood, 2545), nullptr);
    EXPECT_EQ(getParameterLink(wood, 2545)->GetType(), ID_IMAGE_TEXTURE);
}

// Drops of other kinds only write their console lines; the right-button menu runs the chosen
// entry ("Toggle Info" from any level hides, from 0 shows all three bars) and a cancelled one
// nothing.
TEST_F(DropTest, OtherDropsAndThePopupsChoice)
{
    const Filename scenePath(String("/scenes/room.c4d"));
    DropFileToLV(204, &scenePath, 5, 5, 5, 5);
    EXPECT_TRUE(session->consoleHas("scene /scenes/room.c4d"));
    const Filename notPackage(String("/files/notes.txt"));
    DropFileToLV(205, &notPackage, 5, 5, 5, 5);
    bool told = false;
    // rfind with position 0 matches only at the start of the line, so the line must begin with the
    // path and also contain a result of 0.
    for (const std::string& line : session->console())
        told = told || (line.rfind("other /files/notes.txt ", 0) == 0 && line.find(" res:0") != std::string::npos);
    EXPECT_TRUE(told);
    EXPECT_EQ(doc->GetFirstMaterial(), nullptr);
    // A drop without a file name must simply return; no expectation follows it.
    DropFileToLV(202, nullptr, 5, 5, 5, 5);

    ImageAreaPick area;
    // Level 50 lies above the three ordinary levels and must still count as shown, so the first
    // toggle gives 0 and the second gives 3.
    area.infoLevel = 50;
    session->answerNextPopup(LVMENU_TOGGLE_INFO);
    showPopup(0, area);
    EXPECT_EQ(area.infoLevel, 0);
    session->answerNextPopup(LVMENU_TOGGLE_INFO);
    showPopup(0, area);
    EXPECT_EQ(area.infoLevel, 3);
    // With nothing under the pointer the menu has no object entries, so this answer matches none
    // and the level stays at 3.
    session->answerNextPopup(LVMENU_SELECT_OBJECT);
    showPopup(0, area);
    EXPECT_EQ(area.infoLevel, 3) << "an entry the menu did not offer counts as cancelled";
}

// A package dropped as a file becomes a host material.
TEST_F(PluginEngineTest, ADruxDropImports)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    BaseDocument* doc = session->newDocument();
    SetActiveDocument(doc);
    BaseMaterial* stone = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    stone->SetName(String("Stone"));
    doc->InsertMaterial(stone);
    // The material needs its link and its conversion into the engine before the save, since the
    // package is written by the engine's project manager and not from the host document.
    MatLink* link = matManager->createApiMaterialWithLink(stone);
    matManager->convertC4dMaterialToZizuza(stone, link);
    const Filename package = session->root() + Filename("Stone.drux");
    ASSERT_TRUE(Zizuza::ApiProjectManager::saveProject(package.GetString().GetStdString().c_str()));
    // The manager is reset and the material taken out of the document before it is freed, so a
    // material found after the drop can only come from the package.
    matManager->reset();
    stone->Remove();
    BaseMaterial::Free(stone);
    // This fixture does not swap the pick function itself, so the test does it around the one
    // call, with no assertion in between that could return early and skip the restore.
    livePick = nothingHit;
    DropFileToLV(205, &package, 5, 5, 5, 5);
    livePick = Zizuza::ApiRenderEngine::pick;
    ASSERT_NE(doc->GetFirstMaterial(), nullptr);
    // Looks for the name as a part, so extra text around "Stone" is accepted.
    EXPECT_NE(doc->GetFirstMaterial()->GetName().GetStdString().find("Stone"), std::string::npos);
}

} // namespace plugintest
