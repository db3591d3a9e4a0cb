// The settings dialog's preference pages: every change stored at once, the styles only on
// "Apply", the redraws of the live viewer, the node colours' reset and the application path.
#include "settings/SettingsDialog.h"

#include <gtest/gtest.h>

#include "settings/SettingsDialogTestSupport.h"

namespace plugintest {

// The stored record, as a later start reads it.
std::unique_ptr<MyPrefs> storedPrefs()
{
    auto stored = std::make_unique<MyPrefs>();
    readMyPrefs(stored.get());
    return stored;
}

TEST_F(SettingsDialogTest, PreferenceEditsAreStoredAtOnce)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(typeIntoSlider(12077, 200));
    ASSERT_TRUE(typeIntoSlider(12126, 12.5));
    ASSERT_TRUE(session->pressGadget(*d, 12092));
    ASSERT_TRUE(session->setGadget(*d, 12076, GeData(Vector64(0.1, 0.2, 0.3))));
    const std::unique_ptr<MyPrefs> stored = storedPrefs();
    EXPECT_EQ(stored->previewSamples, 200);
    EXPECT_EQ(stored->outOfCoreRamLimit, 12.5);
    EXPECT_TRUE(stored->autoBackup);
    EXPECT_EQ(stored->envColor, Vector64(0.1, 0.2, 0.3));

    // "Cpu cores" takes one core whatever is typed, after every build too.
    rvlPrefs->cpuCores = 6;
    ASSERT_TRUE(writeMyPrefs(rvlPrefs));
    ASSERT_TRUE(session->setGadget(*d, SETDLG_CPU_CORES, GeData(Int32(8))));
    EXPECT_EQ(storedPrefs()->cpuCores, 1);
    Int32 shown = 0;
    d->GetInt32(SETDLG_CPU_CORES, shown);
    EXPECT_EQ(shown, 1);
}

// Only "Apply" takes the slider and colour GUI types, into the record and the styles the GUIs
// read.
TEST_F(SettingsDialogTest, StylesAreTakenOnApplyOnly)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    const std::unique_ptr<MyPrefs> before = storedPrefs();
    ASSERT_TRUE(session->setGadget(*d, SETDLG_SLIDER_TYPE, GeData(Int32(SLIDERSTYLE_HOST))));
    ASSERT_TRUE(session->setGadget(*d, SETDLG_COLOR_GUI_TYPE, GeData(Int32(2))));
    EXPECT_EQ(storedPrefs()->sliderMode, before->sliderMode);
    EXPECT_EQ(SLIDERMODE, SLIDERSTYLE_OWN);
    ASSERT_TRUE(session->pressGadget(*d, SETDLG_APPLY_STYLES));
    EXPECT_EQ(storedPrefs()->sliderMode, SLIDERSTYLE_HOST);
    EXPECT_EQ(storedPrefs()->colorGuiMode, 2);
    EXPECT_EQ(SLIDERMODE, SLIDERSTYLE_HOST);
    EXPECT_EQ(COLORGUIMODE, 2);
    COLORGUIMODE = 0;
}

// The statistics switches that the live viewer shows redraw it at once; the texture statistics'
// switch is only stored.
TEST_F(SettingsDialogTest, DisplayPreferencesRedrawTheViewer)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    struct Case
    {
        Int32 gadget;
        bool redraws;
    } cases[] = {{12085, true}, {12086, true}, {12088, true}, {12087, false}, {12089, false}};
    for (const Case& c : cases)
    {
        hub->seen.clear();
        ASSERT_TRUE(session->pressGadget(*d, c.gadget));
        EXPECT_EQ(hub->of(18023).size(), c.redraws ? 1u : 0u) << c.gadget;
    }
    EXPECT_FALSE(storedPrefs()->textureStats);
}

TEST_F(SettingsDialogTest, ResetColorsShowsTheResetColours)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(session->setGadget(*d, 12115, GeData(Vector64(0, 1, 0))));
    ASSERT_EQ(storedPrefs()->materialsColor, Vector64(0, 1, 0));
    ASSERT_TRUE(session->pressGadget(*d, SETDLG_RESET_COLORS));
    MyPrefs reset;
    Vector64 shown;
    Float brightness = 0;
    ASSERT_TRUE(d->GetColorField(12115, shown, brightness));
    EXPECT_EQ(shown, reset.materialsColor);
    ASSERT_TRUE(d->GetColorField(12107, shown, brightness));
    EXPECT_EQ(shown, reset.nodeBackgroundColor);
    EXPECT_EQ(storedPrefs()->materialsColor, reset.materialsColor);
}

// The application path is stored as typed or chosen; the file selector's title names the
// application of the host's system.
TEST_F(SettingsDialogTest, ApplicationPathIsStoredAndChosenByItsSystemsName)
{
    struct Case
    {
        Int32 os;
        const char* title;
    } cases[] = {{OPERATINGSYSTEM_LINUX, "Select zizuza.exe"}, {OPERATINGSYSTEM_OSX, "Select VazivuDodaro 2.xx.x.app"}};
    for (const Case& c : cases)
    {
        closeSettingsDialog();
        HostState::get().os = c.os;
        SettingsDialog* d = openDialog();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(session->setGadget(*d, SETDLG_APPLICATION, GeData(String("/opt/typed"))));
        EXPECT_EQ(storedPrefs()->zizuzaApplication().GetStdString(), "/opt/typed");
        session->answerNext(true, "/opt/chosen/app");
        ASSERT_TRUE(session->pressGadget(*d, SETDLG_APPLICATION_BROWSE));
        ASSERT_FALSE(session->questions().empty());
        EXPECT_EQ(session->questions().back(), (std::pair<std::string, std::string>("FileSelect", c.title)));
        EXPECT_EQ(storedPrefs()->zizuzaApplication().GetStdString(), "/opt/chosen/app");
        session->answerNext(false);
        ASSERT_TRUE(session->pressGadget(*d, SETDLG_APPLICATION_BROWSE));
        EXPECT_EQ(storedPrefs()->zizuzaApplication().GetStdString(), "/opt/chosen/app") << "cancelled: unchanged";
    }
    HostState::get().os = OPERATINGSYSTEM_LINUX;
}

} // namespace plugintest
