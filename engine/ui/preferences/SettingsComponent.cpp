/*
 * Builds a frame around a component that already has its size, lays out label, content and buttons
 * in resized, and turns a button click into the modal result of the enclosing dialog. The
 * constructor and resized count the same margins and row heights, so the content gets its own size
 * back. SettingsTextEditor lets a plain Return through to the OK shortcut.
 */
#include "ui/preferences/SettingsComponent.h"

#include <algorithm>

namespace
{
constexpr int labelRowHeight = 28;
} // namespace

SettingsComponent::SettingsComponent(juce::Component& wrapped, const juce::String& labelText, int marginAround)
    : juce::Component("settings"), content(&wrapped), margin(marginAround)
{
    if (labelText.isNotEmpty())
    {
        label = std::make_unique<juce::Label>("label", labelText);
        label->setJustificationType(juce::Justification::centredLeft);
        addAndMakeVisible(*label);
    }
    okButton.addListener(this);
    okButton.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    cancelButton.addListener(this);
    cancelButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    // Read before setSize, whose call to resized gives the content new bounds.
    const int contentWidth = wrapped.getWidth();
    const int contentHeight = wrapped.getHeight();
    addAndMakeVisible(wrapped);
    addAndMakeVisible(okButton);
    addAndMakeVisible(cancelButton);
    setSize(contentWidth + 2 * margin,
            contentHeight + 2 * margin + buttonRowHeight + (label != nullptr ? labelRowHeight : 0));
}

SettingsComponent::~SettingsComponent()
{
    // The content belongs to the caller: it leaves the frame and lives on.
    if (content != nullptr)
        removeChildComponent(content);
}

void SettingsComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    int labelOffset = 0;
    if (label != nullptr)
    {
        label->setBounds(8, 8, w - 16, 20);
        labelOffset = labelRowHeight;
    }
    if (content != nullptr)
        content->setBounds(margin, margin + labelOffset, w - 2 * margin, h - 2 * margin - labelOffset - buttonRowHeight);
    // At width 200 the buttons are (200 - 24) / 2 = 88 wide and the centre is 96, so OK starts at
    // 8 and Cancel at 104.
    const int buttonWidth = std::min(120, (w - 24) / 2);
    const int centre = (w - 8) / 2;
    okButton.setBounds(centre - buttonWidth, h - buttonRowHeight, buttonWidth, 20);
    cancelButton.setBounds(centre + 8, h - buttonRowHeight, buttonWidth, 20);
}

void SettingsComponent::buttonClicked(juce::Button* button)
{
    auto* dialog = findParentComponentOfClass<juce::DialogWindow>();
    if (dialog == nullptr)
        return;
    if (button == &okButton)
        dialog->exitModalState(1);
    else if (button == &cancelButton)
        dialog->exitModalState(2);
}

SettingsTextEditor::SettingsTextEditor(const juce::String& name) : juce::TextEditor(name)
{
    setEscapeAndReturnKeysConsumed(false);
}

bool SettingsTextEditor::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys held = key.getModifiers();
    const bool plain = !held.isShiftDown() && !held.isCtrlDown() && !held.isAltDown() && !held.isCommandDown();
    // Answered before the base class sees the key: a multi-line editor could take it as a new
    // line. The editor's listeners get no Return callback for it either.
    if (key.getKeyCode() == juce::KeyPress::returnKey && plain)
        return false;
    return juce::TextEditor::keyPressed(key);
}
