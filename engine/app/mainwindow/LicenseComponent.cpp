/*
 * Fills a read-only text viewer with the licence bytes from the resource slot and puts an OK
 * button below it. The constructor sets up both children and sets the size last, which makes
 * resized() place them. A click on the button ends the modal state of the surrounding dialog.
 */
#include "app/mainwindow/LicenseComponent.h"

#include "base/ResourceData.h"
#include "ui/AppLookAndFeel.h"

namespace licenseComponentDetail
{
constexpr int width = 760;
constexpr int height = 600;
const juce::Colour background{0xff252525};
} // namespace licenseComponentDetail

using namespace licenseComponentDetail;

juce::String LicenseComponent::licenceText()
{
    // The byte count bounds the conversion, so the slot data needs no terminating zero.
    const ResourceSlotData& slot = resourceSlots[ResourceSlot::viewerText];
    return slot.holdsData() ? juce::String::fromUTF8(reinterpret_cast<const char*>(slot.data), slot.byteCount)
                            : juce::String();
}

LicenseComponent::LicenseComponent()
{
    setName("LicenseComponent");
    licenseText.setMultiLine(true, true);
    licenseText.setReturnKeyStartsNewLine(false);
    licenseText.setReadOnly(true);
    licenseText.setScrollbarsShown(true);
    licenseText.setCaretVisible(false);
    licenseText.setPopupMenuEnabled(false);
    // Escape closes the dialog even while the viewer has the keys.
    licenseText.setEscapeAndReturnKeysConsumed(false);
    addAndMakeVisible(licenseText);
    okButton.setButtonText("OK");
    okButton.setExplicitFocusOrder(1);
    okButton.addListener(this);
    addAndMakeVisible(okButton);
    // Must come before setText(): the editor applies this font only to text inserted afterwards.
    licenseText.setFont(AppLookAndFeel::get().getMonospacedFont(1.0f));
    licenseText.setText(licenceText(), false);
    setSize(width, height);
}

LicenseComponent::~LicenseComponent()
{
    okButton.removeListener(this);
}

void LicenseComponent::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

void LicenseComponent::resized()
{
    // At 760 x 600 the viewer ends at y = 554 and the button starts at 562, leaving an 8 pixel
    // gap.
    licenseText.setBounds(8, 8, getWidth() - 16, getHeight() - 54);
    okButton.setBounds(getWidth() / 2 - 75, getHeight() - 38, 150, 24);
}

void LicenseComponent::buttonClicked(juce::Button* button)
{
    if (button != &okButton)
        return;
    // Outside a dialog window a click does nothing.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(0);
}
