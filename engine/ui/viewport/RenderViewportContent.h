#pragma once
// What a render viewport pane shows: the engine's one render view, which this content owns
// while it shows it. The engine has a single view, so only one pane shows it at a time; a second
// viewport pane says so instead. The content keeps the pane's render items in step with the
// view, its target and the project settings, and carries out their commands.

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/panes/WorkPaneComponent.h"

class NodeGraph;
class RenderViewComponent;

class RenderViewportContent : public juce::Component, public CommandedWorkPaneContent
{
public:
    // The item ids of the render commands.
    enum Item : int
    {
        restartRender = 2002,
        pauseRender = 2003,
        startRender = 2004,
        lockRender = 2005,
        saveRender = 2006,
        pickMaterial = 2009,
        pickTarget = 2010,
        pickFocus = 2011,
        subsampling = 2013,
        clayMode = 2017,
        resetCamera = 2019,
        fitToViewport = 2020,
        copyRender = 2021,
        pickWhiteBalance = 2022,
        renderPriority = 2023,
        setBackground = 2024,
        cameraPresets = 2025,
        stopRender = 2026,
        pickObject = 2027,
        pickRegion = 2028,
        exportPasses = 2029,
    };

    static constexpr const char* shownElsewhereText = "The render view is shown in another viewport pane.";

    // The maker of pane kind 3.
    static std::unique_ptr<juce::Component> make(NodeGraph* graph);

    RenderViewportContent();
    ~RenderViewportContent() override;

    // Null when another pane shows the engine's view (or no engine exists).
    RenderViewComponent* view() const { return shown.get(); }

    // The camera view presets menu, by id as the toolbar offers it.
    static juce::PopupMenu cameraPresetsMenu();
    // How a chosen menu entry is shown; tests answer for the user. The default pops the menu up
    // at the item; 0 is a dismissed menu.
    using MenuChooser = std::function<int(const juce::PopupMenu& menu, juce::Component& item)>;
    static void setMenuChooser(MenuChooser chooser);

    void paint(juce::Graphics& g) override;
    void resized() override;

    void attachToPane(WorkPaneComponent& pane) override;
    void updatePaneToolbar(WorkPaneComponent& pane) override;
    void paneButtonClicked(WorkPaneComponent& pane, juce::ToolbarItemComponent& item) override;
    void paneComboChanged(WorkPaneComponent& pane, int itemId, int selectedId) override;

private:
    void runCommand(int id, juce::ToolbarItemComponent& item);
    void resetCameraOfTarget();
    void applyCameraPreset(int menuId);

    std::unique_ptr<RenderViewComponent> shown;
};
