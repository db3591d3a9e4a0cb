#pragma once
// The API browser's one top-level window: the two tabs, and above them a search box that
// Command+F opens, searching module members and node and graph types by name. Closing only hides
// it. Built through showLuaApiBrowser.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

#include "lua/browser/LuaApiBrowserTarget.h"

class LuaApiTabComponent;
class SearchIndex;

class LuaApiBrowserWindow : public juce::DocumentWindow
{
public:
    static constexpr int initialWidth = 1200;
    static constexpr int initialHeight = 600;

    // Invisible until shown; the search index is empty until filled.
    LuaApiBrowserWindow();
    ~LuaApiBrowserWindow() override;

    // Every module member (those of modules the module list hides included), then every node
    // type by its default name, then every graph type.
    void fillSearchIndex();

    LuaApiTabComponent& tabs() const { return *tabComponent; }
    SearchIndex& searchIndex() const { return *index; }

    void resized() override;
    void closeButtonPressed() override;

private:
    juce::Component content;
    std::unique_ptr<SearchIndex> index;
    std::unique_ptr<LuaApiTabComponent> tabComponent;

    void addSearchEntry(std::string key, std::string displayText, LuaApiBrowserTarget target);
};
