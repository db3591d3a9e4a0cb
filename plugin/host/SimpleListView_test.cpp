/*
 * Drives a list view through a small preset dialog that fills three lines and logs each Command it
 * receives. The first test edits lines, plays user actions, compares the log and then empties the
 * list. The second keeps a list view beyond its dialog's lifetime and expects refusals.
 */
#include "testing/HostTestFixture.h"

namespace hosttest {

// Each id serves as the column id in the layout and as the key in a line's data, which is how a
// toggle finds its value.
constexpr Int32 kCheck = HostFourCC("chck"), kName = HostFourCC("name"), kIcon = HostFourCC("icon");

// A list of presets as the plug-in's preset dialog keeps it.
class PresetListDialog : public GeDialog
{
public:
    SimpleListView list;
    std::vector<std::vector<Int64>> events;  // event, item id, column, data
    Bool CreateLayout() override
    {
        AddListView(1111, BFH_SCALEFIT | BFV_SCALEFIT, 100, 200);
        // The attach looks the gadget up at once, so the gadget has to be added first.
        return list.AttachListView(this, 1111);
    }
    Bool InitValues() override
    {
        BaseContainer layout;
        layout.SetInt32(kCheck, LV_COLUMN_CHECKBOX);
        layout.SetInt32(kName, LV_COLUMN_TEXT);
        layout.SetInt32(kIcon, LV_COLUMN_BMP);
        list.SetLayout(3, layout);
        for (Int32 i = 0; i < 3; ++i)
        {
            BaseContainer line;
            line.SetString(kName, String("preset") + String::IntToString(i));
            line.SetBool(kCheck, false);
            list.SetItem(i, line);
        }
        list.DataChanged();
        return true;
    }
    Bool Command(Int32 id, const BaseContainer& msg) override
    {
        // The pointer leads to the live line data, so the check state logged is the one after the
        // flip; -1 would mark a message without data.
        auto* data = static_cast<BaseContainer*>(msg.GetVoid(LV_SIMPLE_DATA));
        events.push_back({msg.GetInt32(BFM_ACTION_VALUE), msg.GetInt32(LV_SIMPLE_ITEM_ID), msg.GetInt32(LV_SIMPLE_COL_ID),
                          data ? Int64(data->GetBool(kCheck)) : -1});
        return true;
    }
};

TEST_F(HostTest, SimpleListViewKeepsLinesAndReportsTheUsersFocusAndCheckBoxes)
{
    PresetListDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0));
    EXPECT_EQ(d.list.GetItemCount(), 3);
    BaseContainer line;
    line.SetString(kName, String("renamed"));
    // Id 1 already exists, so the line keeps index 1 and the count stays 3; the index 3 read below
    // is therefore just past the end.
    EXPECT_TRUE(d.list.SetItem(1, line)) << "replaces the line with the id";
    Int32 id = -1;
    BaseContainer data;
    ASSERT_TRUE(d.list.GetItemLine(1, &id, &data));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(data.GetString(kName), String("renamed"));
    EXPECT_FALSE(d.list.GetItemLine(3, &id, &data));
    EXPECT_FALSE(d.list.GetItemLine(-1, &id, &data));

    // The user: focus the last line, tick its check box twice, try to tick a text column.
    EXPECT_TRUE(d.list.HostFocusLine(2));
    EXPECT_TRUE(d.list.HostToggleCheck(2, kCheck));
    EXPECT_TRUE(d.list.HostToggleCheck(2, kCheck));
    EXPECT_FALSE(d.list.HostToggleCheck(2, kName)) << "no check box there";
    EXPECT_FALSE(d.list.HostFocusLine(7));
    // Focus events carry column 0. The check box starts false, so the two toggles log 1 and then
    // 0, and the refused calls log nothing.
    EXPECT_EQ(d.events, (std::vector<std::vector<Int64>> {{LV_SIMPLE_FOCUSITEM, 2, 0, 0},
                                                          {LV_SIMPLE_CHECKBOXCHANGED, 2, kCheck, 1},
                                                          {LV_SIMPLE_CHECKBOXCHANGED, 2, kCheck, 0}}));
    const std::unique_ptr<HostCanvas> picture = d.HostPaint();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(d.HostGadgetRect(1111).h, 200);

    // Emptied from the end as the preset dialog does; the focus goes with its line.
    while (d.list.GetItemCount() > 0)
    {
        // The first pass removes index 2, the focused line, which sets the focus to -1; later
        // removals leave it there.
        ASSERT_TRUE(d.list.GetItemLine(d.list.GetItemCount() - 1, &id, nullptr));
        ASSERT_TRUE(d.list.RemoveItem(id));
    }
    EXPECT_FALSE(d.list.RemoveItem(0));
    EXPECT_EQ(static_cast<const ListViewGadget*>(d.HostGadget(1111))->focused, -1);
    // The one record comes from InitValues, as SetItem and RemoveItem record no DataChanged.
    EXPECT_EQ(session->recorded("SimpleListView::DataChanged").size(), 1u);
}

TEST_F(HostTest, SimpleListViewOfAGoneDialogAnswersFalse)
{
    SimpleListView list;
    {
        PresetListDialog d;
        ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0));
        EXPECT_TRUE(list.AttachListView(&d, 1111));
        EXPECT_FALSE(list.AttachListView(&d, 1112)) << "no list view there";
        // Attaching again is needed because the failed attach left the list bound to 1112.
        EXPECT_TRUE(list.AttachListView(&d, 1111));
    }
    // The dialog has been destroyed with its scope, while the list still holds its old pointer and
    // serial.
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_FALSE(list.SetItem(0, BaseContainer()));
    EXPECT_FALSE(list.HostFocusLine(0));
}

} // namespace hosttest
