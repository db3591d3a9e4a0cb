/*
 * Checks the two ways in which data passes through the panel: its constructor copies attribute
 * values into widgets, and storing copies the widgets into a container, which may be another one
 * than was shown. The layout test comes first, followed by tests of round trips, clamping,
 * dependent toggles, missing attributes and a node as the target. The last two tests open the
 * modal settings dialog and answer it with a key press, which has to be arranged before the call
 * that opens the dialog.
 */
#include "ui/preferences/GeometryPreferencesPanel.h"

#include <gtest/gtest.h>

#include "import/FileMesh.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/NodeGraph.h"
#include "nodetypes/GeometryArchive.h"
#include "project/ProjectManager.h"
#include "ui/preferences/AlembicImportPrefsComponent.h"
#include "ui/preferences/CommonGeometryImportPrefsComponent.h"
#include "ui/preferences/ObjImportPrefsComponent.h"
#include "ui/preferences/PreferencesTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace geometryPreferencesPanelTest
{
using namespace preferencesTest;
using namespace preferences;

class GeometryPreferencesPanelTest : public guiTest::GuiAppTest
{
protected:
    // Holds the common options as well as the OBJ and Alembic ones, so a panel that is not compact
    // gets both pages.
    static ImportAttributes bothSets()
    {
        return ImportAttributes({&geometryImportAttributeInfos(), &objImportAttributeInfos(),
                                 &alembicImportAttributeInfos()});
    }
};

// Builds the panel for five mixes of option sets and compares where its parts lie. A missing page
// or toggle counts as y = -1, so one comparison covers both presence and place.
TEST_F(GeometryPreferencesPanelTest, PagesFollowTheSetsTheContainerHolds)
{
    struct Case
    {
        // Added to the failure messages to tell which row of the table failed.
        const char* what;
        bool obj, alembic, compact;
        int height;
        int objY, toggleY, alembicY; // -1: not there
    };
    // The common page is 446 high with 8 below it, so the next part starts at 454. Both pages in
    // full put the Alembic page at 454 + 452 = 906 and end at 906 + 232 = 1138. Compact has a
    // single toggle in place of the OBJ page: 462 + 24 + 8 = 494.
    const Case cases[] = {
        {"both, full", true, true, false, 454 + 452 + 232, 454, -1, 906},
        {"both, compact", true, true, true, 494 + 232, -1, 462, 494},
        {"OBJ only, compact", true, false, true, 494, -1, 462, -1},
        {"Alembic only", false, true, false, 454 + 232, -1, -1, 454},
        {"neither", false, false, false, 454, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<const AttributeInfoSet*> sets{&geometryImportAttributeInfos()};
        if (c.obj)
            sets.push_back(&objImportAttributeInfos());
        if (c.alembic)
            sets.push_back(&alembicImportAttributeInfos());
        ImportAttributes attributes(sets);
        GeometryPreferencesPanel panel(*attributes, c.compact);
        EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 540, c.height)) << c.what;
        EXPECT_EQ(panel.common().getBounds(), juce::Rectangle<int>(0, 0, 540, 446)) << c.what;
        EXPECT_EQ(panel.obj() != nullptr ? panel.obj()->getY() : -1, c.objY) << c.what;
        EXPECT_EQ(panel.alembic() != nullptr ? panel.alembic()->getY() : -1, c.alembicY) << c.what;
        juce::ToggleButton* toggle = panel.smoothGroupsToggle();
        EXPECT_EQ(toggle != nullptr ? toggle->getY() : -1, c.toggleY) << c.what;
        if (toggle != nullptr)
            EXPECT_EQ(toggle->getBounds(), juce::Rectangle<int>(8, 462, 532, 24)) << "stretched to the panel";
        // Stretched, the pages take the width; the OBJ page's "Specular" keeps 24 pixels to the edge.
        panel.setSize(700, panel.getHeight());
        EXPECT_EQ(panel.common().getWidth(), 700) << c.what;
        if (panel.obj() != nullptr)
            EXPECT_EQ(panel.obj()->toggleFor(A_OBJIMP_SPECULAR)->getRight(), 700 - 24);
        // 684 is the new width of 700 less 8 on either side.
        if (panel.alembic() != nullptr)
            EXPECT_EQ(panel.alembic()->toggleFor(A_ABCIMP_IMPORT_GEOMETRY)->getBounds(),
                      juce::Rectangle<int>(8, 8, 684, 24))
                << "the third toggle made is the top row";
    }
}

// Every attribute set away from its default, shown and stored into a fresh container: each
// widget reads and writes its own attribute.
TEST_F(GeometryPreferencesPanelTest, AnUntouchedPanelStoresBackWhatItShowed)
{
    ImportAttributes source = bothSets();
    AttributeContainer& values = *source;
    // Flipping the flags, whatever their defaults are, makes a toggle that was not loaded show up
    // as a difference at the end.
    for (uint32_t i = 0; i < values.count(); ++i)
    {
        AttributeValue& value = values.at(i);
        switch (value.info->type)
        {
        case AT_BOOL: value.setBool(!value.getBool()); break;
        default: break;
        }
    }
    // Values the widgets can represent, so they must come back unchanged. Unlisted and too large
    // ones behave differently and have their own test below.
    const std::pair<AttributeId, int32_t> ints[] = {
        {A_WINDING_ORDER, 2}, {A_GEOIMP_OBJECT_LAYER_IMPORT, 3}, {A_GEOIMP_SCALE_UNIT, 9}, {A_SUBD_LEVEL, 7},
        {A_SUBD_BOUND_INTERP, 2}, {A_SUBD_FVR_BOUND_INTERP, 4}, {A_SUBD_SCHEME, 3}, {A_OBJIMP_COLOR_SPACE, 1}};
    for (const auto& [id, value] : ints)
        values.valueById(id).setInt(value);
    const std::pair<AttributeId, float> floats[] = {{A_GEOIMP_MAX_SMOOTH_ANGLE, 45.5f},
                                                    {A_GEOIMP_DEFAULT_HAIR_THICKNESS, 0.25f},
                                                    {A_SUBD_SHARPNESS, 2.5f},
                                                    {A_OBJIMP_GLOSSY_SPECULAR_SCALE, 0.75f}};
    for (const auto& [id, value] : floats)
        values.valueById(id).setFloat(value);

    // Not compact, since the OBJ page is used below and a compact panel has none.
    GeometryPreferencesPanel panel(values, false);
    EXPECT_EQ(panel.common().comboFor(A_GEOIMP_SCALE_UNIT)->getText(), "feet");
    EXPECT_EQ(panel.obj()->colourSpaceBox().getText(), "sRGB");
    // With the interpolation at 4 this toggle is disabled, yet its flipped value has to come back
    // with the rest.
    EXPECT_FALSE(panel.common().toggleFor(A_SUBD_FVR_PROPAGATE_CORNERS)->isEnabled());

    // The target starts out clean, so anyDirty can only have been set by storeSettings.
    ImportAttributes stored = bothSets();
    stored->clearDirtyFlags();
    stored->anyDirty = false;
    panel.storeSettings(*stored);
    EXPECT_TRUE(stored->anyDirty);
    for (uint32_t i = 0; i < values.count(); ++i)
    {
        const AttributeValue& expected = values.at(i);
        const AttributeValue* got = stored->find(AttributeId(expected.info->id));
        // Ends the test here, because the pointer is dereferenced next.
        ASSERT_NE(got, nullptr);
        // Attributes of types other than these three are not compared.
        if (expected.info->type == AT_BOOL)
            EXPECT_EQ(got->getBool(), expected.getBool()) << expected.info->id;
        else if (expected.info->type == AT_INT)
            EXPECT_EQ(got->getInt(), expected.getInt()) << expected.info->id;
        else if (expected.info->type == AT_FLOAT)
            EXPECT_FLOAT_EQ(got->getFloat(), expected.getFloat()) << expected.info->id;
    }
}

// Two treatments of input a widget can't show. A list box keeps a number it has no item for and
// gives it back, while a number box forces it into its range: a scale of 3.0 becomes 1.0 and a
// level of 40 becomes 10.
TEST_F(GeometryPreferencesPanelTest, UnlistedValuesAreStoredBackAndBoxesClampToTheirRanges)
{
    ImportAttributes attributes = bothSets();
    attributes->valueById(A_GEOIMP_SCALE_UNIT).setInt(99);
    attributes->valueById(A_OBJIMP_COLOR_SPACE).setInt(7);
    attributes->valueById(A_OBJIMP_GLOSSY_SPECULAR_SCALE).setFloat(3.0f);
    attributes->valueById(A_SUBD_LEVEL).setInt(40);
    GeometryPreferencesPanel panel(*attributes, false);
    EXPECT_EQ(panel.common().comboFor(A_GEOIMP_SCALE_UNIT)->getText(), "");
    EXPECT_EQ(panel.obj()->colourSpaceBox().getText(), "");

    ImportAttributes stored = bothSets();
    panel.storeSettings(*stored);
    EXPECT_EQ(stored->valueById(A_GEOIMP_SCALE_UNIT).getInt(), 99);
    // The ids of the colour space box are one above the values. An empty selection has id 0 and
    // would read as 0 - 1 = -1, replacing the 7.
    EXPECT_EQ(stored->valueById(A_OBJIMP_COLOR_SPACE).getInt(), 7) << "not -1";
    EXPECT_FLOAT_EQ(stored->valueById(A_OBJIMP_GLOSSY_SPECULAR_SCALE).getFloat(), 1.0f);
    EXPECT_EQ(stored->valueById(A_SUBD_LEVEL).getInt(), 10);

    // A choice of the user counts from then on.
    panel.obj()->colourSpaceBox().setSelectedId(1, juce::sendNotificationSync);
    panel.storeSettings(*stored);
    // Id 1 is "linear" and is stored as 1 - 1 = 0; the 7 kept from loading no longer counts.
    EXPECT_EQ(stored->valueById(A_OBJIMP_COLOR_SPACE).getInt(), 0);
}

// A toggle that refines another is enabled while that one is on, and the corners toggle only at
// the third choice of its box. Being disabled stops the user from editing, but doesn't change what
// is stored.
TEST_F(GeometryPreferencesPanelTest, DependentTogglesFollowWhatTheyRefineAndAreStoredWhenDisabled)
{
    ImportAttributes attributes = bothSets();
    attributes->valueById(A_ABCIMP_IMPORT_CAMERAS).setBool(false);
    // On although the cameras are off, to tell the value of a toggle from its being enabled.
    attributes->valueById(A_ABCIMP_EXTRA_CAMERA_INPUTS).setBool(true);
    attributes->valueById(A_ABCIMP_LOAD_OBJECTS).setBool(false);
    attributes->valueById(A_SUBD_FVR_PROPAGATE_CORNERS).setBool(true);
    attributes->valueById(A_SUBD_FVR_BOUND_INTERP).setInt(1);
    GeometryPreferencesPanel panel(*attributes, false);
    AlembicImportPrefsComponent& alembic = *panel.alembic();
    EXPECT_FALSE(alembic.toggleFor(A_ABCIMP_EXTRA_CAMERA_INPUTS)->isEnabled());
    EXPECT_FALSE(alembic.toggleFor(A_ABCIMP_MERGE_OBJECTS)->isEnabled());
    // Toggles are named after their attribute's identifier; the archive dialog test below looks
    // one up by such a name.
    EXPECT_EQ(alembic.toggleFor(A_ABCIMP_IMPORT_CAMERAS)->getName(), "A_ABCIMP_IMPORT_CAMERAS");
    EXPECT_EQ(alembic.toggleFor(A_ABCIMP_IMPORT_CAMERAS)->getTooltip(),
              "If enabled, camera objects are imported from the alembic file.");

    // triggerClick only posts the click, so the messages have to be handled before its effect can
    // be checked.
    alembic.toggleFor(A_ABCIMP_IMPORT_CAMERAS)->triggerClick();
    guiTest::handlePostedMessages();
    EXPECT_TRUE(alembic.toggleFor(A_ABCIMP_EXTRA_CAMERA_INPUTS)->isEnabled());
    // The click on the cameras leaves the object options alone: loading objects is still off.
    EXPECT_FALSE(alembic.toggleFor(A_ABCIMP_MERGE_OBJECTS)->isEnabled());

    CommonGeometryImportPrefsComponent& common = panel.common();
    juce::ToggleButton& corners = *common.toggleFor(A_SUBD_FVR_PROPAGATE_CORNERS);
    EXPECT_FALSE(corners.isEnabled());
    // The synchronous notification has the panel react before setSelectedId returns, so the toggle
    // can be checked right away.
    for (int id = 1; id <= 4; ++id)
    {
        common.comboFor(A_SUBD_FVR_BOUND_INTERP)->setSelectedId(id, juce::sendNotificationSync);
        EXPECT_EQ(corners.isEnabled(), id == 3) << common.comboFor(A_SUBD_FVR_BOUND_INTERP)->getText();
    }

    // The loop left the box at its fourth choice, so the corners toggle is disabled here while its
    // true is still stored.
    ImportAttributes stored = bothSets();
    panel.storeSettings(*stored);
    EXPECT_TRUE(stored->valueById(A_ABCIMP_IMPORT_CAMERAS).getBool());
    EXPECT_TRUE(stored->valueById(A_ABCIMP_EXTRA_CAMERA_INPUTS).getBool());
    EXPECT_TRUE(stored->valueById(A_ABCIMP_MERGE_OBJECTS).getBool()) << "disabled, stored as shown";
    EXPECT_TRUE(stored->valueById(A_SUBD_FVR_PROPAGATE_CORNERS).getBool());
}

// An attribute the container lacks is logged on loading and doesn't keep the others from being
// loaded and stored.
TEST_F(GeometryPreferencesPanelTest, MissingAttributesAreReportedAndTheRestIsStillStored)
{
    // The common options alone: the winding order belongs to the OBJ and Alembic sets.
    ImportAttributes attributes({&geometryImportAttributeInfos()});
    attributes->valueById(A_SUBD_LEVEL).setInt(3);
    // Emptied right before the panel is made, so that the lines counted stem from its loading.
    appTest::logLines().clear();
    GeometryPreferencesPanel panel(*attributes, true);
    EXPECT_GE(appTest::countLinesContaining("Tried to access attribute via invalid ID"), 1);
    ImportAttributes stored({&geometryImportAttributeInfos()});
    panel.storeSettings(*stored);
    EXPECT_EQ(stored->valueById(A_SUBD_LEVEL).getInt(), 3);

    // Emptied again, so that the null node has to bring its own message.
    appTest::logLines().clear();
    panel.applyToNode(nullptr);
    EXPECT_GE(appTest::countLinesContaining("Tried to access null item"), 1);
}

// The panel is loaded from a node and applied to the same node, so the changed box is what makes
// the difference.
TEST_F(GeometryPreferencesPanelTest, ApplyingToANodeCopiesWithoutEvaluating)
{
    Node* objPreferences = objImportPreferencesNode();
    ASSERT_NE(objPreferences, nullptr);
    GeometryPreferencesPanel panel(objPreferences->attributes(), false);
    // No notification is needed, as storing reads the box itself.
    panel.common().comboFor(A_GEOIMP_SCALE_UNIT)->setSelectedId(2, juce::dontSendNotification);
    // Cleared between loading and applying, so the dirty flag checked below can only come from
    // applyToNode.
    objPreferences->attributes().clearDirtyFlags();
    panel.applyToNode(objPreferences);
    EXPECT_EQ(objPreferences->attributes().valueById(A_GEOIMP_SCALE_UNIT).getInt(), 2);
    EXPECT_TRUE(objPreferences->attributes().valueById(A_GEOIMP_SCALE_UNIT).dirty)
        << "taken over, still waiting for an evaluation";
}

// A dialog answered by a key: each in a test of its own, since openbox, activating a dialog
// just after another one closed, may hand the keys from it on to another window.
struct KeyAnswer
{
    // The key name as xdotool takes it after "key"; it also ends the name of the test instance.
    const char* keys;
    // Both the result expected from the dialog and whether its values are expected in the target.
    bool confirmed;
};

// Takes the key as a parameter, so the tests below run once for Escape and once for Return.
class DialogKeyTest : public GeometryPreferencesPanelTest, public ::testing::WithParamInterface<KeyAnswer>
{
};

// googletest accepts only letters, digits and underscores in the names made here, which limits the
// key names that can be added as they are.
INSTANTIATE_TEST_SUITE_P(ReturnAndEscape, DialogKeyTest,
                         ::testing::Values(KeyAnswer{"Escape", false}, KeyAnswer{"Return", true}),
                         [](const ::testing::TestParamInfo<KeyAnswer>& info) { return std::string(info.param.keys); });

// The mesh's settings dialog as the hook opens it: Return stores, Escape leaves the target.
TEST_P(DialogKeyTest, TheFileSettingsDialogStoresOnlyOnOk)
{
    // On in the file's options while the target keeps its default, so the target tells whether the
    // dialog stored.
    ImportAttributes file = bothSets();
    file->valueById(A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES).setBool(true);
    const char* keys = GetParam().keys;
    const bool confirmed = GetParam().confirmed;
    {
        // Limits the wait for the dialog; a firing counts as a failure below.
        guiTest::ModalWatchdog watchdog(guiTest::displayWait);
        ImportAttributes target = bothSets();
        std::string title;
        bool compact = false;
        // Set up before the dialog opens, because editFileSettings returns only once it has been
        // answered. The callback first notes what the dialog shows and then sends the key that
        // ends it. The locals it refers to outlive the call.
        whenSettingsDialogIsActive(
            [&, keys = std::string(keys)](SettingsDialogWindow& dialog) {
                title = dialog.getName().toStdString();
                // Compact means that there is no OBJ page, but the toggle for smoothing groups is
                // present.
                compact = guiTest::findChild<ObjImportPrefsComponent>(dialog) == nullptr &&
                          guiTest::findChild<juce::ToggleButton>(dialog, "smooth_interpolatewithsmoothgroups") != nullptr;
                guiTest::xdotool("key " + keys);
            },
            keys);
        EXPECT_EQ(GeometryPreferencesPanel::editFileSettings(*file, true, "Import settings for box.obj", *target),
                  confirmed);
        EXPECT_FALSE(watchdog.fired()) << keys;
        EXPECT_EQ(title, "Import settings for box.obj");
        EXPECT_TRUE(compact) << "a file with materials shows only the smoothing toggle of the OBJ options";
        EXPECT_EQ(target->valueById(A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES).getBool(), confirmed) << keys;
        guiTest::endRunningActions();
    }
}

// A new archive asks first only when the local preference says so; cancelling drops it.
TEST_P(DialogKeyTest, ANewArchiveAsksForItsSettingsWhenThePreferenceIsOn)
{
    NodeGraph* graph = ProjectManager::instance()->project->sceneGraph.get();
    // The cast gives null if nothing was made or if it is of another type, and the assertion then
    // ends the test.
    auto* archive = dynamic_cast<GeometryArchive*>(graph->createGraph(GT_GEOMETRYARCHIVE, 0, "scene", false, {0, 0}));
    ASSERT_NE(archive, nullptr);
    archive->attributes().valueById(A_FILENAME).setString("/data/scene.abc");
    // No key is arranged at this point, so the call has to return true without opening a dialog.
    EXPECT_TRUE(archive->confirmSettingsOfNewArchive()) << "the preference is off by default";

    guiTest::setLocalPreference(A_GEOIMP_EDIT_PREFS_FOR_NEW_GEOMETRY, true);
    const char* keys = GetParam().keys;
    const bool confirmed = GetParam().confirmed;
    {
        guiTest::ModalWatchdog watchdog(guiTest::displayWait);
        // Off beforehand, so that turning it on in the dialog shows whether the dialog stored.
        archive->attributes().valueById(A_ABCIMP_SUBDIV_ALL_MESHES).setBool(false);
        std::string title;
        whenSettingsDialogIsActive(
            [&, keys = std::string(keys)](SettingsDialogWindow& dialog) {
                title = dialog.getName().toStdString();
                // Changes the widget alone. The archive takes the value over when Return confirms
                // the dialog, and stays at false after Escape.
                if (auto* toggle = guiTest::findChild<juce::ToggleButton>(dialog, "A_ABCIMP_SUBDIV_ALL_MESHES"))
                    toggle->setToggleState(true, juce::dontSendNotification);
                guiTest::xdotool("key " + keys);
            },
            keys);
        EXPECT_EQ(archive->confirmSettingsOfNewArchive(), confirmed) << keys;
        EXPECT_FALSE(watchdog.fired()) << keys;
        // The title has the file name without its folder: /data/scene.abc gives scene.abc.
        EXPECT_EQ(title, "Import settings for scene.abc");
        EXPECT_EQ(archive->attributes().valueById(A_ABCIMP_SUBDIV_ALL_MESHES).getBool(), confirmed) << keys;
        guiTest::endRunningActions();
    }
}
} // namespace geometryPreferencesPanelTest
