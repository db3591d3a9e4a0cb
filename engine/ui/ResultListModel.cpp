#include "ui/ResultListModel.h"

#include "base/Utf8Text.h"
#include "ui/AppLookAndFeel.h"
#include "ui/SearchBox.h"
#include "ui/SearchBoxListener.h"

ResultListModel::ResultListModel(SearchBox& owner) : box(owner) {}

int ResultListModel::getNumRows()
{
    return static_cast<int>(rows.size());
}

SearchIndexEntry* ResultListModel::entryAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return nullptr;
    return rows[static_cast<size_t>(row)].get();
}

void ResultListModel::paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const SearchIndexEntry* entry = entryAt(rowNumber);
    if (entry == nullptr)
        return;
    const AppLookAndFeel& look = AppLookAndFeel::get();
    if (rowIsSelected)
        look.drawListRowBackground(g, width, height, true, nullptr);
    g.setColour(rowIsSelected ? look.textColour : look.textColour.darker(0.4f));
    g.setFont(look.getUiFont());
    const std::string& text = entry->getDisplayText();
    g.drawText(utf8ToJuceString(text.data(), static_cast<int>(text.size())), 5, 0, width, height,
               juce::Justification::left, true);
}

void ResultListModel::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    chooseRow(row);
}

void ResultListModel::setResults(const SearchResults& results)
{
    rows.assign(results.begin(), results.end());
}

void ResultListModel::chooseRow(int row)
{
    SearchBoxListener* listener = box.getListener();
    RefPtr<SearchIndexEntry> chosen(entryAt(row));
    if (!chosen || listener == nullptr)
        return;
    listener->searchResultChosen(chosen);
}
