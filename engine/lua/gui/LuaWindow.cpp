#include "lua/gui/LuaWindow.h"

#include <lua.hpp>

#include "base/Utf8Text.h"
#include "lua/LuaApiContext.h"
#include "lua/gui/LuaComponentKinds.h"
#include "lua/gui/LuaWindowProperties.h"
#include "ui/AppLookAndFeel.h"

namespace {

constexpr juce::uint32 windowBackground = 0xff484848;
// A smaller content would leave no room for the title bar's buttons.
constexpr int smallestSide = 50;
// How often the modal loop looks whether its wait must end.
constexpr int loopSlice = 10;

} // namespace

LuaWindow::LuaWindow(LuaApiContext* context)
    : LuaComponentContainer(context, std::make_unique<LuaWindowProperties>()),
      juce::DialogWindow(juce::String(), juce::Colour(windowBackground), true, true),
      contentComponent(new juce::Component()),
      resultsRef(LUA_NOREF)
{
    setContentOwned(contentComponent, false);
}

LuaWindow::~LuaWindow()
{
    if (isCurrentlyModal(false))
        exitModalState(0);
}

bool LuaWindow::applyProperties()
{
    if (!LuaComponentContainer::applyProperties())
        return false;
    setName(utf8ToJuceString(LuaComponent::properties().get("text").value().getString()));
    int contentWidth = width();
    int contentHeight = height();
    if (contentWidth < smallestSide && contentHeight < smallestSide)
        contentWidth = contentHeight = smallestSide;
    contentComponent->setSize(contentWidth, contentHeight);
    centreWithSize(contentWidth, contentHeight);
    setContentOwned(contentComponent, false);
    AppLookAndFeel::setUpDocumentWindow(*this, false);
    layoutChildren();
    return true;
}

void LuaWindow::layoutChildren()
{
    for (LuaComponent* child : children())
        if (juce::Component* side = child->component())
        {
            contentComponent->addAndMakeVisible(side);
            side->toFront(false);
            side->setBounds(child->x(), child->y(), child->width(), child->height());
        }
}

bool LuaWindow::waitGoesOn() const
{
    const LuaApiContext* context = apiContext();
    return isCurrentlyModal(false) && isVisible() &&
           (context == nullptr || (!context->hasPendingCallbackError() && !context->isAborted()));
}

int LuaWindow::show()
{
    resultsRef = LUA_NOREF;
    layoutChildren();
    enterModalState(true, nullptr, false);
    fireEvent(LuaComponentKinds::WINDOW_SHOW);
    while (waitGoesOn())
        if (!juce::MessageManager::getInstance()->runDispatchLoopUntil(loopSlice))
            break;
    // A wait that ended by an error or a stop leaves the window as a close would.
    if (isCurrentlyModal(false))
        exitModalState(0);
    setVisible(false);
    return resultsRef;
}

void LuaWindow::close(int resultsReference)
{
    if (!isVisible())
        return;
    exitModalState(resultsReference);
    resultsRef = resultsReference;
    setVisible(false);
    fireEvent(LuaComponentKinds::WINDOW_CLOSE);
}

void LuaWindow::closeButtonPressed()
{
    if (!isVisible())
        return;
    exitModalState(0);
    resultsRef = LUA_NOREF;
    setVisible(false);
    fireEvent(LuaComponentKinds::WINDOW_CLOSE);
}
