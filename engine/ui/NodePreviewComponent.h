#pragma once
// The rendered preview of one material or texture item: in the node inspector under the item's
// row (with a resizer bar) and in the local thumbnail dialog (without). Beside the square image
// it shows a vertical scale in real-world units, a busy or no-preview marker, the two buttons
// that choose the preview object (plane or sphere) and a panel for the pixel density and the
// sample count, which moves behind a settings button when the component is narrow.
//
// It renders through the application's preview jobs with itself as the callback and starts a
// new job whenever what it would show changes; at most one job of it exists at any time, and
// the last change always ends in a render. Its settings per item live in the preview settings
// map. Everything runs on the message thread except previewRendered, which runs on a render
// thread under the job manager's lock and only builds the image and posts it back, through a
// weak reference made here in the constructor; the destructor cancels the job under that lock,
// so no callback reaches a deleted component.

#include <atomic>
#include <cstdint>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/ChangeEvent.h"
#include "render/PreviewJob.h"
#include "ui/NumericBox.h"

class MiniIconButton;
class NodeItem;
class NodeStackResizerBar;
class PreviewJobManager;
class PreviewSettingsMap;

class NodePreviewComponent : public juce::Component,
                             public PreviewRenderCallback,
                             public juce::Button::Listener,
                             public NumericBoxListener,
                             public NodeItemObserver
{
public:
    // The marker area, and the vertical offset of image and scale.
    static constexpr int markerX = 25, markerY = 6, markerSize = 30;

    NodePreviewComponent(NodeItem* item, bool withResizer);
    ~NodePreviewComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void numericBoxValueChanged(NumericBox* box) override;
    void previewRendered(std::uint32_t jobId, const RenderResult& image) override;
    // Its item's deletion: the component shows nothing from then on.
    void notify(const ChangeEvent& event, void* userData) override;

    // The item's preview shader system was recompiled: it renders again. The map calls it from
    // the flush, under the change manager's lock, on whichever thread flushed; the render starts
    // from the message loop, so no job is filed under that lock (the render engine takes it
    // after the job manager's when it builds its target).
    void itemChanged();
    // The local preferences changed: without a custom resolution it follows theirs, as above
    // from the message loop.
    void preferencesChanged();
    // The two names of the previous two, as the inspector's map calls them.
    void restartRender() { itemChanged(); }
    void applyResolutionPreference() { preferencesChanged(); }

    NodeItem* item() const { return previewed.load(); }
    // 2 with the sphere button on, else 1 with the plane on, else 2.
    std::int32_t currentShape() const;
    int previewSize() const { return getHeight() - 8; }
    void setPreviewSize(int size);
    const juce::Image& image() const { return shown; }
    // What the message callback does with a delivered image.
    void setImage(const juce::Image& image);
    void setPixelsPerMetre(float value);
    float pixelsPerMetre() const { return density; }
    bool needsRender() const;
    void refreshIfStale();

    // The unit of the scale for an image side of that many pixels at the density ("m", "cm"
    // or "mm") and how many of it make a metre.
    static const char* scaleUnit(int pixels, float pixelsPerMetre, float& unitsPerMetre);

    // For tests: the job, the panel and the controls.
    std::uint32_t currentJob() const { return jobId; }
    int renderedSamples() const { return samplesRendered; }
    bool isDirty() const { return dirty; }
    juce::Component& settingsPanel() const { return *panel; }
    MiniIconButton& sphereButton() const { return *sphere; }
    MiniIconButton& planeButton() const { return *plane; }
    MiniIconButton& settingsButton() const { return *settings; }
    juce::ToggleButton& customResolutionToggle() const { return *customResolution; }
    NumericBox& resolutionBox() const { return *resolution; }
    NumericBox& samplesBox() const { return *samples; }
    NodeStackResizerBar* resizerBar() const { return resizer.get(); }

private:
    class RenderDoneMessage;

    std::unique_ptr<MiniIconButton> sphere;
    std::unique_ptr<MiniIconButton> plane;
    std::unique_ptr<MiniIconButton> settings;
    std::unique_ptr<juce::Component> panel;
    std::unique_ptr<juce::ToggleButton> customResolution;
    std::unique_ptr<NumericBox> resolution;
    std::unique_ptr<juce::Label> samplesLabel;
    std::unique_ptr<NumericBox> samples;
    std::atomic<NodeItem*> previewed;
    std::unique_ptr<NodeStackResizerBar> resizer;
    float density = 0.0f;
    int sizeRendered = 0;
    int samplesRendered = 0;
    bool dirty = false;
    bool noImage = false;
    std::uint32_t jobId = 0;
    juce::Image shown;
    // Made on the message thread; render threads only copy it.
    juce::WeakReference<juce::Component> self;

    void requestPreview();
    void updatePreview();
    void rerender();
    void selectShapeButton(MiniIconButton* button);
    void layoutSettingsRows(int width);
    void repaintMarker() { repaint(markerX, markerY, markerSize, markerSize); }
    void repaintScale() { repaint(getHeight() + 18, 4, 25, getHeight() - 8); }
    void adoptDensity(float value);
    // Calls the member from the message loop, unless the component has gone by then.
    void later(void (NodePreviewComponent::*call)());
    void renderChangedItem();
    void followPreferences();
    static float preferredDensity();
    static PreviewJobManager* jobs();
    static PreviewSettingsMap* settingsMap();
};
