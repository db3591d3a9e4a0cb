#pragma once
// The engine's one render view: the image with its navigation and picks on top, then a status
// line with the render statistics, the render pass strip and the animation time controls. It
// follows the engine's render target (the engine connects and disconnects it) and the
// project's animation span, and carries out the commands of the viewport pane that shows it.
//
// Threads: the engine connects the view on whatever thread makes or drops a target, and the
// target reports new images on its blend thread. Those paths only switch the consumers and copy
// the statistics under a small lock; children, toolbar and painting follow on the message
// thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/ChangeEvent.h"
#include "render/RenderDevice.h"
#include "render/RenderPassStats.h"
#include "render/RenderView.h"
#include "render/RenderingConsumer.h"
#include "ui/AsyncMessageComponent.h"

class Node;
class RenderPassesStatusComponent;
class RenderTarget;
class RenderingComponent;
class TimeComponent;
class WorkPaneComponent;

// The texts of the status line, built from figures alone.
namespace renderViewText
{
// hh:mm:ss of whole seconds (fractions dropped); hours have at least two digits.
juce::String clock(double seconds);
// Samples, speed, elapsed time and, while the speed is known, the estimated total.
juce::String statistics(const Zizuza::RenderPassStats& pass, std::uint32_t width, std::uint32_t height);

enum class DeviceState
{
    fine,
    warning,
    error,
};
struct DeviceText
{
    juce::String text;
    DeviceState state = DeviceState::fine;
};
// The active devices' names and how many of them failed.
DeviceText devices(const std::vector<std::string>& names, unsigned failed);

struct SceneFigures
{
    DeviceMemoryStatistics memory;
    std::uint32_t triangles = 0, displacement = 0, hairs = 0, meshes = 0;
};
juce::String scene(const SceneFigures& figures, const juce::String& deviceText);
// The GPU memory popup's text.
juce::String memoryPopup(const DeviceMemoryStatistics& memory, std::uint64_t outOfCoreUsed,
                         std::uint64_t outOfCoreLimit);
} // namespace renderViewText

class RenderViewComponent : public AsyncMessageComponent,
                            public RenderingConsumer,
                            public TimeObserver,
                            public RenderView
{
public:
    static constexpr int statusHeight = 15;
    static constexpr int timeControlsHeight = 30;

    RenderViewComponent();
    ~RenderViewComponent() override;

    // The maker the engine calls for its view.
    static RenderView* make();

    // RenderView: any thread (the engine's).
    void setRenderTarget(RenderTarget* target) override;
    void refreshStatistics() override { onNewImage(); }

    RenderTarget* renderTarget() const;
    void setWorkPane(WorkPaneComponent* pane);
    WorkPaneComponent* workPane() const;

    void recenter(bool resetZoom);
    void setPickMode(int mode);
    // The mode, or 0 when it is the current one; true when the mode is now the argument.
    bool togglePickMode(int mode);
    int pickMode() const;
    void setLocked(bool locked);
    bool isLocked() const;
    bool fitsToViewport() const;
    void setFitToViewport(bool fit);
    void updateViewportMode();
    void updateBackground(const Node* projectSettings);
    // Refreshed from the active devices while no target is set; available is used plus free.
    DeviceMemoryStatistics memoryStatistics(std::uint64_t& available, std::uint64_t& total);
    // The current project's root and settings graphs together span a time.
    static bool hasAnimation();

    RenderingComponent& renderingComponent() const { return *rendering; }
    RenderPassesStatusComponent& passesStatus() const { return *passes; }
    TimeComponent& timeControls() const { return *time; }
    // What the status line shows now.
    juce::String statisticsText() const;
    renderViewText::DeviceText sceneText();

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged(juce::Component* child) override;
    void handleCommandMessage(int id) override;
    void handleAsyncMessage(std::int64_t code) override;

    void onRenderFailure() override;
    void onNewImage() override;
    void onRenderTargetDetached() override;

    void timeChanged(const TimeChange& change) override;

private:
    // Posted codes.
    static constexpr std::int64_t statisticsChanged = 0;
    static constexpr std::int64_t targetChanged = 1;
    static constexpr std::int64_t spanChanged = 2;

    void connectChildren(RenderTarget* target);
    void updatePaneToolbar();
    void writeViewportResolution();
    int statusTop() const;
    void readMemoryAndGeometry(RenderTarget& target);
    void readOutOfCoreUse();
    void showTimeControlsForAnimation();
    void showMemoryPopup();

    juce::Component::SafePointer<WorkPaneComponent> pane;
    std::unique_ptr<RenderingComponent> rendering;
    std::unique_ptr<TimeComponent> time;
    std::unique_ptr<RenderPassesStatusComponent> passes;
    bool memoryPopupShowing = false;

    // Written by the blend thread and the engine, read by paint: copied under the lock.
    mutable std::mutex statisticsMutex;
    RenderTarget* target = nullptr;
    Zizuza::Vec2<std::uint32_t> imageSize{0, 0};
    Zizuza::RenderPassStats passStatistics;
    renderViewText::SceneFigures figures;
    std::uint64_t outOfCoreLimit = 0;
    std::uint64_t outOfCoreUsed = 0;
};
