// Dialogs, held headless: a dialog builds its gadget tree and keeps its gadgets' values; the
// host records how it was opened and delivers its messages. Every call belongs to the main
// thread; a call from elsewhere is a broken rule and does nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "BaseContainer.h"
#include "GeUserArea.h"

class GeDialog;
class BaseBitmap;
class HostWindow;
class iCustomGui;

enum class GadgetKind : Int32 {
    Root, Group, ScrollGroup, TabGroup, MenuLine, StaticText, EditText, MultiLineText, EditNumber, EditNumberArrows,
    EditSlider, Slider, Button, Checkbox, RadioGroup, ComboBox, PopupButton, SeparatorH, SeparatorV, ColorField, CustomGui,
    UserArea, ListView, ColorChooser,
};

// A value as a GUI shows it for one or several objects: tri when they do not agree.
template <class T>
class TriState
{
public:
    TriState() = default;
    TriState(const T& value) : value_(value), populated_(true) {}
    void Add(const T& value)
    {
        if (!populated_)
            value_ = value, populated_ = true;
        else if (!(value == value_))
            tri_ = true;
    }
    const T& GetValue() const { return value_; }
    Bool GetTri() const { return tri_; }
    Bool IsPopulated() const { return populated_; }

private:
    T value_ {};
    Bool populated_ = false;
    Bool tri_ = false;
};

// One gadget of a dialog's tree. Custom GUIs derive from it, so the pointer AddCustomGui
// returns is the GUI's own class.
class C4DGadget
{
public:
    virtual ~C4DGadget();

    Int32 id = 0;
    GadgetKind kind = GadgetKind::Root;
    Int32 flags = 0;
    Int32 initw = 0, inith = 0;
    Int32 columns = 0, rows = 0;
    Int32 styleFlags = 0;  // group, edit, colour, scroll or tab flags as given
    // Label, title or button text; of a number field the text set over its number (empty: the
    // number is shown in its format).
    String text;
    Int32 format = 0;  // a number field's format (FORMAT_FLOAT ...)
    Int32 customGuiId = 0;
    BaseContainer settings;
    GeData value;
    Float minimum = 0.0, maximum = 0.0, step = 0.0;
    Bool enabled = true;
    Bool hidden = false;
    std::vector<std::pair<Int32, String>> entries;  // combo, radio and popup entries
    GeUserArea* userArea = nullptr;
    C4DGadget* parent = nullptr;
    std::vector<std::unique_ptr<C4DGadget>> children;
    // A group's weights as loaded or dragged by the user (empty: the layout shares the room).
    std::vector<Float> weights;
    // Host side, from the last picture: a weighted group's column (or row) sizes; a scroll
    // group's position, the part of it shown and the size of what it holds.
    std::vector<Int32> trackSizes;
    Int32 scrollX = 0, scrollY = 0;
    Int32 viewW = 0, viewH = 0, contentW = 0, contentH = 0;

    // Depth first, this gadget first; null when none has the id.
    C4DGadget* Find(Int32 gadgetId);
    // Of a tab group: the page it shows, the one its value names (the first shown page when
    // the value names none of its pages); null for other gadgets and empty groups.
    C4DGadget* ShownPage() const;
    // The plug-in's own GUI this gadget holds (see iCustomGui.h); null for the host's gadgets.
    virtual iCustomGui* HostHeldGui() const { return nullptr; }
};

class BaseCustomGui : public C4DGadget
{
public:
    virtual Bool SetData(const TriState<GeData>& data)
    {
        value = data.GetValue();
        return true;
    }
    virtual TriState<GeData> GetData() const { return TriState<GeData>(value); }
    // Host side: GUIs the host draws as labelled fields give a title and their fields
    // (label, value); a GUI without a title draws as a field with its name.
    virtual String HostTitle() const { return String(); }
    virtual std::vector<std::pair<String, String>> HostFields() const { return {}; }
};

// The bitmap button (1000479): images per state and the toggle state, kept for drawing later.
// A press of a button whose settings ask for a toggle (BITMAPBUTTON_TOGGLE) flips the state.
class BitmapButtonCustomGui : public BaseCustomGui
{
public:
    ~BitmapButtonCustomGui() override;
    // A bitmap is copied; a file is read for drawing and its name kept (a file that does not
    // read leaves the state without an image). The second state is the pressed one.
    void SetImage(BaseBitmap* bmp, Bool copyBitmap = true, Bool secondState = false);
    void SetImage(const Filename& file, Bool copyBitmap = true, Bool secondState = false);
    void SetToggleState(Bool on) { value = GeData(Int32(on ? 1 : 0)); }
    Bool GetToggleState() const { return value.GetBool(); }
    void SetTooltip(const String& tip) { settings.SetString(0x74746970, tip); }

    Filename imageFile[2];
    BaseBitmap* image[2] = {nullptr, nullptr};
};

// Host side: the text a number field shows for its value in its format, and the user area
// whose place in the last picture holds (x, y) (also inside a plug-in GUI), or null.
String HostNumberText(const C4DGadget& g);
GeUserArea* HostAreaAt(const C4DGadget& root, Int32 x, Int32 y);

// Host side: where the last picture of a dialog put one of its gadgets (or of a plug-in GUI in
// it: the owner is then that GUI), or the tab of a tab group's page (the header of a cycle).
struct HostPlacedGadget
{
    const C4DGadget* gadget = nullptr;
    HostRect rect;
    GeDialog* owner = nullptr;
    bool tab = false;
};

// The arguments of the last GeDialog::Open.
struct DialogOpenArgs
{
    Int32 type = 0, pluginId = 0, x = 0, y = 0, width = 0, height = 0, subId = 0;
};

class GeDialog
{
public:
    GeDialog();
    virtual ~GeDialog();
    GeDialog(const GeDialog&) = delete;
    GeDialog& operator=(const GeDialog&) = delete;

    virtual Bool CreateLayout() { return true; }
    virtual Bool InitValues() { return true; }
    virtual Bool CoreMessage(Int32 id, const BaseContainer& msg) { return true; }
    virtual Bool Command(Int32 id, const BaseContainer& msg) { return true; }
    // False lets the dialog close.
    virtual Bool AskClose() { return false; }
    virtual void Timer(const BaseContainer& msg) {}
    virtual void DestroyWindow() {}
    // The host's default: an action message ('bACT') goes to Command with the sender's id
    // ('meid'); the answer is then 1, else 0.
    virtual Int32 Message(const BaseContainer& msg, BaseContainer& result);
    // A sub-dialog (a custom GUI of the plug-in's) sends to the dialog that holds it; false
    // for a dialog that nobody holds.
    Bool SendParentMessage(const BaseContainer& msg);

    // The first open builds the layout (CreateLayout, then InitValues). A modal type (10, 11)
    // runs the session's script for the dialog and returns once it is closed; without a script
    // it closes at once.
    Bool Open(Int32 dlgtype, Int32 pluginid, Int32 xpos = -1, Int32 ypos = -1, Int32 defaultw = 0, Int32 defaulth = 0, Int32 subid = 0);
    // Opens the dialog as the host's saved layout holds it (recorded like Open, type 20).
    Bool RestoreLayout(Int32 pluginid, Int32 subid, void* secret);
    // Asks AskClose; true when the dialog closed.
    Bool Close();
    Bool IsOpen() const { return open_; }
    Bool IsVisible() const { return open_; }
    void KillEvents();
    Bool SetTitle(const String& title);
    String GetTitle() const { return title_; }
    // True the first time the dialog sees this broadcast.
    Bool CheckCoreMessage(const BaseContainer& msg);
    // From another thread the request is handed to the main loop.
    void SetTimer(Int32 ms);
    Bool LayoutChanged(Int32 id);
    Bool LayoutFlushGroup(Int32 id);
    Bool Activate(Int32 id);
    Bool Enable(Int32 id, Bool enabled);
    Bool IsEnabled(Int32 id);
    Bool HideElement(Int32 id, Bool hide);
    // Stand-in choice: 8 pixels per character.
    Int32 SizeChr(Int32 characters) const { return characters * 8; }

    Bool GroupBegin(Int32 id, Int32 flags, Int32 cols, Int32 rows, const String& title, Int32 groupflags, Int32 initw = 0, Int32 inith = 0);
    Bool GroupEnd();
    Bool GroupBorder(UInt32 borderstyle);
    Bool GroupBorderNoTitle(UInt32 borderstyle);
    Bool GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom);
    Bool GroupSpace(Int32 spacex, Int32 spacey);
    // The weights of a group that allows them (group flag BFV_GRIDGROUP_ALLOW_WEIGHTS): the
    // count under GROUPWEIGHTS_PERCENT_W_CNT, then one weight per column of a group with more
    // than one column, else per row. Saved weights are those loaded or dragged last; before
    // any, the tracks' pixel sizes in the dialog's picture (stand-in choice). A weight of 0
    // collapses its column; columns past the loaded count keep their minimum size.
    Bool GroupWeightsSave(Int32 id, BaseContainer& weights);
    Bool GroupWeightsLoad(Int32 id, const BaseContainer& weights);
    Bool ScrollGroupBegin(Int32 id, Int32 flags, Int32 scrollflags, Int32 initw = 0, Int32 inith = 0);
    // Its pages are the groups in it; SetInt32 with a page's id shows that page (the first one
    // before), GetInt32 answers the page shown. TAB_CYCLE chooses the page from a drop-down.
    Bool TabGroupBegin(Int32 id, Int32 flags, Int32 tabtype = 0);
    // A group at the right end of the menu row (ended by GroupEnd); its gadgets get the room
    // the menu titles leave, and what does not fit is cut.
    Bool GroupBeginInMenuLine();
    C4DGadget* AddStaticText(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name, Int32 borderstyle);
    C4DGadget* AddEditText(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0, Int32 editflags = 0);
    C4DGadget* AddMultiLineEditText(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0, Int32 style = 0);
    C4DGadget* AddEditNumber(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
    C4DGadget* AddEditNumberArrows(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
    C4DGadget* AddEditSlider(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
    C4DGadget* AddSlider(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
    C4DGadget* AddButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name);
    C4DGadget* AddCheckbox(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name);
    C4DGadget* AddRadioGroup(Int32 id, Int32 flags, Int32 columns = 1, Int32 rows = 0);
    // An entry of the combo box, radio group or popup button with the id.
    Bool AddChild(Int32 id, Int32 subid, const String& child);
    Bool FreeChildren(Int32 id);
    C4DGadget* AddComboBox(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0, Bool specialalign = false);
    C4DGadget* AddPopupButton(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
    C4DGadget* AddSeparatorH(Int32 initw, Int32 flags = BFH_FIT);
    C4DGadget* AddSeparatorV(Int32 inith, Int32 flags = BFV_FIT);
    C4DGadget* AddColorField(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0, Int32 colorflags = 0);
    // The host's colour chooser: a swatch and a bar per channel; its colour and brightness are
    // set and read as a colour field's. The layout flags and settings are kept.
    C4DGadget* AddColorChooser(Int32 id, Int32 flags, Int32 initw, Int32 inith, Int32 layoutflags, const BaseContainer& settings);
    // The host's GUIs are held as their classes (BitmapButtonCustomGui, TreeViewCustomGui,
    // DescriptionCustomGui, HtmlViewerCustomGui); a GUI the plug-in registered is made by its
    // registration and returned as the plug-in's class (iCustomGui.h), null with a console line
    // when it could not be made; other ids keep their settings and value in a BaseCustomGui.
    C4DGadget* AddCustomGui(Int32 id, Int32 pluginid, const String& name, Int32 flags, Int32 minw, Int32 minh, const BaseContainer& customdata);
    C4DGadget* AddUserArea(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
    Bool AttachUserArea(GeUserArea& ua, Int32 id, Int32 userareaflags = 0);
    C4DGadget* AddListView(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
    // The custom GUI gadget with the id, null when the id names none of that plug-in.
    C4DGadget* FindCustomGui(Int32 id, Int32 pluginid);

    // During a drag message: the dragged object and its drag type; false outside one.
    Bool GetDragObject(const BaseContainer& msg, Int32* type, void** object);
    // The pointer shape the drag shows (recorded as "drag destination").
    Bool SetDragDestination(Int32 cursor, Int32 gadgetid = 0);

    Bool MenuFlushAll();
    Bool MenuSubBegin(const String& title);
    Bool MenuSubEnd();
    Bool MenuAddCommand(Int32 cmdid);
    Bool MenuAddString(Int32 id, const String& string);
    Bool MenuAddSeparator();
    Bool MenuFinished();
    // Sets the entry's enabled state and check mark (recorded as "GeDialog::MenuInitString");
    // false when the menu has no such entry.
    Bool MenuInitString(Int32 id, Bool enabled, Bool value);

    Bool SetInt32(Int32 id, Int32 value, Int32 min = -2147483647 - 1, Int32 max = 2147483647, Int32 step = 1);
    Bool GetInt32(Int32 id, Int32& value) const;
    // A number field shows the value in its format (FORMAT_METER adds " m"); the second range,
    // the quadratic scale and the tri-state are kept as given (stand-in choice: not drawn).
    Bool SetFloat(Int32 id, Float value, Float min = -1e308, Float max = 1e308, Float step = 1.0, Int32 format = FORMAT_FLOAT,
                  Float min2 = 0.0, Float max2 = 0.0, Bool quadscale = false, Bool tristate = false);
    Bool GetFloat(Int32 id, Float& value) const;
    Bool SetBool(Int32 id, Bool value);
    Bool GetBool(Int32 id, Bool& value) const;
    // Of a number field: the text it shows over its number, which keeps its value.
    Bool SetString(Int32 id, const String& value);
    Bool GetString(Int32 id, String& value) const;
    Bool SetColorField(Int32 id, const Vector64& color, Float brightness, Float maxbrightness, Int32 flags);
    Bool GetColorField(Int32 id, Vector64& color, Float& brightness) const;

    // Host side, for the session and tests.
    const C4DGadget& HostRoot() const { return *root_; }
    C4DGadget* HostGadget(Int32 id) const { return root_->Find(id); }
    const BaseContainer& HostMenu() const { return menu_; }
    // The check mark of the menu entry: 1 checked, 0 not, -1 when the menu has no such entry;
    // a disabled entry adds 2.
    Int32 HostMenuCheck(Int32 id) const;
    const DialogOpenArgs& HostOpenArgs() const { return openArgs_; }
    Int32 HostOpenCount() const { return openCount_; }
    Int32 HostTimer() const { return timerMs_; }
    // The dialog's picture: the gadget tree laid out in the size Open asked for (at least the
    // layout's minimum) and painted in the host's theme, user areas by Sized then DrawMsg.
    std::unique_ptr<HostCanvas> HostPaint();
    // The picture as a PNG in the sandbox; false (with a console line) when refused or failed.
    bool HostSavePng(const Filename& file);
    // Where the gadget with the id lay in the last picture; empty when it was not laid out.
    HostRect HostGadgetRect(Int32 id) const;
    // A sub-dialog learns where its gadgets lay in its parent's picture.
    void HostSetLayout(std::vector<std::pair<Int32, HostRect>> laidOut) { laidOut_ = std::move(laidOut); }
    // The X window the dialog is shown in (0 when the session shows none).
    unsigned long HostWindowId() const;
    bool HostWindowMapped() const;
    // What the dialog's real window shows, read back from the display, as a PNG in the sandbox;
    // false (with a console line) without a mapped window or when refused or failed.
    bool HostSaveWindowPng(const Filename& file);
    // A drag over the dialog as the user makes it: Message with a drag-receive container (the
    // pointer in screen pixels, finished on the drop); the dialog's answer.
    Int32 HostDrag(Int32 type, void* object, Int32 x, Int32 y, bool drop);
    // The host asks for the cursor information at (x, y) of the dialog's window (which lies at
    // the screen's origin): the user area there hears it first, then the dialog; the answer is
    // the area's result when it gave one (an id), else the dialog's.
    BaseContainer HostCursorInfo(Int32 x, Int32 y);
    // A user area of the dialog asked to be drawn again.
    void HostAreaRedrawn(GeUserArea& area);
    // The user drags a weighted group's separators to these weights: Message then hears
    // BFM_WEIGHTS_CHANGED with the group's id under BFM_ACTION_ID.
    Bool HostDragWeights(Int32 id, const std::vector<Float>& weights);
    // The user scrolls the scroll group by (dx, dy) pixels, kept inside what it holds; false
    // for an id that names no scroll group.
    Bool HostScroll(Int32 id, Int32 dx, Int32 dy);
    // The wheel at (x, y) of the dialog's picture scrolls the innermost scroll group there;
    // false when none lies there.
    Bool HostWheel(Int32 x, Int32 y, Int32 delta);
    // The user changes a gadget: the value is set, then Message hears the action message
    // (BFM_ACTION: the id under BFM_ACTION_ID, the value under BFM_ACTION_VALUE), which the
    // default Message hands to Command(id); the answer is whether that took it.
    Bool HostSetValueAndCommand(Int32 id, const GeData& value);
    // The user presses a gadget: a check box or a toggling bitmap button flips its state, then
    // the action message carries the gadget's value as above; false (and no message) for a
    // gadget that is missing, disabled or hidden.
    Bool HostPress(Int32 id);
    // A click at (x, y) of the last picture: presses the button, check box or bitmap button
    // there, presses the tree view's row there, or shows the tab page whose tab lies there (then
    // Command of the tab group); false when none lies there.
    Bool HostClick(Int32 x, Int32 y);
    // The menu entry with the id is picked: a string entry reaches Command(id); a command entry
    // runs the command. False when the menu has no such entry or it is disabled.
    Bool HostPickMenu(Int32 id);
    static std::vector<GeDialog*> HostOpenDialogs();
    static void HostDeliverCore(Int32 id, const BaseContainer& msg);
    // The script a session runs for the next modal dialog; it closes the dialog when done.
    static void HostSetModalScript(std::function<void(GeDialog&)> script);
    // Builds the dialog as a sub-dialog of parent: its layout, then its values.
    Bool HostBuildInside(GeDialog& parent);
    GeDialog* HostParent() const { return parent_; }
    // Tells this dialog from a later one at the same address.
    Int64 HostSerial() const { return liveSerial_; }

private:
    C4DGadget* add(GadgetKind kind, Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& text = String(), C4DGadget* made = nullptr);
    Bool begin(GadgetKind kind, Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& title);
    bool onMain(const char* what) const;
    void releaseWindow();
    // The gadget with the id on the main thread; null elsewhere (a broken rule) or when none has it.
    C4DGadget* gadget(Int32 id, const char* what) const;
    Bool setValue(Int32 id, const char* what, const GeData& value, Float min, Float max, Float step);
    Bool deliverAction(Int32 id, const GeData& value);

    std::unique_ptr<C4DGadget> root_;
    C4DGadget* current_;
    BaseContainer menu_;
    std::vector<BaseContainer*> menuStack_;
    String title_;
    bool open_ = false;
    bool built_ = false;
    bool eventsKilled_ = false;
    Int32 openCount_ = 0;
    Int32 timerMs_ = 0;
    Int64 lastSerial_ = 0;
    DialogOpenArgs openArgs_;
    std::vector<std::pair<Int32, HostRect>> laidOut_;
    std::vector<HostPlacedGadget> placed_;  // in painting order: the innermost last
    std::unique_ptr<HostWindow> window_;
    GeDialog* parent_ = nullptr;
    Int64 liveSerial_ = 0;
    Int32 dragType_ = 0;
    void* dragObject_ = nullptr;
};
