#pragma once
// The editor of scripted graphs: buttons that load another script file (one undo step, which
// restores the file and package names), reload the file and, following the developer-mode
// preference at any time, run the script again ("Run") or open it in the script editor ("Edit
// script..."); then the script file's name ("-" without one). Run and reload add no undo step.

#include <memory>

#include "ui/inspector/ItemSubComponent.h"

class NodeGraph;

class ScriptComponent : public ItemSubComponent, public juce::Button::Listener
{
public:
    // Opens the script editor on the graph's script; the scripting layer registers it at start,
    // since the windows include no scripting. Its answer is ignored: it reports its own failures.
    using ScriptEditor = bool (*)(NodeItem& graph);
    static void setScriptEditor(ScriptEditor editor);

    explicit ScriptComponent(NodeGraph* graph);
    ~ScriptComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return 18; }
    // The preferences change the mode button; the graph's changes the file name.
    void itemChanged(const ChangeEvent& event) override;
    void buttonClicked(juce::Button* button) override;

    juce::Label& fileLabel() const { return *file; }
    MiniIconButton& loadButton() const { return *load; }
    MiniIconButton& reloadButton() const { return *reload; }
    MiniIconButton* runButton() const { return run.get(); }
    MiniIconButton* editButton() const { return edit.get(); }

private:
    std::unique_ptr<MiniIconButton> load;
    std::unique_ptr<MiniIconButton> reload;
    std::unique_ptr<MiniIconButton> edit;
    std::unique_ptr<MiniIconButton> run;
    std::unique_ptr<juce::Label> file;

    void updateModeButtons();
};
