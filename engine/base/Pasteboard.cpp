#include "base/Pasteboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/ToolkitDisplay.h"

#include <mutex>

namespace {

std::mutex& pasteboardMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Pasteboard>& installedPasteboard()
{
    static std::unique_ptr<Pasteboard> pasteboard = std::make_unique<InProcessPasteboard>();
    return pasteboard;
}

constexpr char hexDigits[] = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool InProcessPasteboard::clear()
{
    itemFlavour.clear();
    itemBytes.clear();
    return true;
}

bool InProcessPasteboard::put(const std::string& flavour, const std::string& bytes)
{
    itemFlavour = flavour;
    itemBytes = bytes;
    return true;
}

bool InProcessPasteboard::read(const std::string& flavour, std::string& bytes) const
{
    if (itemFlavour.empty() || itemFlavour != flavour)
        return false;
    bytes = itemBytes;
    return true;
}

void InProcessPasteboard::copyText(const std::string& text)
{
    itemFlavour = "public.utf8-plain-text";
    itemBytes = text;
}

std::string ToolkitTextPasteboard::encode(const std::string& flavour, const std::string& bytes)
{
    std::string text = flavour + ":";
    for (unsigned char byte : bytes)
    {
        text += hexDigits[byte >> 4];
        text += hexDigits[byte & 15];
    }
    return text;
}

bool ToolkitTextPasteboard::decode(const std::string& text, const std::string& flavour, std::string& bytes)
{
    const size_t prefix = flavour.size() + 1;
    if (flavour.empty() || text.size() < prefix || text.compare(0, flavour.size(), flavour) != 0 ||
        text[flavour.size()] != ':' || (text.size() - prefix) % 2 != 0)
        return false;
    std::string decoded;
    decoded.reserve((text.size() - prefix) / 2);
    for (size_t i = prefix; i < text.size(); i += 2)
    {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        decoded += char(high * 16 + low);
    }
    bytes = std::move(decoded);
    return true;
}

bool ToolkitTextPasteboard::clear()
{
    if (!toolkitDisplay::connected())
        return withoutDisplay.clear();
    juce::SystemClipboard::copyTextToClipboard(juce::String());
    return true;
}

bool ToolkitTextPasteboard::put(const std::string& flavour, const std::string& bytes)
{
    if (!toolkitDisplay::connected())
        return withoutDisplay.put(flavour, bytes);
    juce::SystemClipboard::copyTextToClipboard(juce::String(encode(flavour, bytes)));
    return true;
}

bool ToolkitTextPasteboard::read(const std::string& flavour, std::string& bytes) const
{
    if (!toolkitDisplay::connected())
        return withoutDisplay.read(flavour, bytes);
    return decode(juce::SystemClipboard::getTextFromClipboard().toStdString(), flavour, bytes);
}

void ToolkitTextPasteboard::copyText(const std::string& text)
{
    if (!toolkitDisplay::connected())
        return withoutDisplay.copyText(text);
    juce::SystemClipboard::copyTextToClipboard(juce::String(text));
}

Pasteboard& generalPasteboard()
{
    std::lock_guard<std::mutex> lock(pasteboardMutex());
    return *installedPasteboard();
}

void setGeneralPasteboard(std::unique_ptr<Pasteboard> pasteboard)
{
    std::lock_guard<std::mutex> lock(pasteboardMutex());
    installedPasteboard() = pasteboard ? std::move(pasteboard) : std::make_unique<InProcessPasteboard>();
}

std::unique_ptr<Pasteboard> createSystemPasteboard()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        return std::make_unique<ToolkitTextPasteboard>();
    return std::make_unique<InProcessPasteboard>();
}
