#include "base/MessageBox.h"

#include "base/Log.h"
#include "base/Utf8Text.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace messageBoxDetail {

constexpr int dialogMode = 0;
constexpr int logMode = 1;

// The library reports through the log from load on.
std::atomic<int> gMessageMode{logMode};

} // namespace messageBoxDetail

void setMessageMode(int mode) { messageBoxDetail::gMessageMode = mode; }

int messageMode() { return messageBoxDetail::gMessageMode; }

void showMessage(const juce::String& title, const juce::String& message, juce::Component* parent, MessageType type)
{
    const bool isError = type == MessageType::Error;
    switch (messageMode())
    {
    case messageBoxDetail::dialogMode:
        juce::AlertWindow::showMessageBox(isError ? juce::MessageBoxIconType::WarningIcon
                                                  : juce::MessageBoxIconType::NoIcon,
                                          title, message, juce::String(), parent);
        break;
    case messageBoxDetail::logMode:
        if (isError)
            Log::errorText(message);
        else
            Log::infoText(message);
        break;
    default:
        break;
    }
}

void showMessageF(const char* title, MessageType type, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    formatLineText(buffer, sizeof(buffer), format, args);
    va_end(args);
    showMessage(utf8ToJuceString(title != nullptr ? title : ""), utf8ToJuceString(buffer), nullptr, type);
}

bool showOkCancel(const juce::String& title, const juce::String& message, bool defaultAnswer,
                  juce::Component* parent, const juce::String& button1Text, const juce::String& button2Text)
{
    if (messageMode() != messageBoxDetail::dialogMode)
        return defaultAnswer;
    return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::NoIcon, title, message, button1Text,
                                              button2Text, parent, nullptr);
}

int showYesNoCancel(const juce::String& title, const juce::String& message, int defaultAnswer,
                    juce::Component* parent, const juce::String& button1Text, const juce::String& button2Text,
                    const juce::String& button3Text)
{
    if (messageMode() != messageBoxDetail::dialogMode)
        return defaultAnswer;
    return juce::AlertWindow::showYesNoCancelBox(juce::MessageBoxIconType::NoIcon, title, message, button1Text,
                                                 button2Text, button3Text, parent, nullptr);
}
