#pragma once
// The member list of the API browser's module view for one module: its description, then under
// headings its functions, property tables, variables and constant tables, each in name order.
// Built anew whenever a module is chosen, so it shows what the registry holds at that moment.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <vector>

class LuaApiBrowserComponent;
struct LuaModuleDoc;

class LuaModuleContentModel : public juce::ListBoxModel
{
public:
    enum Kind : int
    {
        HEADING = 0,
        DESCRIPTION = 1,
        FUNCTION = 2,
        PROPERTIES = 3,
        VARIABLE = 4,
        CONSTANTS = 5,
    };

    struct Row
    {
        std::string name;
        // The row's tooltip: a function's signature and first paragraph, another member's first
        // paragraph; empty for headings and the description.
        std::string text;
        Kind kind;
    };

    // The record belongs to the registry, which never removes one; the name is its key there.
    LuaModuleContentModel(std::string moduleName, const LuaModuleDoc& module, LuaApiBrowserComponent& owner);

    const std::string& moduleName() const { return name; }
    const LuaModuleDoc& module() const { return record; }
    const std::vector<Row>& rows() const { return rowList; }
    // The member's row, or -1. A function hidden from the list (a metamethod) has none.
    int rowOf(const std::string& member) const;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    juce::String getTooltipForRow(int row) override;

    // A row of the browser's lists; headings are smaller, bold and dimmed.
    static void paintRow(juce::Graphics& g, int width, int height, bool selected, const std::string& text,
                         bool heading);

private:
    std::string name;
    const LuaModuleDoc& record;
    LuaApiBrowserComponent& browser;
    std::vector<Row> rowList;
    std::map<std::string, int> rowsByName;

    bool isRow(int row) const { return row >= 0 && size_t(row) < rowList.size(); }
    void addRow(const std::string& memberName, std::string text, Kind kind);
    // A heading, when the member map is not empty, then one row per member.
    template <typename Members, typename RowText>
    void addSection(const char* heading, const Members& members, Kind kind, RowText rowText);
};
