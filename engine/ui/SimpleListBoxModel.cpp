#include "ui/SimpleListBoxModel.h"

#include "ui/AppLookAndFeel.h"

void SimpleListBoxModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    const AppLookAndFeel& look = AppLookAndFeel::get();
    const bool active = owner == nullptr || owner->isEnabled();
    if (selected)
        look.drawListRowBackground(g, width, height, active, nullptr);
    g.setColour(active ? look.textColour : look.textColour.withAlpha(0.6f));
    juce::String text = items[row];
    // Long texts keep their beginning and end the "…" mark.
    const float room = float(width - 6) * 1.15f;
    const juce::Font font = g.getCurrentFont();
    if (font.getStringWidthFloat(text) > room)
    {
        const juce::String mark = juce::String::charToString(juce::juce_wchar(0x2026));
        while (text.isNotEmpty() && font.getStringWidthFloat(text + mark) > room)
            text = text.dropLastCharacters(1);
        text += mark;
    }
    g.drawFittedText(text, 3, 0, width - 6, height, juce::Justification::centredLeft, 1, 0.5f);
}

const char* SimpleListBoxModel::utf8Of(int row)
{
    if (row < 0 || row >= items.size())
        return nullptr;
    std::string& text = utf8Texts[size_t(row)];
    text = items[row].toStdString();
    return text.c_str();
}
