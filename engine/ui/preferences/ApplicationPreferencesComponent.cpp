/*
 * Builds the application preferences page from constant tables and moves values between its
 * widgets and the attributes of one node. For each kind of widget the constructor fills a vector
 * in table order, and loading, storing and layout then pair row i with widget i. The constructor
 * reads no settings: loadSettings has to run before storeSettings, or the widgets' initial states
 * would be written over the node's values. The buttons change widgets only, so nothing they do
 * reaches the node before storeSettings.
 */
#include "ui/preferences/ApplicationPreferencesComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "ui/AppLookAndFeel.h"
#include "ui/ZizuzaFileChooser.h"
#include "ui/preferences/ResolutionCalculatorComponent.h"

using namespace preferences;

namespace applicationPreferences
{
// Converts the density between the stored pixels per metre and the displayed pixels per inch: 96
// per inch is about 3779.53 per metre.
constexpr double metresPerInch = 0.0254;

struct GroupRow
{
    const char* title;
    Bounds bounds;
};

const GroupRow groupRows[] = {
    {"Default Locations", {8, 8, -16, 80}},   {"Saving", {8, 96, -16, 52}},
    {"Interface", {8, 156, -16, 80}},         {"Material previews", {8, 247, -16, 184}},
    {"Script development", {7, 435, -16, 52}}, {"Statistics", {8, 492, -16, 52}},
    {"Render cloud", {8, 548, -16, 52}},
};

struct LabelRow
{
    const char* text;
    Bounds bounds;
};

const LabelRow labelRows[] = {
    {"Color picker space:", {24, 176, 128, 20}},
    {"Display mode for textures:", {25, 335, 155, 20}},
    {"Display mode for materials:", {25, 303, 155, 20}},
    {"Pixel density (per inch)", {25, 367, 155, 20}},
    {"Default image size:", {25, 271, 155, 20}},
    {"Samples per pixel:", {25, 399, 155, 20}},
    {"Viewport:", {320, 176, 64, 20}},
    {"Script directory", {24, 28, 120, 20}},
    {"LocalDB directory", {25, 58, 120, 20}}, // the hidden second row
    {"Undo steps count:", {24, 203, 112, 20}},
    {"Max concurrent uploads:", {25, 568, 155, 24}},
};
// Position of the "LocalDB directory" row in labelRows, counted from 0. Inserting or moving a row
// above it means changing this number, or the constructor hides another label.
constexpr size_t localDatabaseLabel = 8;

// The int of each item is both the combo's item id and the value stored in the attribute. It must
// not be 0, which JUCE reserves for "no selection".
struct ComboRow
{
    AttributeId id;
    const char* tooltip;
    std::initializer_list<std::pair<const char*, int>> items;
    Bounds bounds;
};

// The order of the items is only the order in the list; "Sphere" comes first although its stored
// value is 2. Renumbering the items would change the meaning of saved preferences.
const ComboRow comboRows[] = {
    {A_COLOR_PICKER_SPACE, "", {{"Linear", 1}, {"sRGB", 2}}, {144, 176, 132, 20}},
    {A_RENDER_VIEWPORT_MODE, "", {{"OpenGL", 1}, {"Software", 2}}, {388, 176, 130, 20}},
    {A_MAT_PREVIEW_SHAPE, "Default display mode for material previews", {{"Sphere", 2}, {"Plane", 1}},
     {188, 303, 132, 20}},
    {A_TEX_PREVIEW_SHAPE, "Default display mode for texture previews", {{"Sphere", 2}, {"Plane", 1}},
     {188, 335, 132, 20}},
};

// Unlike the text, the name is not shown; it becomes the component's name.
struct ToggleRow
{
    AttributeId id;
    const char* name;
    const char* text;
    const char* tooltip;
    Bounds bounds;
};

const ToggleRow toggleRows[] = {
    {A_USE_RELATIVE_PATHS, "", "Use relative paths", "", {24, 116, -44, 20}},
    {A_SCRIPT_DEVELOPER_MODE, "", "Enable scripted graph development",
     "Allow inspecting the contents and the scripts inside scripted node graphs.", {23, 455, -44, 20}},
    {A_USE_NATIVE_FILE_DIALOG, "new toggle button", "Use native file dialogs",
     "enabes/disable the use of OS native file dialogs in VazivuDodaro", {320, 203, 150, 24}},
};

// Integer preferences, but the pixel density: a float in pixels per metre shown per inch.
struct BoxRow
{
    // The id selects both the attribute and, for the pixel density, the unit conversion in
    // loadSettings and storeSettings.
    AttributeId id;
    // The value range and the slider range are separate: undo steps go up to 10000, while the
    // slider covers only 50 to 1000.
    double minimum, maximum, sliderMinimum, sliderMaximum;
    bool logarithmic;
    Bounds bounds;
};

// The limits are in displayed units, so the density's 1 to 100000 are pixels per inch, not the
// stored pixels per metre.
const BoxRow boxRows[] = {
    {A_MAT_PREVIEW_IMG_SIZE, 50, 300, 50, 300, false, {188, 271, -212, 20}},
    {A_MAT_PREVIEW_DPI, 1, 100000, 1, 100000, true, {188, 367, -280, 20}},
    {A_MAT_PREVIEW_SAMPLES_PER_PIXEL, 32, 5000, 32, 5000, true, {188, 399, -212, 20}},
    {A_UNDO_STEPS_COUNT, 50, 10000, 50, 1000, false, {144, 204, -408, 20}},
    {A_MAX_CONCURRENT_NIM_UPLOADS, 1, 20, 1, 20, false, {184, 568, -212, 20}},
};

const Bounds scriptDirectoryBounds{144, 28, -244, 20};
const Bounds localDatabaseBounds{145, 58, -244, 20};
const Bounds statisticsBounds{24, 512, -44, 20};

void styleTextField(juce::TextEditor& field)
{
    field.setMultiLine(false);
    field.setReturnKeyStartsNewLine(false);
    field.setReadOnly(false);
    field.setScrollbarsShown(true);
    field.setCaretVisible(true);
    field.setPopupMenuEnabled(true);
    field.setFont(AppLookAndFeel::get().getUiFont());
}
} // namespace applicationPreferences

namespace ap = applicationPreferences;

// The ellipsis is given as UTF-8 bytes and needs fromUTF8, since a plain char pointer is taken as
// ASCII by juce::String.
ApplicationPreferencesComponent::ApplicationPreferencesComponent(Node* localPreferences)
    : node(localPreferences), calculate(juce::String::fromUTF8("Calculate\xe2\x80\xa6"))
{
    // This loop and the four after it append one widget per row without skipping any. A row left
    // out here would shift every later widget onto the wrong attribute or bounds.
    for (const ap::GroupRow& row : ap::groupRows)
    {
        groups.push_back(std::make_unique<juce::GroupComponent>(juce::String(), row.title));
        styleGroup(*groups.back());
        addAndMakeVisible(*groups.back());
    }
    for (const ap::LabelRow& row : ap::labelRows)
    {
        labels.push_back(std::make_unique<juce::Label>(juce::String(), row.text));
        styleLabel(*labels.back());
        addAndMakeVisible(*labels.back());
    }
    for (const ap::ComboRow& row : ap::comboRows)
    {
        auto combo = std::make_unique<ValueComboBox>();
        for (const auto& [text, id] : row.items)
            combo->addItem(text, id);
        combo->setTooltip(row.tooltip);
        addAndMakeVisible(*combo);
        combos.push_back(std::move(combo));
    }
    for (const ap::ToggleRow& row : ap::toggleRows)
    {
        auto toggle = std::make_unique<juce::ToggleButton>(row.text);
        toggle->setName(row.name);
        toggle->setTooltip(row.tooltip);
        toggle->setColour(juce::ToggleButton::textColourId, juce::Colours::white);
        addAndMakeVisible(*toggle);
        toggles.push_back(std::move(toggle));
    }
    for (const ap::BoxRow& row : ap::boxRows)
    {
        auto box = std::make_unique<NumericBox>(1.0);
        box->setLogarithmic(row.logarithmic);
        // Set before any value is loaded, because the box clamps what it is given to this range.
        box->setRange(row.minimum, row.maximum, row.sliderMinimum, row.sliderMaximum);
        addAndMakeVisible(*box);
        boxes.push_back(std::move(box));
    }
    statistics.setTooltip("If enabled anonymous statistics are sent to help us with the development of VazivuDodaro "
                          "and its ecosystem.");
    statistics.setColour(juce::ToggleButton::textColourId, juce::Colours::white);
    statistics.setEnabled(false);
    addAndMakeVisible(statistics);
    scriptDirectory.setTooltip("Default Script Path");
    for (juce::TextEditor* field : {&scriptDirectory, &localDatabase})
    {
        ap::styleTextField(*field);
        addAndMakeVisible(*field);
    }
    for (juce::TextButton* button : {&browse, &localDatabaseBrowse, &calculate})
    {
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    // Calls resized() at once, so all widgets must exist by now; one added later would have no
    // bounds until the next change of size.
    setSize(540, 620);
    // The local database row is laid out but stays hidden.
    labels[ap::localDatabaseLabel]->setVisible(false);
    for (juce::Component* hidden : {static_cast<juce::Component*>(&localDatabase),
                                    static_cast<juce::Component*>(&localDatabaseBrowse)})
    {
        hidden->setEnabled(false);
        hidden->setVisible(false);
    }
}

ApplicationPreferencesComponent::~ApplicationPreferencesComponent() = default;

// Replaces whatever the widgets show, including edits not yet stored.
void ApplicationPreferencesComponent::loadSettings()
{
    const AttributeContainer& attributes = attributesOf(node);
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setToggleState(readBool(attributes, ap::toggleRows[i].id), juce::dontSendNotification);
    for (size_t i = 0; i < combos.size(); ++i)
        combos[i]->load(readInt(attributes, ap::comboRows[i].id));
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const AttributeId id = ap::boxRows[i].id;
        // The float is widened before the multiplication, so that storeSettings can divide in
        // double and arrive at the same float again. A density of 3779.53 per metre is shown as
        // about 96.
        const double value =
            id == A_MAT_PREVIEW_DPI ? double(readFloat(attributes, id)) * ap::metresPerInch : readInt(attributes, id);
        // An out-of-range value is clamped here and the clamped one is later stored: 20000 undo
        // steps show as 10000 and are written back as 10000.
        boxes[i]->setValue(value, false);
    }
    scriptDirectory.setText(juce::String::fromUTF8(readString(attributes, A_SCRIPT_DIRECTORY).c_str()), false);
    // storeSettings does not write this attribute, so loading and storing the page leaves it as it
    // was.
    localDatabase.setText(juce::String::fromUTF8(readString(attributes, A_LOCALDB_DIR).c_str()), false);
}

void ApplicationPreferencesComponent::storeSettings()
{
    AttributeContainer& attributes = attributesOf(node);
    // A relative directory would be taken against whatever the working directory is: it is
    // refused, and the field shows the stored directory again.
    const juce::String typed = scriptDirectory.getText().trim();
    // Nothing but blanks clears the attribute. An absolute path is normalised by juce::File, so
    // "/tmp/scripts/" is stored as "/tmp/scripts" while the field keeps the typed form. Whether
    // the directory exists is not checked.
    if (typed.isEmpty())
        writeString(attributes, A_SCRIPT_DIRECTORY, "");
    else if (juce::File::isAbsolutePath(typed))
        writeString(attributes, A_SCRIPT_DIRECTORY, juce::File(typed).getFullPathName().toStdString());
    else
        scriptDirectory.setText(juce::String::fromUTF8(readString(attributes, A_SCRIPT_DIRECTORY).c_str()), false);
    for (size_t i = 0; i < toggles.size(); ++i)
        writeBool(attributes, ap::toggleRows[i].id, toggles[i]->getToggleState());
    // A stored value that no item lists survives the round trip: a shape of 7 is loaded, shown as
    // no selection and written back as 7.
    for (size_t i = 0; i < combos.size(); ++i)
        writeInt(attributes, ap::comboRows[i].id, combos[i]->value());
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const AttributeId id = ap::boxRows[i].id;
        // The only float row. Going through writeInt would lose the fraction that makes the round
        // trip exact.
        if (id == A_MAT_PREVIEW_DPI)
            writeFloat(attributes, id, float(boxes[i]->getValue() / ap::metresPerInch));
        else
            writeInt(attributes, id, truncatedInt(boxes[i]->getValue()));
    }
}

// Rows are resolved against the current width; heights and vertical positions are fixed, so a
// taller page only gains empty space.
void ApplicationPreferencesComponent::resized()
{
    const int w = getWidth();
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i]->setBounds(ap::groupRows[i].bounds.in(w));
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->setBounds(ap::labelRows[i].bounds.in(w));
    for (size_t i = 0; i < combos.size(); ++i)
        combos[i]->setBounds(ap::comboRows[i].bounds.in(w));
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setBounds(ap::toggleRows[i].bounds.in(w));
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setBounds(ap::boxRows[i].bounds.in(w));
    statistics.setBounds(ap::statisticsBounds.in(w));
    scriptDirectory.setBounds(ap::scriptDirectoryBounds.in(w));
    localDatabase.setBounds(ap::localDatabaseBounds.in(w));
    // The three buttons keep their distance from the right edge. At the initial width of 540, this
    // one spans 449 to 520.
    browse.setBounds(w - 91, 28, 71, 20);
    localDatabaseBrowse.setBounds(w - 90, 58, 71, 20);
    calculate.setBounds(w - 88, 367, 66, 20);
}

void ApplicationPreferencesComponent::buttonClicked(juce::Button* button)
{
    if (button == &calculate)
        calculateDensity();
    else if (button == &browse)
        chooseScriptDirectory();
}

void ApplicationPreferencesComponent::calculateDensity()
{
    // The box exists because boxRows has a row for this id; removing that row would make this a
    // null dereference.
    NumericBox& density = *boxFor(A_MAT_PREVIEW_DPI);
    // Starts from the displayed value, which may be an edit not stored yet, and works in pixels
    // per inch like the box.
    ResolutionCalculatorComponent calculator(density.getValue());
    // Blocks until the dialog closes and does not take ownership of its content, so the calculator
    // can live on the stack and be read afterwards. The first flag lets Escape close the dialog.
    juce::DialogWindow::showModalDialog("Calculate pixel density", &calculator, this, AppLookAndFeel::get().panelColour,
                                        true, false, false);
    // However the dialog ended, the calculator's value counts.
    density.setValue(calculator.getDpi(), false);
}

void ApplicationPreferencesComponent::chooseScriptDirectory()
{
    // The chooser starts from the stored directory, not from text typed since the page was loaded.
    const juce::String stored = juce::String::fromUTF8(readString(attributesOf(node), A_SCRIPT_DIRECTORY).c_str());
    // juce::File expects an absolute path, so an empty or relative value is replaced by a
    // default-constructed File.
    const juce::File start = juce::File::isAbsolutePath(stored) ? juce::File(stored) : juce::File();
    ZizuzaFileChooser chooser("Select Default Scripts Path", start, {});
    // Cancelling leaves the field untouched.
    if (!chooser.browseForDirectory())
        return;
    const juce::File chosen = chooser.getResult();
    // Only an existing directory is accepted. It goes into the field with a change notification,
    // and storeSettings writes it later.
    if (chosen.isDirectory())
        scriptDirectory.setText(chosen.getFullPathName(), true);
}

// This and the next two lookups hand the table and its vector over together, so they too depend on
// both having the same order.
preferences::ValueComboBox* ApplicationPreferencesComponent::comboFor(AttributeId id) const
{
    return preferences::controlFor(ap::comboRows, combos, id);
}

juce::ToggleButton* ApplicationPreferencesComponent::toggleFor(AttributeId id) const
{
    return preferences::controlFor(ap::toggleRows, toggles, id);
}

NumericBox* ApplicationPreferencesComponent::boxFor(AttributeId id) const
{
    return preferences::controlFor(ap::boxRows, boxes, id);
}
