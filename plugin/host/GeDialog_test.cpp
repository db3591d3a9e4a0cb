/*
 * Drives dialogs, questions, popup menus, drags, pointer shapes and cursor requests through a host
 * session and checks what the plug-in side hears and what the session records. Small dialog and
 * user area subclasses log the calls they get, so a test plays the user through the session or the
 * Host methods and then compares the log with the expected ids and values. Opening a dialog builds
 * its layout and then its values, so tests that need gadgets open it first. Tests that work with
 * positions paint before they ask for a rectangle, since rectangles and clicks refer to the last
 * picture.
 */
#include <thread>

#include "testing/HostTestFixture.h"

namespace hosttest {

// Counts its Init calls and keeps the size it was last given, so a test can tell that attaching
// and laying out reached the area.
class Area : public GeUserArea
{
public:
    Int32 inits = 0, sized = 0;
    Bool Init() override
    {
        ++inits;
        return true;
    }
    // Packs both sides into one number: 300 by 200 becomes 300 * 1000 + 200 = 300200. The two stay
    // distinguishable while the height is below 1000.
    void Sized(Int32 w, Int32 h) override { sized = w * 1000 + h; }
};

// One dialog with a menu, a combo box, a check box, a text field, a toggling bitmap button and a
// user area. Tests address these by the ids in CreateLayout, so changing an id or a start value
// there changes what several tests expect.
class TestDialog : public GeDialog
{
public:
    Int32 layouts = 0, inits = 0;
    // Id and value of each action in the order of delivery. Tests clear it between steps so that a
    // count covers one step alone.
    std::vector<std::pair<Int32, GeData>> commands;
    // A member of the dialog because the gadget holds its area by plain pointer and does not own
    // it.
    Area area;

    Bool CreateLayout() override
    {
        ++layouts;
        SetTitle(String("Test"));
        MenuFlushAll();
        // The entries up to MenuSubEnd go into this sub-menu, so the menu itself has a single
        // top-level item, which the first test counts.
        MenuSubBegin(String("File"));
        MenuAddString(501, String("Show Alpha"));
        MenuAddSeparator();
        MenuAddCommand(1033873);
        MenuSubEnd();
        MenuFinished();
        GroupBegin(100, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0, String("Controls"), 0);
        AddStaticText(0, BFH_LEFT, 160, 0, String("Kind"), 0);
        AddComboBox(101, BFH_SCALEFIT, 50, 0, true);
        // Entries are added by the id of their combo box, so the box has to exist first. The first
        // number is the value the box takes when the entry is chosen.
        AddChild(101, 0, String("Diffuse"));
        AddChild(101, 1, String("Glossy"));
        AddCheckbox(102, BFH_LEFT, 0, 0, String("Enabled"));
        AddEditText(103, BFH_SCALEFIT, 120, 0);
        BaseContainer settings;
        settings.SetBool(BITMAPBUTTON_BUTTON, true);
        settings.SetBool(BITMAPBUTTON_TOGGLE, true);
        // The cast relies on the plug-in id: for the bitmap button id the host returns its
        // BitmapButtonCustomGui class. With another id the cast would be wrong, not null.
        auto* button = static_cast<BitmapButtonCustomGui*>(AddCustomGui(104, CUSTOMGUI_BITMAPBUTTON, String(), 0, 24, 24, settings));
        if (button)
        {
            // The last argument picks the state: false the normal image, true the pressed one. The
            // name is kept even when the file cannot be read, so the names can be tested without
            // image files.
            button->SetImage(Filename("help.png"), false, false);
            button->SetImage(Filename("help-pressed.png"), false, true);
        }
        AddUserArea(105, BFH_SCALEFIT, 300, 200);
        // The area is bound to the gadget by id, so the gadget is added just before.
        AttachUserArea(area, 105);
        GroupEnd();
        return true;
    }
    Bool InitValues() override
    {
        ++inits;
        // Selects the entry with sub-id 1, "Glossy". The check box starts checked, which decides
        // the values the later press test expects.
        SetInt32(101, 1);
        SetBool(102, true);
        SetString(103, String("name"));
        return true;
    }
    Bool Command(Int32 id, const BaseContainer& msg) override
    {
        // The value is logged before the field is rewritten below, so the log keeps "typed" while
        // the gadget ends up with "edited".
        commands.emplace_back(id, msg.GetData(BFM_ACTION_VALUE));
        if (id == 103)
            SetString(103, String("edited"));
        return true;
    }
};

TEST_F(HostTest, ADialogHoldsItsGadgetTreeValuesAndOpenArguments)
{
    TestDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 1029499, 400, 400, 800, 600, 11999));
    // A second open of an open dialog succeeds and is recorded with its new arguments, but builds
    // nothing again.
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 1029499, 400, 400, 640, 480, 11999));
    EXPECT_EQ(d.layouts, 1) << "the layout is built once";
    EXPECT_EQ(d.inits, 1) << "values are set when the dialog opens, not again while it is open";
    EXPECT_EQ(d.HostOpenArgs().width, 640);
    const auto opens = session->recorded("GeDialog::Open");
    ASSERT_EQ(opens.size(), 2u);
    // The record lists the arguments in the order of Open's parameters, beginning with the dialog
    // type, 20 for the asynchronous one.
    EXPECT_EQ(opens[0].args, (std::vector<Int64> {20, 1029499, 400, 400, 800, 600, 11999}));

    const C4DGadget* group = d.HostGadget(100);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind, GadgetKind::Group);
    EXPECT_EQ(group->text, String("Controls"));
    // Static text, combo box, check box, text field, bitmap button and user area make six; the
    // combo box's entries are not gadgets and do not count.
    EXPECT_EQ(group->children.size(), 6u);
    const C4DGadget* combo = d.HostGadget(101);
    ASSERT_EQ(combo->entries.size(), 2u);
    EXPECT_EQ(combo->entries[1].second, String("Glossy"));
    Int32 kind = -1;
    EXPECT_TRUE(d.GetInt32(101, kind));
    EXPECT_EQ(kind, 1);
    Bool enabled = false;
    EXPECT_TRUE(d.GetBool(102, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(d.GetInt32(999, kind)) << "no such gadget";

    auto* button = static_cast<BitmapButtonCustomGui*>(d.FindCustomGui(104, CUSTOMGUI_BITMAPBUTTON));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->imageFile[0], Filename("help.png"));
    EXPECT_EQ(button->imageFile[1], Filename("help-pressed.png"));
    EXPECT_TRUE(button->settings.GetBool(BITMAPBUTTON_TOGGLE));
    // The gadget 104 exists, but the plug-in id must match as well, so asking for it as a tree
    // view gives null.
    EXPECT_EQ(d.FindCustomGui(104, CUSTOMGUI_TREEVIEW), nullptr);
    EXPECT_EQ(d.area.inits, 1);
    EXPECT_EQ(d.area.sized, 300200);
    EXPECT_EQ(d.area.GetDialog(), &d);

    // The user edits: the value lands in the gadget and Command hears it.
    EXPECT_TRUE(session->setGadget(d, 103, GeData(String("typed"))));
    // Setting the value of the bitmap button is setting its toggle state: 1 makes GetToggleState
    // true. Nothing is flipped here, unlike on a press.
    EXPECT_TRUE(session->setGadget(d, 104, GeData(Int32(1))));
    // Exactly two, although Command itself calls SetString on 103: a value set by the dialog's own
    // code sends no action, otherwise that call would lead back into Command.
    ASSERT_EQ(d.commands.size(), 2u);
    EXPECT_EQ(d.commands[0].second.GetString(), String("typed"));
    String text;
    d.GetString(103, text);
    EXPECT_EQ(text, String("edited"));
    EXPECT_TRUE(button->GetToggleState());

    const BaseContainer& menu = d.HostMenu();
    ASSERT_EQ(menu.GetDataCount(), 1);
    const BaseContainer* file = menu.GetIndexData(0)->GetContainer();
    EXPECT_EQ(file->GetString(MENURESOURCE_SUBTITLE), String("File"));
    EXPECT_TRUE(d.MenuInitString(501, true, true));
    EXPECT_FALSE(d.MenuInitString(502, true, true));

    EXPECT_TRUE(d.Enable(103, false));
    EXPECT_FALSE(d.IsEnabled(103));
    EXPECT_TRUE(d.IsOpen());
    // Close succeeds because the default AskClose answers false, which lets the dialog go.
    EXPECT_TRUE(d.Close());
    EXPECT_FALSE(d.IsOpen());
    EXPECT_TRUE(GeDialog::HostOpenDialogs().empty());
}

TEST_F(HostTest, ModalDialogsRunTheirScriptOrCloseUnanswered)
{
    TestDialog d;
    // The script must be set before Open, since a modal Open returns only after the dialog has
    // closed. It serves one dialog, so the second one below finds none.
    session->onNextModal([this](GeDialog& dlg) {
        EXPECT_TRUE(dlg.IsOpen());
        session->setGadget(dlg, 101, GeData(Int32(0)));
        dlg.Close();
    });
    ASSERT_TRUE(d.Open(DLG_TYPE_MODAL_RESIZEABLE, 0, 400, 400, 200, 400, 11995));
    EXPECT_FALSE(d.IsOpen());
    // Only the script's change is counted; the values set by InitValues reach no Command.
    ASSERT_EQ(d.commands.size(), 1u);
    EXPECT_EQ(d.commands[0].first, 101);
    TestDialog unanswered;
    ASSERT_TRUE(unanswered.Open(DLG_TYPE_MODAL_RESIZEABLE, 0));
    EXPECT_FALSE(unanswered.IsOpen());
    EXPECT_TRUE(session->consoleHas("A modal dialog closed: nobody answered it"));
}

TEST_F(HostTest, QuestionsTakeScriptedAnswersInOrder)
{
    // Answers are used up in order: the first goes to the question, the second, with its text, to
    // the rename. The later question finds none left.
    session->answerNext(true);
    session->answerNext(true, "New name");
    EXPECT_TRUE(QuestionDialog(String("Disable error message?")));
    String name("Old");
    EXPECT_TRUE(RenameDialog(&name));
    EXPECT_EQ(name, String("New name"));
    EXPECT_FALSE(QuestionDialog(String("Again?"))) << "unanswered questions are declined";
    MessageDialog(String("Wait until export"));
    StatusSetText(String("Zizuza:rendering"));
    EXPECT_EQ(session->statusLines(), std::vector<std::string> {"Zizuza:rendering"});
    Filename f;
    EXPECT_FALSE(f.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD, String("Open")));
    const auto asked = session->questions();
    // The two questions, the rename, the message and the file selection are five; the status text
    // is kept apart in the status lines.
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("QuestionDialog"), std::string("Disable error message?")));
    EXPECT_EQ(asked[3], std::make_pair(std::string("MessageDialog"), std::string("Wait until export")));
}

// A dialog or message dialog used off the main thread is a broken rule; the call does nothing.
TEST(HostRulesTest, DialogCallsOffTheMainThreadAreBrokenRules)
{
    // This test makes its own session because it needs its own violation handler. The list is
    // declared before the session, so it outlives the handler that writes to it.
    HostSessionOptions o;
    std::vector<std::string> broken;
    o.onViolation = [&broken](const std::string& w) { broken.push_back(w); };
    HostSession session(o);
    TestDialog d;
    // Both start as true, so a false afterwards can only come from the calls in the thread.
    Bool opened = true;
    Bool answered = true;
    std::thread t([&] {
        opened = d.Open(DLG_TYPE_ASYNC, 0);
        answered = QuestionDialog(String("?"));
        // The argument marks a threaded request: the call with false breaks the rule, the one with
        // true is queued for the main loop.
        d.area.Redraw(false);
        d.area.Redraw(true);
    });
    // The join comes before the checks, so the flags and the list are read only after the thread
    // has finished writing them.
    t.join();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(answered);
    EXPECT_EQ(d.layouts, 0);
    EXPECT_EQ(broken, (std::vector<std::string> {"GeDialog::Open called off the main thread", "QuestionDialog called off the main thread",
                                                 "GeUserArea::Redraw called off the main thread"}));
    EXPECT_EQ(d.area.HostRedrawCount(), 0) << "the threaded request waits for the main loop";
    // Runs what was queued for the main loop, which raises the redraw count from 0 to 1.
    session.runPending();
    EXPECT_EQ(d.area.HostRedrawCount(), 1) << "a threaded redraw request is allowed";
    EXPECT_TRUE(session.questions().empty());
}

} // namespace hosttest

namespace hosttest {

// A popup offers its entries, sub-menus after their titles; the answer is the scripted id when
// the menu offers it, else the menu counts as cancelled.
TEST_F(HostTest, PopupMenusAnswerTheScriptedEntry)
{
    BaseContainer menu;
    // The string under key 1 is a menu's title; the other strings are entries whose key is the
    // answer. The sub-menu's own key, 3, is never offered as an id.
    menu.SetString(1, String("Create"));
    menu.SetString(10158, String("Zizuza material"));
    BaseContainer generators;
    generators.SetString(1, String("Generators"));
    generators.SetString(10170, String("Noise"));
    menu.SetContainer(3, generators);
    const struct
    {
        Int32 scripted;
        bool script;
        // In turn: an entry inside the sub-menu, a top-level entry, an id the menu does not offer,
        // a scripted cancel, and no script at all. The last three all answer 0.
        Int32 answer;
    } cases[] = {{10170, true, 10170}, {10158, true, 10158}, {999, true, 0}, {0, true, 0}, {0, false, 0}};
    for (const auto& c : cases)
    {
        if (c.script)
            session->answerNextPopup(c.scripted);
        EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, 72), c.answer) << c.scripted;
    }
    const auto asked = session->questions();
    ASSERT_EQ(asked.size(), 5u);
    // The outer title "Create" is missing from the offered text, while the sub-menu's title
    // appears as a "sub" line ahead of its entries.
    EXPECT_EQ(asked[0], std::make_pair(std::string("ShowPopupMenu"), std::string("10158 Zizuza material\nsub Generators\n10170 Noise\n")));
    EXPECT_EQ(session->recorded("ShowPopupMenu").front().args, (std::vector<Int64> {MOUSEPOS, MOUSEPOS, 72}));
}

} // namespace hosttest

namespace hosttest {

// A dialog that takes file drops and answers the cursor information, as the plug-in's windows do.
class DropDialog : public GeDialog
{
public:
    std::vector<std::vector<Int32>> drops;  // type, x, y

    Int32 Message(const BaseContainer& msg, BaseContainer& result) override
    {
        if (msg.GetId() == BFM_GETCURSORINFO)
        {
            result.SetId(1);
            result.SetString(2, String("Drop images here"));
            return true;
        }
        Int32 type = 0;
        void* object = nullptr;
        // The order of the tests matters: GetDragObject is asked only for a drag message, and it
        // fills the type and object that the following tests read.
        if (msg.GetId() != BFM_DRAGRECEIVE || !GetDragObject(msg, &type, &object) || type != DRAGTYPE_FILENAME_IMAGE || object == nullptr)
            return false;
        // Set for hovering and dropping alike, before the finished test, so one hover and one drop
        // record two shapes. A refused drag has returned by then and records none.
        SetDragDestination(7);
        if (msg.GetBool(BFM_DRAG_FINISHED))
            drops.push_back({type, msg.GetInt32(BFM_DRAG_SCREENX), msg.GetInt32(BFM_DRAG_SCREENY)});
        return true;
    }
};

TEST_F(HostTest, DragsReachTheDialogWithTheirObjectAndTheDropPoint)
{
    DropDialog dialog;
    Filename image(String("/textures/wood.png"));
    EXPECT_EQ(dialog.HostDrag(DRAGTYPE_FILENAME_IMAGE, &image, 10, 20, false), 1);
    EXPECT_TRUE(dialog.drops.empty()) << "hovering does not drop";
    EXPECT_EQ(dialog.HostDrag(DRAGTYPE_FILENAME_IMAGE, &image, 30, 40, true), 1);
    // Same object, but a drag type the dialog does not accept: the answer is 0 and the list of
    // drops stays at one.
    EXPECT_EQ(dialog.HostDrag(DRAGTYPE_BROWSER, &image, 30, 40, true), 0);
    EXPECT_EQ(dialog.drops, (std::vector<std::vector<Int32>> {{DRAGTYPE_FILENAME_IMAGE, 30, 40}}));
    EXPECT_FALSE(dialog.GetDragObject(BaseContainer(BFM_DRAGRECEIVE), nullptr, nullptr)) << "no drag after the message";
    EXPECT_EQ(session->recorded("drag destination").size(), 2u);
    EXPECT_EQ(dialog.HostCursorInfo(5, 5).GetString(2), String("Drop images here"));
}

} // namespace hosttest

namespace hosttest {

// Check marks as the plug-in's windows set them from their switches, and the pointer shapes its
// drags show; both are recorded for tests and scenarios to look at.
TEST_F(HostTest, MenuCheckMarksAndPointerShapesAreRecorded)
{
    TestDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0));
    const struct
    {
        Int32 id;
        Bool enabled, checked;
        Bool known;
        // The state is 1 for a check mark plus 2 for a disabled entry, so disabled and checked
        // gives 3. The unknown id 777 gives -1.
        Int32 state;
    } marks[] = {{501, true, true, true, 1}, {501, true, false, true, 0}, {501, false, true, true, 3}, {777, true, true, false, -1}};
    for (const auto& m : marks)
    {
        EXPECT_EQ(d.MenuInitString(m.id, m.enabled, m.checked), m.known) << m.id;
        EXPECT_EQ(d.HostMenuCheck(m.id), m.state) << m.id;
    }
    const auto recorded = session->recorded("GeDialog::MenuInitString");
    ASSERT_EQ(recorded.size(), 3u) << "an unknown entry changes nothing";
    EXPECT_EQ(recorded[2].args, (std::vector<Int64> {501, 0, 1}));
    // The record carries the dialog's title as its text, which CreateLayout set.
    EXPECT_EQ(recorded[2].text, "Test");

    EXPECT_EQ(HostPointerShape(), 2) << "the arrow before any change";
    for (Int32 shape : {40, 10, 2})
        GeShowMouse(shape);
    EXPECT_EQ(HostPointerShape(), 2);
    std::vector<Int64> shown;
    for (const RecordedCall& c : session->recorded("GeShowMouse"))
        shown.push_back(c.args.at(0));
    EXPECT_EQ(shown, (std::vector<Int64> {40, 10, 2}));
}

} // namespace hosttest

namespace hosttest {

// The user presses gadgets (a check box and a toggling bitmap button flip), clicks them where
// the picture shows them, and picks menu entries; disabled ones take nothing.
TEST_F(HostTest, PressesClicksAndMenuPicksReachCommand)
{
    AutoAlloc<BaseBitmap> icon;
    ASSERT_EQ(icon->Init(12, 10, 24), IMAGERESULT_OK);
    // The icon is written under the session's root, so the button can load a real file from there;
    // the names used in the layout have none.
    const Filename iconFile = session->root() + Filename("pause1.png");
    ASSERT_EQ(icon->Save(iconFile, FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
    TestDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0));
    auto* button = static_cast<BitmapButtonCustomGui*>(d.FindCustomGui(104, CUSTOMGUI_BITMAPBUTTON));
    EXPECT_EQ(button->image[0], nullptr) << "help.png does not exist";
    button->SetImage(iconFile, false, false);
    ASSERT_NE(button->image[0], nullptr) << "a file's image is read for drawing";
    EXPECT_EQ(button->image[0]->GetBw(), 12);

    const struct
    {
        Int32 id;
        bool accepted;
        Int32 value;  // the gadget's value Command hears
    } presses[] = {{102, true, 0}, {102, true, 1}, {104, true, 1}, {104, true, 0}, {999, false, 0}};
    for (const auto& p : presses)
    {
        d.commands.clear();
        EXPECT_EQ(session->pressGadget(d, p.id), p.accepted) << p.id;
        ASSERT_EQ(d.commands.size(), p.accepted ? 1u : 0u) << p.id;
        if (p.accepted)
            EXPECT_EQ(d.commands[0].second.GetInt32(), p.value) << p.id;
    }
    d.Enable(102, false);
    EXPECT_FALSE(session->pressGadget(d, 102)) << "a disabled gadget takes no press";
    d.Enable(102, true);

    d.commands.clear();
    // Without a picture there are no rectangles to aim at, and HostClick would have nothing to
    // look in.
    d.HostPaint();
    const HostRect box = d.HostGadgetRect(102), bitmap = d.HostGadgetRect(104);
    EXPECT_TRUE(d.HostClick(box.x + 2, box.y + 2));
    EXPECT_TRUE(d.HostClick(bitmap.x + bitmap.w / 2, bitmap.y + bitmap.h / 2));
    EXPECT_FALSE(d.HostClick(d.HostGadgetRect(103).x + 2, d.HostGadgetRect(103).y + 2)) << "a text field is no button";
    ASSERT_EQ(d.commands.size(), 2u);
    EXPECT_EQ(d.commands[0].first, 102);
    // The press table left the button at 0, so this one click turns it on.
    EXPECT_TRUE(button->GetToggleState());

    // Menu entries: a string entry reaches Command, a command entry runs the command.
    d.commands.clear();
    EXPECT_TRUE(session->pickMenu(d, 501));
    // This pick goes to the session as a CallCommand and not to the dialog, so the log below holds
    // the string entry alone.
    EXPECT_TRUE(session->pickMenu(d, 1033873));
    EXPECT_EQ(session->recorded("CallCommand").size(), 1u);
    d.MenuInitString(501, false, false);
    EXPECT_FALSE(session->pickMenu(d, 501)) << "disabled";
    EXPECT_FALSE(session->pickMenu(d, 777));
    ASSERT_EQ(d.commands.size(), 1u);
    EXPECT_EQ(d.commands[0].first, 501);
}

} // namespace hosttest

namespace hosttest {

// A user area that answers the cursor information over its left half, as the node editor's
// graph area does, with the pointer in its own pixels.
class HintArea : public GeUserArea
{
public:
    std::vector<std::pair<Int32, Int32>> asked;
    // The dialog adds this area without a size, so the minimum given here decides its width; at
    // 100 pixels the left half ends at x = 49.
    Bool GetMinSize(Int32& w, Int32& h) override
    {
        w = 100, h = 40;
        return true;
    }
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override
    {
        if (msg.GetId() != BFM_GETCURSORINFO)
            return 0;
        Int32 x = 0, y = 0;
        GetDragPosition(msg, &x, &y);
        // Logged before the area decides, so a request it declines is seen as well.
        asked.emplace_back(x, y);
        // An answer of 0 means the area has nothing to say, and the host then turns to the dialog.
        if (x >= 50)
            return 0;
        result.SetId(1);
        result.SetString(2, String("Change Size"));
        return 1;
    }
};

// Inherits the Message of DropDialog, whose "Drop images here" is the fallback when the area gives
// no answer.
class HintDialog : public DropDialog
{
public:
    HintArea area;
    Bool CreateLayout() override
    {
        AddStaticText(1, BFH_LEFT, 0, 0, String("Graph"), 0);
        AddUserArea(2, BFH_LEFT);
        return AttachUserArea(area, 2);
    }
};

TEST_F(HostTest, CursorInformationAsksTheAreaUnderThePointerFirst)
{
    HintDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0));
    d.HostPaint();
    const HostRect at = d.HostGadgetRect(2);
    EXPECT_EQ(d.HostCursorInfo(at.x + 10, at.y + 5).GetString(2), String("Change Size")) << "the area's answer";
    EXPECT_EQ(d.HostCursorInfo(at.x + 80, at.y + 5).GetString(2), String("Drop images here")) << "the area gave none: the dialog's";
    EXPECT_EQ(d.HostCursorInfo(at.x + 10, at.y + at.h + 30).GetString(2), String("Drop images here")) << "no area there";
    // The third request lay below the area and never reached it, so only two are logged. Each has
    // the area's corner taken off: at.x + 10 arrives as 10.
    EXPECT_EQ(d.area.asked, (std::vector<std::pair<Int32, Int32>> {{10, 5}, {80, 5}})) << "area pixels";

    // A drop's position in the area's pixels.
    BaseContainer drop(BFM_DRAGRECEIVE);
    // Screen pixels equal the dialog's pixels here, since its window lies at the screen's origin.
    // Taking off the area's corner leaves 7 and 9.
    drop.SetInt32(BFM_DRAG_SCREENX, at.x + 7);
    drop.SetInt32(BFM_DRAG_SCREENY, at.y + 9);
    Int32 x = -1, y = -1;
    d.area.GetDragPosition(drop, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(7, 9));
}

} // namespace hosttest
