#pragma once
// The editor of scatter nodes: where the node's transforms come from (a transform file, or the
// node itself) and how many there are; buttons that load another transform file and reload the
// current one; and the list as text, one matrix of 12 numbers a line, shown while the node has
// no file or after "Edit". Applying the text ("Update", or Escape in the list) stores the list
// and detaches the node from its file, in one undo step; a text left as it was filled applies
// nothing, so opening and closing the list never rounds a value or drops the file.

#include <memory>
#include <string>
#include <vector>

#include "base/ApiRecords.h"
#include "ui/inspector/ItemSubComponent.h"

class Node;

class GeometryScatterComponent : public ItemSubComponent,
                                 public juce::TextEditor::Listener,
                                 public juce::Button::Listener
{
public:
    explicit GeometryScatterComponent(Node* node);
    ~GeometryScatterComponent() override;

    void resized() override;
    int getPreferredHeight() const override;
    void itemChanged(const ChangeEvent& event) override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override {}

    // Every maximal run of the characters 0-9 . e E + - is one number, read from the start of
    // the run (0 when it starts no number); anything else separates. Each 12 numbers in order
    // are one matrix by rows; a trailing group of fewer is dropped.
    static std::vector<Zizuza::Matrix<float>> parseMatrixList(const std::string& text);
    // One line per matrix: its 12 values in 9 significant digits, which read back exactly.
    static std::string matrixListText(const std::vector<Zizuza::Matrix<float>>& matrices);

    juce::Label& fileLabel() const { return *file; }
    juce::Label& countLabel() const { return *count; }
    juce::TextEditor& listEditor() const { return *list; }
    juce::TextButton& editButton() const { return *edit; }
    MiniIconButton& loadButton() const { return *load; }
    MiniIconButton& reloadButton() const { return *reload; }

private:
    std::unique_ptr<MiniIconButton> load;
    std::unique_ptr<MiniIconButton> reload;
    std::unique_ptr<juce::Label> file;
    std::unique_ptr<juce::TextEditor> list;
    std::unique_ptr<juce::TextButton> edit;
    std::unique_ptr<juce::Label> count;
    // The text as the node's list last filled it.
    juce::String filledText;

    void updateFileState();
    void refresh();
    void fillText();
    void showList();
    void applyText();
    void relayoutRow();
    size_t transformCount() const;
};
