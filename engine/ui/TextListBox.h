#pragma once
// A list box of plain texts.

#include <initializer_list>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/SimpleListBoxModel.h"

class TextListBox : public juce::ListBox
{
public:
    TextListBox(const juce::String& name, const juce::StringArray& texts);
    TextListBox(const juce::String& name, std::initializer_list<const char*> utf8Texts);
    ~TextListBox() override;

    // Selects the first row with this text; false when none has it.
    bool selectText(const juce::String& text, bool dontScroll, bool deselectOthersFirst);
    // The text of the index-th selected row; empty (or null) when there is none.
    juce::String getSelectedText(int index) const;
    const char* getSelectedTextUtf8(int index) const;

private:
    std::unique_ptr<SimpleListBoxModel> model;
};
