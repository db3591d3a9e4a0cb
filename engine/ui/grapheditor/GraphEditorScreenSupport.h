#pragma once
// Test support for the graph editor on the virtual display: screenshots kept in the temporary
// folder, a panel that counts its paints so that a screenshot can wait for the paint it needs,
// modifier keys held down through a gesture, and a component that drags a node out.

#include <cstdlib>
#include <cstring>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/GuiTestSupport.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodeItemOwner.h"
#include "ui/grapheditor/NodeDragSource.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"

namespace graphEditorScreenTest
{
using namespace guiTest;

// The whole display as ImageMagick's import sees it, kept in the temporary folder as
// grapheditor_<name>.png. It is read back from a file of its own: another run of these tests
// may write the kept name meanwhile.
inline juce::Image screenshot(const std::string& name)
{
    const juce::File file = juce::File::createTempFile(".png");
    juce::Image image;
    if (std::system(("import -window root '" + file.getFullPathName().toStdString() + "' >/dev/null 2>&1").c_str()) == 0)
        image = juce::ImageFileFormat::loadFrom(file);
    file.copyFileTo(juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("grapheditor_" + name + ".png"));
    file.deleteFile();
    return image;
}

inline bool sameImages(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData left(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData right(b, juce::Image::BitmapData::readOnly);
    return left.size == right.size && std::memcmp(left.data, right.data, left.size) == 0;
}

// A screenshot once the display has settled: two in a row alike.
inline juce::Image settledScreenshot(const std::string& name)
{
    juce::Image shot, previous;
    const bool settled = pumpUntil([&] {
        previous = shot;
        shot = screenshot(name);
        return sameImages(shot, previous);
    });
    EXPECT_TRUE(settled) << "the display did not settle for " << name;
    return shot;
}

// Counts its paints, so that a screenshot can wait for the paint it needs.
class PaintCountingPanel : public NodeGraphEditorPanel
{
public:
    using NodeGraphEditorPanel::NodeGraphEditorPanel;
    int paints = 0;

    void paint(juce::Graphics& g) override
    {
        NodeGraphEditorPanel::paint(g);
        ++paints;
    }

    // A screenshot of the panel as it stands, painted whole: after a fresh paint, once the
    // display has settled.
    juce::Image freshScreenshot(const std::string& name)
    {
        const int before = paints;
        repaint();
        EXPECT_TRUE(pumpUntil([&] { return paints > before; })) << "the panel did not paint for " << name;
        return settledScreenshot(name);
    }
};

// Modifier keys (xdotool names, "ctrl", "shift") held down from construction to destruction, as
// a user holds them through a gesture. Each change waits until the toolkit has seen it, so the
// pointer's events that follow carry it.
class HeldKeys
{
public:
    HeldKeys(std::string keyNames, int modifierFlags) : keys(std::move(keyNames)), flags(modifierFlags)
    {
        EXPECT_TRUE(pumpUntil(applicationHasKeys)) << "no window of the application gets the keys";
        xdotool("keydown " + keys);
        EXPECT_TRUE(pumpUntil([this] { return (juce::ModifierKeys::currentModifiers.getRawFlags() & flags) == flags; }))
            << keys << " not seen held";
    }
    ~HeldKeys()
    {
        xdotool("keyup " + keys);
        EXPECT_TRUE(pumpUntil([this] { return (juce::ModifierKeys::currentModifiers.getRawFlags() & flags) == 0; }))
            << keys << " not seen released";
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    std::string keys;
    int flags;
};

// Clicks, from the message loop (inside a modal loop too), a component whose click closes its
// window: a menu's item, a menu's button. The press goes as a gesture, which waits until the
// window has handled it; the release goes once it has, on its own: the window hides before it is
// deleted, and a gesture would take the hidden window for one that moved and aim again at a
// component about to go. The caller waits for what the click does.
inline void clickClosingFromLoop(juce::Component& component)
{
    auto press = std::make_shared<PointerGesture>(component);
    press->move(component.getLocalBounds().getCentre()).press();
    startGesture(press);
    actWhen([press] { return press->arrived(); }, [] { xdotool("mouseup 1"); },
            "the press on " + component.getName().toStdString());
}

// The pop-up menu window on the screen that holds an item of the title, and that item, or nulls.
// Menu items name themselves to accessibility clients.
struct ShownMenuItem
{
    juce::Component* menu = nullptr;
    juce::Component* item = nullptr;
};

inline juce::Component* menuItemIn(juce::Component& component, const juce::String& title)
{
    if (auto* handler = component.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == title)
            return &component;
    for (juce::Component* child : component.getChildren())
        if (juce::Component* found = menuItemIn(*child, title))
            return found;
    return nullptr;
}

inline ShownMenuItem shownMenuItem(const juce::String& title)
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* top = desktop.getComponent(i); top->isShowing())
            if (juce::Component* item = menuItemIn(*top, title))
                return {top, item};
    return {};
}

// The items of a menu window in order, a sub-menu's title marked with ">".
inline void collectMenuTitles(juce::Component& component, std::vector<std::string>& titles)
{
    if (auto* handler = component.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem)
            titles.push_back((handler->getCurrentState().isExpandable() ? ">" : "") + handler->getTitle().toStdString());
    for (juce::Component* child : component.getChildren())
        collectMenuTitles(*child, titles);
}

// A drag source that makes a float node named "dropped" where its item is dropped.
class FloatDragSource : public NodeDragSource
{
public:
    NodeItem* makeItem(NodeItemOwner* owner, Zizuza::Vec2<float> position) override
    {
        return owner->createNode(liveGraphTest::TV_FLOAT, 0, "dropped", false, true, position);
    }
};

// Starts a drag of its source (if it still has one), of a node or a graph, when the mouse drags
// it; once a drag.
class DragSourceArea : public juce::Component
{
public:
    std::unique_ptr<FloatDragSource> source = std::make_unique<FloatDragSource>();
    bool graph = false;
    bool started = false;

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgreen); }
    void mouseDrag(const juce::MouseEvent&) override
    {
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (!started && source && container != nullptr)
        {
            started = true;
            source->startDrag(*container, this, juce::ScaledImage(), {0, 0}, graph);
        }
    }
};
} // namespace graphEditorScreenTest
