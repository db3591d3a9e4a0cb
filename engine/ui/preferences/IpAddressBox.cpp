/*
 * Spreads a 32-bit address over the four boxes and, on an edit in one of them, composes it again
 * from all four and tells the listeners.
 */
#include "ui/preferences/IpAddressBox.h"

#include "base/Log.h"
#include "ui/preferences/PreferenceControls.h"

IpAddressBox::IpAddressBox()
{
    for (NumericBox& box : octets)
    {
        box.setStep(1);
        box.setRange(0, 255, -NumericBox::noBound, NumericBox::noBound);
        box.setDraggable(false, false);
        box.addListener(this);
        addAndMakeVisible(box);
    }
}

void IpAddressBox::setAddress(std::uint32_t address, bool notify)
{
    // The shifts are 24, 16, 8 and 0, so 0xc0a80101 shows as 192, 168, 1, 1. Passing false keeps
    // the boxes from calling back with a half-filled address.
    for (int i = 0; i < 4; ++i)
        octets[i].setValue(double((address >> (24 - 8 * i)) & 0xffu), false);
    value = address;
    if (notify)
        notifyListeners();
}

void IpAddressBox::addListener(IpAddressBoxListener* listener)
{
    if (!listeners.insert(listener).second)
        reportError("Duplicate listener (%p)", static_cast<void*>(listener));
}

void IpAddressBox::notifyListeners()
{
    for (IpAddressBoxListener* listener : listeners)
        listener->ipAddressChanged(this);
}

void IpAddressBox::resized()
{
    // At a width of 100 the boxes are 20 wide and start 24 apart.
    const int boxWidth = (getWidth() - 20) / 4;
    for (int i = 0; i < 4; ++i)
        octets[i].setBounds(i * (boxWidth + 4), 0, boxWidth, getHeight());
}

void IpAddressBox::numericBoxValueChanged(NumericBox*)
{
    std::uint32_t address = 0;
    for (NumericBox& box : octets)
        address = (address << 8) | (std::uint32_t(preferences::truncatedInt(box.getValue())) & 0xffu);
    value = address;
    notifyListeners();
}
