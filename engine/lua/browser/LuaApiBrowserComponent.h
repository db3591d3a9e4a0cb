#pragma once
// The "Lua API" tab of the API browser: the modules of the registry, the members of the chosen
// module and a read-only documentation pane that renders the chosen member in the look and
// feel's fonts and colours. It only reads the registry.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

#include "lua/browser/LuaModuleContentModel.h"
#include "lua/browser/LuaModuleListModel.h"

struct LuaEnumDoc;
struct LuaFunctionDoc;
struct LuaPropertiesDoc;
struct LuaVariableDoc;

class LuaApiBrowserComponent : public juce::Component
{
public:
    LuaApiBrowserComponent();
    ~LuaApiBrowserComponent() override;

    // Lists the module's members and selects the first row, its description. A name the registry
    // does not know changes nothing.
    void selectModule(const std::string& module);
    // Selects the member's row after choosing its module (the description when the member has
    // no row); the module list keeps its own selection.
    void showMember(const std::string& module, const std::string& member);
    // Renders a row of the member list into the pane; a heading leaves the pane empty.
    void showDocumentation(int row, int kind);

    juce::ListBox& moduleList() { return modules; }
    juce::ListBox& memberList() { return members; }
    juce::TextEditor& documentationPane() { return pane; }
    LuaModuleListModel& moduleListModel() const { return *moduleModel; }
    // Null until a module is chosen.
    LuaModuleContentModel* memberListModel() const { return memberModel.get(); }

    void resized() override;

private:
    enum class Style
    {
        BODY,
        HALF_LINE,
        TITLE,
        CODE,
        NAME,
        VALUE_NAME,
    };

    juce::Label modulesLabel{"modules", "Modules"};
    juce::ListBox modules{"modules"};
    juce::Label membersLabel{"content", "Members"};
    juce::ListBox members{"module contents"};
    juce::Label helpLabel{"help", "Description"};
    juce::TextEditor pane;
    std::unique_ptr<LuaModuleListModel> moduleModel;
    std::unique_ptr<LuaModuleContentModel> memberModel;

    void write(const std::string& text, Style style);
    void writeTitle(const std::string& prefix, const std::string& title);
    // The members' documents; the prefix is how scripts reach the module's members.
    void writeFunctionDoc(const std::string& prefix, const std::string& name, const LuaFunctionDoc& function);
    void writePropertiesDoc(const std::string& prefix, const std::string& name, const LuaPropertiesDoc& doc);
    void writeVariableDoc(const std::string& prefix, const std::string& name, const LuaVariableDoc& doc);
    void writeEnumDoc(const std::string& prefix, const std::string& name, const LuaEnumDoc& doc);
    // One bulleted entry of a parameter or property list: " • type name" and what follows it.
    void writeBulletEntry(const std::string& type, const std::string& name, const std::string& after);
};
