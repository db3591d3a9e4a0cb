/*
 * Shows a render target's image with zoom, pan and scroll bars, and turns mouse, wheel, space
 * navigator and drop input into camera moves, image moves and picks. Mouse input becomes a
 * Movement, navigate() chooses an action for it from the bindings, and the result goes to the
 * camera or to the image view; a press that stays in place becomes a pick instead. Three locks
 * guard the shared state: targetLock the target pointer, drawerMutex the swapping of the drawer,
 * and viewMutex the zoom, pan and dragged region. New images may be announced at any time, and
 * their repaint is posted as a message. Changes to nodes are recorded for undo before the pins are
 * written.
 */
#include "ui/viewport/RenderingComponent.h"

#include <algorithm>
#include <cmath>

#include "base/FileName.h"
#include "base/Log.h"
#include "base/ResourceData.h"
#include "image/ImageBuffer.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/PinIds.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "render/CameraNavigator.h"
#include "base/MainWindow.h"
#include "ui/grapheditor/NodeDragSource.h"
#include "ui/viewport/OpenGlRenderComponent.h"
#include "ui/viewport/SimpleRenderComponent.h"

using namespace viewportNavigation;

namespace renderingComponentDetail
{

// A drag of 100 pixels turns the camera by 20 degrees, with the sign opposite to the movement
// unless the binding is inverted.
constexpr float orbitPerPixel = -0.0034906585f; // -0.2 degrees in radians
// The pan that a drag across the full displayed image width amounts to, see navigate().
constexpr float cameraPanFactor = 0.73f;
// A movement of 100 pixels gives a zoom amount of 0.3.
constexpr float cameraZoomPerPixel = 0.003f;
// Turns wheel deltas into pixel-like movement: a deltaY of 0.1 becomes -5.
constexpr float wheelFactor = -50.0f;
// Also the fallback for a missing preference, so the software drawer is the default.
constexpr std::int32_t softwareViewportMode = 2;
// Interactive edits: evaluated and announced.
constexpr EvaluationMode editMode = 3;
// For picks that write one pin and do not call ChangeManager::update() themselves. pickFocus()
// writes two pins with editMode and then updates once.
constexpr EvaluationMode flushMode = 4;

// Cursor image slots of the resource data file, by pick mode 1 to 6.
constexpr int cursorSlots[6] = {60, 61, 59, 58, 63, 62};

// The fallback is returned when the settings graph, the preferences node or the attribute is
// missing.
std::int32_t preferenceInt(AttributeId id, std::int32_t fallback)
{
    const Node* local = applicationSettingsGraph() != nullptr ? localPreferencesNode() : nullptr;
    const AttributeValue* value = local != nullptr ? local->attributes().find(id) : nullptr;
    return value != nullptr ? value->getInt() : fallback;
}

// A missing preference counts as 0, so without a stored sensitivity the space navigator moves
// nothing.
float preferenceFloat(AttributeId id)
{
    const Node* local = applicationSettingsGraph() != nullptr ? localPreferencesNode() : nullptr;
    const AttributeValue* value = local != nullptr ? local->attributes().find(id) : nullptr;
    return value != nullptr ? value->getFloat() : 0.0f;
}

bool preferenceBool(AttributeId id)
{
    const Node* local = applicationSettingsGraph() != nullptr ? localPreferencesNode() : nullptr;
    const AttributeValue* value = local != nullptr ? local->attributes().find(id) : nullptr;
    return value != nullptr && value->getBool();
}

Bindings currentBindings()
{
    return Bindings::fromPreferences(applicationSettingsGraph() != nullptr ? localPreferencesNode() : nullptr);
}

// Null when there is no project or it has no settings graph; updateBackground() takes that as no
// background.
const Node* currentProjectSettings()
{
    ProjectManager* manager = ProjectManager::instance();
    if (manager == nullptr || !manager->project || !manager->project->settingsGraph)
        return nullptr;
    return manager->project->settingsGraph->projectSettingsNode();
}

// A mode outside the pick range gets the hand, and a missing image the crosshair. Pick mode 3 uses
// cursorSlots[2], slot 59. The point (6, 18) of the image is its hot spot.
juce::MouseCursor cursorFor(std::int32_t mode)
{
    if (mode < RenderingComponent::PICK_MATERIAL || mode > RenderingComponent::PICK_REGION)
        return juce::MouseCursor::DraggingHandCursor;
    const juce::Image image = resourceImage(cursorSlots[mode - 1]);
    if (!image.isValid())
        return juce::MouseCursor::CrosshairCursor;
    return juce::MouseCursor(image, 6, 18);
}

// Tells a plain region drag from one with a modifier, which goes to navigation instead.
bool anyModifierKey(const juce::ModifierKeys& keys)
{
    return keys.isShiftDown() || keys.isCtrlDown() || keys.isAltDown() || keys.isCommandDown();
}

// The first static pin of a node, or its first dynamic pin when it has none.
NodePin* firstPin(Node& node)
{
    if (node.staticPinCount() > 0)
        return &node.pinAt(0);
    return node.dynamicPinList().empty() ? nullptr : node.dynamicPinList().front();
}

// The undo record of a pin's value, taken before the pin is written.
void recordPinValue(Node& node, PinId id)
{
    // The value is held in A_VALUE of the node feeding the pin, so that node is what gets
    // recorded. A missing pin or one without such a node is skipped without notice.
    if (NodePin* pin = node.findPin(id))
        if (Node* value = pin->inputNode())
            UndoManager::recordAttributeChange(value, A_VALUE, 0);
}

// What the camera navigators write.
constexpr PinId navigatedPins[] = {P_POSITION, P_TARGET, P_UP, P_KEEP_UPRIGHT};

Zizuza::Vec2<std::uint32_t> unsignedCorner(std::int32_t x, std::int32_t y)
{
    // Negative coordinates become 0 before the cast, which would otherwise wrap them to huge
    // values.
    return {std::uint32_t(std::max(x, 0)), std::uint32_t(std::max(y, 0))};
}

// The viewports alive, for the background dialog's refresh; message thread only.
std::vector<RenderingComponent*>& liveViewports()
{
    static std::vector<RenderingComponent*> viewports;
    return viewports;
}

} // namespace renderingComponentDetail

using namespace renderingComponentDetail;

// The scroll bars are made first, because updateViewportMode() creates the drawer and then lays
// out everything, bars included.
RenderingComponent::RenderingComponent()
{
    setBufferedToImage(false);
    horizontalBar = std::make_unique<juce::ScrollBar>(false);
    verticalBar = std::make_unique<juce::ScrollBar>(true);
    for (juce::ScrollBar* bar : {horizontalBar.get(), verticalBar.get()})
    {
        // Shown and hidden by the layout alone.
        bar->setAutoHide(false);
        bar->setRangeLimits(0.0, 1.0, juce::dontSendNotification);
        bar->setCurrentRange(0.0, 1.0, juce::dontSendNotification);
        bar->addListener(this);
        addChildComponent(bar);
    }
    updateViewportMode();
    // The drawer's events come here with the drawer as their event component.
    addMouseListener(this, true);
    liveViewports().push_back(this);
}

// The order matters: leave the shared lists and stop the callbacks, then destroy the drawer, and
// clear the target pointer last, since the drawer may read it until its thread has stopped.
RenderingComponent::~RenderingComponent()
{
    auto& viewports = liveViewports();
    viewports.erase(std::remove(viewports.begin(), viewports.end(), this), viewports.end());
    removeMouseListener(this);
    {
        const juce::ScopedReadLock lock(targetLock);
        if (target != nullptr)
            target->removeRenderingConsumer(this);
    }
    SpaceNavigator::instance().setConsumer(nullptr);
    horizontalBar->removeListener(this);
    verticalBar->removeListener(this);
    std::unique_ptr<RenderComponentBase> old;
    {
        // Only the move happens under the mutex. onNewImage() takes the same mutex, so it finds
        // either a live drawer or null, and the slow destruction runs with the mutex free.
        const std::lock_guard<std::mutex> lock(drawerMutex);
        old = std::move(imageDrawer);
    }
    // Deleted while still a child: the OpenGL context removes its window from the window it is
    // in, and a removed component has none. Its thread stops here, before the target it reads
    // is forgotten.
    old.reset();
    {
        const juce::ScopedWriteLock lock(targetLock);
        target = nullptr;
    }
}

// --- Target ------------------------------------------------------------------------------------

void RenderingComponent::setRenderTarget(RenderTarget* newTarget)
{
    {
        // The write lock waits until the readers from lockTarget() are done, so the old target is
        // not swapped out while one of them still uses it.
        const juce::ScopedWriteLock lock(targetLock);
        if (target != nullptr)
            target->removeRenderingConsumer(this);
        SpaceNavigator::instance().setConsumer(nullptr);
        target = newTarget;
        if (target != nullptr)
        {
            // A locked view must not get space navigator motion; setLocked() connects it again
            // when the lock is lifted.
            if (!locked)
                SpaceNavigator::instance().setConsumer(this);
            target->addRenderingConsumer(this);
        }
    }
    // Called after the lock is released and also for a null target, so that the display stops
    // showing the old image.
    onNewImage();
}

// On a non-null return the read lock is still held and the caller must call unlockTarget() exactly
// once. On null nothing is held, and unlocking would be wrong.
RenderTarget* RenderingComponent::lockTarget()
{
    targetLock.enterRead();
    if (target == nullptr)
    {
        targetLock.exitRead();
        return nullptr;
    }
    return target;
}

void RenderingComponent::unlockTarget()
{
    targetLock.exitRead();
}

// Marks the drawer and posts code 1; the painting itself is left to handleAsyncMessage().
void RenderingComponent::onNewImage()
{
    {
        const std::lock_guard<std::mutex> lock(drawerMutex);
        if (imageDrawer)
            imageDrawer->markNewImage();
    }
    postAsyncMessage(1);
}

void RenderingComponent::handleAsyncMessage(std::int64_t code)
{
    if (code == 0)
    {
        // Code 0 fits the pan and the scroll bars to the image again before repainting the whole
        // component.
        clampPan();
        repaint();
    }
    else if (code == 1)
    {
        repaintDrawer();
        // Paints now instead of waiting for the next paint message, so that a new image shows
        // without delay.
        if (juce::ComponentPeer* peer = getPeer())
            peer->performAnyPendingRepaintsNow();
    }
}

// --- Drawer, background, modes -----------------------------------------------------------------

void RenderingComponent::updateViewportMode()
{
    const bool software = preferenceInt(A_RENDER_VIEWPORT_MODE, softwareViewportMode) == softwareViewportMode;
    // Nothing to do when the drawer already matches the preference. The first call, from the
    // constructor, has no drawer yet and goes on.
    if (imageDrawer && software == softwareDrawing)
        return;
    // The old drawer is destroyed completely before the new one is made, and `imageDrawer` is null
    // in between.
    std::unique_ptr<RenderComponentBase> old;
    {
        const std::lock_guard<std::mutex> lock(drawerMutex);
        old = std::move(imageDrawer);
    }
    // Deleted while still a child (see the destructor).
    old.reset();
    std::unique_ptr<RenderComponentBase> created;
    if (software)
        created = std::make_unique<SimpleRenderComponent>(*this);
    else
        created = std::make_unique<OpenGlRenderComponent>(*this);
    RenderComponentBase* drawerNow = created.get();
    {
        const std::lock_guard<std::mutex> lock(drawerMutex);
        imageDrawer = std::move(created);
        softwareDrawing = software;
    }
    // Position 0 puts the drawer behind its siblings, so it cannot cover the scroll bars.
    addAndMakeVisible(drawerNow, 0);
    drawerNow->setBounds(getLocalBounds());
    // A new drawer knows nothing of the old one's state, so the background, the pick cursor and
    // the bounds are applied again.
    updateBackground(currentProjectSettings());
    drawerNow->markNewImage();
    setPickMode(currentPickMode);
    layOut();
}

// Loads the image when the setting is on and has a path. In the other cases, a failed load
// included, the drawer gets null, which removes an earlier background.
void RenderingComponent::updateBackground(const Node* projectSettings)
{
    if (!imageDrawer)
        return;
    RefPtr<ImageBuffer> image;
    const AttributeValue* use = projectSettings != nullptr ? projectSettings->attributes().find(A_USE_BACKGROUND_IMAGE)
                                                           : nullptr;
    const AttributeValue* path =
        projectSettings != nullptr ? projectSettings->attributes().find(A_BACKGROUND_IMAGE_PATH) : nullptr;
    if (use != nullptr && use->getBool() && path != nullptr && path->getString() != nullptr &&
        *path->getString() != '\0')
    {
        image = ImageBuffer::loadFromFile(FileName(path->getString()), COLOUR);
        if (image)
            image->compositOnBlack();
    }
    imageDrawer->setBackgroundImage(image.get());
}

// To be called inside an open undo transaction and before the navigator writes. The preset command
// of the viewport pane uses it as well as navigate().
void RenderingComponent::recordNavigatedPins(Node& camera)
{
    for (const PinId pin : navigatedPins)
        recordPinValue(camera, pin);
}

void RenderingComponent::refreshBackgrounds(const Node* projectSettings)
{
    for (RenderingComponent* viewport : liveViewports())
        viewport->updateBackground(projectSettings);
}

void RenderingComponent::setPickMode(std::int32_t mode)
{
    // Kept even without a drawer, because updateViewportMode() applies it to the next one.
    currentPickMode = mode;
    if (imageDrawer)
        imageDrawer->setMouseCursor(cursorFor(mode));
}

// Centres the image and, if asked, sets the zoom back to 1.
void RenderingComponent::recenter(bool resetZoom)
{
    if (resetZoom)
    {
        {
            // The inner scope ends before clampPan(), which locks viewMutex itself; a std::mutex
            // must not be locked twice by one thread.
            const std::lock_guard<std::mutex> lock(viewMutex);
            view.zoom = 1.0f;
        }
        clampPan();
    }
    {
        const std::lock_guard<std::mutex> lock(viewMutex);
        view.panX = view.panY = 0;
    }
    clampPan();
    repaintDrawer();
}

void RenderingComponent::setLocked(bool isLocked)
{
    locked = isLocked;
    const juce::ScopedReadLock lock(targetLock);
    // Without a target there is nothing to move, so unlocking connects the space navigator only
    // when one is set.
    SpaceNavigator::instance().setConsumer(locked || target == nullptr ? nullptr : this);
}

// Switching on resets the zoom to 1, the value that zoomImage() and updateScrollBars() treat as
// fitted.
void RenderingComponent::setFitToViewport(bool fit)
{
    fitToViewport = fit;
    if (fit)
    {
        const std::lock_guard<std::mutex> lock(viewMutex);
        view.zoom = 1.0f;
    }
}

// A copy made under the mutex, so that the caller sees zoom, pan and region from the same moment.
RenderingComponent::ViewState RenderingComponent::viewState() const
{
    const std::lock_guard<std::mutex> lock(viewMutex);
    return view;
}

bool RenderingComponent::regionBeingDragged(Zizuza::Vec2<std::int32_t>& minimum,
                                            Zizuza::Vec2<std::int32_t>& maximum) const
{
    const ViewState state = viewState();
    minimum = state.regionMin;
    maximum = state.regionMax;
    return state.regionDragging;
}

// --- Layout, scroll bars, pan ------------------------------------------------------------------

void RenderingComponent::resized()
{
    layOut();
}

// Places the shown bars along the bottom and right edges and gives the drawer the rest, then
// brings the pan back into its limits for the new size.
void RenderingComponent::layOut()
{
    const int w = getWidth(), h = getHeight();
    const int b = getLookAndFeel().getDefaultScrollbarWidth();
    if (horizontalShown)
        horizontalBar->setBounds(0, h - b, w - b, b);
    if (verticalShown)
        verticalBar->setBounds(w - b, 0, b, h - b);
    if (imageDrawer)
    {
        // With a bar 10 wide, a component of 600 leaves 590 for the drawer. A component no wider
        // than a bar gives 1 instead of zero or a negative width.
        const int drawerWidth = b >= w ? 1 : (verticalShown ? w - b : w);
        const int drawerHeight = b >= h ? 1 : (horizontalShown ? h - b : h);
        imageDrawer->setBounds(0, 0, drawerWidth, drawerHeight);
    }
    clampPan();
}

// Image scale in component units: at zoom 1 and a global scale factor of 2 it is 0.5. A factor
// that is not positive counts as 1.
float RenderingComponent::displayScale(float zoom)
{
    const float global = juce::Desktop::getInstance().getGlobalScaleFactor();
    return zoom / (global > 0.0f ? global : 1.0f);
}

// Limits the pan for the current zoom and drawer size, then updates the scroll bars to match.
// Called after changes to the size, the zoom or the pan.
void RenderingComponent::clampPan()
{
    if (imageDrawer)
    {
        const Zizuza::Vec2<std::uint32_t> size = imageDrawer->imageSize();
        const float s = displayScale();
        const std::int32_t limitX = panLimit(s, size.x, imageDrawer->getWidth());
        const std::int32_t limitY = panLimit(s, size.y, imageDrawer->getHeight());
        const std::lock_guard<std::mutex> lock(viewMutex);
        view.panX = std::clamp(view.panX, -limitX, limitX);
        view.panY = std::clamp(view.panY, -limitY, limitY);
    }
    updateScrollBars();
}

// Decides which bars are needed and sets their ranges from the pan. When a bar appears or goes
// away it hands over to layOut(), which comes back here through clampPan().
void RenderingComponent::updateScrollBars()
{
    if (!imageDrawer)
        return;
    const Zizuza::Vec2<std::uint32_t> size = imageDrawer->imageSize();
    const ViewState state = viewState();
    const double w = getWidth(), h = getHeight();
    const double b = getLookAndFeel().getDefaultScrollbarWidth();
    const double ex = double(size.x) * state.zoom / 2.0, ey = double(size.y) * state.zoom / 2.0;
    bool needH = false, needV = false;
    // A fitted image at zoom 1 needs no bars, whatever its pixel size.
    if (!(fitToViewport && state.zoom == 1.0f))
    {
        needH = 2.0 * ex > w;
        needV = 2.0 * ey > h;
        // One bar takes space from the other direction. With w = 600 and b = 10, an image 595 wide
        // fits alone, but not beside a vertical bar, since 595 > 590.
        if (needV && 2.0 * ex > w - b)
            needH = true;
        if (needH && 2.0 * ey > h - b)
            needV = true;
    }
    // This does not loop: the decision depends on the component and image sizes and the zoom,
    // which layOut() leaves alone, so the second pass finds the bars as needed and goes on to set
    // the ranges.
    if (needH != horizontalShown || needV != verticalShown)
    {
        horizontalShown = needH;
        verticalShown = needV;
        horizontalBar->setVisible(needH);
        verticalBar->setVisible(needV);
        layOut();
        return;
    }
    // Set without notification: an echo delivered later would put back a pan the user has
    // changed since.
    if (horizontalShown)
    {
        const double m = w - (verticalShown ? b : 0.0);
        // Bar coordinates have their origin at the image centre. With panX = 100, m = 400 and ex =
        // 500, the visible range is -300 to 100 inside the limits -500 to 500. The limits widen
        // when the visible range reaches past the image.
        const double centre = -double(state.panX);
        horizontalBar->setRangeLimits(std::min(centre - m / 2.0, -ex), std::max(centre + m / 2.0, ex),
                                      juce::dontSendNotification);
        horizontalBar->setCurrentRange(centre - m / 2.0, m, juce::dontSendNotification);
    }
    if (verticalShown)
    {
        const double m = h - (horizontalShown ? b : 0.0);
        const double centre = -double(state.panY);
        verticalBar->setRangeLimits(std::min(centre - m / 2.0, -ey), std::max(centre + m / 2.0, ey),
                                    juce::dontSendNotification);
        verticalBar->setCurrentRange(centre - m / 2.0, m, juce::dontSendNotification);
    }
}

// The reverse of updateScrollBars(): a range starting at -300 with size 400 has its centre at
// -100, which gives a pan of 100.
void RenderingComponent::scrollBarMoved(juce::ScrollBar* bar, double start)
{
    const bool horizontal = bar == horizontalBar.get();
    if (!horizontal && bar != verticalBar.get())
        return;
    const double size = bar->getCurrentRangeSize();
    const double centre = (start + (start + size)) / 2.0;
    const Zizuza::Vec2<std::uint32_t> image = imageDrawer ? imageDrawer->imageSize() : Zizuza::Vec2<std::uint32_t>{0, 0};
    double e = 0.0;
    {
        const std::lock_guard<std::mutex> lock(viewMutex);
        (horizontal ? view.panX : view.panY) = -std::int32_t(std::trunc(centre));
        e = double(horizontal ? image.x : image.y) * view.zoom / 2.0;
    }
    repaintDrawer();
    // Limits that reach past the image are drawn in again as the user scrolls back, but not so far
    // that they cut the visible range. With e = 500, a lower limit of -700 and a start of -600,
    // the new lower limit is -600.
    double lower = bar->getMinimumRangeLimit(), upper = bar->getMaximumRangeLimit();
    if (lower < -e)
        lower = std::min(start, -e);
    if (upper > e)
        upper = std::max(e, start + size);
    bar->setRangeLimits(lower, upper, juce::dontSendNotification);
}

// Movements are rounded to whole pixels, with halves going up: 2.5 adds 3 and -2.5 adds -2.
void RenderingComponent::panImage(float dx, float dy)
{
    {
        const std::lock_guard<std::mutex> lock(viewMutex);
        view.panX += std::int32_t(std::floor(dx + 0.5f));
        view.panY += std::int32_t(std::floor(dy + 0.5f));
    }
    clampPan();
    repaintDrawer();
}

// Zooms around the pointer, so that the image point under it stays where it is.
void RenderingComponent::zoomImage(float x, float y, float delta, juce::Time time)
{
    // The integrator decides whether this movement makes a zoom step; if not, the view stays
    // unchanged.
    if (!wheelIntegrator.add(delta, time) || !imageDrawer)
        return;
    const Zizuza::Vec2<std::uint32_t> size = imageDrawer->imageSize();
    const float w = float(imageDrawer->getWidth()), h = float(imageDrawer->getHeight());
    const float s = displayScale();
    {
        const std::lock_guard<std::mutex> lock(viewMutex);
        // Limits the anchor to the displayed image, so a pointer beside it zooms at the nearest
        // edge. With pan 0, a drawer width of 600, scale 1 and an image 200 wide, the anchor stays
        // within 200 to 400, and a pointer at 500 gives 400.
        const auto centreOn = [s](float pointer, std::int32_t pan, float extent, std::uint32_t imageExtent) {
            const float middle = float(pan) + extent / 2.0f + 0.75f;
            const float half = s * float(imageExtent) / 2.0f;
            return std::clamp(pointer + 0.5f, std::floor(middle - half), std::floor(middle + half));
        };
        const float cx = centreOn(x, view.panX, w, size.x);
        const float cy = centreOn(y, view.panY, h, size.y);
        const float old = view.zoom;
        const float zoomed = nextZoom(old, delta, fitToViewport);
        // Back at the fitted zoom the image is centred again instead of keeping a leftover pan.
        if (fitToViewport && zoomed == 1.0f)
            view.panX = view.panY = 0;
        else
        {
            // The distance from anchor to image centre grows by the ratio. With w = 600, pan 0, an
            // anchor at 400 and ratio 2, the centre moves from 300 to 200 and the pan becomes
            // -100.
            const float ratio = zoomed / old;
            view.panX = std::int32_t(std::floor((float(view.panX) + w / 2.0f - cx) * ratio + cx + 0.5f - w / 2.0f));
            view.panY = std::int32_t(std::floor((float(view.panY) + h / 2.0f - cy) * ratio + cy + 0.5f - h / 2.0f));
        }
        view.zoom = zoomed;
    }
    clampPan();
    repaintDrawer();
}

void RenderingComponent::repaintDrawer()
{
    if (imageDrawer)
        imageDrawer->repaint();
}

// --- Coordinates -------------------------------------------------------------------------------

viewportNavigation::Pixel RenderingComponent::pixelAt(float x, float y) const
{
    const ViewState state = viewState();
    const Zizuza::Vec2<std::uint32_t> size = imageDrawer ? imageDrawer->imageSize() : Zizuza::Vec2<std::uint32_t>{0, 0};
    const float w = imageDrawer ? float(imageDrawer->getWidth()) : 0.0f;
    const float h = imageDrawer ? float(imageDrawer->getHeight()) : 0.0f;
    return viewportNavigation::pixelAt(x, y, w, h, state.panX, state.panY, displayScale(), size.x, size.y);
}

// For region drags, which may leave the image: in an image 800 wide, column 850 becomes 799. An
// empty image gives 0, and 64-bit arithmetic keeps extent - 1 from wrapping.
Zizuza::Vec2<std::int32_t> RenderingComponent::clampedPixelAt(juce::Point<float> position) const
{
    const Pixel pixel = pixelAt(position.x, position.y);
    const Zizuza::Vec2<std::uint32_t> size = imageDrawer ? imageDrawer->imageSize() : Zizuza::Vec2<std::uint32_t>{0, 0};
    const auto limit = [](std::int32_t value, std::uint32_t extent) {
        return std::clamp<std::int64_t>(value, 0, std::max<std::int64_t>(std::int64_t(extent) - 1, 0));
    };
    return {std::int32_t(limit(pixel.x, size.x)), std::int32_t(limit(pixel.y, size.y))};
}

bool RenderingComponent::insideImage(Pixel pixel) const
{
    const Zizuza::Vec2<std::uint32_t> size = imageDrawer ? imageDrawer->imageSize() : Zizuza::Vec2<std::uint32_t>{0, 0};
    // The sign is tested first, because a negative value cast to unsigned would no longer show
    // that it was negative.
    return pixel.x >= 0 && pixel.y >= 0 && std::uint32_t(pixel.x) < size.x && std::uint32_t(pixel.y) < size.y;
}

// --- Navigation --------------------------------------------------------------------------------

RefPtr<CameraNavigator> RenderingComponent::cameraNavigator()
{
    if (locked)
        return nullptr;
    RenderTarget* shown = lockTarget();
    if (shown == nullptr)
        return nullptr;
    // Created while the target is locked, because the camera node comes from the target. The
    // reference keeps the navigator alive after the unlock.
    RefPtr<CameraNavigator> navigator = shown->isPaused() ? nullptr : CameraNavigator::create(shown->cameraNode());
    unlockTarget();
    return navigator;
}

// The same three conditions as cameraNavigator(), for picks that write camera pins without a
// navigator.
bool RenderingComponent::cameraEditable()
{
    if (locked)
        return false;
    RenderTarget* shown = lockTarget();
    if (shown == nullptr)
        return false;
    const bool editable = !shown->isPaused();
    unlockTarget();
    return editable;
}

// The one way from mouse drags and the wheel to the camera or the image. The speed factor is
// applied first; the bindings then choose the action, and an inverted binding flips the direction.
void RenderingComponent::navigate(const Movement& movement)
{
    const Bindings bindings = currentBindings();
    Movement scaled = movement;
    const float factor = speedFactor(bindings, movement.input);
    scaled.dx *= factor;
    scaled.dy *= factor;
    RefPtr<CameraNavigator> navigator = cameraNavigator();
    // chooseAction() is told whether the camera can be moved. The camera cases below dereference
    // the navigator without a check, so they depend on not being chosen when it is null.
    const Action action = chooseAction(bindings, movement.input, navigator.get() != nullptr);
    switch (action)
    {
    case Action::cameraRotate:
    case Action::cameraPan:
    case Action::cameraZoom: {
        const Binding& binding = bindings.of(action);
        // Keyed by this viewport and the action, so that the many small moves of one drag can
        // merge into one undo step. mouseUp() ends the run with resetMerge().
        UndoManager::beginMergeableTransaction(this, movement.wheel ? 1000 : 0, int(action) + 1);
        recordNavigatedPins(navigator->camera());
        if (action == Action::cameraRotate)
        {
            const float f = binding.invert ? -orbitPerPixel : orbitPerPixel;
            navigator->orbit(scaled.dx * f, scaled.dy * f);
        }
        else if (action == Action::cameraPan)
        {
            // Without an image there is no width to relate the movement to.
            const std::uint32_t imageWidth = imageDrawer ? imageDrawer->imageSize().x : 0;
            if (imageWidth > 0)
            {
                // Relates the drag to the displayed image width. An image 1000 wide at scale 0.5
                // covers 500 units, so a drag of 50 pans by 0.73 * 50 / 500 = 0.073, at any zoom.
                const float k = (binding.invert ? -cameraPanFactor : cameraPanFactor) /
                                (displayScale() * float(imageWidth));
                navigator->pan(-scaled.dx * k, scaled.dy * k);
            }
        }
        else
            navigator->zoom((binding.invert ? -scaled.dy : scaled.dy) * cameraZoomPerPixel);
        UndoManager::endTransaction(0);
        break;
    }
    case Action::imagePan: {
        const bool invert = bindings.of(action).invert;
        panImage(invert ? -scaled.dx : scaled.dx, invert ? -scaled.dy : scaled.dy);
        break;
    }
    case Action::imageZoom:
        zoomImage(scaled.x, scaled.y, bindings.of(action).invert ? -scaled.dy : scaled.dy,
                  movement.wheel ? movement.time : juce::Time::getCurrentTime());
        break;
    case Action::none:
        break;
    }
}

// Moves the camera straight from the device, without the action bindings; of those, just the speed
// multiplier applies. Nothing happens while the view is locked or the target paused.
void RenderingComponent::spaceNavigatorMotion(const SpaceNavigator::Motion& motion)
{
    RefPtr<CameraNavigator> navigator = cameraNavigator();
    if (!navigator)
        return;
    // The motion values are rates; the time since the last delivery turns them into a step.
    float e = motion.elapsed * preferenceFloat(A_SPACE_MOUSE_SENSITIVITY);
    if (preferenceBool(A_SPACE_MOUSE_INVERT))
        e = -e;
    const Bindings bindings = currentBindings();
    // There is no mouse event to take modifiers from, so the keys held at this moment are read.
    if (multiplierHeld(bindings, Input::from(juce::ModifierKeys::getCurrentModifiersRealtime(), false)))
        e *= bindings.multiplier;
    // The first three values are the translation and the last three the rotation, whose second and
    // third are passed on in swapped order.
    const float* t = motion.values;
    const float* r = motion.values + 3;
    navigator->rotateView(r[0] * 12.0f * e, r[2] * 12.0f * e, r[1] * 12.0f * e);
    navigator->translate(t[0] * 20.0f * e, t[1] * 20.0f * e, t[2] * 20.0f * e);
}

// --- Mouse -------------------------------------------------------------------------------------

void RenderingComponent::mouseMove(const juce::MouseEvent& event)
{
    // The nested listener also delivers events of the scroll bars, whose positions are relative to
    // another component.
    if (event.eventComponent == imageDrawer.get() && imageDrawer)
        lastMouse = event.getPosition();
}

// Begins a region in region mode, or else remembers the press. Whether that press becomes a pick
// or a navigation is settled by mouseDrag() and mouseUp().
void RenderingComponent::mouseDown(const juce::MouseEvent& event)
{
    if (!imageDrawer || event.eventComponent != imageDrawer.get() || !isEnabled())
        return;
    pressPosition = event.getPosition();
    if (currentPickMode == PICK_REGION && event.mods.isLeftButtonDown() && !anyModifierKey(event.mods))
    {
        updateRegionEnd(event);
        return;
    }
    // Stays set while the pointer keeps within one pixel of the press.
    pickPending = currentPickMode != PICK_NONE;
    lastMouse = event.getPosition();
}

// The first call of a drag fixes the start corner, later ones move the end. The corners are sorted
// for display: a start of (50, 40) and an end of (20, 60) give a minimum of (20, 40) and a maximum
// of (50, 60).
void RenderingComponent::updateRegionEnd(const juce::MouseEvent& event)
{
    const Zizuza::Vec2<std::int32_t> pixel = clampedPixelAt(event.position);
    {
        const std::lock_guard<std::mutex> lock(viewMutex);
        regionEnd = pixel;
        if (!view.regionDragging)
        {
            regionStart = pixel;
            view.regionDragging = true;
        }
        view.regionMin = {std::min(regionStart.x, regionEnd.x), std::min(regionStart.y, regionEnd.y)};
        view.regionMax = {std::max(regionStart.x, regionEnd.x), std::max(regionStart.y, regionEnd.y)};
    }
    repaintDrawer();
}

void RenderingComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (!imageDrawer || event.eventComponent != imageDrawer.get() || !isEnabled())
        return;
    const bool regionDragging = viewState().regionDragging;
    // A modifier prevents a region from starting, but one pressed during the drag does not break
    // it off.
    if (currentPickMode == PICK_REGION && event.mods.isLeftButtonDown() &&
        (!anyModifierKey(event.mods) || regionDragging))
    {
        updateRegionEnd(event);
        return;
    }
    const juce::Point<int> position = event.getPosition();
    const float dx = float(position.x - lastMouse.x), dy = float(position.y - lastMouse.y);
    // Updated before the early return below, so that the next movement counts from here and
    // click() uses the latest position.
    lastMouse = position;
    // A pointer that shakes by one pixel still counts as a click in a pick mode. Beyond that the
    // pick is dropped, and moving back does not revive it.
    if (pickPending && std::abs(position.x - pressPosition.x) <= 1 && std::abs(position.y - pressPosition.y) <= 1)
        return;
    pickPending = false;
    Movement movement;
    movement.input = Input::from(event.mods, false);
    // Position stays at the press point, so a drag that zooms the image keeps one anchor
    // throughout.
    movement.x = float(pressPosition.x);
    movement.y = float(pressPosition.y);
    movement.dx = dx;
    movement.dy = dy;
    navigate(movement);
}

void RenderingComponent::mouseUp(const juce::MouseEvent& event)
{
    if (!imageDrawer || event.eventComponent != imageDrawer.get() || !isEnabled())
        return;
    // Checked before the click test, because a region drag has to be finished even if the pointer
    // hardly moved.
    if (viewState().regionDragging)
    {
        finishRegionDrag(event);
        return;
    }
    // A press that turned into navigation (the pick was dropped) is no click, however small.
    const bool clicked = event.mouseWasClicked() && pickPending;
    pickPending = false;
    if (!clicked)
    {
        // Ends the merge run, so that the next drag starts an undo step of its own.
        UndoManager::resetMerge();
        return;
    }
    click(event);
}

void RenderingComponent::finishRegionDrag(const juce::MouseEvent& event)
{
    updateRegionEnd(event);
    Zizuza::Vec2<std::int32_t> start, end;
    {
        // Copied under the mutex before the target is locked, so the two locks are not held
        // together here.
        const std::lock_guard<std::mutex> lock(viewMutex);
        start = regionStart;
        end = regionEnd;
        view.regionDragging = false;
    }
    if (RenderTarget* shown = lockTarget())
    {
        // A drag that begins and ends on one pixel makes the region inactive, so a plain click in
        // region mode switches it off.
        const bool active = !(start.x == end.x && start.y == end.y);
        shown->setRenderRegion(active, unsignedCorner(std::min(start.x, end.x), std::min(start.y, end.y)),
                               unsignedCorner(std::max(start.x, end.x), std::max(start.y, end.y)));
        unlockTarget();
        // Runs after the unlock, so whatever the update sets off does not find the target lock
        // held by this method.
        ChangeManager::update();
    }
    repaintDrawer();
}

// Picks at the last tracked pointer position; a click beside the image does nothing. Material and
// object picks change the selection and open no transaction, while the picks that write pins get
// one undo step each.
void RenderingComponent::click(const juce::MouseEvent& event)
{
    const Pixel pixel = pixelAt(float(lastMouse.x), float(lastMouse.y));
    if (!insideImage(pixel))
        return;
    const bool popup = event.mods.isPopupMenu();
    switch (currentPickMode)
    {
    case PICK_MATERIAL:
        pickSelect(pixel, 0, popup);
        break;
    case PICK_OBJECT:
        pickSelect(pixel, 1, popup);
        break;
    case PICK_FOCUS:
        // Tested before the transaction opens, so a locked or paused view leaves no empty step.
        // The white balance pick lacks this test because it writes the imager, not the camera.
        if (!cameraEditable())
            break;
        UndoManager::beginTransaction(0);
        pickFocus(pixel, popup);
        UndoManager::endTransaction(0);
        break;
    case PICK_WHITE_BALANCE:
        UndoManager::beginTransaction(0);
        pickWhitePoint(pixel);
        UndoManager::endTransaction(0);
        break;
    case PICK_TARGET:
        if (!cameraEditable())
            break;
        UndoManager::beginTransaction(0);
        pickTarget(pixel, popup);
        UndoManager::endTransaction(0);
        break;
    default:
        break;
    }
}

// Turns the wheel into a Movement, so it runs through the same bindings as a drag. Unlike a drag,
// it is anchored at the current pointer position.
void RenderingComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!imageDrawer || event.eventComponent != imageDrawer.get() || !isEnabled())
        return;
    Movement movement;
    movement.wheel = true;
    movement.time = juce::Time::getCurrentTime();
    movement.input = Input::from(event.mods, true);
    movement.x = event.position.x;
    movement.y = event.position.y;
    movement.dx = wheelFactor * wheel.deltaX;
    movement.dy = wheelFactor * wheel.deltaY;
    navigate(movement);
    // Noted after navigate(), so a zoom caused by this event reaches the integrator before the
    // event's time does.
    wheelIntegrator.noteWheel(movement.time);
}

// --- Picks -------------------------------------------------------------------------------------

bool RenderingComponent::pick(Pixel pixel, std::uint32_t kind, bool popup, bool filterDuplicates, bool selectPreview,
                              RenderTarget::PickIntersection& hit)
{
    // Without a popup the first intersection is the hit; with one the user chooses. `hit` may be
    // filled even when the result is false, so callers have to go by the return value.
    std::vector<RenderTarget::PickIntersection> intersections;
    RenderTarget* shown = lockTarget();
    if (shown == nullptr)
        return false;
    const bool picked = shown->pick(std::uint32_t(pixel.x), std::uint32_t(pixel.y), kind == 1, filterDuplicates,
                                    selectPreview, intersections);
    // Released before the menu opens: it blocks until the user answers, and setRenderTarget()
    // would wait all that time for the lock.
    unlockTarget();
    if (!picked || intersections.empty())
        return false;
    hit = intersections.front();
    if (!popup)
        return true;
    int chosen = 0;
    if (chooseIntersection)
        chosen = chooseIntersection(intersections);
    else
    {
        juce::PopupMenu menu;
        // Ids are the index plus one, as 0 means dismissed. Entries without a name are left out
        // but keep their number: with the second of three unnamed, the menu offers 1 and 3, and 3
        // leads back to index 2.
        for (std::size_t i = 0; i < intersections.size(); ++i)
        {
            const RenderTarget::PickIntersection& entry = intersections[i];
            const NodeItem* item = entry.materialPin != nullptr ? nullptr
                                   : entry.geometryNode != nullptr ? static_cast<const NodeItem*>(entry.geometryNode)
                                                                   : entry.materialNode;
            const juce::String text = entry.materialPin != nullptr ? juce::String(entry.materialPin->name())
                                      : item != nullptr               ? juce::String(item->name())
                                                                      : juce::String();
            if (text.isNotEmpty())
                menu.addItem(int(i) + 1, text);
        }
        // No entry has a name to offer, so the first intersection stands.
        if (menu.getNumItems() == 0)
            return true;
        chosen = menu.show();
    }
    if (chosen <= 0 || std::size_t(chosen) > intersections.size())
        return false;
    hit = intersections[std::size_t(chosen) - 1];
    return true;
}

// Kind 0 selects a material pin and returns it. Kind 1 selects a node or the graph around it and
// returns null even on success.
NodePin* RenderingComponent::pickSelect(Pixel pixel, std::uint32_t kind, bool popup)
{
    RenderTarget::PickIntersection hit;
    if (!pick(pixel, kind, popup, true, true, hit))
        return nullptr;
    ChangeManager* changes = ChangeManager::instance();
    if (kind == 0)
    {
        NodePin* pin = hit.materialPin;
        if (pin == nullptr)
            return nullptr;
        // Through input linkers to the pin the user edits.
        for (int guard = 0; guard < 1000; ++guard)
        {
            Node* connected = pin->connectedItem();
            if (connected == nullptr || !connected->isInputLinker())
                break;
            NodePin* next = firstPin(*connected);
            if (next == nullptr || next == pin)
                break;
            pin = next;
        }
        if (changes != nullptr)
        {
            changes->clearSelection();
            changes->selectPin(pin, true);
        }
        return pin;
    }
    NodeItem* item = hit.geometryNode != nullptr ? static_cast<NodeItem*>(hit.geometryNode) : hit.materialNode;
    if (item == nullptr)
        return nullptr;
    // Climbs from the hit item through graphs that cannot be inspected, so the selected item is
    // one the user can reach. Stops at an inspectable graph, at a pin as owner or at the top.
    for (int guard = 0; guard < 1000; ++guard)
    {
        NodeItemOwner* owner = item->owner();
        if (owner == nullptr || owner->isPin)
            break;
        auto* graph = static_cast<NodeGraph*>(owner);
        if (graph->isInspectable())
            break;
        item = graph;
    }
    if (changes != nullptr)
    {
        changes->clearSelection();
        changes->select(item, false, true);
    }
    return nullptr;
}

// Picks without filtering duplicates or selecting the preview, and returns the camera node with
// the hit filled in. Null means no hit, a dismissed menu, no target left or no camera.
Node* RenderingComponent::pickOnCamera(Pixel pixel, bool popup, RenderTarget::PickIntersection& hit)
{
    if (!pick(pixel, 0, popup, false, false, hit))
        return nullptr;
    const LockedTarget locked(*this);
    return locked.get() != nullptr ? locked.get()->cameraNode() : nullptr;
}

// Sets the focal depth to the distance of the hit and turns autofocus off, both inside the
// transaction opened by click().
void RenderingComponent::pickFocus(Pixel pixel, bool popup)
{
    RenderTarget::PickIntersection hit;
    Node* camera = pickOnCamera(pixel, popup, hit);
    NodePin* depth = camera != nullptr ? camera->findPin(P_FOCAL_DEPTH) : nullptr;
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (depth == nullptr || !(hit.distance > 0.0f))
        return;
    // Both old values are recorded before either pin is written, so one undo restores depth and
    // autofocus together.
    recordPinValue(*camera, P_FOCAL_DEPTH);
    recordPinValue(*camera, P_AUTOFOCUS);
    depth->writeFloat(hit.distance, editMode);
    if (NodePin* autofocus = camera->findPin(P_AUTOFOCUS))
        autofocus->writeBool(false, editMode);
    ChangeManager::update();
}

// Samples the colour under the target lock and writes it to the imager after the unlock. Without
// an imager or a successful sample nothing is recorded or written.
void RenderingComponent::pickWhitePoint(Pixel pixel)
{
    Zizuza::Vec3<float> colour{0, 0, 0};
    Node* imager = nullptr;
    bool picked = false;
    if (RenderTarget* shown = lockTarget())
    {
        imager = shown->imagerNode();
        picked = imager != nullptr && shown->pickWhitePoint(std::uint32_t(pixel.x), std::uint32_t(pixel.y), colour);
        unlockTarget();
    }
    if (!picked)
        return;
    if (NodePin* balance = imager->findPin(P_WHITE_BALANCE))
    {
        recordPinValue(*imager, P_WHITE_BALANCE);
        balance->writeFloat3(colour, flushMode);
    }
}

// Moves the camera's target to the picked point; the position pin is not written here.
void RenderingComponent::pickTarget(Pixel pixel, bool popup)
{
    RenderTarget::PickIntersection hit;
    Node* camera = pickOnCamera(pixel, popup, hit);
    if (NodePin* targetPin = camera != nullptr ? camera->findPin(P_TARGET) : nullptr)
    {
        recordPinValue(*camera, P_TARGET);
        targetPin->writeFloat3(hit.position, flushMode);
    }
}

// --- Drops -------------------------------------------------------------------------------------

bool RenderingComponent::isInterestedInDragSource(const SourceDetails& details)
{
    return details.description.toString() == "Node";
}

// Replaces the material under the pointer with the dragged item. The drop finds the material pin
// by a normal pick, which also selects it, and ends without effect when no pin is hit.
void RenderingComponent::itemDropped(const SourceDetails& details)
{
    NodeDragSource* source = NodeDragSource::current();
    if (details.description.toString() != "Node" || source == nullptr || !imageDrawer)
        return;
    // The drop position is relative to this component, while pixelAt() expects drawer coordinates.
    const juce::Point<int> onDrawer = imageDrawer->getLocalPoint(this, details.localPosition);
    const Pixel pixel = pixelAt(float(onDrawer.x), float(onDrawer.y));
    if (!insideImage(pixel))
        return;
    NodePin* pin = pickSelect(pixel, 0, false);
    if (pin == nullptr)
        return;
    // What the new node replaces, and where it is made.
    Node* connected = pin->connectedItem();
    // By default the pin owns the new node and nothing is replaced; this holds for an unconnected
    // pin.
    NodeItemOwner* owner = pin;
    NodeItem* replaced = nullptr;
    if (connected != nullptr && !connected->isLinker())
    {
        // A node connected directly is replaced, and the new one is made beside it under the same
        // owner.
        replaced = connected;
        owner = connected->owner();
    }
    else if (connected != nullptr && connected->owner() != nullptr && !connected->owner()->isPin)
    {
        // The pin leads to a linker inside a graph, so the graph as a whole is replaced and the
        // new node goes where the graph was.
        auto* graph = static_cast<NodeGraph*>(connected->owner());
        replaced = graph;
        owner = graph->owner();
    }
    NodeItem* made = NodeDragSource::createItem(*source, owner, replaced, pin, {0.0f, 0.0f});
    // The status line reports success or refusal, and is skipped when there is no main window.
    if (MainWindow* window = mainWindow())
    {
        const juce::String input = juce::String::fromUTF8(pin->name());
        window->showStatusMessage(made != nullptr ? "Dropped " + juce::String(made->name()) + " on material input " +
                                                        input + "."
                                                  : "Can't drop this item on material input " + input + ".",
                                  5000);
    }
}
