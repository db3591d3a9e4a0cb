/*
 * Drives the controls page against a node of local preferences: defaults, limits, presets, hand
 * edits and closing the page early. Much of the page's behaviour arrives through posted messages,
 * so the tests pump the queue before they look at the result. Values are checked both in the
 * widgets and, after storeSettings, in the node's attributes.
 */
#include "ui/preferences/ControlsPreferencesComponent.h"

#include <gtest/gtest.h>

#include "nodes/ApplicationSettings.h"
#include "ui/preferences/PreferencesTestSupport.h"

namespace controlsPreferencesTest
{
class ControlsPreferencesTest : public preferencesTest::LocalPreferencesTest
{
protected:
    // One row of the page: the attributes of its three widgets and the texts expected in the two
    // combos.
    struct Binding
    {
        AttributeId button, key, invert;
        const char* buttonText;
        const char* keyText;
    };

    // Also requires each invert toggle to be off, which holds for the defaults and after a preset.
    static void expectBindings(ControlsPreferencesComponent& page, std::initializer_list<Binding> bindings)
    {
        for (const Binding& b : bindings)
        {
            EXPECT_EQ(page.comboFor(b.button)->getText(), b.buttonText) << b.button;
            // Nothing selected shows the placeholder.
            preferences::ValueComboBox& key = *page.comboFor(b.key);
            // "NONE" therefore matches both the item with id 1 and an empty selection whose
            // placeholder reads "NONE"; the stored numbers tell the two apart.
            EXPECT_EQ(key.getSelectedId() != 0 ? key.getText() : key.getTextWhenNothingSelected(), b.keyText) << b.key;
            EXPECT_FALSE(page.toggleFor(b.invert)->getToggleState()) << b.invert;
        }
    }

    // Picks the preset by its visible text. An unknown name selects nothing, so the caller has to
    // check the box afterwards.
    static void choosePreset(ControlsPreferencesComponent& page, const juce::String& name)
    {
        juce::ComboBox& preset = page.presetBox();
        for (int i = 0; i < preset.getNumItems(); ++i)
            if (preset.getItemText(i) == name)
                preset.setSelectedId(preset.getItemId(i), juce::sendNotificationAsync);
        // One pass is not enough: the choice reaches the page, the changed bindings then clear the
        // box, and a queued callback selects the scheme again.
        guiTest::handlePostedMessages();
        guiTest::handlePostedMessages();
        guiTest::handlePostedMessages();
    }
};

TEST_F(ControlsPreferencesTest, AFreshNodeShowsTheDefaultBindings)
{
    ControlsPreferencesComponent page(local);
    page.loadSettings();
    // Delivers the message posted by the initial "Custom" selection, so the checks below also show
    // that it leaves the bindings alone.
    guiTest::handlePostedMessages();
    EXPECT_EQ(page.getBounds(), juce::Rectangle<int>(0, 0, 540, 488));
    EXPECT_EQ(page.boxFor(A_CAM_MOD_KEY_MULTIPLIER)->getValue(), 10);
    EXPECT_EQ(page.comboFor(A_CAM_MULTIPLIER_MOD_KEY)->getText(), "SHIFT");
    expectBindings(page, {
                             {A_CAM_ROT_MOUSE_BUTTON, A_CAM_ROT_MOD_KEY, A_CAM_ROT_INVERT_FLAG, "LMB", "NONE"},
                             {A_CAM_PAN_MOUSE_BUTTON, A_CAM_PAN_MOD_KEY, A_CAM_PAN_INVERT_FLAG, "RMB", "NONE"},
                             {A_CAM_ZOOM_MOUSE_BUTTON, A_CAM_ZOOM_MOD_KEY, A_CAM_ZOOM_INVERT_FLAG, "WHEEL & MMB", "NONE"},
                             {A_IMAGE_PAN_MOUSE_BUTTON, A_IMAGE_PAN_MOD_KEY, A_IMAGE_PAN_INVERT_FLAG, "LMB", "CTRL"},
                             {A_IMAGE_ZOOM_MOUSE_BUTTON, A_IMAGE_ZOOM_MOD_KEY, A_IMAGE_ZOOM_INVERT_FLAG, "WHEEL", "CTRL"},
                         });
    EXPECT_FALSE(page.toggleFor(A_SPACE_MOUSE_INVERT)->getToggleState());
    EXPECT_EQ(page.boxFor(A_SPACE_MOUSE_SENSITIVITY)->getValue(), 1);
    EXPECT_EQ(page.comboFor(A_NODE_GRAPH_EDITOR_SCROLL_ACTION)->getText(), "Zoom");
    EXPECT_EQ(page.presetBox().getText(), "Custom");
}

TEST_F(ControlsPreferencesTest, MultipliersAreClampedAndUnlistedButtonsKept)
{
    struct Case
    {
        float stored, written;
    };
    // One value above the range of 0.02 to 40 and one below it.
    for (const Case& c : {Case{100, 40}, Case{0, 0.02f}})
    {
        stored(A_CAM_MOD_KEY_MULTIPLIER).setFloat(c.stored);
        // The button list ends at 7, so 9 has no item and the combo shows an empty text.
        stored(A_CAM_ROT_MOUSE_BUTTON).setInt(9);
        ControlsPreferencesComponent page(local);
        page.loadSettings();
        EXPECT_EQ(page.comboFor(A_CAM_ROT_MOUSE_BUTTON)->getText(), "");
        page.storeSettings();
        // The box holds doubles and the attribute a float, so 0.02 is compared with float
        // tolerance.
        EXPECT_FLOAT_EQ(stored(A_CAM_MOD_KEY_MULTIPLIER).getFloat(), c.written) << c.stored;
        EXPECT_EQ(stored(A_CAM_ROT_MOUSE_BUTTON).getInt(), 9) << "a button of a newer version survives";
    }
}

TEST_F(ControlsPreferencesTest, PresetsFillTheCameraBindingsAndAHandEditClearsTheChoice)
{
    ControlsPreferencesComponent page(local);
    page.loadSettings();
    guiTest::handlePostedMessages();
    page.comboFor(A_CAM_ROT_MOD_KEY)->setSelectedId(9, juce::dontSendNotification); // no such item: nothing selected
    // Together with the line above this puts the page in a state the preset must overwrite. Both
    // changes are silent, so they don't count as hand edits.
    page.toggleFor(A_CAM_PAN_INVERT_FLAG)->setToggleState(true, juce::dontSendNotification);

    choosePreset(page, "Autodesk 3DS Max");
    EXPECT_EQ(page.presetBox().getText(), "Autodesk 3DS Max");
    expectBindings(page, {
                             {A_CAM_ROT_MOUSE_BUTTON, A_CAM_ROT_MOD_KEY, A_CAM_ROT_INVERT_FLAG, "MMB", "ALT"},
                             {A_CAM_PAN_MOUSE_BUTTON, A_CAM_PAN_MOD_KEY, A_CAM_PAN_INVERT_FLAG, "MMB", "NONE"},
                             {A_CAM_ZOOM_MOUSE_BUTTON, A_CAM_ZOOM_MOD_KEY, A_CAM_ZOOM_INVERT_FLAG, "WHEEL", "NONE"},
                         });
    // Ticking the 3D mouse's invert or changing the multiplier key keeps the scheme shown.
    page.toggleFor(A_SPACE_MOUSE_INVERT)->triggerClick();
    // Id 4 is ALT. The own scheme applied further down has to turn it back into SHIFT.
    page.comboFor(A_CAM_MULTIPLIER_MOD_KEY)->setSelectedId(4, juce::sendNotificationAsync);
    guiTest::handlePostedMessages();
    EXPECT_EQ(page.presetBox().getText(), "Autodesk 3DS Max");

    page.storeSettings();
    // A 0 here and not 1: the scheme leaves the combo empty instead of choosing the "NONE" item.
    EXPECT_EQ(stored(A_CAM_PAN_MOD_KEY).getInt(), 0) << "the scheme's empty modifier is written";
    EXPECT_EQ(stored(A_CAM_ZOOM_MOD_KEY).getInt(), 0);
    EXPECT_EQ(stored(A_CAM_ROT_MOD_KEY).getInt(), 4);

    // Moves image pan to RMB, which only the own scheme restores to LMB; the camera-only presets
    // would leave it.
    page.comboFor(A_IMAGE_PAN_MOUSE_BUTTON)->setSelectedId(3, juce::dontSendNotification);
    choosePreset(page, "Zizuza Render");
    EXPECT_EQ(page.presetBox().getText(), "Zizuza Render");
    expectBindings(page, {
                             {A_CAM_ROT_MOUSE_BUTTON, A_CAM_ROT_MOD_KEY, A_CAM_ROT_INVERT_FLAG, "LMB", "NONE"},
                             {A_CAM_PAN_MOUSE_BUTTON, A_CAM_PAN_MOD_KEY, A_CAM_PAN_INVERT_FLAG, "RMB", "NONE"},
                             {A_CAM_ZOOM_MOUSE_BUTTON, A_CAM_ZOOM_MOD_KEY, A_CAM_ZOOM_INVERT_FLAG, "WHEEL & MMB", "NONE"},
                             {A_IMAGE_PAN_MOUSE_BUTTON, A_IMAGE_PAN_MOD_KEY, A_IMAGE_PAN_INVERT_FLAG, "LMB", "CTRL"},
                             {A_IMAGE_ZOOM_MOUSE_BUTTON, A_IMAGE_ZOOM_MOD_KEY, A_IMAGE_ZOOM_INVERT_FLAG, "WHEEL", "CTRL"},
                         });
    EXPECT_EQ(page.comboFor(A_CAM_MULTIPLIER_MOD_KEY)->getText(), "SHIFT");

    // Notifies the listener like a real edit, and no callback is queued to bring the scheme back.
    page.comboFor(A_CAM_ZOOM_MOUSE_BUTTON)->setSelectedId(2, juce::sendNotificationAsync);
    // The first message tells the page about the binding, whose handler clears the preset box and
    // posts another.
    guiTest::handlePostedMessages();
    guiTest::handlePostedMessages();
    EXPECT_EQ(page.presetBox().getSelectedId(), 0) << "empty, not \"Custom\"";
    EXPECT_EQ(page.presetBox().getText(), "");
    page.storeSettings();

    // A second page on the same node shows what was really stored: the edited zoom button, but no
    // preset.
    ControlsPreferencesComponent reopened(local);
    reopened.loadSettings();
    guiTest::handlePostedMessages();
    EXPECT_EQ(reopened.presetBox().getText(), "Custom");
    EXPECT_EQ(reopened.comboFor(A_CAM_ZOOM_MOUSE_BUTTON)->getText(), "MMB");
}

TEST_F(ControlsPreferencesTest, ASelectionPostedForAClosedPageDoesNothing)
{
    auto page = std::make_unique<ControlsPreferencesComponent>(local);
    page->loadSettings();
    // Synchronous, so the page has handled the choice and queued its callback by the time this
    // returns.
    page->presetBox().setSelectedId(5, juce::sendNotificationSync);
    // Destroys the page and its preset box while the callback still waits; running it must find
    // the weak pointer null.
    page.reset();
    EXPECT_TRUE(guiTest::handlePostedMessages());
}
} // namespace controlsPreferencesTest
