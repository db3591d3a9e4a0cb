/*
 * Shows a scripted graph's file name behind a row of icon buttons and turns their clicks into
 * loading, reloading, running or editing the script. The component observes two items, its graph
 * and the local preferences, and itemChanged tells them apart by the event's item. A preference
 * change swaps the mode button and lays the row out again; any other event refreshes the name. The
 * script editor is a function pointer shared by all instances.
 */
#include "ui/inspector/ScriptComponent.h"

#include <algorithm>
#include <atomic>

#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/FileButtonIcons.h"
#include "ui/inspector/ItemEdit.h"

namespace scriptComponentDetail
{
constexpr int scriptEditIcon = 44;
constexpr int scriptRunIcon = 54;
std::atomic<ScriptComponent::ScriptEditor> scriptEditor{nullptr};
} // namespace scriptComponentDetail

using namespace scriptComponentDetail;

void ScriptComponent::setScriptEditor(ScriptEditor editor)
{
    scriptEditor = editor;
}

ScriptComponent::ScriptComponent(NodeGraph* graph) : ItemSubComponent(graph)
{
    setOpaque(false);
    load = createIconButton(fileButtonIcons::load, "Load script from file", this);
    addAndMakeVisible(*load);
    reload = createIconButton(fileButtonIcons::reload, "Reload script file", this);
    addAndMakeVisible(*reload);
    updateModeButtons();
    file = createLabel("File name", juce::Justification::centredLeft);
    addAndMakeVisible(*file);
    // The label must exist by now. An empty event carries no item, and the null test in
    // itemChanged sends it to the file name branch even when there is no preferences node.
    itemChanged(ChangeEvent{});
    // The base's stopObserving in the destructor ends this observation too.
    if (ChangeManager* changes = ChangeManager::instance())
        if (Node* local = localPreferencesNode())
            changes->observe(local, this, ITEM_VALUE_CHANGED, nullptr);
}

ScriptComponent::~ScriptComponent()
{
    file.reset();
    run.reset();
    edit.reset();
    reload.reset();
    load.reset();
}

// Leaves exactly one of edit and run in place; a missing preferences node or attribute counts as
// developer mode off. The new button has no bounds yet, so a caller whose size stays the same has
// to call resized itself.
void ScriptComponent::updateModeButtons()
{
    const Node* local = localPreferencesNode();
    const AttributeValue* mode = local != nullptr ? local->attributes().find(A_SCRIPT_DEVELOPER_MODE) : nullptr;
    const bool developer = mode != nullptr && mode->getBool();
    if (developer)
    {
        edit = createIconButton(scriptEditIcon, juce::CharPointer_UTF8("Edit script\xe2\x80\xa6"), this);
        addAndMakeVisible(*edit);
        run.reset();
    }
    else
    {
        edit.reset();
        run = createIconButton(scriptRunIcon, "Run", this);
        addAndMakeVisible(*run);
    }
}

// Hands out the width from left to right, 18 per button and 3 between them: at width 300 the
// buttons start at 5, 26 and 47 and the label takes the rest from 68.
void ScriptComponent::resized()
{
    const int height = getHeight();
    int x = 5;
    for (MiniIconButton* button : {load.get(), reload.get(), run.get(), edit.get()})
    {
        if (button == nullptr)
            continue;
        const int width = std::max(0, std::min(18, getWidth() - x));
        button->setBounds(x, 0, width, height);
        x += width + 3;
    }
    file->setBounds(x, 0, std::max(0, getWidth() - x), height);
}

void ScriptComponent::itemChanged(const ChangeEvent& event)
{
    if (event.item != nullptr && event.item == localPreferencesNode())
    {
        updateModeButtons();
        resized();
        return;
    }
    juce::String text;
    file->setText(heldFileName(item(), text) ? text : juce::String("-"), juce::dontSendNotification);
}

// The mode button that does not exist is null here and so never equals the clicked one.
void ScriptComponent::buttonClicked(juce::Button* button)
{
    NodeItem& graph = item();
    if (button == reload.get())
        ItemEdit::reloadFile(graph);
    else if (button == edit.get())
    {
        // Read once into a local, so the pointer tested is the one called even if the registration
        // changes in between; without an editor the click does nothing.
        if (const ScriptEditor editor = scriptEditor)
            editor(graph);
    }
    else if (button == run.get())
    {
        // Written on the attribute directly and not through ItemEdit, as a run is no undoable
        // edit. The flag has to be set before evaluate, so that this evaluation finds it.
        AttributeValue& execute = graph.attributes().valueById(A_EXECUTE);
        execute.setInt(1);
        graph.attributes().noteWrite(execute);
        graph.evaluate(true);
    }
    else if (button == load.get())
        ItemEdit::loadChosenFile(graph, false);
}
