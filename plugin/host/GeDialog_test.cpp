#include <thread>

#include "testing/HostTestFixture.h"

namespace hosttest {

class Area : public GeUserArea
{
public:
    Int32 inits = 0, sized = 0;
    Bool Init() override
    {
        ++inits;
        return true;
    }
    void Sized(Int32 w, Int32 h) override { sized = w * 1000 + h; }
};

class TestDialog : public GeDialog
{
public:
    Int32 layouts = 0, inits = 0;
    std::vector<std::pair<Int32, GeData>> commands;
    Area area;

    Bool CreateLayout() override
    {
        ++layouts;
        SetTitle(String("Test"));
        MenuFlushAll();
        MenuSubBegin(String("File"));
        MenuAddString(501, String("Show Alpha"));
        MenuAddSeparator();
        MenuAddCommand(1033873);
        MenuSubEnd();
        MenuFinished();
        GroupBegin(100, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0, String("Controls"), 0);
        AddStaticText(0, BFH_LEFT, 160, 0, String("Kind"), 0);
        AddComboBox(101, BFH_SCALEFIT, 50, 0, true);
        AddChild(101, 0, String("Diffuse"));
        AddChild(101, 1, String("Glossy"));
        AddCheckbox(102, BFH_LEFT, 0, 0, String("Enabled"));
        AddEditText(103, BFH_SCALEFIT, 120, 0);
        BaseContainer settings;
        settings.SetBool(BITMAPBUTTON_BUTTON, true);
        settings.SetBool(BITMAPBUTTON_TOGGLE, true);
        auto* button = static_cast<BitmapButtonCustomGui*>(AddCustomGui(104, CUSTOMGUI_BITMAPBUTTON, String(), 0, 24, 24, settings));
        if (button)
        {
            button->SetImage(Filename("help.png"), false, false);
            button->SetImage(Filename("help-pressed.png"), false, true);
        }
        AddUserArea(105, BFH_SCALEFIT, 300, 200);
        AttachUserArea(area, 105);
        GroupEnd();
        return true;
    }
    Bool InitValues() override
    {
        ++inits;
        SetInt32(101, 1);
        SetBool(102, true);
        SetString(103, String("name"));
        return true;
    }
    Bool Command(Int32 id, const BaseContainer& msg) override
    {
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
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 1029499, 400, 400, 640, 480, 11999));
    EXPECT_EQ(d.layouts, 1) << "the layout is built once";
    EXPECT_EQ(d.inits, 1) << "values are set when the dialog opens, not again while it is open";
    EXPECT_EQ(d.HostOpenArgs().width, 640);
    const auto opens = session->recorded("GeDialog::Open");
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].args, (std::vector<Int64> {20, 1029499, 400, 400, 800, 600, 11999}));

    const C4DGadget* group = d.HostGadget(100);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind, GadgetKind::Group);
    EXPECT_EQ(group->text, String("Controls"));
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
    EXPECT_EQ(d.FindCustomGui(104, CUSTOMGUI_TREEVIEW), nullptr);
    EXPECT_EQ(d.area.inits, 1);
    EXPECT_EQ(d.area.sized, 300200);
    EXPECT_EQ(d.area.GetDialog(), &d);

    // The user edits: the value lands in the gadget and Command hears it.
    EXPECT_TRUE(session->setGadget(d, 103, GeData(String("typed"))));
    EXPECT_TRUE(session->setGadget(d, 104, GeData(Int32(1))));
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
    EXPECT_TRUE(d.Close());
    EXPECT_FALSE(d.IsOpen());
    EXPECT_TRUE(GeDialog::HostOpenDialogs().empty());
}

TEST_F(HostTest, ModalDialogsRunTheirScriptOrCloseUnanswered)
{
    TestDialog d;
    session->onNextModal([this](GeDialog& dlg) {
        EXPECT_TRUE(dlg.IsOpen());
        session->setGadget(dlg, 101, GeData(Int32(0)));
        dlg.Close();
    });
    ASSERT_TRUE(d.Open(DLG_TYPE_MODAL_RESIZEABLE, 0, 400, 400, 200, 400, 11995));
    EXPECT_FALSE(d.IsOpen());
    ASSERT_EQ(d.commands.size(), 1u);
    EXPECT_EQ(d.commands[0].first, 101);
    TestDialog unanswered;
    ASSERT_TRUE(unanswered.Open(DLG_TYPE_MODAL_RESIZEABLE, 0));
    EXPECT_FALSE(unanswered.IsOpen());
    EXPECT_TRUE(session->consoleHas("A modal dialog closed: nobody answered it"));
}

TEST_F(HostTest, QuestionsTakeScriptedAnswersInOrder)
{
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
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("QuestionDialog"), std::string("Disable error message?")));
    EXPECT_EQ(asked[3], std::make_pair(std::string("MessageDialog"), std::string("Wait until export")));
}

// A dialog or message dialog used off the main thread is a broken rule; the call does nothing.
TEST(HostRulesTest, DialogCallsOffTheMainThreadAreBrokenRules)
{
    HostSessionOptions o;
    std::vector<std::string> broken;
    o.onViolation = [&broken](const std::string& w) { broken.push_back(w); };
    HostSession session(o);
    TestDialog d;
    Bool opened = true;
    Bool answered = true;
    std::thread t([&] {
        opened = d.Open(DLG_TYPE_ASYNC, 0);
        answered = QuestionDialog(String("?"));
        d.area.Redraw(false);
        d.area.Redraw(true);
    });
    t.join();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(answered);
    EXPECT_EQ(d.layouts, 0);
    EXPECT_EQ(broken, (std::vector<std::string> {"GeDialog::Open called off the main thread", "QuestionDialog called off the main thread",
                                                 "GeUserArea::Redraw called off the main thread"}));
    EXPECT_EQ(d.area.HostRedrawCount(), 0) << "the threaded request waits for the main loop";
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
        if (msg.GetId() != BFM_DRAGRECEIVE || !GetDragObject(msg, &type, &object) || type != DRAGTYPE_FILENAME_IMAGE || object == nullptr)
            return false;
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
