/*
 * Lays out the render view and keeps its status line up to date: the image on top, then the meters
 * and texts, the pass strip and the time controls. The target's notifications can arrive on its
 * own threads; they copy its figures under statisticsMutex and post a message, and the message
 * thread repaints from those copies. That mutex is not recursive, so it is held for short copies
 * and released before calling a method that takes it. The engine's device list is read outside it
 * as well. Target changes take effect at once on the calling thread, while toolbar and layout work
 * waits for the message thread.
 */
#include "ui/viewport/RenderViewComponent.h"

#include <cmath>

#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/ProjectSettingsGraph.h"
#include "project/ProjectManager.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"
#include "ui/AppLookAndFeel.h"
#include "ui/panes/WorkPaneComponent.h"
#include "ui/viewport/RenderPassesStatusComponent.h"
#include "ui/viewport/RenderingComponent.h"
#include "ui/viewport/TimeComponent.h"

namespace renderViewDetail
{
const juce::Colour viewBackground{0xff464646};
const juce::Colour meterColour{0xff909090};
const juce::Colour outOfCoreColour{0xfff0a000};
const juce::Colour meterRightColour{0xff706060};
constexpr int samplesMeterWidth = 108;
constexpr int outOfCoreMeterWidth = 54;
constexpr int memoryMeterWidth = 108;

juce::String twoDigits(long long value)
{
    // Pads to two digits without cutting longer values: 7 gives 07, and 120 hours stay 120.
    return (value < 10 ? "0" : "") + juce::String(value);
}

double megabytes(std::uint64_t bytes)
{
    return double(bytes) * (1.0 / 1048576.0);
}

juce::String wholeMegabytes(std::uint64_t bytes)
{
    // Rounds down to whole units of 2^20 bytes, so 1.9 MB shows as 1.
    return juce::String(juce::uint64(bytes >> 20));
}

// An outline, then the shaded, solid and right parts inside it.
void drawMeter(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float solid, float shaded,
               float right)
{
    g.setColour(colour);
    g.drawRect(area, 1.0f);
    const juce::Rectangle<float> inner(area.getX() + 2.0f, area.getY() + 2.0f, juce::jmax(0.0f, area.getWidth() - 4.0f),
                                       juce::jmax(0.0f, area.getHeight() - 4.0f));
    // Drawn before the solid part, which covers it from the left. The shaded part is seen only
    // where it is the longer of the two.
    if (shaded > 0.0f)
    {
        // Darkens each channel and keeps the alpha: 144 / 1.55 gives 92.
        const float factor = 1.0f / 1.55f;
        g.setColour(juce::Colour(juce::uint8(float(colour.getRed()) * factor), juce::uint8(float(colour.getGreen()) * factor),
                                 juce::uint8(float(colour.getBlue()) * factor), colour.getAlpha()));
        g.fillRect(inner.withWidth(shaded * inner.getWidth()));
    }
    if (solid > 0.0f)
    {
        g.setColour(colour);
        g.fillRect(inner.withWidth(solid * inner.getWidth()));
    }
    if (right > 0.0f)
    {
        // Grows leftwards from the right edge and is held to the inner width, so it cannot run out
        // of the outline on the left.
        const float width = juce::jmin(inner.getWidth(), right * inner.getWidth());
        g.setColour(meterRightColour);
        g.fillRect(inner.withLeft(inner.getRight() - width));
    }
}

// A meter's strip of the status line: the next width pixels (fewer at the view's edge), inset.
juce::Rectangle<float> meterArea(int& x, int width, int top, int viewWidth)
{
    // In a view 100 pixels wide, a meter of 108 at x = 0 gets 100 pixels and an area 96 wide, and
    // x moves to 100. A next meter then gets none, and its width stays at 0 instead of turning
    // negative.
    const int shown = juce::jmax(0, juce::jmin(width, viewWidth - x));
    const juce::Rectangle<float> area(float(x + 2), float(top + 2), float(juce::jmax(0, shown - 4)),
                                      float(RenderViewComponent::statusHeight - 4));
    x += shown;
    return area;
}

Zizuza::Vec2<float> combinedSpan(Zizuza::Vec2<float> a, Zizuza::Vec2<float> b)
{
    // A span whose start is not before its end is empty and must not stretch the other one. {0, 5}
    // and {3, 10} join to {0, 10}, while {0, 0} and {3, 10} give {3, 10} and not {0, 10}. Two
    // empty spans give an empty one.
    const bool aEmpty = a.x >= a.y, bEmpty = b.x >= b.y;
    if (aEmpty)
        return b;
    if (bEmpty)
        return a;
    return {std::min(a.x, b.x), std::max(a.y, b.y)};
}
} // namespace renderViewDetail

using namespace renderViewDetail;

// --- Texts ---------------------------------------------------------------------------------------

juce::String renderViewText::clock(double seconds)
{
    // 3725 seconds make 1 hour, 62 % 60 = 2 minutes and 3725 - 3600 - 120 = 5 seconds: 01:02:05.
    // Fractions are cut off, so a caller that wants rounding adds 0.5 first.
    const long long hours = (long long)(seconds / 3600.0);
    const long long minutes = (long long)(seconds / 60.0) % 60;
    const long long rest = (long long)(seconds - 3600.0 * double(hours) - 60.0 * double(minutes));
    return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(rest);
}

juce::String renderViewText::statistics(const Zizuza::RenderPassStats& pass, std::uint32_t width, std::uint32_t height)
{
    // The count shown is of samples already blended into the image; the time estimate below uses
    // the calculated ones, which may be ahead of it.
    juce::String text = juce::String((long long)pass.blendedSamples) + "/" + juce::String((long long)pass.maxSamples) +
                        " s/px, " + juce::String(double(pass.samplesPerSecond) * 1e-6, 2) + " Ms/sec, " +
                        clock(double(pass.renderTime) + 0.5);
    if (pass.regionSamples != 0.0f)
        text = "[" + juce::String(pass.regionSamples) + "] " + text;
    // Without a speed there is no estimate, which also avoids dividing by zero. For 1000 x 500
    // pixels with 800 samples per pixel left at 2 million a second, 500000 * 800 / 2000000 = 200
    // seconds remain. With 50 seconds already spent, the text ends in 00:00:50/00:04:10: elapsed
    // time, then expected total.
    if (pass.samplesPerSecond > 0.0f)
    {
        const double remaining = double(height) * double(width) *
                                 (double(pass.maxSamples) - double(pass.calculatedSamples)) / double(pass.samplesPerSecond);
        text += "/" + clock(std::trunc(remaining + double(pass.renderTime)));
    }
    return text;
}

renderViewText::DeviceText renderViewText::devices(const std::vector<std::string>& names, unsigned failed)
{
    // One device is shown by name and several by count. A lone failed device is an error; among
    // several, some failures are a warning and it takes all of them to make an error.
    if (names.empty())
        return {"no CUDA GPUs", DeviceState::error};
    if (names.size() == 1)
    {
        const juce::String name = juce::String::fromUTF8(names.front().c_str());
        return failed != 0 ? DeviceText{name + " (failed)", DeviceState::error} : DeviceText{name, DeviceState::fine};
    }
    const juce::String count = juce::String(int(names.size())) + " GPUs";
    if (failed >= names.size())
        return {count + " (all failed)", DeviceState::error};
    if (failed > 0)
        return {count + " (" + juce::String(failed) + " failed)", DeviceState::warning};
    return {count, DeviceState::fine};
}

juce::String renderViewText::scene(const SceneFigures& figures, const juce::String& deviceText)
{
    const DeviceMemoryStatistics& memory = figures.memory;
    // The first count is widened, so the whole sum is made in 64 bits.
    const std::uint64_t textures = std::uint64_t(memory.rgb32Textures) + memory.rgb64Textures + memory.grey8Textures +
                                   memory.grey16Textures;
    const std::uint64_t available = memory.usedMemory + memory.freeMemory;
    // The memory figures read used/available/total, where available includes what is already used.
    // Zero use shows a placeholder sign instead of 0.0.
    const juce::String used = memory.usedMemory != 0 ? juce::String(megabytes(memory.usedMemory), 1)
                                                     : juce::String(juce::CharPointer_UTF8("\xe2\x80\x93"));
    return juce::String(juce::uint64(textures)) + " Textures, " + juce::String(figures.triangles) + " Triangles, " +
           juce::String(figures.displacement) + " Displacement, " + juce::String(figures.hairs) + " Hairs. " +
           juce::String(figures.meshes) + (figures.meshes == 1 ? " Mesh, " : " Meshes, ") + deviceText + ", " + used +
           "/" + wholeMegabytes(available) + "/" + wholeMegabytes(memory.totalMemory) + " MB";
}

juce::String renderViewText::memoryPopup(const DeviceMemoryStatistics& memory, std::uint64_t outOfCoreUsed,
                                         std::uint64_t outOfCoreLimit)
{
    juce::String text = "GPU Memory:\n";
    text << " \xe2\x80\xa2 Used: " << juce::String(megabytes(memory.usedMemory), 1) << "MB\n";
    text << " \xe2\x80\xa2 Available: " << juce::String(megabytes(memory.usedMemory + memory.freeMemory), 1) << "MB\n";
    text << " \xe2\x80\xa2 Total: " << juce::String(megabytes(memory.totalMemory), 1) << "MB\n\nTextures used:\n";
    text << " \xe2\x80\xa2 LDR RGB: " << juce::String(memory.rgb32Textures) << "\n";
    text << " \xe2\x80\xa2 HDR RGB: " << juce::String(memory.rgb64Textures) << "\n";
    text << " \xe2\x80\xa2 LDR grayscale: " << juce::String(memory.grey8Textures) << "\n";
    text << " \xe2\x80\xa2 HDR grayscale: " << juce::String(memory.grey16Textures);
    // A limit of 0 means that out-of-core memory is not set up, and its line is left out.
    if (outOfCoreLimit != 0)
        text << "\n\nOut of core memory used: " << juce::String(megabytes(outOfCoreUsed), 1) << "/"
             << juce::String(megabytes(outOfCoreLimit), 1) << "MB";
    return juce::String(juce::CharPointer_UTF8(text.toRawUTF8()));
}

// --- The view ------------------------------------------------------------------------------------

RenderView* RenderViewComponent::make()
{
    return new RenderViewComponent;
}

RenderViewComponent::RenderViewComponent()
    : rendering(std::make_unique<RenderingComponent>()), passes(std::make_unique<RenderPassesStatusComponent>())
{
    addAndMakeVisible(*rendering);
    addAndMakeVisible(*passes);
    // The time controls get a reference to this view and start hidden; they are shown only if the
    // project has an animation already. Later changes come through timeChanged, for which the view
    // registers last, when its children exist.
    time = std::make_unique<TimeComponent>(*this);
    addChildComponent(*time);
    time->setVisible(hasAnimation());
    if (ChangeManager* changes = ChangeManager::instance())
        changes->addTimeObserver(this);
}

RenderViewComponent::~RenderViewComponent()
{
    // Given back to the engine first: once the release returns no engine thread reaches the view.
    if (RenderEngine* engine = RenderEngine::instance())
        engine->releaseRenderView(this);
    if (ChangeManager* changes = ChangeManager::instance())
        changes->removeTimeObserver(this);
    if (RenderTarget* followed = renderTarget())
    {
        // Done before the lock is taken: onNewImage locks statisticsMutex too, so a removal that
        // waits for a running notification would never return if the mutex were held here.
        followed->removeRenderingConsumer(this);
        const std::lock_guard<std::mutex> lock(statisticsMutex);
        target = nullptr;
    }
    rendering->setRenderTarget(nullptr);
    // Clearing the strip can change its size, which leads through childBoundsChanged to resized(),
    // and that uses all three children. They are therefore disconnected first and destroyed
    // afterwards.
    passes->setRenderTarget(nullptr);
    rendering.reset();
    passes.reset();
    time.reset();
}

void RenderViewComponent::setRenderTarget(RenderTarget* newTarget)
{
    // The consumers are switched at once, whatever the thread: the engine deletes a dropped
    // target right after. The old target's notifications end when the removal returns.
    if (RenderTarget* previous = renderTarget())
        previous->removeRenderingConsumer(this);
    {
        const std::lock_guard<std::mutex> lock(statisticsMutex);
        // Stored before the view registers with the new target, so a notification that comes at
        // once already finds the right pointer.
        target = newTarget;
    }
    if (newTarget != nullptr)
        newTarget->addRenderingConsumer(this);
    connectChildren(newTarget);
    // The toolbar consists of components, which may be touched only on the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updatePaneToolbar();
    else
        postAsyncMessage(targetChanged);
    // Reads the new target's figures without waiting for its first image, or clears the old ones
    // when there is no target.
    onNewImage();
}

void RenderViewComponent::connectChildren(RenderTarget* newTarget)
{
    // Both children guard their target for a change from another thread.
    rendering->setRenderTarget(newTarget);
    passes->setRenderTarget(newTarget);
}

RenderTarget* RenderViewComponent::renderTarget() const
{
    // The lock ends with the return, so callers can go on to methods that take it again.
    const std::lock_guard<std::mutex> lock(statisticsMutex);
    return target;
}

void RenderViewComponent::setWorkPane(WorkPaneComponent* shownBy)
{
    pane = shownBy;
}

WorkPaneComponent* RenderViewComponent::workPane() const
{
    return pane.getComponent();
}

void RenderViewComponent::updatePaneToolbar()
{
    if (WorkPaneComponent* shownBy = pane.getComponent())
        shownBy->updateToolbar();
}

void RenderViewComponent::recenter(bool resetZoom)
{
    rendering->recenter(resetZoom);
}

void RenderViewComponent::setPickMode(int mode)
{
    rendering->setPickMode(mode);
    updatePaneToolbar();
}

bool RenderViewComponent::togglePickMode(int mode)
{
    // Asking for the mode already in use switches it off. The result tells whether the mode is on
    // afterwards: from 0 a request for 2 returns true, and the same request again returns false.
    const int next = mode == pickMode() ? 0 : mode;
    rendering->setPickMode(next);
    updatePaneToolbar();
    return next == mode;
}

int RenderViewComponent::pickMode() const
{
    return rendering->pickMode();
}

void RenderViewComponent::setLocked(bool locked)
{
    rendering->setLocked(locked);
    if (!locked)
        return;
    // Focus, target and region picking are ended by the lock; other modes stay as they are.
    // Unlocking restores neither the pick mode nor the fit.
    const int mode = pickMode();
    if (mode == RenderingComponent::PICK_FOCUS || mode == RenderingComponent::PICK_TARGET ||
        mode == RenderingComponent::PICK_REGION)
        rendering->setPickMode(RenderingComponent::PICK_NONE);
    // While the view fits, each resize writes a new resolution to the node, which a locked view
    // must not do.
    rendering->setFitToViewport(false);
}

bool RenderViewComponent::isLocked() const
{
    return rendering->isLocked();
}

bool RenderViewComponent::fitsToViewport() const
{
    return rendering->fitsToViewport();
}

void RenderViewComponent::setFitToViewport(bool fit)
{
    rendering->setFitToViewport(fit);
    if (!fit)
        return;
    // The resolution is written before the image is centred at its reset zoom. Switching the fit
    // off leaves the last resolution in place.
    writeViewportResolution();
    rendering->recenter(true);
}

void RenderViewComponent::updateViewportMode()
{
    rendering->updateViewportMode();
}

void RenderViewComponent::updateBackground(const Node* projectSettings)
{
    rendering->updateBackground(projectSettings);
}

// With a target, this returns the figures stored by its last notification. Without one, the active
// devices are asked on each call, so the status line still shows memory use.
DeviceMemoryStatistics RenderViewComponent::memoryStatistics(std::uint64_t& available, std::uint64_t& total)
{
    // The engine's device list waits for the engine's mutex, under which the engine connects
    // the view: it is read without the view's lock.
    if (renderTarget() == nullptr)
        if (RenderEngine* engine = RenderEngine::instance())
        {
            const DeviceMemoryStatistics combined = DeviceMemoryStatistics::combine(engine->activeDevices());
            const std::lock_guard<std::mutex> lock(statisticsMutex);
            // Another thread may have connected a target while the devices were asked. Its figures
            // take precedence and are not overwritten.
            if (target == nullptr)
                figures.memory = combined;
        }
    const std::lock_guard<std::mutex> lock(statisticsMutex);
    available = figures.memory.usedMemory + figures.memory.freeMemory;
    total = figures.memory.totalMemory;
    return figures.memory;
}

bool RenderViewComponent::hasAnimation()
{
    ProjectManager* manager = ProjectManager::instance();
    // The view can exist before a project is loaded.
    if (manager == nullptr || !manager->project)
        return false;
    const Project& project = *manager->project;
    const Zizuza::Vec2<float> none{0.0f, 0.0f};
    const Zizuza::Vec2<float> span =
        combinedSpan(project.sceneGraph ? project.sceneGraph->animationTimeSpan() : none,
                     project.settingsGraph ? project.settingsGraph->animationTimeSpan() : none);
    // The spans of scene and settings are joined, and a missing graph counts as an empty span. A
    // span of no length is no animation.
    return span.x < span.y;
}

juce::String RenderViewComponent::statisticsText() const
{
    const std::lock_guard<std::mutex> lock(statisticsMutex);
    return renderViewText::statistics(passStatistics, imageSize.x, imageSize.y);
}

renderViewText::DeviceText RenderViewComponent::sceneText()
{
    std::vector<std::string> names;
    unsigned failed = 0;
    if (RenderEngine* engine = RenderEngine::instance())
    {
        for (RenderDevice* device : engine->activeDevices())
            names.push_back(device->name());
        engine->activeDeviceCount(&failed);
    }
    // Gives the line its state as well as the device part. The text is replaced by the full line
    // below, but the state stays and decides the colour in paint().
    renderViewText::DeviceText text = renderViewText::devices(names, failed);
    std::uint64_t available = 0, total = 0;
    // Called for its effect: without a target it refreshes figures.memory, which the scene text
    // reads. It takes statisticsMutex itself and so has to come before the lock.
    memoryStatistics(available, total);
    const std::lock_guard<std::mutex> lock(statisticsMutex);
    text.text = renderViewText::scene(figures, text.text);
    return text;
}

int RenderViewComponent::statusTop() const
{
    // Counts upwards from the bottom edge in the order resized() lays things out; the two must
    // agree, or clicks and painting would miss the free band. The strip of a single pass is 0 high
    // and takes no room.
    int bottom = getHeight();
    if (time->isVisible())
        bottom -= timeControlsHeight;
    if (passes->isVisible())
        bottom -= passes->getHeight();
    return bottom - statusHeight;
}

void RenderViewComponent::resized()
{
    if (fitsToViewport())
    {
        // At a zoom of exactly 1 the image is kept in the middle. At another zoom the user's pan
        // is left alone.
        if (rendering->zoom() == 1.0f)
            rendering->recenter(false);
        writeViewportResolution();
    }
    const int w = getWidth();
    int y = getHeight();
    if (time->isVisible())
    {
        y -= timeControlsHeight;
        time->setBounds(0, y, w, timeControlsHeight);
    }
    if (passes->isVisible())
    {
        y -= passes->getHeight();
        // The strip sets its own size, so only its position is given here. Moving it calls
        // childBoundsChanged and thereby resized() once more; the second run asks for the same
        // position, and the repetition ends.
        passes->setTopLeftPosition(0, y);
    }
    // A view lower than its controls gives the image a height of 0, not a negative one.
    rendering->setBounds(0, 0, w, juce::jmax(0, y - statusHeight));
}

void RenderViewComponent::childBoundsChanged(juce::Component* child)
{
    // The strip changes height when it appears or vanishes, which moves the status line and the
    // image. The bounds of the other children are set by resized() itself and need no answer.
    if (child != passes.get())
        return;
    resized();
    repaint();
}

void RenderViewComponent::writeViewportResolution()
{
    RenderTarget* followed = renderTarget();
    Node* node = followed != nullptr ? followed->renderTargetNode() : nullptr;
    // Without a target, or with one that has no node yet, there is nowhere to write the
    // resolution.
    if (node == nullptr)
        return;
    int height = getHeight();
    if (time->isVisible())
        height -= timeControlsHeight;
    if (passes->isVisible())
        height -= passes->getHeight();
    node->pin(P_RESOLUTION).writeInt2({getWidth(), height}, EvaluationMode(4));
}

void RenderViewComponent::paint(juce::Graphics& g)
{
    const AppLookAndFeel& look = AppLookAndFeel::get();
    const int w = getWidth();
    const int top = statusTop();
    g.setColour(viewBackground);
    g.fillRect(0, 0, w, juce::jmax(0, top));
    g.setColour(look.darkBackgroundColour);
    g.fillRect(0, top, w, statusHeight);

    Zizuza::RenderPassStats pass;
    std::uint64_t used = 0, limit = 0;
    {
        // Copied in a scope of their own, because the calls further down lock the same mutex
        // again.
        const std::lock_guard<std::mutex> lock(statisticsMutex);
        pass = passStatistics;
        used = outOfCoreUsed;
        limit = outOfCoreLimit;
    }
    std::uint64_t available = 0, total = 0;
    const DeviceMemoryStatistics memory = memoryStatistics(available, total);

    int x = 0;
    const float maximum = pass.maxSamples;
    // The solid part is the blended samples and the shaded part the calculated ones. Of the 108
    // pixels, 100 are left inside the outline, so 50 blended and 60 calculated out of 200 give 25
    // solid pixels with 5 shaded ones after them.
    drawMeter(g, meterArea(x, samplesMeterWidth, top, w), meterColour,
              maximum != 0.0f ? juce::jmin(1.0f, pass.blendedSamples / maximum) : 0.0f,
              maximum != 0.0f ? juce::jmin(1.0f, pass.calculatedSamples / maximum) : 0.0f, 0.0f);
    // Takes up room only while such memory is in use; otherwise x does not move and the next meter
    // closes the gap. Without a limit to compare with, the meter is full.
    if (used != 0)
        drawMeter(g, meterArea(x, outOfCoreMeterWidth, top, w), outOfCoreColour,
                  limit != 0 ? float(double(used) / double(limit)) : 1.0f, 0.0f, 0.0f);
    // The part on the right is memory neither used nor free for rendering. With 8 GB in total, 2
    // used and 4 free, the used part fills a quarter from the left and the missing 2 a quarter
    // from the right. The std::min keeps the unsigned subtraction from wrapping when available
    // exceeds total.
    drawMeter(g, meterArea(x, memoryMeterWidth, top, w), meterColour,
              available != 0 && total != 0 ? float(double(memory.usedMemory) / double(total)) : 0.0f, 0.0f,
              available != 0 && total != 0 ? float(double(total - std::min(total, available)) / double(total)) : 0.0f);

    g.setFont(look.getUiFont(0.83f));
    g.setColour(look.textColour);
    const int middle = w / 2;
    // The statistics get what the meters leave of the left half. In a narrow view the meters can
    // pass the middle, and the width is then held at 0.
    g.drawText(statisticsText(), juce::jmin(x, middle), top, juce::jmax(0, middle - x), statusHeight,
               juce::Justification::centredLeft, true);
    const renderViewText::DeviceText scene = sceneText();
    g.setColour(scene.state == renderViewText::DeviceState::error     ? juce::Colour(255, 60, 60)
                : scene.state == renderViewText::DeviceState::warning ? juce::Colour(255, 128, 0)
                                                                      : look.textColour);
    g.drawText(scene.text, middle, top, w - middle, statusHeight, juce::Justification::centredRight, true);
}

void RenderViewComponent::mouseDown(const juce::MouseEvent& event)
{
    const int top = statusTop();
    // The menu runs its own message loop, so a second click can arrive while the first popup is
    // still open.
    if (memoryPopupShowing || event.y < top || event.y >= top + statusHeight)
        return;
    showMemoryPopup();
}

void RenderViewComponent::showMemoryPopup()
{
    std::uint64_t available = 0, total = 0;
    const DeviceMemoryStatistics memory = memoryStatistics(available, total);
    std::uint64_t used = 0, limit = 0;
    {
        const std::lock_guard<std::mutex> lock(statisticsMutex);
        used = outOfCoreUsed;
        limit = outOfCoreLimit;
    }
    const juce::String text = renderViewText::memoryPopup(memory, used, limit);
    const juce::Font font = AppLookAndFeel::get().getUiFont();
    float widest = 0.0f, height = 0.0f;
    // A label does not size itself to its text, so the widest line and the sum of the line heights
    // are measured here.
    for (const juce::String& line : juce::StringArray::fromLines(text))
    {
        widest = juce::jmax(widest, font.getStringWidthFloat(line));
        height += font.getHeight();
    }
    // The menu does not take ownership of the label. It lives on the stack and stays valid because
    // show() returns only after the menu has closed.
    juce::Label label({}, text);
    label.setFont(font);
    label.setBorderSize(juce::BorderSize<int>(5));
    juce::PopupMenu menu;
    menu.addCustomItem(1, label, int(widest) + 15, int(height) + 15, true);
    memoryPopupShowing = true;
    // The view can be deleted while the menu is open. The pointer then becomes null, and the flag
    // of the deleted view is not written.
    juce::Component::SafePointer<RenderViewComponent> alive(this);
    menu.show();
    if (alive != nullptr)
        memoryPopupShowing = false;
}

void RenderViewComponent::handleCommandMessage(int id)
{
    if (id != 0)
        return;
    rendering->setPickMode(RenderingComponent::PICK_NONE);
    updatePaneToolbar();
}

void RenderViewComponent::readOutOfCoreUse()
{
    // The engine's device list waits for its mutex: never asked on the target's threads.
    std::uint64_t used = 0;
    if (RenderEngine* engine = RenderEngine::instance())
        for (RenderDevice* device : engine->activeDevices())
            used = std::max(used, device->hostOutOfCoreMemoryUsed());
    const std::lock_guard<std::mutex> lock(statisticsMutex);
    outOfCoreUsed = used;
}

void RenderViewComponent::handleAsyncMessage(std::int64_t code)
{
    if (code == targetChanged)
    {
        updatePaneToolbar();
        return;
    }
    if (code == spanChanged)
    {
        showTimeControlsForAnimation();
        return;
    }
    // Codes other than the two above mean new statistics. The out-of-core use is read here because
    // this runs on the message thread, where waiting for the engine's mutex is allowed.
    readOutOfCoreUse();
    const int height = time->isVisible() ? 45 : 15;
    repaint(0, getHeight() - height - (passes->isVisible() ? passes->getHeight() : 0), getWidth(), statusHeight);
}

void RenderViewComponent::readMemoryAndGeometry(RenderTarget& followed)
{
    // The target is asked before the lock is taken, and the results go into locals. The fields are
    // then replaced together, so a repaint does not mix old and new figures.
    const DeviceMemoryStatistics memory = followed.memoryStatistics();
    renderViewText::SceneFigures read;
    followed.geometryStatistics(read.triangles, read.displacement, read.hairs, read.meshes);
    const std::lock_guard<std::mutex> lock(statisticsMutex);
    figures.memory = memory;
    figures.triangles = read.triangles;
    figures.displacement = read.displacement;
    figures.hairs = read.hairs;
    figures.meshes = read.meshes;
}

void RenderViewComponent::onNewImage()
{
    // The target stays while its own notification runs, and while the engine calls this.
    RenderTarget* followed = renderTarget();
    // The image size is left as it is; the pass and scene figures return to their defaults.
    if (followed == nullptr)
    {
        const std::lock_guard<std::mutex> lock(statisticsMutex);
        passStatistics = {};
        figures = {};
    }
    else
    {
        Zizuza::Vec2<std::uint32_t> size{0, 0};
        std::uint64_t level = 0;
        Zizuza::RenderPassStats pass;
        // The figures belong to the displayed pass, so the status line follows a click on a tile.
        followed->renderPassStatistics(followed->firstAsyncTonemapPass(), size, level, pass);
        readMemoryAndGeometry(*followed);
        Node* local = localPreferencesNode();
        // There may be no preferences node, and the limit is then 0.
        const float limit = local != nullptr ? local->attributes().valueById(A_OUT_OF_CORE_RAM_LIMIT).getFloat() : 0.0f;
        const std::lock_guard<std::mutex> lock(statisticsMutex);
        imageSize = size;
        passStatistics = pass;
        // Converting a negative float to an unsigned integer is undefined, so such a limit becomes
        // 0, which the meter and the popup take as no limit.
        outOfCoreLimit = limit > 0.0f ? std::uint64_t(limit) : 0;
    }
    postAsyncMessage(statisticsChanged);
}

void RenderViewComponent::onRenderFailure()
{
    // Memory and geometry are read again after a failure; the figures of the pass stay at their
    // last values.
    if (RenderTarget* followed = renderTarget())
        readMemoryAndGeometry(*followed);
    postAsyncMessage(statisticsChanged);
}

void RenderViewComponent::onRenderTargetDetached()
{
    const std::lock_guard<std::mutex> lock(statisticsMutex);
    // The target is letting go by itself, so the view does not remove itself as a consumer and
    // just forgets the pointer.
    target = nullptr;
}

void RenderViewComponent::timeChanged(const TimeChange& change)
{
    if (change.kind != TimeChange::ANIMATION_SPAN_CHANGED)
        return;
    // Showing the controls changes the layout and has to happen on the message thread. The message
    // carries no span: hasAnimation() reads the current one when it runs.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        postAsyncMessage(spanChanged);
        return;
    }
    showTimeControlsForAnimation();
}

void RenderViewComponent::showTimeControlsForAnimation()
{
    const bool shown = hasAnimation();
    // Most span changes keep an animation an animation; the layout is redone only when the
    // controls appear or disappear.
    if (shown == time->isVisible())
        return;
    time->setVisible(shown);
    // Changing a child's visibility does not lay out its parent, so the room for the controls is
    // made or given back here.
    resized();
}
