#pragma once
// The strip of render pass tiles under the render view: one tile per pass of the render target
// with its short name coloured by its progress (not started, in progress, finished); a click on a
// tile makes its pass the one the target tonemaps for display. The tiles follow the target's new
// images on the message thread, and are rebuilt only when the set of passes changes. A target
// with a single pass shows no strip (height 0).

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "image/RenderPassCatalogue.h"
#include "render/RenderPassStats.h"
#include "render/RenderingConsumer.h"
#include "ui/AsyncMessageComponent.h"

class RenderTarget;
class RenderPassesStatusComponent;

// One tile of the strip.
class PassStatus : public juce::Component, public juce::TooltipClient
{
public:
    enum State
    {
        notStarted = 0,
        inProgress = 1,
        finished = 2,
    };

    PassStatus(RenderPassesStatusComponent& owner, RenderPassId pass);

    RenderPassId passId() const { return pass; }
    bool isSelected() const { return selected; }
    State state() const { return progress; }
    // The colour of the short name for the tile's state.
    juce::Colour nameColour() const;

    // With notify, the owner's target is told to display this pass.
    void setSelected(bool selected, bool notify);
    void setStatistics(float samples, float maximumSamples);

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    juce::String getTooltip() override { return tooltip; }

private:
    RenderPassesStatusComponent& strip;
    RenderPassId pass;
    juce::String name;
    juce::String tooltip;
    juce::String shortName;
    bool selected = false;
    bool hovered = false;
    float samples = 0.0f;
    float maximumSamples = 0.0f;
    State progress = notStarted;
};

class RenderPassesStatusComponent : public AsyncMessageComponent, public RenderingConsumer
{
public:
    static constexpr int tileWidth = 30;
    static constexpr int tileHeight = 15;

    RenderPassesStatusComponent() = default;
    ~RenderPassesStatusComponent() override;

    // Any thread: the change of consumer happens at once; the tiles follow on the message thread
    // (at once when called there). Null clears the tiles.
    void setRenderTarget(RenderTarget* target);
    RenderTarget* renderTarget() const;
    void clearTiles();
    // Makes the pass the one the target tonemaps for display.
    void showPass(RenderPassId pass);

    const std::vector<std::unique_ptr<PassStatus>>& tiles() const { return passTiles; }

    void paint(juce::Graphics&) override {}
    void resized() override;
    void handleAsyncMessage(std::int64_t code) override;

    void onRenderFailure() override {}
    void onNewImage() override { postAsyncMessage(0); }
    void onRenderTargetDetached() override {}

private:
    void refreshTiles();
    void rebuildTiles(const std::vector<Zizuza::RenderPassStats>& statistics);
    void layOutTiles();

    // Guards the target pointer against a change from another thread.
    mutable std::recursive_mutex targetMutex;
    RenderTarget* target = nullptr;
    std::vector<std::unique_ptr<PassStatus>> passTiles;
    std::set<RenderPassId> passIds;
};
