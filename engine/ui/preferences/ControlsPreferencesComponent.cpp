/*
 * Shows the control settings of a node in widgets built from constant tables, where row i
 * describes widget i of the matching vector. The constructor only builds; loadSettings fills the
 * widgets from the node and storeSettings writes them back. Choosing a preset sets the camera
 * bindings through asynchronous notifications. Those come back to the same listener as a hand edit
 * would and clear the preset box, so a callback queued behind them selects the scheme again. After
 * a real hand edit no such callback follows, and the box stays empty.
 */
#include "ui/preferences/ControlsPreferencesComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"

using namespace preferences;

namespace controlsPreferences
{
// Item ids count from 1: LMB 1, MMB 2, RMB 3, WHEEL 4, up to WHEEL & LMB 7. The attributes store
// these ids and the schemes below use them, so new entries belong at the end.
const char* const mouseButtons[] = {"LMB", "MMB", "RMB", "WHEEL", "WHEEL & MMB", "WHEEL & RMB", "WHEEL & LMB"};
// "NONE" is an item of its own with id 1, distinct from the 0 of an empty selection.
const char* const modifierKeys[] = {"NONE", "SHIFT", "CTRL", "ALT", "CMD/WIN"};
const char* const scrollActions[] = {"Zoom", "Scroll"};

enum class Items { buttons, modifiers, scroll };

struct ComboRow
{
    AttributeId id;
    const char* name;
    const char* tooltip;
    // Display only: it is drawn while nothing is selected and never becomes the stored value.
    const char* placeholder;
    Items items;
    Bounds bounds;
    // True if a change by hand means the bindings no longer match the chosen preset, which then
    // gets cleared.
    bool binding;
};

// y of the binding rows: rotate, pan, zoom, image pan, image zoom.
const int rowY[] = {128, 160, 192, 224, 256};

const ComboRow comboRows[] = {
    {A_NODE_GRAPH_EDITOR_SCROLL_ACTION, "mGraphScrollBox",
     "Default scroll wheel action. Hold Ctrl or Command for the other action.", "", Items::scroll,
     {164, 448, 120, 20}, false},
    {A_CAM_MULTIPLIER_MOD_KEY, "cameraMultiplierModifierKeyCombobox", "Modifier key for camera multiplier", "SHIFT",
     Items::modifiers, {408, 32, 112, 20}, false},
    {A_CAM_ROT_MOUSE_BUTTON, "camRotateMouseButtonCombobox", "Camera Rotation Mouse Button", "LMB", Items::buttons,
     {176, 128, 120, 20}, true},
    {A_CAM_ROT_MOD_KEY, "cameraRotateModifierKeyCombobox", "Camera Rotation Modifier Key", "NONE", Items::modifiers,
     {408, 128, 112, 20}, true},
    {A_CAM_PAN_MOUSE_BUTTON, "camPanMouseButtonCombobox", "Camera Panning Mouse Button", "RMB", Items::buttons,
     {176, 160, 120, 20}, true},
    {A_CAM_PAN_MOD_KEY, "cameraPanModifierKeyCombobox", "Camera Panning Modifier Key", "NONE", Items::modifiers,
     {408, 160, 112, 20}, true},
    {A_CAM_ZOOM_MOUSE_BUTTON, "camZoomMouseButtonCombobox", "Camera Zooming Mouse Button", "WHEEL & MMB",
     Items::buttons, {176, 192, 120, 20}, true},
    {A_CAM_ZOOM_MOD_KEY, "cameraZoomModifierKeyCombobox", "Camera Zooming Modifier Key", "NONE", Items::modifiers,
     {408, 192, 112, 20}, true},
    {A_IMAGE_PAN_MOUSE_BUTTON, "imagePanMouseButtonCombobox", "Render Image Panning Mouse Button", "LMB",
     Items::buttons, {176, 224, 120, 20}, true},
    {A_IMAGE_PAN_MOD_KEY, "imagePanModifierKeyCombobox", "Render Image Panning Modifier Key", "CTRL",
     Items::modifiers, {408, 224, 112, 20}, true},
    {A_IMAGE_ZOOM_MOUSE_BUTTON, "imageZoomMouseButtonCombobox", "Render Image Zooming Mouse Button", "LMB",
     Items::buttons, {176, 256, 120, 20}, true},
    {A_IMAGE_ZOOM_MOD_KEY, "imageZoomModifierKeyCombobox", "Render Image Zooming Modifier Key", "CTRL",
     Items::modifiers, {408, 256, 112, 20}, true},
};

// Separate from the ToggleRow the geometry import page passes to its ToggleTable: this one also
// carries a component name and the binding mark.
struct ToggleRow
{
    AttributeId id;
    const char* name;
    const char* text;
    const char* tooltip;
    Bounds bounds;
    bool binding;
};

// The 3D mouse row is not a binding, so ticking it leaves the preset shown.
const ToggleRow toggleRows[] = {
    {A_CAM_ROT_INVERT_FLAG, "cameraRotateInvertToggle", "invert", "invert control", {304, 128, 63, 20}, true},
    {A_CAM_PAN_INVERT_FLAG, "cameraInvertPanToggle", "invert", "invert control", {304, 160, 63, 20}, true},
    {A_CAM_ZOOM_INVERT_FLAG, "cameraZoomInvertToggle", "invert", "invert control", {304, 192, 63, 20}, true},
    {A_IMAGE_PAN_INVERT_FLAG, "imagePanInvertToggle", "invert", "invert control", {304, 224, 63, 20}, true},
    {A_IMAGE_ZOOM_INVERT_FLAG, "imageZoomInvertToggle", "invert", "invert control", {304, 256, 63, 20}, true},
    {A_SPACE_MOUSE_INVERT, "new toggle button", "Invert control", "Inverts the 3D mouse controls", {24, 388, 150, 20},
     false},
};

struct GroupRow
{
    const char* title;
    Bounds bounds;
};

const GroupRow groupRows[] = {
    {"General", {8, 8, 524, 56}},
    {"Viewport mouse navigation", {8, 72, 524, 216}},
    {"3D mouse", {8, 296, 524, 124}},
    {"Node graph editor", {8, 428, 524, 52}},
};

struct LabelRow
{
    const char* text;
    Bounds bounds;
};

// The long explanation label is not listed here; the constructor appends it after these.
const LabelRow labelRows[] = {
    {"camera rotate", {24, 128, 128, 20}},
    {"camera pan", {24, 160, 128, 24}},
    {"camera zoom", {24, 192, 128, 24}},
    {"image pan\n", {24, 224, 128, 20}},
    {"image zoom\n", {24, 256, 128, 20}},
    {"mouse", {128, 128, 48, 20}},
    {"mouse", {128, 160, 48, 24}},
    {"mouse", {128, 192, 48, 24}},
    {"mouse", {128, 224, 48, 20}},
    {"mouse", {128, 256, 48, 20}},
    {"+ key", {368, 128, 40, 20}},
    {"+ key", {368, 160, 40, 20}},
    {"+ key", {368, 192, 40, 20}},
    {"+ key", {368, 224, 40, 20}},
    {"+ key", {368, 256, 40, 20}},
    {"camera multiplier key", {24, 32, 140, 20}},
    {"Preset", {24, 96, 128, 24}},
    {"3D mouse speed", {22, 321, 128, 20}},
    {"Scroll wheel action:", {28, 448, 128, 20}},
};
// Places for the widgets that have no table row.
const Bounds explanationBounds{36, 347, 482, 34};
const Bounds presetBounds{128, 96, 392, 20};
const Bounds multiplierBounds{176, 34, 216, 16};
const Bounds spaceMouseBounds{128, 324, 216, 16};

struct Preset
{
    const char* name;
    int id;
};

// Apart from "Custom", an id is the 1-based position of its scheme in schemes, so the two tables
// must be extended together. The id of "Custom" has to equal customPreset and stay beyond the last
// scheme.
const Preset presets[] = {
    {"Custom", 100},          {"Zizuza Render", 1},
    {"Autodesk Maya", 2},     {"Autodesk 3DS Max", 3},
    {"Autodesk SoftImage XSI (Maya Mode)", 4},
    {"Maxon Cinema 4D", 5},   {"Blender 2.4/2.5", 6},
    {"FormZ", 7},             {"Moi3D", 8},
    {"Sketchup", 9},          {"Rhino 3D", 10},
    {"Houdini", 11},          {"Newtek Lightwave 3D", 12},
};

// The item ids a scheme selects: rotate, pan and zoom buttons, then their modifiers (0 selects
// nothing: the combo shows its placeholder and stores 0, read as no modifier).
struct Scheme
{
    // Ids from mouseButtons.
    int rotateButton, panButton, zoomButton;
    // Ids from modifierKeys, or 0.
    int rotateKey, panKey, zoomKey;
};

// Scheme n is at index n - 1. Id 3, "Autodesk 3DS Max", reads {2, 2, 4, 4, 0, 0}: rotate with MMB
// and ALT, pan with MMB, zoom with WHEEL, the last two without a modifier.
const Scheme schemes[] = {
    {1, 3, 5, 1, 1, 1}, {1, 2, 6, 4, 4, 4}, {2, 2, 4, 4, 0, 0}, {1, 2, 3, 0, 0, 0},
    {1, 2, 3, 4, 4, 4}, {2, 2, 4, 0, 2, 0}, {3, 2, 1, 3, 3, 3}, {3, 2, 4, 0, 0, 0},
    {2, 2, 4, 0, 2, 0}, {3, 3, 4, 0, 2, 0}, {1, 2, 3, 0, 0, 0}, {1, 2, 3, 4, 4, 4},
};

// The product's own scheme also restores the image bindings and the multiplier key.
const std::pair<AttributeId, int> ownSchemeExtras[] = {
    {A_CAM_MULTIPLIER_MOD_KEY, 2}, {A_IMAGE_PAN_MOUSE_BUTTON, 1}, {A_IMAGE_PAN_MOD_KEY, 3},
    {A_IMAGE_ZOOM_MOUSE_BUTTON, 4}, {A_IMAGE_ZOOM_MOD_KEY, 3},
};

void addItems(juce::ComboBox& combo, Items items)
{
    // Generic because the arrays differ in length; taking them by reference keeps the length that
    // the range loop needs.
    auto add = [&combo](const auto& texts) {
        int id = 1;
        for (const char* text : texts)
            combo.addItem(text, id++);
    };
    switch (items)
    {
    case Items::buttons: add(mouseButtons); break;
    case Items::modifiers: add(modifierKeys); break;
    case Items::scroll: add(scrollActions); break;
    }
}
} // namespace controlsPreferences

namespace cp = controlsPreferences;

// Reads nothing from the node: until loadSettings runs, the combos have no selection and the
// preset box has no items.
ControlsPreferencesComponent::ControlsPreferencesComponent(Node* localPreferences) : node(localPreferences)
{
    for (const cp::GroupRow& row : cp::groupRows)
    {
        groups.push_back(std::make_unique<juce::GroupComponent>("generalgroup", row.title));
        styleGroup(*groups.back());
        addAndMakeVisible(*groups.back());
    }
    for (const cp::LabelRow& row : cp::labelRows)
    {
        labels.push_back(std::make_unique<juce::Label>("new label", row.text));
        styleLabel(*labels.back());
        addAndMakeVisible(*labels.back());
    }
    auto explanation = std::make_unique<juce::Label>(
        "new label", "The speed of translations is also dependent on the distance between the camera position and "
                     "target. Zoom with the mouse to change.\n");
    styleLabel(*explanation);
    // Set after styleLabel so that these two settings have the last word.
    explanation->setJustificationType(juce::Justification::topLeft);
    explanation->setColour(juce::Label::textColourId, juce::Colour(0xffbcbcbc));
    addAndMakeVisible(*explanation);
    // Must stay the last label: resized places the others by table row and this one through
    // labels.back().
    labels.push_back(std::move(explanation));
    for (const cp::ComboRow& row : cp::comboRows)
    {
        auto combo = std::make_unique<ValueComboBox>(row.name);
        cp::addItems(*combo, row.items);
        combo->setTooltip(row.tooltip);
        combo->setTextWhenNothingSelected(row.placeholder);
        combo->addListener(this);
        addAndMakeVisible(*combo);
        combos.push_back(std::move(combo));
    }
    for (const cp::ToggleRow& row : cp::toggleRows)
    {
        auto toggle = std::make_unique<juce::ToggleButton>(row.text);
        // Changes the component name only; the caption stays the text given to the constructor,
        // which five of the toggles share.
        toggle->setName(row.name);
        toggle->setTooltip(row.tooltip);
        toggle->setColour(juce::ToggleButton::textColourId, juce::Colours::white);
        toggle->addListener(this);
        addAndMakeVisible(*toggle);
        toggles.push_back(std::move(toggle));
    }
    styleCombo(preset);
    preset.setTooltip("Select a control scheme preset of various popular 3d animation packages");
    preset.addListener(this);
    addAndMakeVisible(preset);
    multiplier.setName("camMultiplierSlider");
    spaceMouseSpeed.setName("spaceMouseSlider");
    for (NumericBox* box : {&multiplier, &spaceMouseSpeed})
    {
        box->setLogarithmic(true);
        // Values outside are limited when loaded, so a stored multiplier of 100 is written back as
        // 40 and 0 as 0.02.
        box->setRange(0.02, 40, 0.02, 40);
        addAndMakeVisible(*box);
    }
    // Triggers resized immediately, which calls labels.back(), so at least the labels have to
    // exist before this.
    setSize(540, 488);
}

ControlsPreferencesComponent::~ControlsPreferencesComponent() = default;

// Can be called again to discard edits, since each widget is overwritten from the node.
void ControlsPreferencesComponent::loadSettings()
{
    const AttributeContainer& attributes = attributesOf(node);
    multiplier.setValue(readFloat(attributes, A_CAM_MOD_KEY_MULTIPLIER), false);
    spaceMouseSpeed.setValue(readFloat(attributes, A_SPACE_MOUSE_SENSITIVITY), false);
    // A number without an item leaves the combo empty but is remembered, so value() can return it
    // when storing.
    for (size_t i = 0; i < combos.size(); ++i)
        combos[i]->load(readInt(attributes, cp::comboRows[i].id));
    // Silent, because a notification would arrive in buttonClicked as if the user had clicked.
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setToggleState(readBool(attributes, cp::toggleRows[i].id), juce::dontSendNotification);
    // Emptied first so that a second load does not add the same ids twice.
    preset.clear(juce::dontSendNotification);
    for (const cp::Preset& entry : cp::presets)
        preset.addItem(entry.name, entry.id);
    // Stored bindings are not compared with the schemes: the page opens on "Custom" even if they
    // match one. The message this posts reaches applyScheme with 100, which changes nothing.
    preset.setSelectedId(customPreset, juce::sendNotificationAsync);
}

// The chosen preset itself is not written, only the bindings it produced.
void ControlsPreferencesComponent::storeSettings()
{
    AttributeContainer& attributes = attributesOf(node);
    writeFloat(attributes, A_CAM_MOD_KEY_MULTIPLIER, float(multiplier.getValue()));
    writeFloat(attributes, A_SPACE_MOUSE_SENSITIVITY, float(spaceMouseSpeed.getValue()));
    for (size_t i = 0; i < combos.size(); ++i)
        writeInt(attributes, cp::comboRows[i].id, combos[i]->value());
    for (size_t i = 0; i < toggles.size(); ++i)
        writeBool(attributes, cp::toggleRows[i].id, toggles[i]->getToggleState());
}

void ControlsPreferencesComponent::resized()
{
    const int w = getWidth();
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i]->setBounds(cp::groupRows[i].bounds.in(w));
    // Runs to the table's size and not to labels.size(), which is one larger because of the
    // explanation.
    for (size_t i = 0; i < std::size(cp::labelRows); ++i)
        labels[i]->setBounds(cp::labelRows[i].bounds.in(w));
    labels.back()->setBounds(cp::explanationBounds.in(w));
    for (size_t i = 0; i < combos.size(); ++i)
        combos[i]->setBounds(cp::comboRows[i].bounds.in(w));
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setBounds(cp::toggleRows[i].bounds.in(w));
    preset.setBounds(cp::presetBounds.in(w));
    multiplier.setBounds(cp::multiplierBounds.in(w));
    spaceMouseSpeed.setBounds(cp::spaceMouseBounds.in(w));
}

// Finds the widget by address and returns the mark of its row. The preset box is in neither vector
// and yields false, which lets comboBoxChanged tell it from a binding.
bool ControlsPreferencesComponent::isBinding(juce::Component* widget) const
{
    for (size_t i = 0; i < combos.size(); ++i)
        if (combos[i].get() == widget)
            return cp::comboRows[i].binding;
    for (size_t i = 0; i < toggles.size(); ++i)
        if (toggles[i].get() == widget)
            return cp::toggleRows[i].binding;
    return false;
}

void ControlsPreferencesComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (isBinding(box))
    {
        // Id 0 empties the box instead of showing "Custom". If several bindings report in a row,
        // the later calls find 0 already set and change nothing.
        preset.setSelectedId(0, juce::sendNotificationAsync);
        return;
    }
    if (box != &preset)
        return;
    // Read before the bindings change, since their notifications will reset the box to 0.
    const int scheme = preset.getSelectedId();
    applyScheme(scheme);
    // The bindings just set tell the preset box later and clear it; the scheme is shown again
    // behind their notifications. The weak pointer lets a message after the page's end do nothing.
    juce::Component::SafePointer<juce::ComboBox> target(&preset);
    // Has to be posted after applyScheme has posted its changes, or the clearing would come last
    // and leave the box empty. Selecting an id that is already shown sends no message in JUCE, so
    // the box does not keep notifying itself.
    juce::MessageManager::callAsync([target, scheme] {
        if (target != nullptr)
            target->setSelectedId(scheme, juce::sendNotificationAsync);
    });
}

// Ids outside 1 to 12 leave the bindings alone; that covers both 0, the emptied box, and 100,
// "Custom".
void ControlsPreferencesComponent::applyScheme(int scheme)
{
    if (scheme < 1 || scheme > int(std::size(cp::schemes)))
        return;
    const cp::Scheme& s = cp::schemes[scheme - 1];
    // Asynchronous on purpose: a synchronous change would re-enter comboBoxChanged in the middle
    // of the scheme.
    comboFor(A_CAM_ROT_MOUSE_BUTTON)->choose(s.rotateButton, juce::sendNotificationAsync);
    comboFor(A_CAM_PAN_MOUSE_BUTTON)->choose(s.panButton, juce::sendNotificationAsync);
    comboFor(A_CAM_ZOOM_MOUSE_BUTTON)->choose(s.zoomButton, juce::sendNotificationAsync);
    // Each scheme assumes uninverted axes. The toggles change silently, so buttonClicked does not
    // see this as a hand edit.
    for (AttributeId invert : {A_CAM_ROT_INVERT_FLAG, A_CAM_PAN_INVERT_FLAG, A_CAM_ZOOM_INVERT_FLAG})
        toggleFor(invert)->setToggleState(false, juce::dontSendNotification);
    comboFor(A_CAM_ROT_MOD_KEY)->choose(s.rotateKey, juce::sendNotificationAsync);
    comboFor(A_CAM_PAN_MOD_KEY)->choose(s.panKey, juce::sendNotificationAsync);
    comboFor(A_CAM_ZOOM_MOD_KEY)->choose(s.zoomKey, juce::sendNotificationAsync);
    // The other schemes cover the camera only and keep the user's image bindings.
    if (scheme != 1)
        return;
    // By the item tables this gives SHIFT for the multiplier, LMB with CTRL for image pan and
    // WHEEL with CTRL for image zoom.
    for (const auto& [id, itemId] : cp::ownSchemeExtras)
        comboFor(id)->choose(itemId, juce::sendNotificationAsync);
    for (AttributeId invert : {A_IMAGE_PAN_INVERT_FLAG, A_IMAGE_ZOOM_INVERT_FLAG})
        toggleFor(invert)->setToggleState(false, juce::dontSendNotification);
}

// Hears from all the toggles, but only an invert flag of a binding row clears the preset.
void ControlsPreferencesComponent::buttonClicked(juce::Button* button)
{
    if (isBinding(button))
        preset.setSelectedId(0, juce::sendNotificationAsync);
}

// Relies on combos and comboRows having the same order; applyScheme dereferences the result
// unchecked, so the attributes it names must keep their rows.
preferences::ValueComboBox* ControlsPreferencesComponent::comboFor(AttributeId id) const
{
    return preferences::controlFor(cp::comboRows, combos, id);
}

juce::ToggleButton* ControlsPreferencesComponent::toggleFor(AttributeId id) const
{
    return preferences::controlFor(cp::toggleRows, toggles, id);
}

// These boxes are plain members, so constness reaches them, unlike widgets behind a unique_ptr.
// The cast removes it so that callers can change the box, which requires that the page object
// itself is not const.
NumericBox* ControlsPreferencesComponent::boxFor(AttributeId id) const
{
    if (id == A_CAM_MOD_KEY_MULTIPLIER)
        return const_cast<NumericBox*>(&multiplier);
    if (id == A_SPACE_MOUSE_SENSITIVITY)
        return const_cast<NumericBox*>(&spaceMouseSpeed);
    return nullptr;
}
