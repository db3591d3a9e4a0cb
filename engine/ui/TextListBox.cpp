#include "ui/TextListBox.h"

#include "base/Utf8Text.h"

namespace {

juce::StringArray fromUtf8(std::initializer_list<const char*> texts)
{
    juce::StringArray result;
    for (const char* text : texts)
        result.add(utf8ToJuceString(text != nullptr ? text : ""));
    return result;
}

} // namespace

TextListBox::TextListBox(const juce::String& name, const juce::StringArray& texts)
    : juce::ListBox(name), model(std::make_unique<SimpleListBoxModel>(texts))
{
    model->setOwner(this);
    setModel(model.get());
}

TextListBox::TextListBox(const juce::String& name, std::initializer_list<const char*> utf8Texts)
    : TextListBox(name, fromUtf8(utf8Texts))
{
}

TextListBox::~TextListBox()
{
    setModel(nullptr);
}

bool TextListBox::selectText(const juce::String& text, bool dontScroll, bool deselectOthersFirst)
{
    const int row = model->getItems().indexOf(text);
    if (row < 0)
        return false;
    selectRow(row, dontScroll, deselectOthersFirst);
    return true;
}

juce::String TextListBox::getSelectedText(int index) const
{
    const int row = getSelectedRow(index);
    return row >= 0 ? model->getItems()[row] : juce::String();
}

const char* TextListBox::getSelectedTextUtf8(int index) const
{
    return model->utf8Of(getSelectedRow(index));
}
