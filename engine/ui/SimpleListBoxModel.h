#pragma once
// The model of a list of plain texts: one row per text, selected rows highlighted in the
// application's look.

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class SimpleListBoxModel : public juce::ListBoxModel
{
public:
    explicit SimpleListBoxModel(const juce::StringArray& texts) : items(texts), utf8Texts(size_t(texts.size())) {}

    // The list box that shows the model (not owned); its enabled state dims the rows.
    void setOwner(juce::ListBox* list) { owner = list; }
    const juce::StringArray& getItems() const { return items; }

    int getNumRows() override { return items.size(); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;

    // Keeps the UTF-8 form of a text alive as long as the model.
    const char* utf8Of(int row);

private:
    juce::StringArray items;
    juce::ListBox* owner = nullptr;
    std::vector<std::string> utf8Texts;
};
