#pragma once
// The module list of the API browser's module view: every registered module but "benchmark",
// which exists for measurements, not for scripts to read about. The list is taken once, when the
// browser is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <vector>

class LuaApiBrowserComponent;

class LuaModuleListModel : public juce::ListBoxModel
{
public:
    explicit LuaModuleListModel(LuaApiBrowserComponent& owner);

    const std::vector<std::string>& moduleNames() const { return names; }

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    // The module's name and the first paragraph of its description, cut once per row.
    juce::String getTooltipForRow(int row) override;

private:
    LuaApiBrowserComponent& browser;
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> tooltips;

    bool isRow(int row) const { return row >= 0 && size_t(row) < names.size(); }
};
