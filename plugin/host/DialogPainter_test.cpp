#include "testing/HostTestFixture.h"

namespace hosttest {

// Two panels side by side in a group whose column weights the user may drag, and a scroll group
// that holds more rows than it shows, as the plug-in's editor and settings windows lay them out.
class WeightsDialog : public GeDialog
{
public:
    std::vector<Int32> weightMessages;

    Bool CreateLayout() override
    {
        GroupBegin(10, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0, String(), BFV_GRIDGROUP_ALLOW_WEIGHTS);
        AddStaticText(11, BFH_SCALEFIT | BFV_SCALEFIT, 0, 0, String(), 0);
        AddStaticText(12, BFH_SCALEFIT | BFV_SCALEFIT, 0, 0, String(), 0);
        GroupEnd();
        GroupBegin(20, BFH_SCALEFIT, 1, 0, String(), 0);
        AddStaticText(21, BFH_LEFT, 0, 0, String("Unweighted"), 0);
        GroupEnd();
        ScrollGroupBegin(30, BFH_SCALEFIT | BFV_SCALEFIT, 4252, 64, 64);
        GroupBegin(31, BFH_SCALEFIT, 1, 0, String(), 0);
        AddCheckbox(399, BFH_LEFT, 0, 0, String("First row"));
        for (Int32 i = 0; i < 10; ++i)
            AddStaticText(300 + i, BFH_LEFT, 0, 0, String("Row ") + String::IntToString(i), 0);
        GroupEnd();
        GroupEnd();
        return true;
    }
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override
    {
        if (msg.GetId() == BFM_WEIGHTS_CHANGED)
            weightMessages.push_back(msg.GetInt32(BFM_ACTION_ID));
        return GeDialog::Message(msg, result);
    }
};

BaseContainer weightsOf(std::vector<Float> w, Int32 count)
{
    BaseContainer bc;
    bc.SetInt32(GROUPWEIGHTS_PERCENT_W_CNT, count);
    for (size_t i = 0; i < w.size(); ++i)
        bc.SetFloat(GROUPWEIGHTS_PERCENT_W_VAL + Int32(i), w[i]);
    return bc;
}

// The panel's share as the plug-in reads it back: 100 w2 / (w1 + w2).
Int32 panelPercent(GeDialog& d)
{
    BaseContainer saved;
    if (!d.GroupWeightsSave(10, saved))
        return -1;
    const Float w1 = saved.GetFloat(GROUPWEIGHTS_PERCENT_W_VAL), w2 = saved.GetFloat(GROUPWEIGHTS_PERCENT_W_VAL + 1);
    return w1 + w2 == 0.0 ? 0 : Int32(100.0 * w2 / (w1 + w2));
}

TEST_F(HostTest, GroupWeightsShareTheColumnsAndCollapseAtZero)
{
    WeightsDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0, -1, -1, 408, 300));
    d.HostPaint();
    const Int32 room = d.HostGadgetRect(10).w - 4;  // less the spacing between the columns
    EXPECT_EQ(panelPercent(d), 50) << "before any load the saved weights are the columns' pixels";

    const struct
    {
        std::vector<Float> weights;
        Int32 count;
        Int32 graphWidth;  // -1: the share is the layout's own
        bool panelShown;
    } cases[] = {
        {{70.0, 30.0}, 2, Int32(std::lround(room * 0.7)), true},
        {{100.0, 0.0}, 2, room, false},
        {{0.0, 100.0}, 2, 0, true},
        {{-5.0, std::nan("")}, 2, -1, true},  // nothing above 0: the layout shares evenly
        {{1.0, 3.0}, 1 << 30, Int32(std::lround(room * 0.25)), true},  // a stored count far too large is bounded
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(d.GroupWeightsLoad(10, weightsOf(c.weights, c.count)));
        d.HostPaint();
        const HostRect graph = d.HostGadgetRect(11), panel = d.HostGadgetRect(12);
        if (c.graphWidth >= 0)
            EXPECT_EQ(graph.w, c.graphWidth) << c.weights[0];
        else
            EXPECT_NEAR(graph.w, panel.w, 1);
        EXPECT_EQ(panel.w > 0, c.panelShown) << c.weights[0];
    }

    // The plug-in's own round trip: load 100 - p and p, read p back; the user's drag reaches
    // Message as 'wChg'.
    ASSERT_TRUE(d.GroupWeightsLoad(10, weightsOf({70.0, 30.0}, 2)));
    EXPECT_EQ(panelPercent(d), 30);
    EXPECT_TRUE(d.HostDragWeights(10, {40.0, 60.0}));
    EXPECT_EQ(panelPercent(d), 60);
    EXPECT_EQ(d.weightMessages, std::vector<Int32> {10});
    BaseContainer ignored;
    EXPECT_FALSE(d.GroupWeightsLoad(20, weightsOf({1.0}, 1))) << "the group allows no weights";
    EXPECT_FALSE(d.GroupWeightsSave(99, ignored));
}

TEST_F(HostTest, ScrollGroupsShowAPartOfWhatTheyHoldAndScrollWithinIt)
{
    WeightsDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0, -1, -1, 200, 0));
    d.HostPaint();
    const HostRect view = d.HostGadgetRect(30);
    EXPECT_EQ(view.h, 64) << "the minimum visible area, not the ten rows";
    const Int32 firstY = d.HostGadgetRect(399).y;
    EXPECT_EQ(firstY, view.y);

    const C4DGadget* group = d.HostGadget(30);
    const Int32 most = group->contentH - group->viewH;
    ASSERT_GT(most, 100);
    const struct
    {
        Int32 dy;
        Int32 expected;
    } steps[] = {{40, 40}, {-100, 0}, {100000, most}, {-30, most - 30}};
    for (const auto& s : steps)
    {
        ASSERT_TRUE(d.HostScroll(30, 0, s.dy));
        d.HostPaint();
        EXPECT_EQ(group->scrollY, s.expected) << s.dy;
        EXPECT_EQ(d.HostGadgetRect(399).y, firstY - s.expected) << s.dy;
    }
    // A wheel notch up over the group scrolls back three lines; elsewhere nothing.
    const Int32 before = group->scrollY;
    EXPECT_TRUE(d.HostWheel(view.x + 5, view.y + 5, 120));
    EXPECT_EQ(group->scrollY, std::max(0, before - 54));
    EXPECT_FALSE(d.HostWheel(view.x + 5, view.y + view.h + 20, -120));
    EXPECT_FALSE(d.HostScroll(10, 0, 10)) << "not a scroll group";

    // A click reaches only what the view shows: scrolled up out of it, the first row lies over
    // the gadgets above the view and takes no click there.
    d.HostScroll(30, 0, -100000);
    for (Int32 dy : {26, -26})
    {
        d.HostScroll(30, 0, dy);
        d.HostPaint();
        const HostRect first = d.HostGadgetRect(399);
        ASSERT_GE(first.y, 0);
        EXPECT_EQ(d.HostClick(first.x + 3, first.y + 5), dy < 0) << dy;
    }
}

} // namespace hosttest

namespace hosttest {

// Layout flags by the numbers plug-ins pass: the three bits from 8 up place a gadget across
// (24 fills, 8 left, 16 right), the three lowest down.
TEST_F(HostTest, LayoutFlagsPlaceGadgetsAcrossAndDownAsGiven)
{
    class FlagsDialog : public GeDialog
    {
    public:
        Bool CreateLayout() override
        {
            GroupBegin(1, 0, 1, 0, String(), 0);
            AddEditText(2, 0, 200, 40);
            for (Int32 flags : {24, 8, 16, 3})
                AddStaticText(100 + flags, flags, 0, 30, String("x"), 0);
            GroupEnd();
            return true;
        }
    } d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0));
    d.HostPaint();
    const HostRect column = d.HostGadgetRect(2);
    const HostRect fill = d.HostGadgetRect(124), left = d.HostGadgetRect(108), right = d.HostGadgetRect(116), down = d.HostGadgetRect(103);
    EXPECT_EQ(fill.w, column.w) << "24 fills across";
    EXPECT_EQ(left.x, column.x);
    EXPECT_LT(left.w, column.w) << "8 keeps its width at the left";
    EXPECT_EQ(right.x + right.w, column.x + column.w) << "16 at the right";
    EXPECT_LT(down.w, column.w) << "3 fills down, not across";
}

} // namespace hosttest

namespace hosttest {

// Pages as the settings window has them (ordinary tabs, and kernel pages chosen from a
// drop-down), a status text in the menu line as the Live Viewer has it, and the licence window's
// multi-line text.
class PagesDialog : public GeDialog
{
public:
    std::vector<std::pair<Int32, Int32>> commands;  // id, value

    Bool CreateLayout() override
    {
        MenuFlushAll();
        MenuSubBegin(String("Settings"));
        MenuAddString(10212, String("Reset"));
        MenuSubEnd();
        MenuFinished();
        GroupBeginInMenuLine();
        AddStaticText(10281, BFV_FIT, SizeChr(200), 0, String("..........."), 0);
        GroupEnd();
        TabGroupBegin(12054, BFH_SCALEFIT | BFV_SCALEFIT, TAB_TABS);
        GroupBegin(12046, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String("Kernels"), 0);
        TabGroupBegin(12047, BFH_SCALEFIT | BFV_SCALEFIT, TAB_CYCLE);
        for (const auto& page : {std::make_pair(12049, "Infochannels"), std::make_pair(12048, "Directlighting"), std::make_pair(12050, "Pathtracing")})
        {
            GroupBegin(page.first, BFH_SCALEFIT, 1, 0, String(page.second), 0);
            AddStaticText(page.first + 1000, BFH_LEFT, 0, 0, String(page.second), 0);
            GroupEnd();
        }
        GroupEnd();
        GroupEnd();
        GroupBegin(12045, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String("Settings"), 0);
        AddMultiLineEditText(10088, BFH_SCALEFIT | BFV_SCALEFIT, 300, 80, 272);
        GroupEnd();
        GroupEnd();
        return true;
    }
    Bool InitValues() override { return SetString(10088, String("Licence\nSecond line\nThird line")); }
    Bool Command(Int32 id, const BaseContainer& msg) override
    {
        commands.emplace_back(id, msg.GetInt32(BFM_ACTION_VALUE));
        return true;
    }
};

TEST_F(HostTest, TabGroupsShowTheChosenPageAndTheMenuLineHoldsItsGroup)
{
    PagesDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0, -1, -1, 420, 0));
    ASSERT_TRUE(d.HostSavePng(session->root() + Filename("pages.png")));
    const auto shown = [&d](Int32 id) { return d.HostGadgetRect(id).w > 0; };
    Int32 page = 0;
    EXPECT_TRUE(d.GetInt32(12054, page));
    EXPECT_EQ(page, 12046) << "the first page before any is chosen";
    EXPECT_TRUE(shown(13049));
    EXPECT_FALSE(shown(10088)) << "a page not shown is not laid out";

    // The status text lies in the menu row, right of the titles, cut to the room left there.
    const HostRect status = d.HostGadgetRect(10281);
    EXPECT_LT(status.y + status.h, 21);
    EXPECT_GT(status.x, 60);
    EXPECT_LE(status.x + status.w, 420);

    // The plug-in chooses pages; the user clicks a tab, or the drop-down's header for the next.
    EXPECT_TRUE(d.SetInt32(12047, 12048));
    EXPECT_TRUE(d.SetInt32(12054, 12045));
    d.HostPaint();
    EXPECT_TRUE(shown(10088));
    EXPECT_FALSE(shown(13048));
    const HostRect tabs = d.HostGadgetRect(12054);
    EXPECT_TRUE(d.HostClick(tabs.x + 8, tabs.y + 5)) << "the first tab";
    d.HostPaint();
    EXPECT_TRUE(shown(13048)) << "the kernel page the plug-in chose";
    const HostRect cycle = d.HostGadgetRect(12047);
    EXPECT_TRUE(d.HostClick(cycle.x + 8, cycle.y + 5));
    d.HostPaint();
    EXPECT_TRUE(shown(13050));
    EXPECT_EQ(d.commands, (std::vector<std::pair<Int32, Int32>> {{12054, 12046}, {12047, 12050}}));
    EXPECT_TRUE(d.GetInt32(12047, page));
    EXPECT_EQ(page, 12050);
    EXPECT_FALSE(d.HostClick(tabs.x + tabs.w - 2, tabs.y + tabs.h - 2)) << "nothing to press there";
}

} // namespace hosttest
