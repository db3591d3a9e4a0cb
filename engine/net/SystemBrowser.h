#pragma once
// The system web browser, narrowed to what the network layer asks of it: open one address.
// Tests put a fake in its place.

namespace juce { class URL; }

class SystemBrowser
{
public:
    virtual ~SystemBrowser() = default;
    virtual bool open(const juce::URL& address) = 0;
};

// Opens addresses in the user's default browser.
class DefaultSystemBrowser : public SystemBrowser
{
public:
    bool open(const juce::URL& address) override;
};
