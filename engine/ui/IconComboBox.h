#pragma once
// A combo box that shows only the selected item's icon (the work-pane toolbars use it); the
// texts appear in its menu. Items are never removed.

#include <memory>
#include <set>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class IconComboBox : public juce::Component, public juce::SettableTooltipClient, public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void iconComboBoxChanged(IconComboBox* box) = 0;
    };

    explicit IconComboBox(const juce::String& name);
    ~IconComboBox() override;

    // An id of 0 is ignored.
    void addItem(const juce::Image& icon, const juce::String& text, int id, bool enabled);
    void setItemEnabled(int id, bool enabled);
    int getSelectedId() const;
    void setSelectedId(int id, juce::NotificationType notification);
    void addListener(Listener* listener) { listeners.insert(listener); }
    void removeListener(Listener* listener) { listeners.erase(listener); }
    void getIdealSize(int& width, int& height) const;
    int getNumItems() const { return int(items.size()); }
    bool isMenuOpen() const { return menuOpen; }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void handleAsyncUpdate() override;

private:
    struct Item
    {
        juce::Image icon;
        juce::String text;
        int id;
        bool enabled;
    };

    std::vector<std::unique_ptr<Item>> items;
    int selectedIndex = -1;
    std::set<Listener*> listeners;
    int widestIcon = 0;
    int tallestIcon = 0;
    bool menuOpen = false;

    int indexOf(int id) const;
    void select(int index);
};
