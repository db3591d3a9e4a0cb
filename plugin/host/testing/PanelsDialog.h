// A dialog of the host's panels for drawing and custom-GUI tests: a weighted group with an
// attribute panel and an HTML viewer, a colour chooser, a list view, a scroll group, and a
// plug-in GUI (a sub-dialog with a number field and a swatch user area).
#pragma once

#include <algorithm>

#include "c4d.h"

namespace hosttest {

// Both ids are used twice and must match: registerPanels registers the plug-ins under them, and
// PanelsDialog asks the host for its swatch GUI by kSwatchGui.
constexpr Int32 kPanelShader = 2100201;
constexpr Int32 kSwatchGui = 2100301;

// A shader whose description is built in code: a group, two parameters, a hidden one and a button.
class PanelShader : public ShaderData
{
public:
    static NodeData* Alloc() { return new PanelShader(); }
    // Gives each value parameter of GetDDescription a start value under the same id, the hidden
    // 1003 included; the button 1004 stores nothing and so has none.
    Bool Init(GeListNode* node) override
    {
        BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
        data->SetFloat(1001, 0.25);
        data->SetString(1002, String("wood.png"));
        data->SetInt32(1003, 9);
        return true;
    }
    Bool GetDDescription(GeListNode*, Description* description, DESCFLAGS_DESC& flags) override
    {
        // Adds one description element. The parent passed is ID_DEFAULT_GROUP for the group and
        // the parameters alike, so the elements lie flat, side by side, in call order.
        const auto element = [description](Int32 id, Int32 type, const char* name, bool hidden) {
            BaseContainer bc;
            bc.SetString(DESC_NAME, String(name));
            bc.SetBool(DESC_HIDE, hidden);
            description->SetParameter(DescID(DescLevel(id, type, 0)), bc, DescID(ID_DEFAULT_GROUP));
        };
        element(1000, DTYPE_GROUP, "Texture", false);
        element(1001, DTYPE_REAL, "Brightness", false);
        element(1002, DTYPE_STRING, "File", false);
        element(1003, DTYPE_LONG, "Secret", true);
        element(1004, DTYPE_BUTTON, "Reload", false);
        // Or-ed in, so that flags already set by the caller survive.
        flags |= DESCFLAGS_DESC_LOADED;
        return true;
    }
};

// Paints one rectangle whose colour follows level. It does not notice a changed level by itself:
// the owner sets the field and asks for a redraw, as SwatchGui::SetData does.
class SwatchArea : public GeUserArea
{
public:
    Float level = 0.0;
    Bool GetMinSize(Int32& w, Int32& h) override
    {
        w = 32, h = 8;
        return true;
    }
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override
    {
        // Red rises and blue falls with level: 0.25 gives (0.25, 0.4, 0.75).
        DrawSetPen(Vector64(level, 0.4, 1.0 - level));
        DrawRectangle(x1, y1, x2, y2);
    }
};

// The plug-in's own GUI: a number field and a swatch; a changed field tells the parent.
class SwatchGui : public iCustomGui
{
public:
    SwatchGui(const BaseContainer& settings, CustomGuiData* plugin) : iCustomGui(settings, plugin) {}
    // area.level is the GUI's only stored value; the number field and GetData both take theirs
    // from it.
    SwatchArea area;
    // Count the runs of CreateLayout and InitValues on this instance.
    Int32 layouts = 0, inits = 0;
    Bool CreateLayout() override
    {
        ++layouts;
        GroupBegin(1000, BFH_SCALEFIT, 2, 0, String(), 0);
        AddEditNumber(1001, BFH_LEFT, 50, 0);
        AddUserArea(1002, BFH_SCALEFIT | BFV_SCALEFIT);
        // The gadget 1002 has to exist before the area can be attached to it.
        AttachUserArea(area, 1002);
        GroupEnd();
        return true;
    }
    Bool InitValues() override
    {
        ++inits;
        return SetFloat(1001, area.level);
    }
    // Takes the new number into area.level first, then sends it up with this GUI's id, so a parent
    // that calls GetData while handling the message reads the same value.
    Bool Command(Int32 gadget, const BaseContainer&) override
    {
        if (gadget != 1001)
            return true;
        GetFloat(1001, area.level);
        BaseContainer action(BFM_ACTION);
        action.SetInt32(BFM_ACTION_ID, id);
        action.SetFloat(BFM_ACTION_VALUE, area.level);
        SendParentMessage(action);
        return true;
    }
    Int32 CustomGuiWidth() override { return 120; }
    Int32 CustomGuiHeight() override { return 24; }
    // A value set from outside goes to the field and the swatch, but no message goes to the
    // parent; only an edit in Command reports itself.
    Bool SetData(const TriState<GeData>& data) override
    {
        area.level = data.GetValue().GetFloat();
        SetFloat(1001, area.level);
        area.Redraw();
        return true;
    }
    TriState<GeData> GetData() const override { return TriState<GeData>(GeData(area.level)); }
};

// Shared between SwatchGuiData and the tests: made and freed are equal once every GUI has been
// given back, and refuse makes Alloc fail on demand.
struct SwatchGuiCounts
{
    Int32 made = 0, freed = 0;
    bool refuse = false;
};
inline SwatchGuiCounts swatchCounts;

class SwatchGuiData : public CustomGuiData
{
public:
    Int32 GetId() override { return kSwatchGui; }
    // A refused GUI is not counted as made, so it needs no matching Free.
    iCustomGui* Alloc(const BaseContainer& settings) override
    {
        if (swatchCounts.refuse)
            return nullptr;
        ++swatchCounts.made;
        return new SwatchGui(settings, this);
    }
    void Free(iCustomGui* dialog, void* object) override
    {
        ++swatchCounts.freed;
        // Cast back to the type that Alloc created before it is deleted.
        delete static_cast<SwatchGui*>(dialog);
    }
};

// Registers the shader and the GUI the dialog needs, the GUI with its library block as plug-ins
// install it; once per session.
inline bool registerPanels()
{
    // Counts and the refuse switch start afresh with each registration.
    swatchCounts = SwatchGuiCounts();
    // Static because its address is handed to InstallLibrary and must stay valid after this
    // function returns.
    static BaseCustomGuiLib library;
    library = BaseCustomGuiLib();
    FillBaseCustomGui(library);
    // The chain stops at the first failure, so the GUI plug-in is registered, and its data object
    // created, only after its library is installed.
    return RegisterShaderPlugin(kPanelShader, String("Panel Shader"), 0, PanelShader::Alloc, String(), 0) &&
           InstallLibrary(kSwatchGui, &library, 1000, sizeof(library)) && RegisterCustomGuiPlugin(String("Swatch"), 0, new SwatchGuiData());
}

class PanelsDialog : public GeDialog
{
public:
    SimpleListView list;
    // The log of Command: gadget id and value of each action, in order of arrival.
    std::vector<std::pair<Int32, Float>> actions;

    Bool CreateLayout() override
    {
        SetTitle(String("Panels"));
        // Group 10 must allow weights, since InitValues loads column weights into it.
        GroupBegin(10, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0, String(), BFV_GRIDGROUP_ALLOW_WEIGHTS);
        BaseContainer folding;
        folding.SetBool(HostFourCC("fldg"), true);
        AddCustomGui(1121, CUSTOMGUI_DESCRIPTION, String(), BFH_SCALEFIT | BFV_SCALEFIT, 150, 70, folding);
        AddCustomGui(5000, CUSTOMGUI_HTMLVIEWER, String("HTML_WINDOW"), BFH_SCALEFIT | BFV_SCALEFIT, 100, 40, BaseContainer());
        GroupEnd();
        GroupBegin(20, BFH_SCALEFIT, 3, 0, String("Colours"), 0);
        AddColorChooser(1000, BFH_SCALEFIT, 40, 32, 9, BaseContainer());
        AddListView(1111, BFH_SCALEFIT | BFV_SCALEFIT, 100, 54);
        // Groups nest 20 > 30 > 31 here, so the three GroupEnd calls after the rows close the row
        // group, the scroll group and the colour group in that order.
        ScrollGroupBegin(30, BFH_SCALEFIT, 4252, 80, 54);
        GroupBegin(31, BFH_LEFT, 1, 0, String(), 0);
        for (Int32 i = 0; i < 6; ++i)
            AddStaticText(300 + i, BFH_LEFT, 0, 0, String("Row ") + String::IntToString(i), 0);
        GroupEnd();
        GroupEnd();
        GroupEnd();
        AddCustomGui(40, kSwatchGui, String("swatch"), BFH_SCALEFIT, 0, 0, BaseContainer());
        // Attached last, when list gadget 1111 exists; the result decides whether the layout
        // counts as created.
        return list.AttachListView(this, 1111);
    }
    Bool InitValues() override
    {
        BaseContainer layout;
        layout.SetInt32(HostFourCC("chck"), LV_COLUMN_CHECKBOX);
        layout.SetInt32(HostFourCC("name"), LV_COLUMN_TEXT);
        // The columns are set before the lines, whose values are stored under the same column ids.
        list.SetLayout(2, layout);
        const char* names[] = {"Studio", "Outdoor", "Night"};
        for (Int32 i = 0; i < 3; ++i)
        {
            BaseContainer line;
            line.SetString(HostFourCC("name"), String(names[i]));
            // Only the second line, "Outdoor", starts checked.
            line.SetBool(HostFourCC("chck"), i == 1);
            list.SetItem(i, line);
        }
        SetColorField(1000, Vector64(0.9, 0.45, 0.1), 1.0, 1.0, 0);
        BaseContainer weights;
        // One weight for each of the two columns of group 10, in consecutive slots: 65 for the
        // attribute panel, 35 for the HTML viewer.
        weights.SetInt32(GROUPWEIGHTS_PERCENT_W_CNT, 2);
        weights.SetFloat(GROUPWEIGHTS_PERCENT_W_VAL, 65.0);
        weights.SetFloat(GROUPWEIGHTS_PERCENT_W_VAL + 1, 35.0);
        return GroupWeightsLoad(10, weights);
    }
    Bool Command(Int32 id, const BaseContainer& msg) override
    {
        // A message without a value is logged with 0.0, the container's default.
        actions.emplace_back(id, msg.GetFloat(BFM_ACTION_VALUE));
        return true;
    }
};

} // namespace hosttest
