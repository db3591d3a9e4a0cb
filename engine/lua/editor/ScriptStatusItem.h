#pragma once
// The status bar item of a script run from the main window's script menu: the script's name
// after "Running: " (replaced by the script's own status texts), a Kill button that aborts the
// run, and a progress bar while the script asks for one. It is the run's listener; what the
// script prints goes to the default, the log. One item lives for one run.

#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/LuaScript.h"
#include "ui/ProgressBarComponent.h"
#include "base/StatusBarItem.h"

class LuaScriptManager;

class ScriptStatusItem : public StatusBarItem, public juce::Button::Listener, public LuaScriptListener
{
public:
    static constexpr int maximumLabelWidth = 800;

    // manager may be null: Kill then does nothing.
    ScriptStatusItem(const juce::String& scriptName, LuaScriptManager* manager);
    ~ScriptStatusItem() override;
    ScriptStatusItem(const ScriptStatusItem&) = delete;
    ScriptStatusItem& operator=(const ScriptStatusItem&) = delete;

    // progress is a fraction: negative shows the busy animation, otherwise a percentage.
    void updateStatus(const std::string& text, bool hasProgress, float progress) override;

    const juce::Label& getNameLabel() const { return nameLabel; }
    juce::TextButton& getKillButton() { return killButton; }
    // Null while the script shows no progress.
    const ProgressBarComponent* getProgressBar() const { return progressBar.get(); }

    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    juce::TextButton killButton;
    juce::Label nameLabel;
    std::unique_ptr<ProgressBarComponent> progressBar;
    LuaScriptManager* scriptManager;

    void showProgress(float progress);
    int labelWidth();
};
