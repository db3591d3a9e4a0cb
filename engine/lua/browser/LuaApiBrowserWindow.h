#pragma once
// The API browser's one top-level window: the two tabs, and above them a search box that
// Command+F opens, searching module members and node and graph types by name. Closing only hides
// it. Built through showLuaApiBrowser.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

#include "lua/browser/LuaApiBrowserTarget.h"
#include "ui/SearchBoxListener.h"

class LuaApiTabComponent;
class SearchBox;
class SearchIndex;

class LuaApiBrowserWindow : public juce::DocumentWindow, public SearchBoxListener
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
    SearchBox& searchBox() const { return *search; }

    // Command+F (with or without Shift) opens the search over the disabled tabs.
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    // Hides the window and its search; nothing is destroyed.
    void closeButtonPressed() override;

    // The chosen entry shows its target; either way the search closes and the tabs work again.
    void searchResultChosen(RefPtr<SearchIndexEntry> entry) override;
    void searchDismissed() override;

private:
    juce::Component content;
    std::unique_ptr<SearchIndex> index;
    std::unique_ptr<LuaApiTabComponent> tabComponent;
    std::unique_ptr<SearchBox> search;

    void closeSearch();

    void addSearchEntry(std::string key, std::string displayText, LuaApiBrowserTarget target);
    // A type is found by its default name and shown with the constant scripts name it by.
    void addTypeEntry(const char* defaultName, const char* typeName, LuaApiBrowserTarget target);
};
