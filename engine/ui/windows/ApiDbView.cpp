/*
 * Sets up the database window around its tabbed content and carries its placement from one window
 * to the next through a static string. Closing reports to the client and hides the window without
 * deleting it.
 */
#include "ui/windows/ApiDbView.h"

#include "ui/AppLookAndFeel.h"

ApiDbInternalView::ApiDbInternalView()
{
    tabbed.setTabBarDepth(22);
    tabbed.setOutline(0);
    addAndMakeVisible(tabbed);
    setSize(400, 800);
}

void ApiDbInternalView::resized()
{
    tabbed.setBounds(getLocalBounds());
}

// Shared by all windows of the process; stays empty until a close button stores a state.
juce::String& ApiDbView::windowState()
{
    static juce::String state;
    return state;
}

ApiDbView::ApiDbView(int, Callback callbackIn, void* userDataIn, bool)
    : juce::DialogWindow("Zizuza DB", AppLookAndFeel::get().panelColour, true, true), callback(callbackIn),
      userData(userDataIn)
{
    AppLookAndFeel::setUpDocumentWindow(*this, true);
    if (windowState().isNotEmpty())
        restore = std::make_unique<WindowStateRestore>(*this, windowState());
    else
    {
        centreAroundComponent(juce::TopLevelWindow::getActiveTopLevelWindow(), 400, 800);
        restore = std::make_unique<WindowStateRestore>(*this);
    }
    // The content is a member, so the window must not own it; false keeps the window's size from
    // following the content's.
    setContentNonOwned(&content, false);
    // Joins the always-on-top windows if another one exists, as it would otherwise open behind it.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (juce::TopLevelWindow* window = juce::TopLevelWindow::getTopLevelWindow(i);
            window != this && window->isAlwaysOnTop())
        {
            setAlwaysOnTop(true);
            break;
        }
    toFront(true);
}

ApiDbView::~ApiDbView()
{
    restore.reset();
    // Members are destroyed before the base window, so the content is detached while it still
    // exists.
    clearContentComponent();
}

void ApiDbView::invokeCallback(bool closed)
{
    if (callback != nullptr)
        callback(userData, closed);
}

void ApiDbView::closeButtonPressed()
{
    // The callback runs while the window is still visible and must not delete it, since the next
    // lines use it.
    invokeCallback(true);
    windowState() = getWindowStateAsString();
    setVisible(false);
}
