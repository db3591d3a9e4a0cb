/*
 * Ties a preset menu, two number boxes and an optional lock toggle to three attributes of the
 * node: the size, the preset id and the aspect ratio. The controls' callbacks write the attributes
 * through ItemEdit, and itemChanged copies the attributes back into the controls without
 * notifications, so a refresh does not cause another edit. The table filled along with the menu
 * turns a chosen id into its size.
 */
#include "ui/inspector/ImageResolutionComponent.h"

#include <cstdio>
#include <cstring>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/UndoManager.h"
#include "ui/MultiComboBox.h"
#include "ui/inspector/ImageResolutionPresets.h"
#include "ui/inspector/IntComponent.h"
#include "ui/inspector/ItemEdit.h"

namespace imageResolutionComponentDetail
{
const juce::Colour presetTextColour(0xffe5e5e5);

// Compares by content, since equal names in different rows need not share an address. Null equals
// only null, which keeps rows without a sub-menu apart from those with one.
bool sameText(const char* a, const char* b)
{
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}
} // namespace imageResolutionComponentDetail

using namespace imageResolutionComponentDetail;

ImageResolutionComponent::ImageResolutionComponent(Node* node, bool withLockToggle) : ItemSubComponent(node)
{
    setOpaque(false);
    // The menu must be filled before the box below is made from it.
    buildPresets();
    AttributeContainer& values = item().attributes();
    presetChoice = std::make_unique<MultiComboBox>("", menu);
    presetChoice->setEditableText(false);
    presetChoice->addListener(this);
    presetChoice->setSelectedId(values.valueById(A_PRESET).getInt(), juce::dontSendNotification);
    addAndMakeVisible(*presetChoice);
    const Zizuza::Vec2<int> size = values.valueById(A_VALUE).getInt2();
    width = sizeBox(size.x);
    height = sizeBox(size.y);
    if (withLockToggle)
    {
        lock = std::make_unique<juce::ToggleButton>("Lock aspect ratio");
        // A ratio of 0 stands for "not locked"; there is no separate flag for the toggle.
        lock->setToggleState(values.valueById(A_ASPECT_RATIO).getFloat() != 0.0f, juce::dontSendNotification);
        lock->addListener(this);
        addAndMakeVisible(*lock);
    }
}

ImageResolutionComponent::~ImageResolutionComponent()
{
    lock.reset();
    height.reset();
    width.reset();
    // The box refers to the menu.
    presetChoice.reset();
}

std::unique_ptr<NumericBox> ImageResolutionComponent::sizeBox(int value)
{
    auto box = std::make_unique<NumericBox>(1.0);
    box->setRange(1.0, NumericBox::noBound, -NumericBox::noBound, NumericBox::noBound);
    // The value is set before the listener is attached. numericBoxValueChanged reads both boxes,
    // and while the width box is being made the height box is still null.
    box->setValue(value, false);
    box->addListener(this);
    addAndMakeVisible(*box);
    return box;
}

void ImageResolutionComponent::addPreset(juce::PopupMenu& into, int id, const char* text)
{
    int presetWidth = 0, presetHeight = 0;
    // Reads the two leading numbers and ignores the rest: "18432 x 1536 (GearVR stereo cube map)"
    // gives 18432 and 1536. A space in the format matches any run of blanks, so padding does no
    // harm. "Custom" matches nothing and stays 0 x 0, a size that is not applied.
    std::sscanf(text, "%d x %d", &presetWidth, &presetHeight);
    into.addItem(juce::PopupMenu::Item(text).setID(id).setColour(presetTextColour).setEnabled(true).setTicked(false));
    presets[id] = {id, text, presetWidth, presetHeight};
}

// Groups neighbouring rows only, so rows of one menu or sub-menu must stand together in the table;
// a name that came back later would open a second sub-menu of the same name.
void ImageResolutionComponent::buildPresets()
{
    addPreset(menu, customPresetId, "Custom");
    const ResolutionPresetRow* rows = resolutionPresetRows;
    const size_t count = resolutionPresetRowCount;
    // The index moves in the inner loops alone. The first row of a group matches its own name, so
    // each pass consumes at least one row.
    for (size_t i = 0; i < count;)
    {
        const char* menuName = rows[i].menu;
        juce::PopupMenu group;
        while (i < count && sameText(rows[i].menu, menuName))
        {
            const char* subName = rows[i].subMenu;
            if (subName == nullptr)
            {
                addPreset(group, rows[i].id, rows[i].text);
                ++i;
                continue;
            }
            juce::PopupMenu subGroup;
            for (; i < count && sameText(rows[i].menu, menuName) && sameText(rows[i].subMenu, subName); ++i)
                addPreset(subGroup, rows[i].id, rows[i].text);
            // addSubMenu takes a copy, so the sub-menu has to be complete before it is added.
            group.addSubMenu(subName, subGroup, true);
        }
        menu.addSubMenu(menuName, group, true);
    }
}

void ImageResolutionComponent::resized()
{
    const int w = getWidth();
    // Below 245 pixels the two boxes and the gap between them each give up a third of the
    // shortfall. At 230 that is 5 pixels: the boxes are 72 wide and the second starts at 156.
    const int s = w < 245 ? (245 - w) / 3 : 0;
    presetChoice->setBounds(43, 0, w - 43, 16);
    width->setBounds(43, 19, 77 - s, 16);
    height->setBounds(166 - 2 * s, 19, 77 - s, 16);
    if (lock != nullptr)
        lock->setBounds(43, 38, w - 43, 16);
}

void ImageResolutionComponent::itemChanged(const ChangeEvent&)
{
    AttributeContainer& values = item().attributes();
    presetChoice->setSelectedId(values.valueById(A_PRESET).getInt(), juce::dontSendNotification);
    const Zizuza::Vec2<int> size = values.valueById(A_VALUE).getInt2();
    width->setValue(size.x, false);
    height->setValue(size.y, false);
    if (lock != nullptr)
        lock->setToggleState(values.valueById(A_ASPECT_RATIO).getFloat() != 0.0f, juce::dontSendNotification);
}

void ImageResolutionComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box != presetChoice.get())
        return;
    // An id outside the table, such as the 0 juce uses for no selection, changes nothing.
    const auto found = presets.find(presetChoice->getSelectedId());
    if (found == presets.end())
        return;
    const Preset& preset = found->second;
    // One edit gathers size, ratio and id, so choosing a preset is a single undo step.
    ItemEdit edit(item());
    // "Custom" keeps the size.
    if (preset.id != customPresetId)
    {
        edit.setInt2(A_VALUE, {preset.width, preset.height});
        if (lock != nullptr && lock->getToggleState())
            edit.setFloat(A_ASPECT_RATIO, float(preset.width) / float(preset.height));
    }
    edit.setInt(A_PRESET, preset.id);
    edit.finish();
}

void ImageResolutionComponent::buttonClicked(juce::Button* button)
{
    if (lock == nullptr || button != lock.get())
        return;
    NodeItem& node = item();
    // The toggle has already flipped when this runs. Locking at 1920 x 1080 stores about 1.78 and
    // unlocking stores 0. A height of 0 also gives 0 rather than a division by zero.
    const Zizuza::Vec2<int> size = node.attributes().valueById(A_VALUE).getInt2();
    // The ratio taken now holds until the lock is let go or a preset is chosen under it.
    const float ratio = lock->getToggleState() && size.y != 0 ? float(size.x) / float(size.y) : 0.0f;
    ItemEdit(node).setFloat(A_ASPECT_RATIO, ratio).finish();
}

void ImageResolutionComponent::numericBoxValueChanged(NumericBox* box)
{
    if (box != width.get() && box != height.get())
        return;
    // Both sides are sent although one changed. Under the lock the node adjusts the other side,
    // and itemChanged brings the result back into the boxes.
    const Zizuza::Vec2<int> size{IntComponent::truncated(width->getValue()), IntComponent::truncated(height->getValue())};
    ItemEdit(item(), this, ItemEdit::windowFor(box->isDragging()))
        .setInt(A_PRESET, customPresetId)
        .setInt2(A_VALUE, size)
        .finish();
}

// Ends the merging of edits, so that the next drag starts an undo step of its own.
void ImageResolutionComponent::numericBoxDragEnded(NumericBox*)
{
    UndoManager::resetMerge();
}
