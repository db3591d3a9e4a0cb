/*
 * Keeps a dialog as a tree of gadgets and drives it the way a host would. The Add and Begin calls
 * hang gadgets under current_, the group being filled, and GroupEnd steps back to its parent;
 * setters and getters then look a gadget up by id. Clicks, presses and menu picks come in through
 * the Host calls: a gadget change is stored first and then sent as a BFM_ACTION message through
 * Message to Command. Open puts the dialog on a shared list from which core messages are
 * delivered, and closing or destroying it takes it off again. Building and setting go through
 * onMain and do nothing when it refuses.
 */
#include "GeDialog.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "BaseBitmap.h"
#include "DescriptionCustomGui.h"
#include "HostIds.h"
#include "HostLiveSet.h"
#include "HostState.h"
#include "HostTheme.h"
#include "HostWindow.h"
#include "HtmlViewerCustomGui.h"
#include "PluginRegistry.h"
#include "SimpleListView.h"
#include "iCustomGui.h"
#include "MainLoop.h"
#include "TreeView.h"

namespace {

// The list is built at first use, so it does not depend on the order in which globals are set up.
// It does not own the dialogs: Open adds a pointer, and Close, the end of a modal Open and the
// destructor take it out.
std::vector<GeDialog*>& openDialogs()
{
    static std::vector<GeDialog*> dialogs;
    return dialogs;
}

// One script waits here for the next modal dialog. HostSetModalScript fills the slot and a modal
// Open empties it, so a script answers one dialog and has to be set again for another.
std::function<void(GeDialog&)>& modalScript()
{
    static std::function<void(GeDialog&)> script;
    return script;
}

// These two types run from start to end inside Open; a dialog of another type stays open after
// Open has returned.
bool isModal(Int32 type)
{
    return type == DLG_TYPE_MODAL || type == DLG_TYPE_MODAL_RESIZEABLE;
}

// Number fields hold two things: the number in value and, if SetString was called, a text shown
// over it. Setters and getters ask here whether that overlay has to be cleared or read.
bool isNumberField(const C4DGadget& g)
{
    return g.kind == GadgetKind::EditNumber || g.kind == GadgetKind::EditNumberArrows || g.kind == GadgetKind::EditSlider ||
           g.kind == GadgetKind::Slider;
}

// A custom GUI's value is its own (GetData, SetData); every other gadget keeps its value.
GeData valueOf(const C4DGadget& g)
{
    if (g.kind == GadgetKind::CustomGui)
        return static_cast<const BaseCustomGui&>(g).GetData().GetValue();
    // A tab group reports the page really shown, not the stored id. A group whose chosen page is
    // hidden therefore gives its first visible page, and 0 when no page is visible.
    if (g.kind == GadgetKind::TabGroup)
        return GeData(Int32(g.ShownPage() ? g.ShownPage()->id : 0));
    return g.value;
}

// Counterpart of valueOf. For a tab group this stores the id of the wanted page; whether that page
// can be shown is decided on reading, in ShownPage.
void store(C4DGadget& g, const GeData& value)
{
    if (g.kind == GadgetKind::CustomGui)
        static_cast<BaseCustomGui&>(g).SetData(TriState<GeData>(value));
    else
        g.value = value;
}

// Visits a gadget before its children. The child lists are walked in place, so f must not add or
// remove gadgets in a list being walked. A plug-in GUI held by a gadget is not entered;
// HostBuildInside runs this over its tree separately.
void forEachGadget(C4DGadget& g, const std::function<void(C4DGadget&)>& f)
{
    f(g);
    for (auto& c : g.children)
        forEachGadget(*c, f);
}

} // namespace

C4DGadget::~C4DGadget() = default;

// Searches depth first in the order the gadgets were added, so with a repeated id the first one
// wins. The root is passed over, so its own id is never an answer. Separators and menu lines carry
// id 0, and a search for 0 gives the first of them.
C4DGadget* C4DGadget::Find(Int32 gadgetId)
{
    if (id == gadgetId && kind != GadgetKind::Root)
        return this;
    for (auto& c : children)
        if (C4DGadget* g = c->Find(gadgetId))
            return g;
    return nullptr;
}

// The stored id counts only if it names a visible child; otherwise the first visible page is
// taken. With page 10 hidden and pages 11 and 12 visible, a value of 12 shows 12, while a value of
// 10, or no integer value at all, shows 11. Null means no visible page, or not a tab group.
C4DGadget* C4DGadget::ShownPage() const
{
    if (kind != GadgetKind::TabGroup)
        return nullptr;
    C4DGadget* first = nullptr;
    for (const auto& c : children)
    {
        if (c->hidden)
            continue;
        if (value.GetType() == GeData::DA_LONG_ID && c->id == value.GetInt32())
            return c.get();
        if (first == nullptr)
            first = c.get();
    }
    return first;
}

// Both images belong to the gadget: they are clones or bitmaps it allocated itself, never the
// caller's.
BitmapButtonCustomGui::~BitmapButtonCustomGui()
{
    for (BaseBitmap*& b : image)
        BaseBitmap::Free(b);
}

// A clone is kept whatever copyBitmap says, so the caller remains the owner of bmp. A null bmp
// empties the slot for that state.
void BitmapButtonCustomGui::SetImage(BaseBitmap* bmp, Bool copyBitmap, Bool secondState)
{
    BaseBitmap*& slot = image[secondState ? 1 : 0];
    BaseBitmap::Free(slot);
    slot = bmp ? bmp->GetClone() : nullptr;
}

// The file name is remembered even when loading fails; the bitmap allocated for it is freed in
// that case.
void BitmapButtonCustomGui::SetImage(const Filename& file, Bool copyBitmap, Bool secondState)
{
    const Int32 state = secondState ? 1 : 0;
    imageFile[state] = file;
    BaseBitmap::Free(image[state]);
    image[state] = BaseBitmap::Alloc();
    if (image[state]->Init(file) != IMAGERESULT_OK)
        BaseBitmap::Free(image[state]);
}

// An integer value, or any value under FORMAT_INT, is written as an integer. Beyond that only a
// float gives text, and an unset value gives an empty string. FORMAT_METER adds the unit and does
// not convert the number.
String HostNumberText(const C4DGadget& g)
{
    const GeData& v = g.value;
    if (v.GetType() == GeData::DA_LONG_ID || g.format == FORMAT_INT)
        return String::IntToString(v.GetInt32());
    if (v.GetType() != GeData::DA_REAL_ID)
        return String();
    const String number = String::FloatToString(v.GetFloat());
    return g.format == FORMAT_METER ? number + String(" m") : number;
}

// Finds the user area under a point in window coordinates. A hidden gadget hides everything below
// it, a held plug-in GUI is searched through its own root, and a tab group only through its shown
// page, so an area on a page not shown can't be hit.
GeUserArea* HostAreaAt(const C4DGadget& g, Int32 x, Int32 y)
{
    if (g.hidden)
        return nullptr;
    if (g.kind == GadgetKind::UserArea && g.userArea && g.userArea->HostRectInWindow().contains(x, y))
        return g.userArea;
    if (const iCustomGui* held = g.HostHeldGui())
        return HostAreaAt(held->HostRoot(), x, y);
    if (g.kind == GadgetKind::TabGroup)
        return g.ShownPage() ? HostAreaAt(*g.ShownPage(), x, y) : nullptr;
    for (const auto& c : g.children)
        if (GeUserArea* a = HostAreaAt(*c, x, y))
            return a;
    return nullptr;
}

// current_ begins at the root, so gadgets added before any group land at the top level. The live
// serial lets queued work tell this dialog from a later one at the same address, which the pointer
// alone could not do.
GeDialog::GeDialog() : root_(std::make_unique<C4DGadget>()), current_(root_.get())
{
    liveSerial_ = HostLiveSet<GeDialog>::add(this);
    menu_.SetId(MENURESOURCE_SUBMENU);
}

// The dialog leaves the live set first, so a timer request still waiting in the main loop finds it
// gone. AskClose and DestroyWindow are not called on this path.
GeDialog::~GeDialog()
{
    HostLiveSet<GeDialog>::remove(this, liveSerial_);
    auto& open = openDialogs();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    MainLoop::get().forgetDialog(this);
    releaseWindow();
}

void GeDialog::releaseWindow()
{
    if (!window_ || !window_->dispatching())
    {
        window_.reset();
        return;
    }
    // Closed from inside one of the window's own events: the window goes once that event's
    // handling has returned to the main loop.
    window_->orphan();
    // The lambda has an empty body because holding the window is its whole job: the window is
    // destroyed with the last copy of the lambda. A shared_ptr keeps the lambda copyable, which a
    // captured unique_ptr would not.
    std::shared_ptr<HostWindow> later(window_.release());
    MainLoop::get().postCall([later] {});
}

bool GeDialog::onMain(const char* what) const
{
    return HostState::get().requireMainThread(what);
}

// Builds the layout once per object, then fills in the values each time the dialog goes from
// closed to open. A dialog closed and opened again keeps its gadgets and menu, but InitValues runs
// anew. A modal dialog has already ended when this returns.
Bool GeDialog::Open(Int32 dlgtype, Int32 pluginid, Int32 xpos, Int32 ypos, Int32 defaultw, Int32 defaulth, Int32 subid)
{
    if (!onMain("GeDialog::Open"))
        return false;
    // The arguments, the count and the record are taken before anything can fail, so an Open whose
    // CreateLayout refuses is counted as well.
    openArgs_ = DialogOpenArgs {dlgtype, pluginid, xpos, ypos, defaultw, defaulth, subid};
    ++openCount_;
    HostState::get().record("GeDialog::Open", {dlgtype, pluginid, xpos, ypos, defaultw, defaulth, subid}, title_.GetStdString());
    eventsKilled_ = false;
    // built_ is set before CreateLayout runs, so code called from there sees it as true. A refusal
    // sets it back, and the next Open calls CreateLayout again.
    if (!built_)
    {
        built_ = true;
        if (!CreateLayout())
        {
            built_ = false;
            return false;
        }
    }
    // Opening a dialog that is already open must not list it twice, or it would hear core messages
    // twice, and must not run InitValues over values the user has changed. User areas come after
    // the dialog's own InitValues.
    if (!open_)
    {
        open_ = true;
        openDialogs().push_back(this);
        InitValues();
        forEachGadget(*root_, [](C4DGadget& g) {
            if (g.userArea)
                g.userArea->InitValues();
        });
    }
    // Without a display to show on, the dialog works with no window at all, which is why window_
    // is tested wherever it is used. A window that already exists is kept.
    if (!isModal(dlgtype) && !window_ && !HostState::get().showDisplay.empty())
        window_ = HostWindow::open(*this, HostState::get().showDisplay);
    if (isModal(dlgtype))
    {
        std::function<void(GeDialog&)> script;
        // The script is taken out of the slot before it runs. A script that opens another modal
        // dialog, or sets a script for the next one, therefore neither runs itself again nor loses
        // the new one.
        std::swap(script, modalScript());
        if (script)
            script(*this);
        else
            HostState::get().console("A modal dialog closed: nobody answered it");
        // The script may have called Close itself. If it did not, the dialog ends here, without
        // asking AskClose. Open returns true in both cases, and also when there was no script.
        if (open_)
        {
            open_ = false;
            auto& open = openDialogs();
            open.erase(std::remove(open.begin(), open.end(), this), open.end());
            MainLoop::get().forgetDialog(this);
        }
    }
    return true;
}

// Restoring is an ordinary asynchronous Open, with the same CreateLayout and InitValues steps.
Bool GeDialog::RestoreLayout(Int32 pluginid, Int32 subid, void* secret)
{
    return Open(DLG_TYPE_ASYNC, pluginid, -1, -1, 0, 0, subid);
}

// AskClose returning true means the dialog wants to stay, and Close then fails. Closing a dialog
// that is not open counts as success. The gadget tree is kept for a later Open.
Bool GeDialog::Close()
{
    if (!onMain("GeDialog::Close"))
        return false;
    if (!open_)
        return true;
    if (AskClose())
        return false;
    // open_ is cleared before DestroyWindow runs, so a Close called from there returns at once and
    // does not repeat the work.
    open_ = false;
    auto& open = openDialogs();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    MainLoop::get().forgetDialog(this);
    releaseWindow();
    DestroyWindow();
    return true;
}

// The dialog stays open and listed, but HostDeliverCore passes it over and the main loop forgets
// it. The next Open allows core messages again.
void GeDialog::KillEvents()
{
    if (!onMain("GeDialog::KillEvents"))
        return;
    eventsKilled_ = true;
    MainLoop::get().forgetDialog(this);
}

Bool GeDialog::SetTitle(const String& title)
{
    if (!onMain("GeDialog::SetTitle"))
        return false;
    title_ = title;
    return true;
}

// Answers true once for a message serial, so a dialog reached several times by the same message
// handles it once. After serial 7, another 7 or a late 5 gives false and 8 gives true.
Bool GeDialog::CheckCoreMessage(const BaseContainer& msg)
{
    const Int64 serial = msg.GetInt64(BFM_CORE_SERIAL);
    if (serial <= lastSerial_)
        return false;
    lastSerial_ = serial;
    return true;
}

void GeDialog::SetTimer(Int32 ms)
{
    if (!HostState::get().isMainThread())
    {
        // Timers belong to the main loop: the request waits there, for a dialog still alive.
        const Int64 serial = liveSerial_;
        // The posted call enters SetTimer again from the main loop and then takes the direct path
        // below. The serial is copied beforehand because the dialog may no longer exist when the
        // call runs, and its members could not be read then.
        MainLoop::get().postCall([this, serial, ms] {
            if (HostLiveSet<GeDialog>::alive(this, serial))
                SetTimer(ms);
        });
        return;
    }
    timerMs_ = ms;
    MainLoop::get().setDialogTimer(this, ms);
}

// The whole window is repainted whichever id is given, even an unknown one; the result only tells
// whether the gadget exists.
Bool GeDialog::LayoutChanged(Int32 id)
{
    if (!onMain("GeDialog::LayoutChanged"))
        return false;
    HostState::get().record("GeDialog::LayoutChanged", {id});
    if (window_)
        window_->repaint();
    return HostGadget(id) != nullptr;
}

// Destroys the gadgets inside the group, so pointers to them that Add calls returned become
// invalid. The group itself stays and becomes current_, so the Add calls that follow refill it.
// Repainting is left to LayoutChanged.
Bool GeDialog::LayoutFlushGroup(Int32 id)
{
    if (!onMain("GeDialog::LayoutFlushGroup"))
        return false;
    C4DGadget* g = HostGadget(id);
    if (g == nullptr)
        return false;
    g->children.clear();
    // current_ may have pointed at a group just destroyed, so it has to move even if nothing is
    // added afterwards.
    current_ = g;
    return true;
}

Bool GeDialog::Activate(Int32 id)
{
    if (!onMain("GeDialog::Activate"))
        return false;
    HostState::get().record("GeDialog::Activate", {id});
    return HostGadget(id) != nullptr;
}

Bool GeDialog::Enable(Int32 id, Bool enabled)
{
    C4DGadget* g = gadget(id, "GeDialog::Enable");
    if (g)
        g->enabled = enabled;
    return g != nullptr;
}

// Looks at the gadget's own flag only, not at those of the groups around it. An unknown id counts
// as disabled.
Bool GeDialog::IsEnabled(Int32 id)
{
    C4DGadget* g = HostGadget(id);
    return g && g->enabled;
}

// A hidden gadget stays in the tree and can still be found, read and set. ShownPage, HostAreaAt
// and HostPress are where the flag makes them pass over it.
Bool GeDialog::HideElement(Int32 id, Bool hide)
{
    C4DGadget* g = gadget(id, "GeDialog::HideElement");
    if (g)
        g->hidden = hide;
    return g != nullptr;
}

// Appends one gadget to the current group. It owns made from the moment of the call, so it deletes
// it when the thread check refuses; a caller must not use made after a null result. Pass null for
// a plain gadget.
C4DGadget* GeDialog::add(GadgetKind kind, Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& text, C4DGadget* made)
{
    if (!onMain("adding a dialog gadget"))
    {
        delete made;
        return nullptr;
    }
    std::unique_ptr<C4DGadget> g(made ? made : new C4DGadget());
    g->id = id;
    // The kind is set here for ready-made gadgets too, so it is the argument that counts, not what
    // the constructor chose.
    g->kind = kind;
    g->flags = flags;
    g->initw = initw;
    g->inith = inith;
    g->text = text;
    g->parent = current_;
    current_->children.push_back(std::move(g));
    // The gadget lives on the heap, so this pointer stays valid when more siblings are added and
    // the list grows. It ends when the group is flushed or the dialog is destroyed.
    return current_->children.back().get();
}

// Adds a container and goes into it. A successful begin needs its GroupEnd, or later gadgets land
// inside the wrong group; a failed one leaves current_ alone and must not be ended.
Bool GeDialog::begin(GadgetKind kind, Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& title)
{
    C4DGadget* g = add(kind, id, flags, initw, inith, title);
    if (g == nullptr)
        return false;
    current_ = g;
    return true;
}

Bool GeDialog::GroupBegin(Int32 id, Int32 flags, Int32 cols, Int32 rows, const String& title, Int32 groupflags, Int32 initw, Int32 inith)
{
    if (!begin(GadgetKind::Group, id, flags, initw, inith, title))
        return false;
    // After begin, current_ is the new group, so its fields are set through it.
    current_->columns = cols;
    current_->rows = rows;
    current_->styleFlags = groupflags;
    return true;
}

Bool GeDialog::GroupEnd()
{
    if (!onMain("GeDialog::GroupEnd"))
        return false;
    // The root is the one gadget without a parent. Stopping here keeps current_ from becoming null
    // after one GroupEnd too many.
    if (current_->parent == nullptr)
    {
        HostState::get().console("GeDialog::GroupEnd without an open group");
        return false;
    }
    current_ = current_->parent;
    return true;
}

// Applies to the group being filled, so it belongs between GroupBegin and GroupEnd; outside a
// group it changes the root. The same holds for the border space and group space calls.
Bool GeDialog::GroupBorder(UInt32 borderstyle)
{
    if (!onMain("GeDialog::GroupBorder"))
        return false;
    current_->settings.SetInt32(HostFourCC("bord"), Int32(borderstyle));
    return true;
}

Bool GeDialog::GroupBorderNoTitle(UInt32 borderstyle)
{
    return GroupBorder(borderstyle);
}

Bool GeDialog::GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom)
{
    if (!onMain("GeDialog::GroupBorderSpace"))
        return false;
    // The vector has room for three of the four sides, so the bottom goes under a key of its own.
    current_->settings.SetVector(HostFourCC("bspc"), Vector64(left, top, right));
    current_->settings.SetInt32(HostFourCC("bspb"), bottom);
    return true;
}

Bool GeDialog::GroupSpace(Int32 spacex, Int32 spacey)
{
    if (!onMain("GeDialog::GroupSpace"))
        return false;
    current_->settings.SetVector(HostFourCC("gspc"), Vector64(spacex, spacey, 0));
    return true;
}

Bool GeDialog::ScrollGroupBegin(Int32 id, Int32 flags, Int32 scrollflags, Int32 initw, Int32 inith)
{
    if (!begin(GadgetKind::ScrollGroup, id, flags, initw, inith, String()))
        return false;
    current_->styleFlags = scrollflags;
    return true;
}

Bool GeDialog::TabGroupBegin(Int32 id, Int32 flags, Int32 tabtype)
{
    if (!begin(GadgetKind::TabGroup, id, flags, 0, 0, String()))
        return false;
    current_->styleFlags = tabtype;
    return true;
}

// Works as a group like the others: gadgets land in it until GroupEnd.
Bool GeDialog::GroupBeginInMenuLine()
{
    if (!begin(GadgetKind::MenuLine, 0, BFH_RIGHT | BFV_FIT, 0, 0, String()))
        return false;
    current_->columns = 0;
    return true;
}

C4DGadget* GeDialog::AddStaticText(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name, Int32 borderstyle)
{
    C4DGadget* g = add(GadgetKind::StaticText, id, flags, initw, inith, name);
    if (g)
    {
        g->styleFlags = borderstyle;
        // The text is held twice, as label and as value. SetString keeps the two equal, and
        // GetString reads the value.
        g->value = GeData(name);
    }
    return g;
}

C4DGadget* GeDialog::AddEditText(Int32 id, Int32 flags, Int32 initw, Int32 inith, Int32 editflags)
{
    C4DGadget* g = add(GadgetKind::EditText, id, flags, initw, inith);
    if (g)
    {
        g->styleFlags = editflags;
        // Starting with an empty string, not an unset value, makes GetString take the value from
        // the beginning and not fall back to the label.
        g->value = GeData(String());
    }
    return g;
}

C4DGadget* GeDialog::AddMultiLineEditText(Int32 id, Int32 flags, Int32 initw, Int32 inith, Int32 style)
{
    C4DGadget* g = add(GadgetKind::MultiLineText, id, flags, initw, inith);
    if (g)
    {
        g->styleFlags = style;
        g->value = GeData(String());
    }
    return g;
}

C4DGadget* GeDialog::AddEditNumber(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
    return add(GadgetKind::EditNumber, id, flags, initw, inith);
}

C4DGadget* GeDialog::AddEditNumberArrows(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
    return add(GadgetKind::EditNumberArrows, id, flags, initw, inith);
}

C4DGadget* GeDialog::AddEditSlider(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
    return add(GadgetKind::EditSlider, id, flags, initw, inith);
}

C4DGadget* GeDialog::AddSlider(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
    return add(GadgetKind::Slider, id, flags, initw, inith);
}

C4DGadget* GeDialog::AddButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name)
{
    return add(GadgetKind::Button, id, flags, initw, inith, name);
}

C4DGadget* GeDialog::AddCheckbox(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name)
{
    C4DGadget* g = add(GadgetKind::Checkbox, id, flags, initw, inith, name);
    // The state is an integer 0 or 1, the form SetBool and HostPress store as well.
    if (g)
        g->value = GeData(Int32(0));
    return g;
}

C4DGadget* GeDialog::AddRadioGroup(Int32 id, Int32 flags, Int32 columns, Int32 rows)
{
    C4DGadget* g = add(GadgetKind::RadioGroup, id, flags, 0, 0);
    if (g)
    {
        g->columns = columns;
        g->rows = rows;
    }
    return g;
}

// Adds a choice to the gadget's entries, which are pairs of an id and a text. These are not
// gadgets: FreeChildren clears them, while LayoutFlushGroup clears the real children.
Bool GeDialog::AddChild(Int32 id, Int32 subid, const String& child)
{
    C4DGadget* g = gadget(id, "GeDialog::AddChild");
    if (g)
        g->entries.emplace_back(subid, child);
    return g != nullptr;
}

Bool GeDialog::FreeChildren(Int32 id)
{
    C4DGadget* g = gadget(id, "GeDialog::FreeChildren");
    if (g)
        g->entries.clear();
    return g != nullptr;
}

C4DGadget* GeDialog::AddComboBox(Int32 id, Int32 flags, Int32 initw, Int32 inith, Bool specialalign)
{
    C4DGadget* g = add(GadgetKind::ComboBox, id, flags, initw, inith);
    if (g)
        g->styleFlags = specialalign ? 1 : 0;
    return g;
}

C4DGadget* GeDialog::AddPopupButton(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
    return add(GadgetKind::PopupButton, id, flags, initw, inith);
}

// Separators have no id of their own, so they can't be addressed one by one later.
C4DGadget* GeDialog::AddSeparatorH(Int32 initw, Int32 flags)
{
    return add(GadgetKind::SeparatorH, 0, flags, initw, 0);
}

C4DGadget* GeDialog::AddSeparatorV(Int32 inith, Int32 flags)
{
    return add(GadgetKind::SeparatorV, 0, flags, 0, inith);
}

C4DGadget* GeDialog::AddColorField(Int32 id, Int32 flags, Int32 initw, Int32 inith, Int32 colorflags)
{
    C4DGadget* g = add(GadgetKind::ColorField, id, flags, initw, inith);
    if (g)
    {
        g->styleFlags = colorflags;
        g->value = GeData(Vector64());
    }
    return g;
}

namespace {

// The gadget that holds a plug-in's GUI and gives it back to its registration at the end.
class HeldCustomGui : public BaseCustomGui
{
public:
    HeldCustomGui(iCustomGui* gui, CustomGuiData* plugin) : gui_(gui), plugin_(plugin) {}
    // The plug-in's registration made the GUI, so it has to free it too. The registration must
    // therefore live longer than this gadget.
    ~HeldCustomGui() override { plugin_->Free(gui_, gui_); }
    // Through this the tree search in HostAreaAt and FindCustomGui get past the holder to the
    // plug-in's GUI.
    iCustomGui* HostHeldGui() const override { return gui_; }
    Bool SetData(const TriState<GeData>& data) override { return gui_->SetData(data); }
    TriState<GeData> GetData() const override { return gui_->GetData(); }

private:
    iCustomGui* gui_;
    CustomGuiData* plugin_;
};

} // namespace

// A GUI registered by a plug-in is looked up before the built-in kinds. For it the caller gets the
// plug-in's own object, while the holder stays in the tree; for the others the gadget in the tree
// is returned.
C4DGadget* GeDialog::AddCustomGui(Int32 id, Int32 pluginid, const String& name, Int32 flags, Int32 minw, Int32 minh, const BaseContainer& customdata)
{
    if (const PluginEntry* entry = FindPluginOfKind(pluginid, PluginKind::CustomGui))
    {
        // The thread is checked before Alloc, so no GUI is made in vain, and the add below can
        // rely on the answer and use its result without a null test.
        if (!onMain("GeDialog::AddCustomGui"))
            return nullptr;
        iCustomGui* gui = entry->customGui->Alloc(customdata);
        if (gui == nullptr)
        {
            HostState::get().console("The custom GUI " + std::to_string(pluginid) + " could not be made");
            return nullptr;
        }
        C4DGadget* g = add(GadgetKind::CustomGui, id, flags, minw, minh, name, new HeldCustomGui(gui, entry->customGui));
        g->customGuiId = pluginid;
        g->settings = customdata;
        // The GUI takes the holder's id and kind so that it looks the same to a caller, and its
        // parent link leads back into this tree. It is not among the holder's children.
        gui->id = id, gui->kind = GadgetKind::CustomGui, gui->customGuiId = pluginid, gui->parent = g;
        // Building comes last because the GUI's CreateLayout may already use its id, its parent or
        // a message to this dialog.
        gui->HostBuildInside(*this);
        return gui;
    }
    // The casts give the branches one common pointer type, which the conditional operator needs.
    // An id that is not known here gets a plain BaseCustomGui.
    C4DGadget* made = pluginid == CUSTOMGUI_BITMAPBUTTON ? static_cast<C4DGadget*>(new BitmapButtonCustomGui())
                      : pluginid == CUSTOMGUI_TREEVIEW    ? static_cast<C4DGadget*>(new TreeViewCustomGui())
                      : pluginid == CUSTOMGUI_DESCRIPTION ? static_cast<C4DGadget*>(new DescriptionCustomGui())
                      : pluginid == CUSTOMGUI_HTMLVIEWER  ? static_cast<C4DGadget*>(new HtmlViewerCustomGui())
                                                          : new BaseCustomGui();
    C4DGadget* g = add(GadgetKind::CustomGui, id, flags, minw, minh, name, made);
    if (g)
    {
        g->customGuiId = pluginid;
        g->settings = customdata;
    }
    return g;
}

C4DGadget* GeDialog::AddUserArea(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
    return add(GadgetKind::UserArea, id, flags, initw, inith);
}

// Ties a user area to a gadget made earlier with AddUserArea; another kind or an unknown id fails.
// The gadget only points at the area, so the caller must keep it alive as long as the gadget can
// be used.
Bool GeDialog::AttachUserArea(GeUserArea& ua, Int32 id, Int32 userareaflags)
{
    if (!onMain("GeDialog::AttachUserArea"))
        return false;
    C4DGadget* g = HostGadget(id);
    if (g == nullptr || g->kind != GadgetKind::UserArea)
        return false;
    g->userArea = &ua;
    g->styleFlags = userareaflags;
    // The dialog and the size are set before Init, which may ask for them; Sized follows Init with
    // that same size. The rectangle is the requested size at 0, 0 until a layout places it.
    ua.dialog_ = this;
    ua.width_ = g->initw;
    ua.height_ = g->inith;
    ua.rect_ = HostRect {0, 0, g->initw, g->inith};
    ua.Init();
    ua.Sized(ua.width_, ua.height_);
    return true;
}

C4DGadget* GeDialog::AddListView(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
    return add(GadgetKind::ListView, id, flags, initw, inith, String(), new ListViewGadget());
}

C4DGadget* GeDialog::AddColorChooser(Int32 id, Int32 flags, Int32 initw, Int32 inith, Int32 layoutflags, const BaseContainer& settings)
{
    C4DGadget* g = add(GadgetKind::ColorChooser, id, flags, initw, inith);
    if (g)
    {
        g->styleFlags = layoutflags;
        g->settings = settings;
        g->value = GeData(Vector64());
        // Step is the brightness and maximum the largest brightness, the same use SetColorField
        // makes of them, so a new chooser begins at full brightness.
        g->step = 1.0;
        g->maximum = 1.0;
    }
    return g;
}

// Returns the same pointer AddCustomGui gave. Since the caller will cast it, the GUI type has to
// match too: the right id with another pluginid gives null.
C4DGadget* GeDialog::FindCustomGui(Int32 id, Int32 pluginid)
{
    if (!onMain("GeDialog::FindCustomGui"))
        return nullptr;
    C4DGadget* g = HostGadget(id);
    if (g == nullptr || g->kind != GadgetKind::CustomGui || g->customGuiId != pluginid)
        return nullptr;
    if (iCustomGui* held = g->HostHeldGui())
        return held;
    return g;
}

// Builds a dialog that lives inside another one. It never goes through Open, so it is not on the
// open list and HostDeliverCore does not reach it. parent_ is set first, so that SendParentMessage
// works from CreateLayout on.
Bool GeDialog::HostBuildInside(GeDialog& parent)
{
    parent_ = &parent;
    built_ = true;
    if (!CreateLayout())
        return false;
    InitValues();
    forEachGadget(*root_, [](C4DGadget& g) {
        if (g.userArea)
            g.userArea->InitValues();
    });
    return true;
}

// The default handler only knows actions, and answers 1 when Command took one. An override that
// does not pass BFM_ACTION on to this one keeps Command from being called.
Int32 GeDialog::Message(const BaseContainer& msg, BaseContainer& result)
{
    if (msg.GetId() != BFM_ACTION)
        return 0;
    return Command(msg.GetInt32(BFM_ACTION_ID), msg) ? 1 : 0;
}

// True means there was a parent to send to, not that the parent handled the message.
Bool GeDialog::SendParentMessage(const BaseContainer& msg)
{
    if (parent_ == nullptr)
        return false;
    BaseContainer result;
    parent_->Message(msg, result);
    return true;
}

Bool GeDialog::MenuFlushAll()
{
    if (!onMain("GeDialog::MenuFlushAll"))
        return false;
    menu_.FlushAll();
    // The stack points into the containers just flushed, so it has to be emptied along with them.
    menuStack_.clear();
    return true;
}

Bool GeDialog::MenuSubBegin(const String& title)
{
    if (!onMain("GeDialog::MenuSubBegin"))
        return false;
    BaseContainer* parent = menuStack_.empty() ? &menu_ : menuStack_.back();
    BaseContainer sub(MENURESOURCE_SUBMENU);
    sub.InsData(MENURESOURCE_SUBTITLE, GeData(title));
    // What is pushed is the submenu as stored in its parent, not the local sub, or later entries
    // would go into a copy that is thrown away. While a submenu is open only the innermost one
    // grows, so the containers further up the stack do not move.
    menuStack_.push_back(parent->InsData(MENURESOURCE_SUBMENU, GeData(sub))->GetContainer());
    return true;
}

Bool GeDialog::MenuSubEnd()
{
    if (!onMain("GeDialog::MenuSubEnd") || menuStack_.empty())
        return false;
    menuStack_.pop_back();
    return true;
}

Bool GeDialog::MenuAddCommand(Int32 cmdid)
{
    if (!onMain("GeDialog::MenuAddCommand"))
        return false;
    (menuStack_.empty() ? menu_ : *menuStack_.back()).InsData(MENURESOURCE_COMMAND, GeData(cmdid));
    return true;
}

Bool GeDialog::MenuAddString(Int32 id, const String& string)
{
    if (!onMain("GeDialog::MenuAddString"))
        return false;
    // A text entry is a container whose id is the menu id: 1 holds the text, 2 whether it is
    // enabled, 3 whether it is checked. MenuInitString and HostMenuCheck use the same keys.
    // Entries begin enabled and unchecked.
    BaseContainer entry(id);
    entry.SetString(1, string);
    entry.SetBool(2, true);
    entry.SetBool(3, false);
    (menuStack_.empty() ? menu_ : *menuStack_.back()).InsData(MENURESOURCE_STRING, GeData(entry));
    return true;
}

Bool GeDialog::MenuAddSeparator()
{
    if (!onMain("GeDialog::MenuAddSeparator"))
        return false;
    (menuStack_.empty() ? menu_ : *menuStack_.back()).InsData(MENURESOURCE_SEPERATOR, GeData(Int32(1)));
    return true;
}

// Closes submenus that are still open, so entries added later go to the top level.
Bool GeDialog::MenuFinished()
{
    if (!onMain("GeDialog::MenuFinished"))
        return false;
    menuStack_.clear();
    return true;
}

namespace {
// Looks through the submenus as well. The cast is there because GetContainer is called on a
// non-const value; nothing is changed.
bool menuHoldsCommand(const BaseContainer& menu, Int32 id)
{
    for (Int32 i = 0; i < menu.GetDataCount(); ++i)
    {
        const GeData* d = menu.GetIndexData(i);
        if (menu.GetIndexId(i) == MENURESOURCE_COMMAND && d->GetInt32() == id)
            return true;
        if (const BaseContainer* sub = const_cast<GeData*>(d)->GetContainer())
            if (menuHoldsCommand(*sub, id))
                return true;
    }
    return false;
}

// Returns the stored entry itself, not a copy, so MenuInitString can change it in place. With a
// repeated id the first entry found depth first wins.
BaseContainer* findMenuString(BaseContainer& menu, Int32 id)
{
    for (Int32 i = 0; i < menu.GetDataCount(); ++i)
    {
        BaseContainer* c = const_cast<GeData*>(menu.GetIndexData(i))->GetContainer();
        if (c == nullptr)
            continue;
        if (menu.GetIndexId(i) == MENURESOURCE_STRING && c->GetId() == id)
            return c;
        if (BaseContainer* found = findMenuString(*c, id))
            return found;
    }
    return nullptr;
}
} // namespace

// Reaches only entries made by MenuAddString; for the id of a MenuAddCommand entry it returns
// false.
Bool GeDialog::MenuInitString(Int32 id, Bool enabled, Bool value)
{
    if (!onMain("GeDialog::MenuInitString"))
        return false;
    BaseContainer* entry = findMenuString(menu_, id);
    if (entry == nullptr)
        return false;
    entry->SetBool(2, enabled);
    entry->SetBool(3, value);
    HostState::get().record("GeDialog::MenuInitString", {id, enabled ? 1 : 0, value ? 1 : 0}, title_.GetStdString());
    return true;
}

// Adds 1 for checked and 2 for disabled, with -1 for no such entry. Checked and enabled gives 1,
// checked and disabled gives 1 + 2 = 3, and unchecked and enabled gives 0.
Int32 GeDialog::HostMenuCheck(Int32 id) const
{
    const BaseContainer* entry = findMenuString(const_cast<BaseContainer&>(menu_), id);
    if (entry == nullptr)
        return -1;
    return (entry->GetBool(3) ? 1 : 0) + (entry->GetBool(2) ? 0 : 2);
}

// Joins the thread check with the lookup, so null can mean either a refused thread or an unknown
// id. The public callers turn both into false.
C4DGadget* GeDialog::gadget(Int32 id, const char* what) const
{
    return onMain(what) ? HostGadget(id) : nullptr;
}

// Shared by the integer, float and colour setters. The limits are stored beside the value and do
// not clamp it here.
Bool GeDialog::setValue(Int32 id, const char* what, const GeData& value, Float min, Float max, Float step)
{
    C4DGadget* g = gadget(id, what);
    if (g == nullptr)
        return false;
    store(*g, value);
    g->minimum = min;
    g->maximum = max;
    g->step = step;
    // A number set anew shows as a number again.
    if (isNumberField(*g))
        g->text = String();
    return true;
}

Bool GeDialog::SetInt32(Int32 id, Int32 value, Int32 min, Int32 max, Int32 step)
{
    return setValue(id, "GeDialog::SetInt32", GeData(value), min, max, step);
}

// When the gadget is not found, value is left as it was, so a default put there by the caller
// survives. The other typed getters do the same.
Bool GeDialog::GetInt32(Int32 id, Int32& value) const
{
    const C4DGadget* g = gadget(id, "GeDialog::GetInt32");
    if (g)
        value = valueOf(*g).GetInt32();
    return g != nullptr;
}

Bool GeDialog::SetFloat(Int32 id, Float value, Float min, Float max, Float step, Int32 format, Float min2, Float max2, Bool quadscale,
                        Bool tristate)
{
    if (!setValue(id, "GeDialog::SetFloat", GeData(value), min, max, step))
        return false;
    // The lookup can't fail here, because setValue has just found the same gadget.
    HostGadget(id)->format = format;
    return true;
}

Bool GeDialog::GetFloat(Int32 id, Float& value) const
{
    const C4DGadget* g = gadget(id, "GeDialog::GetFloat");
    if (g)
        value = valueOf(*g).GetFloat();
    return g != nullptr;
}

// Unlike setValue, this leaves the gadget's limits and step alone.
Bool GeDialog::SetBool(Int32 id, Bool value)
{
    C4DGadget* g = gadget(id, "GeDialog::SetBool");
    if (g)
        store(*g, GeData(Int32(value ? 1 : 0)));
    return g != nullptr;
}

Bool GeDialog::GetBool(Int32 id, Bool& value) const
{
    const C4DGadget* g = gadget(id, "GeDialog::GetBool");
    if (g)
        value = valueOf(*g).GetBool();
    return g != nullptr;
}

Bool GeDialog::SetString(Int32 id, const String& value)
{
    C4DGadget* g = gadget(id, "GeDialog::SetString");
    if (g == nullptr)
        return false;
    // In a number field the text only covers the number. With 5 stored, SetString("--") makes
    // GetString give "--" while GetFloat still gives 5; the next SetFloat removes the cover.
    if (isNumberField(*g))
    {
        g->text = value;
        return true;
    }
    store(*g, GeData(value));
    // These kinds have a label in text, which has to follow the value.
    if (g->kind == GadgetKind::StaticText || g->kind == GadgetKind::Checkbox || g->kind == GadgetKind::Button)
        g->text = value;
    return true;
}

Bool GeDialog::GetString(Int32 id, String& value) const
{
    const C4DGadget* g = gadget(id, "GeDialog::GetString");
    if (g == nullptr)
        return false;
    const GeData v = valueOf(*g);
    // A number field gives its covering text if there is one, otherwise the number written out.
    // Another gadget whose value is not a string, such as a checkbox holding 0 or 1, gives its
    // label.
    if (isNumberField(*g))
        value = g->text.GetStdString().empty() ? HostNumberText(*g) : g->text;
    else
        value = v.GetType() == GeData::DA_STRING_ID ? v.GetString() : g->text;
    return true;
}

Bool GeDialog::SetColorField(Int32 id, const Vector64& color, Float brightness, Float maxbrightness, Int32 flags)
{
    // The brightness is kept as the step, the largest brightness as the maximum.
    return setValue(id, "GeDialog::SetColorField", GeData(color), 0.0, maxbrightness, brightness);
}

Bool GeDialog::GetColorField(Int32 id, Vector64& color, Float& brightness) const
{
    const C4DGadget* g = gadget(id, "GeDialog::GetColorField");
    if (g)
    {
        color = valueOf(*g).GetVector();
        brightness = g->step;
    }
    return g != nullptr;
}

// Acts like a change made by the user: the value is stored before the action goes out, so Command
// already reads the new one. A nil value sends the action and leaves the stored value alone.
// Enabled and hidden are not looked at, in contrast to HostPress.
Bool GeDialog::HostSetValueAndCommand(Int32 id, const GeData& value)
{
    if (!onMain("a gadget change"))
        return false;
    C4DGadget* g = HostGadget(id);
    if (g == nullptr)
        return false;
    if (value.GetType() != GeData::DA_NIL_ID)
        store(*g, value);
    if (isNumberField(*g))
        g->text = String();
    return deliverAction(id, value);
}

Bool GeDialog::HostPress(Int32 id)
{
    if (!onMain("a gadget press"))
        return false;
    C4DGadget* g = HostGadget(id);
    if (g == nullptr || !g->enabled || g->hidden)
        return false;
    // A checkbox always toggles, a bitmap button only with BITMAPBUTTON_TOGGLE in its settings.
    // The flip comes before the action, so a box at 0 is already 1 when Command asks for it.
    const bool toggles = g->kind == GadgetKind::Checkbox ||
                         (g->kind == GadgetKind::CustomGui && g->customGuiId == CUSTOMGUI_BITMAPBUTTON && g->settings.GetBool(BITMAPBUTTON_TOGGLE));
    if (toggles)
        store(*g, GeData(Int32(valueOf(*g).GetBool() ? 0 : 1)));
    HostState::get().record("gadget press", {id});
    return deliverAction(id, valueOf(*g));
}

Bool GeDialog::deliverAction(Int32 id, const GeData& value)
{
    // As the host reports a gadget's change: an action message, which the default Message
    // hands to Command.
    BaseContainer action(BFM_ACTION);
    action.SetInt32(BFM_ACTION_ID, id);
    action.SetData(BFM_ACTION_VALUE, value);
    BaseContainer result;
    return Message(action, result) != 0;
}

Bool GeDialog::HostClick(Int32 x, Int32 y)
{
    if (!onMain("a click in a dialog"))
        return false;
    // Goes backwards through the placed gadgets, so where rectangles overlap the one placed last
    // is hit first. A gadget that can't be clicked does not stop the search, and what lies beneath
    // it still gets its turn.
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it)
    {
        const HostPlacedGadget& p = *it;
        if (!p.rect.contains(x, y))
            continue;
        const C4DGadget& g = *p.gadget;
        if (p.tab)
        {
            // A tab shows its page; the header of a cycle shows the page after the one shown.
            const C4DGadget* group = g.kind == GadgetKind::TabGroup ? &g : g.parent;
            const C4DGadget* page = &g;
            if (g.kind == GadgetKind::TabGroup)
            {
                std::vector<const C4DGadget*> pages;
                for (const auto& c : g.children)
                    if (!c->hidden)
                        pages.push_back(c.get());
                // Hidden pages are left out and the last one leads back to the first. With pages
                // 1, 2 and 3 and 2 hidden, a click goes from 1 to 3 and from 3 to 1.
                const auto at = std::find(pages.begin(), pages.end(), g.ShownPage());
                page = pages.empty() ? nullptr : (at == pages.end() || at + 1 == pages.end() ? pages.front() : *(at + 1));
            }
            // The page's id is stored as the group's value, so Command hears the id of the group.
            // The owner is asked, not this dialog, because the gadget may sit in a GUI built
            // inside it.
            return page && group && p.owner->HostSetValueAndCommand(group->id, GeData(page->id));
        }
        // The tree wants the point relative to its own corner. Its answer ends the search, even
        // when it is false.
        if (g.kind == GadgetKind::CustomGui && g.customGuiId == CUSTOMGUI_TREEVIEW)
            return const_cast<TreeViewCustomGui&>(static_cast<const TreeViewCustomGui&>(g)).HostPress(x - p.rect.x, y - p.rect.y, BFM_INPUT_MOUSELEFT);
        const bool clickable = g.kind == GadgetKind::Button || g.kind == GadgetKind::Checkbox ||
                               (g.kind == GadgetKind::CustomGui && g.customGuiId == CUSTOMGUI_BITMAPBUTTON);
        if (clickable)
            return p.owner->HostPress(g.id);
    }
    return false;
}

// Text entries are tried first and go to this dialog's own Command, unless they are disabled. An
// id that belongs to a command entry runs through CallCommand instead, and an id found in neither
// fails.
Bool GeDialog::HostPickMenu(Int32 id)
{
    if (!onMain("a menu pick"))
        return false;
    if (const BaseContainer* entry = findMenuString(menu_, id))
    {
        if (!entry->GetBool(2))
            return false;
        HostState::get().record("menu pick", {id}, title_.GetStdString());
        BaseContainer msg(id);
        return Command(id, msg);
    }
    if (!menuHoldsCommand(menu_, id))
        return false;
    HostState::get().record("menu pick", {id}, title_.GetStdString());
    CallCommand(id);
    return true;
}

std::vector<GeDialog*> GeDialog::HostOpenDialogs()
{
    return openDialogs();
}

void GeDialog::HostDeliverCore(Int32 id, const BaseContainer& msg)
{
    // Handlers may open or close dialogs, which changes the list, so a copy is walked. One opened
    // during the delivery does not hear this message. The lookup must come before eventsKilled_ is
    // read, since the pointer may belong to a destroyed dialog.
    const std::vector<GeDialog*> snapshot = openDialogs();
    for (GeDialog* d : snapshot)
    {
        // A dialog that closed or went away during this delivery hears nothing more of it.
        const auto& now = openDialogs();
        if (std::find(now.begin(), now.end(), d) == now.end() || d->eventsKilled_)
            continue;
        d->CoreMessage(id, msg);
    }
}

void GeDialog::HostSetModalScript(std::function<void(GeDialog&)> script)
{
    modalScript() = std::move(script);
}

Int32 GeDialog::HostDrag(Int32 type, void* object, Int32 x, Int32 y, bool drop)
{
    if (!onMain("GeDialog drag"))
        return 0;
    BaseContainer msg(BFM_DRAGRECEIVE);
    msg.SetInt32(BFM_DRAG_SCREENX, x);
    msg.SetInt32(BFM_DRAG_SCREENY, y);
    if (drop)
        msg.SetBool(BFM_DRAG_FINISHED, true);
    HostState::get().record("drag", {type, x, y, drop ? 1 : 0});
    // The dragged object is held only while Message runs, which is when GetDragObject may be asked
    // for it. It is cleared straight afterwards, so no pointer is kept beyond the caller's drag.
    dragType_ = type, dragObject_ = object;
    BaseContainer result;
    const Int32 answer = Message(msg, result);
    dragType_ = 0, dragObject_ = nullptr;
    return answer;
}

// Both the user area under the point and the dialog are asked. The area's answer wins if it set an
// id on its result, but the dialog's Message runs either way.
BaseContainer GeDialog::HostCursorInfo(Int32 x, Int32 y)
{
    BaseContainer result;
    if (!onMain("GeDialog cursor information"))
        return result;
    BaseContainer msg(BFM_GETCURSORINFO);
    msg.SetInt32(BFM_DRAG_SCREENX, x);
    msg.SetInt32(BFM_DRAG_SCREENY, y);
    BaseContainer areaResult;
    if (GeUserArea* area = HostAreaAt(HostRoot(), x, y))
        area->Message(msg, areaResult);
    Message(msg, result);
    return areaResult.GetId() != 0 ? areaResult : result;
}

// Works only inside a drag message sent by HostDrag; a type of 0 means no drag is going on. Either
// output pointer may be null if the caller does not need it.
Bool GeDialog::GetDragObject(const BaseContainer& msg, Int32* type, void** object)
{
    if (msg.GetId() != BFM_DRAGRECEIVE || dragType_ == 0)
        return false;
    if (type)
        *type = dragType_;
    if (object)
        *object = dragObject_;
    return true;
}

Bool GeDialog::SetDragDestination(Int32 cursor, Int32 gadgetid)
{
    HostState::get().record("drag destination", {cursor, gadgetid});
    return true;
}

namespace {
// Accepts a null gadget, so both callers can pass on a failed lookup and test once. The flag is
// read from styleFlags, where GroupBegin put its groupflags.
bool weighted(const C4DGadget* g)
{
    return g && (g->kind == GadgetKind::Group || g->kind == GadgetKind::Root) && (g->styleFlags & BFV_GRIDGROUP_ALLOW_WEIGHTS) != 0;
}
} // namespace

// Writes a count and then the values under consecutive ids. Weights that were loaded or dragged
// come first; without them the measured track sizes are saved, so tracks of 120 and 80 give a
// count of 2 and the values 120 and 80.
Bool GeDialog::GroupWeightsSave(Int32 id, BaseContainer& weights)
{
    C4DGadget* g = gadget(id, "GeDialog::GroupWeightsSave");
    if (!weighted(g))
        return false;
    // With neither weights nor sizes yet, the dialog is painted once so that there are sizes to
    // save.
    if (g->weights.empty() && g->trackSizes.empty() && built_)
        HostPaint();
    weights.FlushAll();
    if (!g->weights.empty())
    {
        weights.SetInt32(GROUPWEIGHTS_PERCENT_W_CNT, Int32(g->weights.size()));
        for (size_t i = 0; i < g->weights.size(); ++i)
            weights.SetFloat(GROUPWEIGHTS_PERCENT_W_VAL + Int32(i), g->weights[i]);
        return true;
    }
    weights.SetInt32(GROUPWEIGHTS_PERCENT_W_CNT, Int32(g->trackSizes.size()));
    for (size_t i = 0; i < g->trackSizes.size(); ++i)
        weights.SetFloat(GROUPWEIGHTS_PERCENT_W_VAL + Int32(i), Float(g->trackSizes[i]));
    return true;
}

Bool GeDialog::GroupWeightsLoad(Int32 id, const BaseContainer& weights)
{
    C4DGadget* g = gadget(id, "GeDialog::GroupWeightsLoad");
    if (!weighted(g))
        return false;
    // A count from a stored container is bounded by what a group can hold.
    const Int32 count = std::clamp(weights.GetInt32(GROUPWEIGHTS_PERCENT_W_CNT), 0, 1024);
    g->weights.clear();
    for (Int32 i = 0; i < count; ++i)
    {
        const Float w = weights.GetFloat(GROUPWEIGHTS_PERCENT_W_VAL + i);
        // A weight that is not finite or not above zero becomes 0.0 but keeps its place, so the
        // later ones stay with their own tracks: 2, -1, 3 is loaded as 2, 0, 3.
        g->weights.push_back(std::isfinite(w) && w > 0.0 ? w : 0.0);
    }
    return true;
}

// Packs the weights the way a saved container holds them, so a drag passes the same checks as a
// load. The dialog is told only after they are in place and can save them from its handler.
Bool GeDialog::HostDragWeights(Int32 id, const std::vector<Float>& weights)
{
    BaseContainer bc;
    bc.SetInt32(GROUPWEIGHTS_PERCENT_W_CNT, Int32(weights.size()));
    for (size_t i = 0; i < weights.size(); ++i)
        bc.SetFloat(GROUPWEIGHTS_PERCENT_W_VAL + Int32(i), weights[i]);
    if (!GroupWeightsLoad(id, bc))
        return false;
    BaseContainer msg(BFM_WEIGHTS_CHANGED);
    msg.SetInt32(BFM_ACTION_ID, id);
    BaseContainer result;
    Message(msg, result);
    return true;
}

Bool GeDialog::HostScroll(Int32 id, Int32 dx, Int32 dy)
{
    C4DGadget* g = gadget(id, "a scroll");
    if (g == nullptr || g->kind != GadgetKind::ScrollGroup)
        return false;
    // How far it may scroll is known once the group was laid out.
    if (g->viewW == 0 && g->viewH == 0 && built_)
        HostPaint();
    // Scrolling stops at both ends. With a content height of 500 and a view of 200 the range is 0
    // to 300, so 250 plus 100 ends at 300; content smaller than the view can't scroll.
    g->scrollX = std::clamp(g->scrollX + dx, 0, std::max(0, g->contentW - g->viewW));
    g->scrollY = std::clamp(g->scrollY + dy, 0, std::max(0, g->contentH - g->viewH));
    if (window_)
        window_->repaint();
    return true;
}

// A positive delta scrolls up, towards smaller offsets. The division is a whole-number one and
// comes first: 240 gives -2 and so six lines up, while 60 is less than a notch and gives 0.
// Without a scroll group at the point the result is false.
Bool GeDialog::HostWheel(Int32 x, Int32 y, Int32 delta)
{
    // The last scroll group laid out around the point is the innermost one.
    const C4DGadget* found = nullptr;
    for (const auto& l : laidOut_)
    {
        const C4DGadget* g = HostGadget(l.first);
        if (g && g->kind == GadgetKind::ScrollGroup && l.second.contains(x, y))
            found = g;
    }
    // Stand-in choice: one wheel notch (120) scrolls three lines.
    return found && HostScroll(found->id, 0, -delta / 120 * 3 * hosttheme::kLine);
}
