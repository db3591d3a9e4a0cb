/*
 * Shows one small tile per render pass and lets a click choose the pass that is displayed. The
 * target's onNewImage may come from another thread, so it just posts a message; refreshTiles then
 * runs on the message thread, asks the target for its statistics, rebuilds the tiles if the passes
 * differ and hands each tile its figures. A click goes the other way, from the tile through
 * showPass to the target. The target pointer is shared between threads and is read and changed
 * under targetMutex, while the tiles belong to the message thread.
 */
#include "ui/viewport/RenderPassesStatusComponent.h"

#include "render/RenderTarget.h"
#include "ui/AppLookAndFeel.h"

namespace renderPassesStatusDetail
{
// Indexed by PassStatus::State, so the order must follow the values of that enum.
const char* const stateTexts[] = {"not started", "in progress", "finished"};

// Sample figures shown as whole numbers; negative or non-finite figures show as 0.
unsigned wholeSamples(float samples)
{
    // Converting a float outside the range of unsigned is undefined, hence the upper bound just
    // below 2^32. NaN fails both comparisons and also gives 0. Fractions are cut off: 3.7 shows as
    // 3.
    return samples >= 1.0f && samples < 4294967040.0f ? unsigned(samples) : 0u;
}

bool samePasses(const std::vector<Zizuza::RenderPassStats>& statistics, const std::set<RenderPassId>& passes)
{
    // With equal counts and no id repeated in the statistics, finding each entry in the set is
    // enough to prove both hold the same passes.
    if (statistics.size() != passes.size())
        return false;
    for (const Zizuza::RenderPassStats& entry : statistics)
        if (passes.count(RenderPassId(entry.renderPassId)) == 0)
            return false;
    return true;
}
} // namespace renderPassesStatusDetail

using namespace renderPassesStatusDetail;

// --- PassStatus ----------------------------------------------------------------------------------

PassStatus::PassStatus(RenderPassesStatusComponent& owner, RenderPassId passId)
    : strip(owner), pass(passId), name(juce::String::fromUTF8(renderPassName(passId))),
      shortName(juce::String::fromUTF8(renderPassShortName(passId)))
{
}

juce::Colour PassStatus::nameColour() const
{
    switch (progress)
    {
    case inProgress: return juce::Colours::orange;
    case finished: return juce::Colour(0xff00ff00);
    case notStarted: break;
    }
    return AppLookAndFeel::get().textColour;
}

void PassStatus::setSelected(bool isSelected, bool notify)
{
    // A click on the tile already selected ends here, so the target is not told again.
    if (selected == isSelected)
        return;
    selected = isSelected;
    repaint();
    // refreshTiles passes false because it is copying the target's own choice; telling the target
    // again would send that choice back to it.
    if (notify)
        strip.showPass(pass);
}

void PassStatus::setStatistics(float samplesNow, float maximumNow)
{
    samples = samplesNow;
    maximumSamples = maximumNow;
    const State before = progress;
    // Zero samples means not started, whatever the maximum. After that 3.7 of 8 is in progress and
    // 8 of 8 finished; a pass with samples but a maximum of 0 also counts as finished.
    progress = samples == 0.0f ? notStarted : maximumSamples > samples ? inProgress : finished;
    tooltip = juce::String::formatted("%s, %u/%u s/px, %s", name.toRawUTF8(), wholeSamples(samples),
                                      wholeSamples(maximumSamples), stateTexts[progress]);
    // Only the colour of the name depends on the figures, so a new sample count within the same
    // state changes the tooltip without a repaint.
    if (progress != before)
        repaint();
}

void PassStatus::mouseEnter(const juce::MouseEvent&)
{
    if (!hovered)
    {
        hovered = true;
        repaint();
    }
}

void PassStatus::mouseExit(const juce::MouseEvent&)
{
    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

void PassStatus::mouseDown(const juce::MouseEvent&)
{
    // Selects this tile at once. The tile selected before keeps its mark until the next
    // refreshTiles compares each tile with the target's pass.
    setSelected(true, true);
}

void PassStatus::paint(juce::Graphics& g)
{
    const AppLookAndFeel& look = AppLookAndFeel::get();
    const int w = getWidth(), h = getHeight();
    if (selected)
    {
        g.setColour(look.accentColour);
        g.fillAll();
    }
    else if (hovered)
    {
        g.setColour(look.textColour.withAlpha(0.1f));
        g.fillRect(2, 2, w - 4, h - 4);
    }
    else
    {
        g.setColour(juce::Colour(0xff909090));
        g.drawRect(2, 2, w - 4, h - 4);
    }
    g.setFont(look.getUiFont(0.83f));
    g.setColour(nameColour());
    g.drawText(shortName, 2, 0, w - 4, h, juce::Justification::centred, true);
}

// --- The strip -----------------------------------------------------------------------------------

RenderPassesStatusComponent::~RenderPassesStatusComponent()
{
    // The target holds a pointer to this strip as its consumer, which must be taken back before
    // the strip is gone.
    setRenderTarget(nullptr);
}

void RenderPassesStatusComponent::setRenderTarget(RenderTarget* newTarget)
{
    {
        // Removal, the new pointer and registration happen under one lock, so showPass and
        // refreshTiles on another thread see either the old target or the new one.
        const std::lock_guard<std::recursive_mutex> lock(targetMutex);
        if (target != nullptr)
            target->removeRenderingConsumer(this);
        target = newTarget;
        if (target != nullptr)
            target->addRenderingConsumer(this);
    }
    // A new target builds no tiles here; they come with its next onNewImage.
    if (newTarget != nullptr)
        return;
    // Tiles are components and may be destroyed only on the message thread. Elsewhere a message is
    // posted, and refreshTiles clears them when it finds no target.
    if (juce::MessageManager::existsAndIsCurrentThread())
        clearTiles();
    else
        postAsyncMessage(0);
}

RenderTarget* RenderPassesStatusComponent::renderTarget() const
{
    const std::lock_guard<std::recursive_mutex> lock(targetMutex);
    return target;
}

void RenderPassesStatusComponent::clearTiles()
{
    passTiles.clear();
    passIds.clear();
    layOutTiles();
}

void RenderPassesStatusComponent::showPass(RenderPassId pass)
{
    const std::lock_guard<std::recursive_mutex> lock(targetMutex);
    if (target != nullptr)
        target->setAsyncTonemapPass(pass);
}

void RenderPassesStatusComponent::handleAsyncMessage(std::int64_t)
{
    refreshTiles();
}

void RenderPassesStatusComponent::refreshTiles()
{
    // Held for the whole refresh, so setRenderTarget on another thread cannot switch the target
    // between the queries below.
    const std::lock_guard<std::recursive_mutex> lock(targetMutex);
    if (target == nullptr)
    {
        // Left after a target that went away on another thread.
        if (!passTiles.empty())
            clearTiles();
        return;
    }
    Zizuza::Vec2<std::uint32_t> size{0, 0};
    std::uint64_t level = 0;
    std::vector<Zizuza::RenderPassStats> statistics;
    target->allRenderPassesStatistics(size, level, statistics);
    const RenderPassId displayed = target->firstAsyncTonemapPass();
    if (!samePasses(statistics, passIds))
        rebuildTiles(statistics);
    if (passTiles.empty())
    {
        // Without tiles there is nothing to select, so the target is put back to pass 0.
        target->setAsyncTonemapPass(RenderPassId(0));
        return;
    }
    bool displayedFound = false;
    for (size_t index = 0; index < passTiles.size(); ++index)
    {
        PassStatus& tile = *passTiles[index];
        const bool isDisplayed = tile.passId() == displayed;
        displayedFound = displayedFound || isDisplayed;
        tile.setSelected(isDisplayed, false);
        tile.setStatistics(statistics[index].calculatedSamples, statistics[index].maxSamples);
    }
    // The displayed pass has been switched off. No tile is marked in this round; the fallback pass
    // gets its mark when a later refresh reads it from the target.
    if (!displayedFound)
        target->setAsyncTonemapPass(RenderPassId(0));
}

void RenderPassesStatusComponent::rebuildTiles(const std::vector<Zizuza::RenderPassStats>& statistics)
{
    // Destroying a tile also takes it out of its parent component, so no separate removal is
    // needed.
    passTiles.clear();
    passIds.clear();
    for (const Zizuza::RenderPassStats& entry : statistics)
    {
        passTiles.push_back(std::make_unique<PassStatus>(*this, RenderPassId(entry.renderPassId)));
        passIds.insert(RenderPassId(entry.renderPassId));
    }
    layOutTiles();
}

void RenderPassesStatusComponent::resized()
{
    for (size_t index = 0; index < passTiles.size(); ++index)
    {
        addAndMakeVisible(*passTiles[index]);
        passTiles[index]->setBounds(2 + tileWidth * int(index), 0, tileWidth, tileHeight);
    }
}

void RenderPassesStatusComponent::layOutTiles()
{
    // Called directly because setSize calls resized() only when the size changes. Swapping three
    // tiles for three others keeps the size, and the new ones would stay without parent or bounds.
    resized();
    const int count = int(passTiles.size());
    // A single pass shows no strip.
    setSize((tileWidth + 2) * count, count == 1 ? 0 : tileHeight);
}
