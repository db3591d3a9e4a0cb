#pragma once
// An IPv4 address entered as four octet boxes side by side, kept as one 32-bit value (the
// first octet in the most significant byte); listeners hear of every edit.

#include <cstdint>
#include <set>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/NumericBox.h"

class IpAddressBox;

class IpAddressBoxListener
{
public:
    virtual void ipAddressChanged(IpAddressBox* box) = 0;

protected:
    ~IpAddressBoxListener() = default;
};

class IpAddressBox : public juce::Component, public NumericBoxListener
{
public:
    IpAddressBox();

    std::uint32_t address() const { return value; }
    void setAddress(std::uint32_t address, bool notify);
    // Not owned; a listener added twice is told once (and the second add is reported).
    void addListener(IpAddressBoxListener* listener);
    void notifyListeners();

    NumericBox& octetBox(int index) { return octets[index]; }

    void resized() override;
    void numericBoxValueChanged(NumericBox* box) override;

private:
    NumericBox octets[4]{NumericBox(0.001), NumericBox(0.001), NumericBox(0.001), NumericBox(0.001)};
    std::uint32_t value = 0;
    std::set<IpAddressBoxListener*> listeners;
};
