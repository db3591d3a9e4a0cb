/*
 * Tests the preferences dialog as a whole: its tabs and size, what Cancel and OK do to the nodes,
 * and the case without a dialog parent. The dialog tests compare text snapshots of the local, OBJ
 * and Alembic preference nodes taken before and after a run. runDialog opens the real modal dialog
 * through the project manager, so the input for it must be scheduled before the call that blocks.
 */
#include "ui/preferences/PreferencePanelComponent.h"

#include <gtest/gtest.h>

#include "nodes/ApplicationSettings.h"
#include "project/ProjectManager.h"
#include "ui/CollapsiblePanelStack.h"
#include "ui/preferences/ApplicationPreferencesComponent.h"
#include "ui/preferences/CommonGeometryImportPrefsComponent.h"
#include "ui/preferences/ControlsPreferencesComponent.h"
#include "ui/preferences/CudaDeviceManagerComponent.h"
#include "ui/preferences/GeometryPreferencesPanel.h"
#include "ui/preferences/OutOfCorePreferencesPanel.h"
#include "ui/preferences/PreferencesTestSupport.h"
#include "ui/preferences/SettingsComponent.h"

namespace preferencePanelTest
{
// Every single value of the node as text, to tell whether anything changed.
std::vector<std::string> valuesOf(Node* node)
{
    std::vector<std::string> values;
    AttributeContainer& attributes = node->attributes();
    for (uint32_t i = 0; i < attributes.count(); ++i)
    {
        const AttributeValue& value = attributes.at(i);
        // Arrays are left out, as are the types that reach the default case below, so a change in
        // one of them does not show in the comparison.
        if (value.info->isArray)
            continue;
        switch (value.info->type)
        {
        case AT_BOOL: values.push_back(std::to_string(value.getBool())); break;
        case AT_INT: values.push_back(std::to_string(value.getInt())); break;
        // Written with nine decimal places, so two floats that differ only beyond the ninth
        // compare as equal.
        case AT_FLOAT: values.push_back(juce::String(value.getFloat(), 9).toStdString()); break;
        case AT_STRING:
        // A null string is recorded as empty, because a std::string cannot be built from null; the
        // snapshot therefore does not tell the two apart.
        case AT_FILENAME: values.push_back(value.getString() != nullptr ? value.getString() : ""); break;
        default: break;
        }
    }
    return values;
}

class PreferencePanelTest : public guiTest::GuiAppTest
{
protected:
    std::vector<Node*> nodes;

    void SetUp() override
    {
        guiTest::GuiAppTest::SetUp();
        // Fetched only after the base class has set up the application. The assertion below
        // matters because valuesOf dereferences each node without a check.
        nodes = {localPreferencesNode(), objImportPreferencesNode(), alembicImportPreferencesNode()};
        for (Node* node : nodes)
            ASSERT_NE(node, nullptr);
    }

    std::vector<std::vector<std::string>> allValues() const
    {
        // One list per node in the order of nodes, so two snapshots can be compared with a plain
        // ==.
        std::vector<std::vector<std::string>> all;
        for (Node* node : nodes)
            all.push_back(valuesOf(node));
        return all;
    }

    // Runs the dialog from the project manager over the host window, with the action once the
    // dialog is the active window.
    static void runDialog(juce::Component& host, std::function<void(SettingsDialogWindow&, PreferencePanelComponent&)> act)
    {
        // Generous: the first dialog builds every page, which a loaded machine takes long over.
        guiTest::ModalWatchdog watchdog(3 * guiTest::displayWait);
        // Scheduled before showPreferences, which does not return until the dialog closes; an
        // action set up afterwards would come too late to close it.
        preferencesTest::whenSettingsDialogIsActive(
            [act](SettingsDialogWindow& dialog) {
                // When the panel is not found, the action never runs and nothing closes the
                // dialog, so the watchdog has to end it.
                if (auto* panel = guiTest::findChild<PreferencePanelComponent>(dialog))
                    act(dialog, *panel);
                else
                    ADD_FAILURE() << "no preferences in the dialog";
            },
            "the preferences dialog");
        // The parent is set only around the call, so the host, a local of the test, is not left
        // registered once it is gone.
        ProjectManager::instance()->setDialogParent(&host);
        ProjectManager::instance()->showPreferences();
        ProjectManager::instance()->setDialogParent(nullptr);
        EXPECT_FALSE(watchdog.fired()) << "the test's input ended the dialog";
        guiTest::endRunningActions();
    }
};

TEST_F(PreferencePanelTest, TheTabsAreSizedByTheTallestOfTheFirstFourPages)
{
    PreferencePanelComponent panel;
    PreferencesTabComponent& tabs = panel.tabComponent();
    ASSERT_EQ(tabs.getNumTabs(), 5);
    const char* names[] = {"Application", "Controls", "Devices", "Out-of-core", "Import"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(tabs.getTabNames()[i], names[i]);
        EXPECT_EQ(tabs.getTabBackgroundColour(i), juce::Colour(0xff454545));
    }
    EXPECT_EQ(tabs.getCurrentTabIndex(), 0);
    // The import page is missing here on purpose: it scrolls, so its height must not influence the
    // dialog's.
    const int tallest = std::max({panel.applicationPage().getHeight(), panel.controlsPage().getHeight(),
                                  panel.devicesPage().getHeight(), panel.outOfCorePage().getHeight()});
    EXPECT_EQ(panel.getWidth(), 540);
    EXPECT_EQ(panel.getHeight(), tallest + 24);
    SettingsComponent frame(panel, {}, 0);
    // The frame adds 28 to the panel's height, on top of the 24 for the tab bar.
    EXPECT_EQ(frame.getHeight(), tallest + 24 + 28);

    // Sizing the page lays out its stack, after which the toggle's x shows the inset of 8 it was
    // added with.
    panel.importPage().setSize(540, 600);
    EXPECT_EQ(panel.editBeforeLoading().getX(), 8);
    EXPECT_FALSE(panel.objImport().isVisible()) << "the import panels start closed";
    EXPECT_FALSE(panel.alembicImport().isVisible());

    const juce::Image shot = panel.createComponentSnapshot(panel.getLocalBounds());
    // y 5 lies within the 24 pixels of the tab bar, and x 530 lies to the right of the last tab.
    EXPECT_EQ(shot.getPixelAt(530, 5), juce::Colour(0xff252525)) << "the strip beside the tabs";
}

TEST_F(PreferencePanelTest, CancelChangesNothingAndOkStoresEveryPage)
{
    juce::Component host;
    guiTest::TestWindow window(host, 800, 700);
    // Taken once and used for both of the next two runs, so the second also proves that the first
    // left nothing behind.
    const auto before = allValues();

    runDialog(host, [](SettingsDialogWindow& dialog, PreferencePanelComponent& panel) {
        PreferencesTabComponent& tabs = panel.tabComponent();
        // Shows each page once, so that merely visiting a tab is covered as well as editing.
        for (int tab = 0; tab < tabs.getNumTabs(); ++tab)
            tabs.setCurrentTabIndex(tab);
        panel.applicationPage().toggleFor(A_USE_RELATIVE_PATHS)->setToggleState(false, juce::sendNotification);
        panel.controlsPage().comboFor(A_CAM_ROT_MOUSE_BUTTON)->setSelectedId(3, juce::sendNotification);
        panel.outOfCorePage().enableToggle().triggerClick();
        panel.editBeforeLoading().setToggleState(true, juce::sendNotification);
        panel.objImport().common().comboFor(A_GEOIMP_SCALE_UNIT)->setSelectedId(2, juce::sendNotification);
        guiTest::pressKeysUntilClosed(dialog, "Escape");
    });
    EXPECT_EQ(allValues(), before) << "Cancel after edits on every page";

    // Filled in while the dialog is open, because its bounds can no longer be asked for after
    // runDialog returns.
    juce::Rectangle<int> dialogBounds;
    // Every value makes the round trip from node to control and back here, so a unit conversion or
    // a combo box that altered an untouched value would show up as a difference.
    runDialog(host, [&dialogBounds](SettingsDialogWindow& dialog, PreferencePanelComponent&) {
        dialogBounds = dialog.getScreenBounds();
        guiTest::clickDialogButtonUntilClosed(dialog, "OK");
    });
    EXPECT_EQ(allValues(), before) << "OK without edits writes every value back as it was";
    const juce::Point<int> hostCentre = host.getScreenBounds().getCentre();
    EXPECT_NEAR(dialogBounds.getCentreX(), hostCentre.x, 2) << "centred on the dialog parent";
    EXPECT_NEAR(dialogBounds.getCentreY(), hostCentre.y, 40);

    // This run makes edits and confirms them, on the local node through two pages and on the OBJ
    // node through one.
    runDialog(host, [](SettingsDialogWindow& dialog, PreferencePanelComponent& panel) {
        panel.editBeforeLoading().setToggleState(true, juce::sendNotification);
        panel.objImport().common().comboFor(A_GEOIMP_SCALE_UNIT)->setSelectedId(2, juce::sendNotification);
        panel.controlsPage().comboFor(A_CAM_ZOOM_MOUSE_BUTTON)->setSelectedId(2, juce::sendNotification);
        guiTest::clickDialogButtonUntilClosed(dialog, "OK");
    });
    Node* local = localPreferencesNode();
    Node* obj = objImportPreferencesNode();
    EXPECT_TRUE(local->attributes().valueById(A_GEOIMP_EDIT_PREFS_FOR_NEW_GEOMETRY).getBool());
    // The expected 2 equals the item id chosen above, so this combo box uses its stored values as
    // ids without an offset; the scale unit below does the same.
    EXPECT_EQ(local->attributes().valueById(A_CAM_ZOOM_MOUSE_BUTTON).getInt(), 2);
    EXPECT_EQ(obj->attributes().valueById(A_GEOIMP_SCALE_UNIT).getInt(), 2);
    // The dirty flags tell the two kinds of node apart: evaluating the local node clears its flag,
    // while the OBJ node keeps its own until something evaluates it.
    EXPECT_TRUE(obj->attributes().valueById(A_GEOIMP_SCALE_UNIT).dirty) << "the import nodes are not evaluated";
    EXPECT_FALSE(local->attributes().valueById(A_CAM_ZOOM_MOUSE_BUTTON).dirty) << "the local node is evaluated";
}

TEST_F(PreferencePanelTest, WithoutADialogParentNothingOpens)
{
    // Cleared explicitly, so the test does not rely on what ran before it. No action or watchdog
    // is set up, since showPreferences is expected to return at once.
    ProjectManager::instance()->setDialogParent(nullptr);
    ProjectManager::instance()->showPreferences();
    EXPECT_EQ(guiTest::findOnDesktop<SettingsDialogWindow>(), nullptr);
}
} // namespace preferencePanelTest
