#pragma once
// Messages a user should see. A process-wide mode decides what they become: modal dialogs
// (mode 0) or log lines (mode 1, the engine library's mode, so that messages reach clients
// through their log callbacks). Any other mode shows nothing.

#include <juce_core/juce_core.h>

namespace juce { class Component; }

enum class MessageType : int
{
    Information = 0,
    Error = 1, // any other value counts as information
};

void setMessageMode(int mode);
int messageMode();

// The message text is shown or logged as it is, never used as a format.
void showMessage(const juce::String& title, const juce::String& message, juce::Component* parent = nullptr,
                 MessageType type = MessageType::Information);
// Formats at most 1023 characters, then shows them without a parent.
void showMessageF(const char* title, MessageType type, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Outside dialog mode these return the default answer at once.
bool showOkCancel(const juce::String& title, const juce::String& message, bool defaultAnswer,
                  juce::Component* parent = nullptr, const juce::String& button1Text = {},
                  const juce::String& button2Text = {});
int showYesNoCancel(const juce::String& title, const juce::String& message, int defaultAnswer,
                    juce::Component* parent = nullptr, const juce::String& button1Text = {},
                    const juce::String& button2Text = {}, const juce::String& button3Text = {});
