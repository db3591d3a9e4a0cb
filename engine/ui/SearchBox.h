#pragma once
// The type-ahead search field of the library's windows: a text field with a magnifier icon and,
// below it, the list of entries that the typed text finds in one or more search indexes. The
// arrow keys move through the list; Return or a click reports the chosen entry to the one
// listener, Escape reports a dismissal. Message thread only.

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ResultListModel.h"
#include "ui/SearchIndex.h"

class SearchBoxListener;

class SearchBox : public juce::Component,
                  public juce::TextEditor::Listener,
                  public juce::KeyListener,
                  public juce::FocusChangeListener
{
public:
    // The indexes are searched in this order and must outlive the box.
    explicit SearchBox(SearchIndex& index);
    explicit SearchBox(std::vector<SearchIndex*> searchedIndexes);
    ~SearchBox() override;

    // Replaces the one listener; null for none.
    void setListener(SearchBoxListener* newListener) { listener = newListener; }
    SearchBoxListener* getListener() const { return listener; }
    // Empties the field, the results and the list, which it hides; the listener is not told.
    void dismiss();

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void textEditorTextChanged(juce::TextEditor&) override;
    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void globalFocusChanged(juce::Component* focusedComponent) override;

    juce::TextEditor& textField() { return *field; }
    juce::ListBox& resultList() { return *list; }
    ResultListModel& rowModel() { return *model; }
    const SearchResults& currentResults() const { return results; }

private:
    std::vector<SearchIndex*> indexes;
    SearchResults results;
    std::unique_ptr<juce::TextEditor> field;
    std::unique_ptr<juce::ListBox> list;
    std::unique_ptr<ResultListModel> model;
    SearchBoxListener* listener = nullptr;
    bool listeningToFocus = false;

    void selectRow(int row);
    // Down (+1) or Up (-1); without a selection either selects the first row.
    void moveSelection(int step);
    void reportDismissal();
};
