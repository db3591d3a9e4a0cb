#pragma once
// What the engine's commands need of a program's main window: its status bar, its script runner
// and whether its panes take input. The library never opens one; a program that does hands it
// to the application object, which registers it here, so every layer reaches it without
// including the application.

namespace juce { class Component; class String; }

class MainWindow
{
public:
    virtual ~MainWindow() = default;
    // The window's content component.
    virtual juce::Component* content() = 0;
    // An empty text clears the bar; a non-empty one is cleared again after the time.
    virtual void showStatusMessage(const juce::String& text, int milliseconds) = 0;
    // Puts a small item on the status bar (at its left or right end) and takes it off again; the
    // bar does not own it. A window without a status bar ignores both.
    virtual void addStatusItem(juce::Component* /*item*/, bool /*alignLeft*/) {}
    virtual void removeStatusItem(juce::Component* /*item*/) {}
    virtual void runScript(int index, bool builtIn) = 0;
    // The panes and menu commands, disabled while a progress item waits for its work; the status
    // bar stays enabled. A window without them is always enabled.
    virtual bool isUiEnabled() const { return true; }
    virtual void setUiEnabled(bool) {}
};

// The registered window, or null. Not owned: the application registers null before it deletes
// the window.
MainWindow* mainWindow();
void setMainWindow(MainWindow* window);

// The progress shown on the application's icon: platform hooks, empty on this platform.
inline void setGlobalProgress(double, double) {}
inline void clearGlobalProgress() {}
