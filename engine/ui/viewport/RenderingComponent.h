#pragma once
// The image area of the render view: shows one render target's image through an image drawer
// (software or OpenGL, by preference) with zoom, pan and scroll bars; turns mouse, wheel and
// 3D-mouse input into camera or image navigation by the user's bindings; carries out picks and
// render regions on the target; accepts nodes dropped on the material input under the pointer.
//
// Everything runs on the message thread except what the OpenGL drawer reads from its own thread
// (the target under the read lock, and the view state) and onNewImage, which the render target
// calls on its blend thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/ApiRecords.h"
#include "render/RenderTarget.h"
#include "render/RenderingConsumer.h"
#include "render/SpaceNavigator.h"
#include "ui/AsyncMessageComponent.h"
#include "ui/viewport/ViewportNavigation.h"

class CameraNavigator;
class Node;
class NodePin;
class RenderComponentBase;

class RenderingComponent : public AsyncMessageComponent,
                           public RenderingConsumer,
                           public juce::DragAndDropTarget,
                           public SpaceNavigator::Consumer,
                           public juce::ScrollBar::Listener
{
public:
    // Pick modes, switched by the render view's toolbar.
    enum PickMode : std::int32_t
    {
        PICK_NONE = 0,
        PICK_MATERIAL = 1,
        PICK_OBJECT = 2,
        PICK_FOCUS = 3,
        PICK_WHITE_BALANCE = 4,
        PICK_TARGET = 5,
        PICK_REGION = 6,
    };

    // What the drawing thread needs of the view, read as one so that no frame mixes two states.
    struct ViewState
    {
        float zoom = 1.0f;
        std::int32_t panX = 0, panY = 0;
        bool regionDragging = false;
        Zizuza::Vec2<std::int32_t> regionMin{0, 0}, regionMax{0, 0};
    };

    // The target under the read lock for one scope; null when there is none.
    class LockedTarget
    {
    public:
        explicit LockedTarget(RenderingComponent& component) : owner(component), held(component.lockTarget()) {}
        ~LockedTarget()
        {
            if (held != nullptr)
                owner.unlockTarget();
        }
        LockedTarget(const LockedTarget&) = delete;
        LockedTarget& operator=(const LockedTarget&) = delete;
        RenderTarget* get() const { return held; }

    private:
        RenderingComponent& owner;
        RenderTarget* held;
    };

    RenderingComponent();
    ~RenderingComponent() override;

    void setRenderTarget(RenderTarget* target);
    // The target under the read lock, or null (and no lock held). Pair with unlockTarget.
    RenderTarget* lockTarget();
    void unlockTarget();

    // Creates the drawer the viewport-mode preference asks for, unless it is already that kind.
    void updateViewportMode();
    // Loads the background the project settings node describes into the drawer.
    void updateBackground(const Node* projectSettings);
    // Records for undo what a camera navigator writes of the camera.
    static void recordNavigatedPins(Node& camera);
    // Every viewport reloads its background from the node; message thread.
    static void refreshBackgrounds(const Node* projectSettings);
    void setPickMode(std::int32_t mode);
    std::int32_t pickMode() const { return currentPickMode; }
    void recenter(bool resetZoom);
    void setLocked(bool locked);
    bool isLocked() const { return locked; }
    void setFitToViewport(bool fit);
    bool fitsToViewport() const { return fitToViewport; }

    // Any thread.
    ViewState viewState() const;
    std::int32_t panX() const { return viewState().panX; }
    std::int32_t panY() const { return viewState().panY; }
    float zoom() const { return viewState().zoom; }
    bool regionBeingDragged(Zizuza::Vec2<std::int32_t>& minimum, Zizuza::Vec2<std::int32_t>& maximum) const;
    // Any thread: lays out and repaints on the message thread.
    void requestLayout() { postAsyncMessage(0); }
    void clampPan();
    // Image pixels to view pixels: the zoom over the desktop's global scale; any thread. A
    // drawer reads the view state once per frame and takes the scale of that state's zoom.
    float displayScale() const { return displayScale(viewState().zoom); }
    static float displayScale(float zoom);

    RenderComponentBase* drawer() const { return imageDrawer.get(); }
    bool drawsInSoftware() const { return softwareDrawing; }
    juce::ScrollBar& horizontalScrollBar() { return *horizontalBar; }
    juce::ScrollBar& verticalScrollBar() { return *verticalBar; }

    // juce::Component
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void resized() override;

    void handleAsyncMessage(std::int64_t code) override;

    // RenderingConsumer
    void onRenderFailure() override {}
    void onNewImage() override;
    void onRenderTargetDetached() override {}

    // juce::DragAndDropTarget
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;

    // SpaceNavigator::Consumer
    void spaceNavigatorMotion(const SpaceNavigator::Motion& motion) override;

    // The pick of a popup menu lists the hits; tests answer it themselves.
    using IntersectionChooser =
        std::function<int(const std::vector<RenderTarget::PickIntersection>& intersections)>;
    void setIntersectionChooser(IntersectionChooser chooser) { chooseIntersection = std::move(chooser); }

private:
    struct Movement
    {
        bool wheel = false;
        viewportNavigation::Input input;
        float x = 0, y = 0, dx = 0, dy = 0;
        // When the wheel event began.
        juce::Time time;
    };

    void layOut();
    void updateScrollBars();
    viewportNavigation::Pixel pixelAt(float x, float y) const;
    Zizuza::Vec2<std::int32_t> clampedPixelAt(juce::Point<float> position) const;
    bool insideImage(viewportNavigation::Pixel pixel) const;
    void repaintDrawer();

    void panImage(float dx, float dy);
    void zoomImage(float x, float y, float delta, juce::Time time);
    void navigate(const Movement& movement);
    void moveCamera(viewportNavigation::Action action, const Movement& movement, float imageWidth);
    RefPtr<CameraNavigator> cameraNavigator();
    void updateRegionEnd(const juce::MouseEvent& event);
    void finishRegionDrag(const juce::MouseEvent& event);
    void click(const juce::MouseEvent& event);

    bool pick(viewportNavigation::Pixel pixel, std::uint32_t kind, bool popup, bool filterDuplicates,
              bool selectPreview, RenderTarget::PickIntersection& hit);
    NodePin* pickSelect(viewportNavigation::Pixel pixel, std::uint32_t kind, bool popup);
    // The camera of the target after a pick there; null when nothing was hit.
    Node* pickOnCamera(viewportNavigation::Pixel pixel, bool popup, RenderTarget::PickIntersection& hit);
    void pickFocus(viewportNavigation::Pixel pixel, bool popup);
    void pickWhitePoint(viewportNavigation::Pixel pixel);
    void pickTarget(viewportNavigation::Pixel pixel, bool popup);
    bool cameraEditable();

    juce::ReadWriteLock targetLock;
    RenderTarget* target = nullptr;
    bool softwareDrawing = false;
    // Guards the drawer pointer against onNewImage on the blend thread while it is replaced.
    std::mutex drawerMutex;
    std::unique_ptr<RenderComponentBase> imageDrawer;
    std::unique_ptr<juce::ScrollBar> horizontalBar;
    std::unique_ptr<juce::ScrollBar> verticalBar;
    bool horizontalShown = false;
    bool verticalShown = false;
    juce::Point<int> lastMouse;
    juce::Point<int> pressPosition;
    bool pickPending = false;

    // Guards zoom, pan and region, which the OpenGL drawer reads on its own thread.
    mutable std::mutex viewMutex;
    ViewState view;
    Zizuza::Vec2<std::int32_t> regionStart{0, 0}, regionEnd{0, 0};

    bool locked = false;
    bool fitToViewport = false;
    viewportNavigation::WheelIntegrator wheelIntegrator;
    std::int32_t currentPickMode = PICK_NONE;
    IntersectionChooser chooseIntersection;
};
