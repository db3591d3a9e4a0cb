#include "ui/PlacedDialogWindow.h"

#include <cstdlib>

PlacedDialogWindow::PlacedDialogWindow(const juce::String& title, juce::Colour background, bool escapeCloses)
    // On the desktop only once its size and place are known (openModalCentredOn).
    : juce::DialogWindow(title, background, escapeCloses, false)
{
    setUsingNativeTitleBar(true);
}

void PlacedDialogWindow::openModalCentredOn(juce::Component* centreAround)
{
    // The toolkit centres a window given no component on the active top-level window, which a
    // busy window manager may still hold at the top left, small: the dialog then opened in the
    // screen's corner.
    if (centreAround == nullptr)
        centreWithSize(getWidth(), getHeight());
    else
        centreAroundComponent(centreAround, getWidth(), getHeight());
    // The native window is made at the size and place it opens at: made earlier, at the
    // toolkit's first 128 x 128 at the top left, a busy window manager now and then framed it
    // there and kept it so.
    addToDesktop();
    // Shown (and brought to the front once by the toolkit) before the place is kept: the window
    // manager's part comes after.
    enterModalState(true);
    placement = getBounds();
}

void PlacedDialogWindow::closeButtonPressed()
{
    if (isCurrentlyModal())
        exitModalState(0);
    setVisible(false);
}

// A window manager that comes late to a new window may place it by its own rule (at the top left
// of the screen, even at the smallest size of a document window) instead of where the window asked
// to open. Its moves of the framed window show where it put it: a dialog that stands off its place
// by more than the frame is put back (a few times at most, so that a window manager that insists
// has the last word), until the window manager has shown it, before the user can have moved it.
void PlacedDialogWindow::moved()
{
    juce::DialogWindow::moved();
    keepPlacement();
}

void PlacedDialogWindow::broughtToFront()
{
    juce::DialogWindow::broughtToFront();
    keepPlacement();
    placement.reset();
}

void PlacedDialogWindow::keepPlacement()
{
    juce::ComponentPeer* peer = getPeer();
    const juce::ComponentPeer::OptionalBorderSize frame =
        peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    // Our own move reports the place asked for, not where the window manager put the window.
    if (replacing || placementsLeft == 0 || !placement || !frame ||
        ((*frame).getTopAndBottom() == 0 && (*frame).getLeftAndRight() == 0))
        return;
    const juce::Rectangle<int> wanted = *placement;
    const juce::Point<int> off = getBounds().getCentre() - wanted.getCentre();
    if (std::abs(off.x) <= (*frame).getLeftAndRight() && std::abs(off.y) <= (*frame).getTopAndBottom() &&
        getWidth() == wanted.getWidth() && getHeight() == wanted.getHeight())
        return;
    --placementsLeft;
    replacing = true;
    setBounds(wanted);
    replacing = false;
}
