#pragma once
// Connecting one output to many inputs at once: while a wire from an output is dragged over a
// box with Ctrl held, and the box has two or more inputs that can take it, the graph editor
// opens this menu. Every compatible input is a toggle, all on at first, each selected one shown
// by a dashed preview wire from the output; "Connect" makes the selected connections, "Cancel",
// Escape or a click outside make none. The menu runs modally on the caller's stack.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class ConnectorComponent;
class NodeGraphEditorPanel;
class NodeItem;
class NodeItemComponent;
class NodePin;
class PinComponent;

// Whether the target box has two inputs that can take the output of the source pin.
bool canMultiConnect(PinComponent& source, NodeItemComponent& target);

// Lays toggles out in columns: 10 a column, 20 when there are more than 100; each at most 100
// pixels wide.
class ToggleGroup : public juce::Component
{
public:
    explicit ToggleGroup(std::vector<juce::ToggleButton*>* buttons);
    void resized() override;

private:
    std::vector<juce::ToggleButton*>* buttons;
};

class MultiConnectPopupMenu : public juce::PopupMenu, public juce::Button::Listener
{
public:
    MultiConnectPopupMenu(NodeGraphEditorPanel& panel, PinComponent& source, NodeItemComponent& target);
    // Takes every preview and highlight off the panel.
    ~MultiConnectPopupMenu() override;

    // Shows the menu at the mouse until it closes; then the chosen (input pin, source item)
    // pairs, in the order of the box's pins (none unless "Connect" was pressed).
    void run(std::vector<std::pair<NodePin*, NodeItem*>>& connections);
    void buttonClicked(juce::Button* button) override;

    // For tests: the widgets and the state the buttons set.
    struct Candidate
    {
        std::unique_ptr<ConnectorComponent> preview;
        PinComponent* target;
        NodeItem* source;
        bool selected;
    };
    const std::vector<Candidate>& getCandidates() const { return candidates; }
    const std::vector<juce::ToggleButton*>& getToggles() const { return toggles; }
    juce::Component& getContent() { return content; }
    juce::TextButton& getAllButton() { return allButton; }
    juce::TextButton& getNoneButton() { return noneButton; }
    juce::TextButton& getEmptyButton() { return emptyButton; }
    juce::TextButton& getConnectButton() { return connectButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    ToggleGroup& getGroup() { return *group; }
    // The pairs "Connect" makes with the current toggles; none unless it was pressed.
    void chosenConnections(std::vector<std::pair<NodePin*, NodeItem*>>& connections) const;

private:
    juce::Component content;
    juce::Label selectLabel{{}, "Select: "};
    juce::TextButton allButton{"All"};
    juce::TextButton noneButton{"None"};
    juce::TextButton emptyButton{"Empty"};
    juce::TextButton connectButton{"Connect"};
    juce::TextButton cancelButton{"Cancel"};
    std::vector<juce::ToggleButton*> toggles;
    ToggleGroup* group = nullptr;
    std::vector<Candidate> candidates;
    std::map<juce::ToggleButton*, size_t> toggleIndex;
    NodeGraphEditorPanel* panel;
    bool connectChosen = false;

    void setSelected(size_t index, bool on);
    void layOut();
};
