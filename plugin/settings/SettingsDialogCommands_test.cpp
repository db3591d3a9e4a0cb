// What the settings dialog does with the user's edits and menu picks: the model hears them with
// the live flag, the hub hears its messages, presets are chosen, replaced and edited.
#include "settings/SettingsDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core/CoreMessages.h"
#include "core/ResponseTable.h"
#include "settings/PresetDialog.h"
#include "settings/SettingsDialogTestSupport.h"
#include "settings/SettingsTestSupport.h"

namespace plugintest {

TEST_F(SettingsDialogTest, LiveFlagOnlyForAReadyControllerOnTheModelsDocument)
{
    EXPECT_FALSE(SettingsDialog::liveFlag()) << "no controller";
    liveController();
    EXPECT_TRUE(SettingsDialog::liveFlag());
    struct Case
    {
        const char* what;
        std::function<void()> make, undo;
    } cases[] = {
        {"not initialised", [] { RVLLIVE->setStatus(RENDERSTATUS_NOT_INITIALISED, 0); }, [] { RVLLIVE->setStatus(RENDERSTATUS_IDLE, 0); }},
        {"during a final render", [] { RVLLIVE->finalRenderActive.store(1); }, [] { RVLLIVE->finalRenderActive.store(0); }},
        {"another document", [this] { RVLLIVE->activeDocLink->SetLink(session->newDocument()); }, [this] { RVLLIVE->activeDocLink->SetLink(doc); }},
    };
    for (const Case& c : cases)
    {
        c.make();
        EXPECT_FALSE(SettingsDialog::liveFlag()) << c.what;
        c.undo();
        EXPECT_TRUE(SettingsDialog::liveFlag()) << c.what;
    }
}

// Sliders, check boxes, combos and the colour field as the user changes them; the model holds
// what they send, converted where the gadget's value is not the setting's.
TEST_F(SettingsDialogTest, EditsReachTheModel)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(typeIntoSlider(12185, 512));
    EXPECT_EQ(mySettings->value(3003), 512.0) << "direct lighting's samples";
    ASSERT_TRUE(typeIntoSlider(12153, 2.5));
    EXPECT_FLOAT_EQ(float(mySettings->value(3041)), 2.5f) << "exposure by name";
    ASSERT_TRUE(session->setGadget(*d, 12191, GeData(Int32(3))));
    EXPECT_EQ(mySettings->value(3012), 3.0);
    ASSERT_TRUE(session->pressGadget(*d, 12189));
    Bool alphaShadows = false;
    d->GetBool(12189, alphaShadows);
    EXPECT_EQ(mySettings->value(3013), alphaShadows ? 1.0 : 0.0) << "alpha shadows as the check box shows";
    ASSERT_TRUE(session->pressGadget(*d, 12189));
    EXPECT_EQ(mySettings->value(3013), alphaShadows ? 0.0 : 1.0);
    ASSERT_TRUE(session->setGadget(*d, 12167, GeData(Vector64(0.9, 0.8, 0.7))));
    EXPECT_EQ(mySettings->whiteBalance(), Vector64(0.9, 0.8, 0.7));

    // The response combo passes the response id of its entry; the render size its edge length.
    const GeDynamicArray<String> names = initResponseValues();
    for (Int32 entry : {0, 21, 54})
    {
        ASSERT_TRUE(session->setGadget(*d, SETDLG_RESPONSE, GeData(entry)));
        EXPECT_EQ(Int32(mySettings->value(3045)), responseList.load()[entry].responseId) << entry;
    }
    ASSERT_TRUE(session->setGadget(*d, SETDLG_RENDER_SIZE, GeData(Int32(4))));
    EXPECT_EQ(shdTextSize.load(), 1024);
    ASSERT_TRUE(session->setGadget(*d, SETDLG_LOG_OUTPUT, GeData(Int32(16))));
    EXPECT_EQ(LOGOUT.load(), 16);
}

// What the user types into a slider that is no number leaves the model as it was, and a number
// beyond the slider's limits comes in at the nearer limit: the slider then shows what the model
// keeps, not what was typed.
TEST_F(SettingsDialogTest, ASliderShowsWhatTheModelKeepsOfATypedValue)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        Int32 slider;
        Int32 setting;
        double before;
        double typed;
        double kept;
    };
    // Filter size of the info channels (0 to 8), samples of direct lighting (1 to 256000).
    const Case cases[] = {
        {12243, 3030, 1.5, nan, 1.5}, {12243, 3030, 1.5, inf, 1.5}, {12243, 3030, 1.5, -1e30, 0.0}, {12243, 3030, 1.5, 1e30, 8.0},
        {12185, 3003, 64, nan, 64},   {12185, 3003, 64, -inf, 64},  {12185, 3003, 64, -1e30, 1},    {12185, 3003, 64, 1e30, 256000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.slider) + " typed " + std::to_string(c.typed));
        ASSERT_TRUE(typeIntoSlider(c.slider, c.before));
        ASSERT_TRUE(typeIntoSlider(c.slider, c.typed));
        EXPECT_EQ(mySettings->value(c.setting), c.kept);
        Float shown = 0.0;
        ASSERT_TRUE(d->GetFloat(c.slider, shown));
        EXPECT_EQ(shown, c.kept);
    }
}

// The kernel page chooses the kernel; the hub hears it with the kernel and -1; device check
// boxes ask the hub to read them, those of the eleventh device and later do not.
TEST_F(SettingsDialogTest, KernelPagesAndDeviceGadgetsAskTheHub)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(session->setGadget(*d, SETDLG_KERNEL_TABS, GeData(Int32(SETDLG_PMC))));
    session->runPending();
    EXPECT_EQ(mySettings->getKernelType(), KERNEL_PMC);
    EXPECT_EQ(hub->of(MSG_SETTINGS_KERNEL), (std::vector<CoreMessageSeen> {{MSG_SETTINGS_KERNEL, 3, -1}}));
    Int32 shown = 0;
    d->GetInt32(SETDLG_KERNEL_TABS, shown);
    EXPECT_EQ(shown, SETDLG_PMC) << "the hub's fill of the dialog keeps the page";

    struct Case
    {
        Int32 gadget, message;  // 0: none
    } cases[] = {{12001, MSG_SETTINGS_DEVICES}, {12010, MSG_SETTINGS_DEVICES}, {12011, 0}, {12017, MSG_SETTINGS_DEVICE_PRIORITY},
                 {12027, 0}, {SETDLG_RENDER_PRIORITY, MSG_SETTINGS_DEVICE_PRIORITY}};
    for (const Case& c : cases)
    {
        hub->seen.clear();
        d->Command(c.gadget, BaseContainer(BFM_ACTION));
        session->runPending();
        EXPECT_EQ(hub->of(MSG_SETTINGS_DEVICES).size() + hub->of(MSG_SETTINGS_DEVICE_PRIORITY).size(), c.message ? 1u : 0u) << c.gadget;
        if (c.message)
            EXPECT_EQ(hub->of(c.message).size(), 1u) << c.gadget;
    }
}

// "Reset" re-reads the scene's stored settings (making them when missing) and sets the camera
// imager's gamma to 1.
TEST_F(SettingsDialogTest, ResetEndsWithGammaOne)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(typeIntoSlider(12156, 2.2));
    ASSERT_FLOAT_EQ(float(mySettings->value(3044)), 2.2f);
    ASSERT_TRUE(typeIntoSlider(12185, 999));
    doc->GetDataInstance()->RemoveData(ID_SETTINGS_CONTAINER);
    ASSERT_TRUE(session->pickMenu(*d, SETDLG_MENU_RESET));
    EXPECT_EQ(mySettings->value(3044), 1.0);
    EXPECT_NE(settingsContainer(doc), nullptr);
    EXPECT_EQ(mySettings->value(3003), 128.0) << "a new scene's samples";
    EXPECT_EQ(slider(12185)->value, 128.0) << "the dialog shows them";
}

TEST_F(SettingsDialogTest, PasteBeforeCopyChangesNothingAndCopyPasteRestores)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(typeIntoSlider(12185, 300));
    const BaseContainer before = *settingsContainer(doc);
    ASSERT_TRUE(session->pickMenu(*d, SETDLG_MENU_PASTE));
    session->runPending();
    ASSERT_EQ(hub->of(MSG_SETTINGS_PASTE).size(), 1u);
    EXPECT_TRUE(*settingsContainer(doc) == before) << "the clipboard was empty";
    EXPECT_EQ(mySettings->value(3003), 300.0);

    ASSERT_TRUE(session->pickMenu(*d, SETDLG_MENU_COPY));
    session->runPending();
    ASSERT_TRUE(typeIntoSlider(12185, 40));
    ASSERT_TRUE(session->pickMenu(*d, SETDLG_MENU_PASTE));
    session->runPending();
    EXPECT_EQ(mySettings->value(3003), 300.0);
    EXPECT_EQ(slider(12185)->value, 300.0);
}

TEST_F(SettingsDialogTest, CopyToVideoPostFillsThePluginsVideoPosts)
{
    registerPlainSettingsTypes();
    RenderData* rd = doc->GetActiveRenderData();
    if (rd == nullptr)
    {
        rd = RenderData::Alloc();
        doc->InsertRenderDataLast(rd);
    }
    BaseVideoPost* ours = BaseVideoPost::Alloc(TEST_VIDEO_POST);
    rd->InsertVideoPostLast(ours);
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(typeIntoSlider(12185, 777));
    ASSERT_TRUE(session->pickMenu(*d, SETDLG_MENU_COPY_TO_VIDEOPOST));
    session->runPending();
    EXPECT_EQ(ours->GetDataInstance()->GetInt32(3003), 777);
}

// The dialog posts its close; the controller frees it once the host closed it, and keeps one
// opened again before the message arrived.
TEST_F(SettingsDialogTest, ClosingFreesTheDialogAfterTheHostClosedIt)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Close());
    EXPECT_EQ(setDlg, d) << "still there while the host closes it";
    session->runPending();
    EXPECT_EQ(setDlg, nullptr);
    EXPECT_EQ(hub->of(MSG_SETTINGS_CLOSED).size(), 1u);

    d = openDialog();
    ASSERT_TRUE(d->Close());
    ASSERT_NE(openDialog(), nullptr);
    session->runPending();
    EXPECT_EQ(setDlg, d) << "opened again before the message: kept";
    EXPECT_TRUE(d->IsOpen());
}

// The user opens the dialog again through the hub at the pages another window asks for.
TEST_F(SettingsDialogTest, TheHubShowsTheDialogAtTheAskedPages)
{
    session->postCore(MSG_SETTINGS_SHOW, UInt(SETDLG_SETTINGS), UInt(SETDLG_NODES));
    session->runPending();
    ASSERT_NE(setDlg, nullptr);
    Int32 main = 0, sub = 0;
    setDlg->GetInt32(SETDLG_MAIN_TABS, main);
    setDlg->GetInt32(SETDLG_SETTINGS_TABS, sub);
    EXPECT_EQ(main, SETDLG_SETTINGS);
    EXPECT_EQ(sub, SETDLG_NODES);
}

class SettingsPresetsTest : public SettingsDialogTest
{
protected:
    void storePresets(std::initializer_list<const char*> names)
    {
        GeDynamicArray<BaseContainer> presets;
        for (const char* n : names)
        {
            BaseContainer p;
            if (n != nullptr)
                p.SetString(PRESET_NAME, String(n));
            p.SetInt32(3003, 100 + Int32(presets.GetCount()));
            presets.Push(p);
        }
        ASSERT_TRUE(writePresets(presets));
    }
    // Runs the preset dialog that the menu entry opens through the script.
    void inPresetDialog(Int32 menu, const std::function<void(PresetDialog&)>& script)
    {
        session->onNextModal([&](GeDialog& modal) {
            auto* p = dynamic_cast<PresetDialog*>(&modal);
            ASSERT_NE(p, nullptr);
            script(*p);
            EXPECT_TRUE(session->pressGadget(*p, PRESETDLG_CLOSE));
        });
        ASSERT_TRUE(session->pickMenu(*setDlg, menu));
    }
    std::vector<std::string> listed(PresetDialog& p)
    {
        std::vector<std::string> names;
        for (Int32 i = 0; i < p.listView.GetItemCount(); ++i)
        {
            Int32 id = 0;
            BaseContainer line;
            p.listView.GetItemLine(i, &id, &line);
            names.push_back(line.GetString(PRESETDLG_COLUMN_NAME).GetStdString());
        }
        return names;
    }
};

TEST_F(SettingsPresetsTest, AddingProposesTheNextNameAndAddsEachPress)
{
    storePresets({"a", "b", "c"});
    ASSERT_NE(openDialog(), nullptr);
    inPresetDialog(SETDLG_MENU_ADD_PRESET, [&](PresetDialog& p) {
        EXPECT_EQ(p.candidate.GetString(PRESET_NAME).GetStdString(), "preset3");
        String field;
        p.GetString(PRESETDLG_NAME, field);
        EXPECT_EQ(field.GetStdString(), "New preset");
        ASSERT_TRUE(session->pressGadget(p, PRESETDLG_ADD));
        ASSERT_TRUE(session->pressGadget(p, PRESETDLG_ADD));
        EXPECT_EQ(listed(p), (std::vector<std::string> {"a", "b", "c", "New preset", "New preset"}));
        EXPECT_EQ(p.selected, 4) << "the second one";
    });
    EXPECT_EQ(menuText(SETDLG_MENU_FIRST_PRESET + 4), "New preset") << "the menu lists the stored list";
    GeDynamicArray<BaseContainer> stored;
    ASSERT_TRUE(readPresets(stored));
    EXPECT_EQ(stored.GetCount(), 5);
}

// In "edit" the list is renamed as the user types; a preset without a name shows "name1"; a
// check box toggle or a remove without a selection changes nothing.
TEST_F(SettingsPresetsTest, EditingRenamesOnEveryChangeAndRemoves)
{
    storePresets({nullptr, "b"});
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(menuText(SETDLG_MENU_FIRST_PRESET), "name1");
    inPresetDialog(SETDLG_MENU_EDIT_PRESETS, [&](PresetDialog& p) {
        EXPECT_EQ(p.HostGadget(PRESETDLG_ADD), nullptr);
        String field;
        p.GetString(PRESETDLG_NAME, field);
        EXPECT_TRUE(field.GetStdString().empty());
        ASSERT_TRUE(session->pressGadget(p, PRESETDLG_REMOVE));
        ASSERT_TRUE(p.listView.HostToggleCheck(1, PRESETDLG_COLUMN_CHECK));
        EXPECT_EQ(listed(p), (std::vector<std::string> {"name1", "b"}));
        ASSERT_TRUE(p.listView.HostFocusLine(0));
        p.GetString(PRESETDLG_NAME, field);
        EXPECT_EQ(field.GetStdString(), "name1");
        for (const char* typed : {"f", "fa", "fast"})
        {
            ASSERT_TRUE(session->setGadget(p, PRESETDLG_NAME, GeData(String(typed))));
            EXPECT_EQ(listed(p)[0], typed);
        }
        ASSERT_TRUE(p.listView.HostFocusLine(1));
        ASSERT_TRUE(session->pressGadget(p, PRESETDLG_REMOVE));
        EXPECT_EQ(listed(p), std::vector<std::string> {"fast"});
        ASSERT_TRUE(session->setGadget(p, PRESETDLG_NAME, GeData(String("slow"))));
        EXPECT_EQ(listed(p), std::vector<std::string> {"fast"}) << "nothing is selected after a remove";
    });
    const std::vector<std::string> console = session->console();
    EXPECT_TRUE(std::any_of(console.begin(), console.end(),
                            [](const std::string& l) { return l.rfind("CheckBox changed, id: 1, col: 1667785579, val: 0x", 0) == 0; }));
    EXPECT_EQ(menuText(SETDLG_MENU_FIRST_PRESET), "fast");
    EXPECT_EQ(menuText(SETDLG_MENU_FIRST_PRESET + 1), "");
}

// A chosen preset's values reach the scene and the dialog, its menu entry takes the check mark;
// the ninth preset's entry does nothing; "Replace" stores the scene's values into the selection.
TEST_F(SettingsPresetsTest, ChoosingAndReplacingPresets)
{
    storePresets({"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"});
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->HostMenuCheck(SETDLG_MENU_FIRST_PRESET), 1) << "the first preset counts as selected";
    ASSERT_TRUE(session->pickMenu(*d, SETDLG_MENU_FIRST_PRESET + 2));
    EXPECT_EQ(mySettings->value(3003), 102.0);
    EXPECT_EQ(slider(12185)->value, 102.0);
    EXPECT_EQ(d->HostMenuCheck(SETDLG_MENU_FIRST_PRESET + 2), 1);
    EXPECT_EQ(d->HostMenuCheck(SETDLG_MENU_FIRST_PRESET), 0);
    ASSERT_TRUE(session->pickMenu(*d, SETDLG_MENU_FIRST_PRESET + 8));
    EXPECT_EQ(mySettings->value(3003), 102.0) << "the ninth preset's entry does nothing";
    EXPECT_EQ(d->selectedPreset, 2);

    ASSERT_TRUE(typeIntoSlider(12185, 4321));
    ASSERT_TRUE(session->pickMenu(*d, SETDLG_MENU_REPLACE_PRESET));
    GeDynamicArray<BaseContainer> stored;
    ASSERT_TRUE(readPresets(stored));
    EXPECT_EQ(stored[2].GetInt32(3003), 4321);
    EXPECT_EQ(stored[2].GetString(PRESET_NAME).GetStdString(), "p2");
}

// The presets are a file of the host's preferences folder: a later run of the host reads them.
TEST_F(SettingsPresetsTest, PresetsSurviveARestart)
{
    const std::string root = ::testing::TempDir() + "settings-presets-restart";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    for (const bool first : {true, false})
    {
        closeSettingsDialog();
        session.reset();
        HostSessionOptions o = hosttest::failingOnViolations();
        o.root = root;
        session = std::make_unique<HostSession>(o);
        copyPluginTexts();
        ASSERT_TRUE(RegisterFloatSlider());
        doc = session->newDocument();
        ASSERT_NE(openDialog(), nullptr);
        if (first)
            inPresetDialog(SETDLG_MENU_ADD_PRESET, [&](PresetDialog& p) {
                ASSERT_TRUE(session->setGadget(p, PRESETDLG_NAME, GeData(String("kept"))));
                ASSERT_TRUE(session->pressGadget(p, PRESETDLG_ADD));
            });
        else
            EXPECT_EQ(menuText(SETDLG_MENU_FIRST_PRESET), "kept");
    }
    closeSettingsDialog();
    session.reset();
    std::filesystem::remove_all(root);
    session = std::make_unique<HostSession>(hosttest::failingOnViolations());
}

} // namespace plugintest
