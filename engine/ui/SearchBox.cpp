/*
 * Every edit of the text starts the search anew: textEditorTextChanged empties the result set,
 * lets each index add to it, hands it to the row model, and shows or hides the list by the row
 * count. Keys from the field and the list meet in keyPressed, which moves the selection, chooses
 * the selected row or dismisses. While the box is visible it also follows the desktop's focus
 * changes and reports a dismissal when the focus lands anywhere but the field.
 */
#include "ui/SearchBox.h"

#include <utility>

#include "base/ResourceData.h"
#include "ui/AppLookAndFeel.h"
#include "ui/SearchBoxListener.h"

namespace {

constexpr int magnifierImageSlot = 31;
// Margin plus field height, 10 + 24: the field starts exactly where the magnifier's square ends.
constexpr int fieldLeft = 34;
constexpr int margin = 10;
constexpr int fieldHeight = 24;

} // namespace

SearchBox::SearchBox(SearchIndex& index) : SearchBox(std::vector<SearchIndex*>{&index}) {}

SearchBox::SearchBox(std::vector<SearchIndex*> searchedIndexes)
    : indexes(std::move(searchedIndexes)), field(std::make_unique<juce::TextEditor>(juce::String(), 0))
{
    field->setMultiLine(false);
    field->setInterceptsMouseClicks(true, false);
    field->setWantsKeyboardFocus(true);
    field->setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
    field->grabKeyboardFocus();
    field->addListener(this);
    field->addKeyListener(this);
    addAndMakeVisible(*field);

    model = std::make_unique<ResultListModel>(*this);
    list = std::make_unique<juce::ListBox>("search results", model.get());
    list->setMultipleSelectionEnabled(false);
    // The list can hold the focus after a click, so the arrow keys must be heard there too.
    list->addKeyListener(this);
    addChildComponent(*list);
    resized();
}

SearchBox::~SearchBox()
{
    if (listeningToFocus)
        juce::Desktop::getInstance().removeFocusChangeListener(this);
    dismiss();
    field->removeListener(this);
    field->removeKeyListener(this);
    list->removeKeyListener(this);
    // The model is declared after the list and so destroyed before it; the list has to drop its
    // plain pointer first.
    list->setModel(nullptr);
}

void SearchBox::dismiss()
{
    field->clear();
    results.clear();
    // The rows let go of their entries too: a hidden box keeps nothing alive.
    model->setResults(results);
    list->updateContent();
    list->setVisible(false);
    list->deselectAllRows();
    resized();
}

// The flag keeps adding and removing the focus listener in pairs and tells the destructor whether
// a removal is still due.
void SearchBox::visibilityChanged()
{
    if (isVisible())
    {
        if (!listeningToFocus)
            juce::Desktop::getInstance().addFocusChangeListener(this);
        listeningToFocus = true;
        return;
    }
    dismiss();
    if (listeningToFocus)
        juce::Desktop::getInstance().removeFocusChangeListener(this);
    listeningToFocus = false;
}

void SearchBox::paint(juce::Graphics& g)
{
    const AppLookAndFeel& look = AppLookAndFeel::get();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(look.panelColour);
    g.fillRoundedRectangle(bounds, 5.0f);
    g.setColour(look.brightColour.withAlpha(0.2f));
    g.drawRoundedRectangle(0.5f, 0.5f, bounds.getWidth() - 1.0f, bounds.getHeight() - 1.0f, 5.0f, 1.0f);
    g.setColour(field->findColour(juce::TextEditor::backgroundColourId, false));
    g.fillRect(margin, margin, fieldHeight, fieldHeight);
    const juce::Image magnifier = resourceImage(magnifierImageSlot);
    if (magnifier.isValid())
        g.drawImageAt(magnifier, margin, margin);
}

void SearchBox::resized()
{
    field->setBounds(fieldLeft, margin, getWidth() - fieldLeft - margin, fieldHeight);
    // A hidden list is not laid out, so code that shows it must call resized() afterwards.
    if (list->isVisible())
        list->setBounds(margin, fieldHeight + 2 * margin, getWidth() - 2 * margin,
                        getHeight() - fieldHeight - 3 * margin);
}

void SearchBox::textEditorTextChanged(juce::TextEditor&)
{
    // The indexes only add to the set, so matches of the previous text must go first.
    results.clear();
    const std::string query = field->getText().toStdString();
    for (SearchIndex* index : indexes)
        index->find(query, results);
    model->setResults(results);
    list->updateContent();
    const int rows = model->getNumRows();
    // A list that stays visible keeps the selection it has after updateContent, except that a lone
    // match gets selected for Return. When the list vanishes there is no row 0, and nothing ends
    // up selected.
    if (list->isVisible() != (rows > 0))
    {
        list->setVisible(rows > 0);
        resized();
        selectRow(0);
    }
    else if (rows == 1)
        selectRow(0);
}

bool SearchBox::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::upKey)
    {
        if (originatingComponent != field.get() && originatingComponent != list.get())
            return false;
        moveSelection(code == juce::KeyPress::downKey ? 1 : -1);
        return true;
    }
    // Return and Escape pressed in the list are left to the list.
    if (originatingComponent != field.get())
        return false;
    if (code == juce::KeyPress::returnKey && list->getNumSelectedRows() > 0)
    {
        // The listener may delete this box: nothing of it is touched afterwards.
        model->chooseRow(list->getSelectedRow(0));
        return true;
    }
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey)
    {
        dismiss();
        reportDismissal();
        return true;
    }
    return false;
}

void SearchBox::globalFocusChanged(juce::Component* focusedComponent)
{
    // Null, when nothing has the focus, counts as leaving too, and so does a click into the list.
    // The box keeps its contents.
    if (focusedComponent != field.get())
        reportDismissal();
}

void SearchBox::reportDismissal()
{
    if (listener != nullptr)
        listener->searchDismissed();
}

void SearchBox::selectRow(int row)
{
    // The flags scroll the row into view and drop any other selection.
    list->selectRow(row, false, true);
}

void SearchBox::moveSelection(int step)
{
    const int selected = list->getSelectedRow(0);
    const int last = model->getNumRows() - 1;
    if (selected < 0)
        selectRow(0);
    else if (step > 0 && selected < last)
        selectRow(selected + 1);
    else if (step < 0 && selected > 0)
        selectRow(selected - 1);
}
