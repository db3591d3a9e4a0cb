#include "net/SystemBrowser.h"

#include <juce_core/juce_core.h>

bool DefaultSystemBrowser::open(const juce::URL& address)
{
    return address.launchInDefaultBrowser();
}
