// A dialog for the host's drawing and input tests: a menu, a bitmap button, a combo box, a tree
// view and a user area that draws each kind of shape and runs a drag loop as plug-ins do.
#pragma once

#include <cmath>
#include <string>

#include "c4d.h"

namespace hosttest {

// A user area that draws every kind of shape and, on a press, polls the button until release.
class SketchArea : public GeUserArea
{
public:
    std::vector<std::pair<Int32, Int32>> dragged;  // area pixels
    // One row per input event, wheel and keyboard events included.
    std::vector<std::vector<Int32>> events;        // device, channel, value, qualifier
    // Stays -1 until the first press; after that it is 0 or QALT, so a test can tell "no press
    // yet" from "pressed without the key".
    Int32 fineBits = -1;
    // presses runs ahead of releases while a drag loop is still polling; the two are equal again
    // once InputEvent returns.
    Int32 presses = 0, releases = 0;
    Int32 doubleClicks = 0, panKeyPresses = 0, cursorQueries = 0;

    Bool GetMinSize(Int32& w, Int32& h) override
    {
        // Leaves room for the shapes below: the sprite, for one, ends at x = 130 + 32 = 162.
        w = 170, h = 90;
        return true;
    }

    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override
    {
        // Comes before the first shape so that all of them go to the off-screen buffer and the
        // area does not flicker.
        OffScreenOn();
        DrawSetPen(Vector64(0.15, 0.15, 0.2));
        DrawRectangle(x1, y1, x2, y2);
        DrawSetPen(Vector64(2.0, -1.0, 0.5));  // out of range: clamped to (1, 0, 0.5)
        DrawRectangle(6, 6, 45, 35);
        DrawSetPen(Vector64(0.2, 1.0, 0.3));
        DrawLine(6, 80, 160, 44);
        DrawSetTextCol(Vector64(1.0, 1.0, 0.8), COLOR_TRANS);
        DrawText(String("Zizuza 42"), 54, 6);
        AutoAlloc<BaseBitmap> sprite;
        sprite->Init(16, 16, 32);
        BaseBitmap* alpha = sprite->GetInternalChannel();
        for (Int32 y = 0; y < 16; ++y)
            for (Int32 x = 0; x < 16; ++x)
            {
                sprite->SetPixel(x, y, 40, 120, 255);
                // Spreads the 16 columns over the full alpha range: column 0 gives 0, column 15
                // gives 15 * 17 = 255.
                sprite->SetAlphaPixel(alpha, x, y, x * 17);
            }
        // Draws the 16 x 16 source at 32 x 32, so scaling and alpha are exercised together.
        DrawBitmap(sprite, 130, 6, 32, 32, 0, 0, 16, 16, 0);
        DrawSetPen(Vector64(1.0, 0.7, 0.1));
        // x, y pairs, three to a segment: two control points and an end. From (56, 60) the curve
        // runs to (120, 50) and on to (110, 80).
        const Float curve[] = {70, 30, 100, 90, 120, 50, 140, 20, 150, 80, 110, 80};
        DrawBezier(56, 60, curve, 12, false, false);
        // Set last, as the region would also cut the shapes drawn after it.
        SetClippingRegion(0, 0, 20, 20);
        DrawSetPen(Vector64(std::nan(""), 1.0, 1.0));  // NaN reads as 0
        DrawRectangle(0, 0, 60, 60);  // clipped to 20 by 20
    }

    Bool InputEvent(const BaseContainer& msg) override
    {
        // Recorded before the filter below, so events that start no drag are seen too.
        events.push_back({msg.GetInt32(BFM_INPUT_DEVICE), msg.GetInt32(BFM_INPUT_CHANNEL), msg.GetInt32(BFM_INPUT_VALUE),
                          msg.GetInt32(BFM_INPUT_QUALIFIER)});
        if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE || msg.GetInt32(BFM_INPUT_CHANNEL) == BFM_INPUT_MOUSEWHEEL)
            return true;
        doubleClicks += msg.GetBool(BFM_INPUT_DOUBLECLICK) ? 1 : 0;
        panKeyPresses += IsHotkeyDown(13563) ? 1 : 0;  // the host's view pan key
        BaseContainer keys;
        GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL_QUALIFIERS, keys);
        fineBits = keys.GetInt32(BFM_INPUT_QUALIFIER) & QALT;
        // As the plug-in's drags do: poll until the button reports release.
        ++presses;
        const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
        BaseContainer state;
        // Polls the channel that was pressed, so another button cannot end or prolong the drag.
        // The loop also ends when the state can't be read. The sample that reports release is not
        // added to dragged.
        while (GetInputState(BFM_INPUT_MOUSE, channel, state) && state.GetInt32(BFM_INPUT_VALUE) != 0)
        {
            Int32 x = Int32(state.GetFloat(BFM_INPUT_X)), y = Int32(state.GetFloat(BFM_INPUT_Y));
            // Converts in place to the area's own pixels, which is what dragged holds.
            Global2Local(&x, &y);
            dragged.emplace_back(x, y);
        }
        ++releases;
        return true;
    }

    Int32 Message(const BaseContainer& msg, BaseContainer&) override
    {
        // Only counts the query; returning 0 leaves the cursor to the host.
        cursorQueries += msg.GetId() == BFM_GETCURSORINFO ? 1 : 0;
        return 0;
    }
};

// A small tree of named entries, as the plug-in's texture and node lists are.
struct SketchEntry
{
    // The name is not owned; down is the first child and next the following sibling, null where
    // there is none.
    const char* name;
    bool opened;
    SketchEntry* down;
    SketchEntry* next;
};

// The host hands entries back as void pointers. The root given to SetRoot is itself the first
// visible entry, so its siblings show at the top level as well.
class SketchTree : public TreeViewFunctions
{
public:
    void* GetFirst(void* root, void*) override { return root; }
    void* GetDown(void*, void*, void* obj) override { return entry(obj)->down; }
    void* GetNext(void*, void*, void* obj) override { return entry(obj)->next; }
    Bool IsOpened(void*, void*, void* obj) override { return entry(obj)->opened; }
    // Selection is fixed by name, so clicks don't change it.
    Bool IsSelected(void*, void*, void* obj) override { return std::string(entry(obj)->name) == "Noise"; }
    String GetName(void*, void*, void* obj) override { return String(entry(obj)->name); }
    Int32 GetColumnWidth(void*, void*, void*, Int32, GeUserArea*) override { return 14; }
    void DrawCell(void*, void*, void*, Int32, DrawInfo* info, const GeData&) override
    {
        info->frame->DrawSetPen(Vector64(0.3, 0.6, 1.0));
        info->frame->DrawRectangle(info->xpos + 2, info->ypos + 3, info->xpos + 11, info->ypos + 12);
    }

private:
    static SketchEntry* entry(void* obj) { return static_cast<SketchEntry*>(obj); }
};

class SketchDialog : public GeDialog
{
public:
    SketchArea area;
    SketchTree treeFunctions;
    // The four entries form Material (open) holding Diffuse and Noise, with Light beside Material.
    // They point at each other inside the dialog, so the dialog must stay at its address.
    SketchEntry noise {"Noise", false, nullptr, nullptr};
    SketchEntry diffuse {"Diffuse", false, nullptr, &noise};
    SketchEntry light {"Light", false, nullptr, nullptr};
    SketchEntry material {"Material", true, &diffuse, &light};

    Bool CreateLayout() override
    {
        SetTitle(String("Sketch"));
        MenuFlushAll();
        MenuSubBegin(String("File"));
        MenuAddString(501, String("Show Alpha"));
        MenuSubEnd();
        MenuSubBegin(String("View"));
        MenuAddString(502, String("Fit"));
        MenuSubEnd();
        MenuFinished();
        // Two columns: the button and the combo box make the first row, the tree and the user area
        // the second.
        GroupBegin(100, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0, String("Material"), 0);
        AutoAlloc<BaseBitmap> icon;
        icon->Init(16, 16, 24);
        icon->Clear(230, 120, 30);
        BaseContainer toggle;
        toggle.SetBool(BITMAPBUTTON_TOGGLE, true);
        auto* button = static_cast<BitmapButtonCustomGui*>(AddCustomGui(104, CUSTOMGUI_BITMAPBUTTON, String(), 0, 24, 24, toggle));
        // true asks for a copy of the image, as the icon is freed when CreateLayout returns.
        button->SetImage(icon, true);
        AddComboBox(101, BFH_SCALEFIT);
        AddChild(101, 0, String("Diffuse"));
        AddChild(101, 1, String("Glossy"));
        auto* tree = static_cast<TreeViewCustomGui*>(AddCustomGui(106, CUSTOMGUI_TREEVIEW, String("Nodes"), BFH_SCALEFIT | BFV_SCALEFIT, 80, 90, BaseContainer()));
        BaseContainer layout;
        layout.SetInt32('icon', LV_USER);
        layout.SetInt32('tree', LV_TREE);
        tree->SetLayout(2, layout);
        // The tree keeps working on these members after the layout is built, so they belong to the
        // dialog and are not locals.
        tree->SetRoot(&material, &treeFunctions, nullptr);
        AddUserArea(105, BFH_SCALEFIT | BFV_SCALEFIT);
        AttachUserArea(area, 105);
        GroupEnd();
        return true;
    }
    // Selects "Glossy", the entry added with id 1.
    Bool InitValues() override { return SetInt32(101, 1); }
    Bool Command(Int32 id, const BaseContainer&) override
    {
        // Menu entries and gadgets land in the same list, in the order they were used.
        commands.push_back(id);
        return true;
    }

    std::vector<Int32> commands;
};

} // namespace hosttest
