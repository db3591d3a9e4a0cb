#pragma once
// The rows of a search box's result list: one counted reference per matching entry, in the
// order of the search results, drawn by their display texts.

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/SearchIndex.h"

class SearchBox;

class ResultListModel : public juce::ListBoxModel
{
public:
    explicit ResultListModel(SearchBox& owner);

    int getNumRows() override;
    void paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;

    // Takes a reference to each entry and releases the old rows.
    void setResults(const SearchResults& results);
    // Reports the row's entry to the box's listener; rows out of range and a box without a
    // listener do nothing. The box may be gone when this returns.
    void chooseRow(int row);

    // Null for a row out of range.
    SearchIndexEntry* entryAt(int row) const;

private:
    SearchBox& box;
    std::vector<RefPtr<SearchIndexEntry>> rows;
};
