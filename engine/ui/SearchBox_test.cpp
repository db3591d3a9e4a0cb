/*
 * These tests drive a search box over a small index, first by calling its handlers directly and
 * then on a real display. typeText and press stand in for the keyboard, rowTexts reads back what
 * the list shows, and RecordingSearchListener notes what the box reports. The expected rows follow
 * from plain substring matching without regard to case, sorted by text. The steps within a test
 * build on each other, since text, selection and report counts carry over.
 */
#include "ui/SearchBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "base/ResourceData.h"
#include "ui/AppLookAndFeel.h"
#include "ui/GuiTestSupport.h"
#include "ui/SearchBoxListener.h"

namespace searchBoxTest
{

class NamedSearchEntry : public SearchIndexEntry
{
public:
    // The display text differs from the search text, so a check can tell which of the two it was
    // given.
    explicit NamedSearchEntry(const std::string& text) : SearchIndexEntry(text), display("Show " + text) {}
    const std::string& getDisplayText() const override { return display; }
    void activate() override {}

private:
    std::string display;
};

// Each call makes a new entry, so two entries of the same text still count as different ones.
RefPtr<SearchIndexEntry> namedEntry(const std::string& text)
{
    return RefPtr<SearchIndexEntry>(new NamedSearchEntry(text));
}

struct RecordingSearchListener : SearchBoxListener
{
    std::vector<std::string> chosen;
    int dismissals = 0;
    // Runs inside the report, after the choice is recorded, so a test can clear the index or
    // delete the box in the middle of the call.
    std::function<void(const RefPtr<SearchIndexEntry>&)> onChoice;

    void searchResultChosen(RefPtr<SearchIndexEntry> entry) override
    {
        chosen.push_back(entry->searchText());
        if (onChoice)
            onChoice(entry);
    }
    void searchDismissed() override { ++dismissals; }
};

std::vector<std::string> rowTexts(SearchBox& box)
{
    // Goes through the row model rather than the result set, so the order checked is the order of
    // the rows.
    std::vector<std::string> texts;
    for (int row = 0; row < box.rowModel().getNumRows(); ++row)
        texts.push_back(box.rowModel().entryAt(row)->searchText());
    return texts;
}

// Sets the field's text as typing would and lets the toolkit deliver the change.
void typeText(SearchBox& box, const std::string& text)
{
    box.textField().setText(juce::String::fromUTF8(text.c_str()), true);
    guiTest::handlePostedMessages();
}

// Calls the handler directly with a sender of the test's choice, so no window or real focus is
// needed. The result tells whether the box consumed the key.
bool press(SearchBox& box, int keyCode, juce::Component* from, juce::ModifierKeys modifiers = {})
{
    return box.keyPressed(juce::KeyPress(keyCode, modifiers, 0), from);
}

class SearchBoxTest : public appTest::StartedAppTest
{
protected:
    // Each test gets a fresh index, so entries added in one test do not show up in another.
    std::unique_ptr<SearchIndex> index = SearchIndex::create();

    void SetUp() override
    {
        StartedAppTest::SetUp();
        for (const char* text : {"Render target", "Current", "Camera", "Diffuse", "Displacement"})
            index->addEntry(namedEntry(text));
    }
};

TEST_F(SearchBoxTest, TypingListsTheMatchesAndSelectsTheFirstOrTheOnlyOne)
{
    SearchBox box(*index);
    box.setSize(400, 200);
    // Destroyed before the box, whose destructor reports nothing to it.
    RecordingSearchListener listener;
    box.setListener(&listener);
    EXPECT_EQ(box.resultList().getName(), "search results");
    EXPECT_FALSE(box.resultList().isVisible());
    EXPECT_EQ(box.textField().getBounds(), juce::Rectangle<int>(34, 10, 356, 24));

    typeText(box, "r");
    // Diffuse and Displacement contain no r; the other three come back in text order, not in the
    // order they were added.
    EXPECT_EQ(rowTexts(box), (std::vector<std::string>{"Camera", "Current", "Render target"}));
    ASSERT_TRUE(box.resultList().isVisible());
    // Below the field and its margins: top 24 + 2 * 10 = 44, width 400 - 2 * 10 = 380, height 200
    // - 24 - 3 * 10 = 146.
    EXPECT_EQ(box.resultList().getBounds(), juce::Rectangle<int>(10, 44, 380, 146));
    EXPECT_EQ(box.resultList().getSelectedRow(0), 0) << "the list appeared: first row";
    EXPECT_TRUE(press(box, juce::KeyPress::downKey, &box.textField()));
    EXPECT_EQ(box.resultList().getSelectedRow(0), 1);

    // Two rows in a list that is already visible: the box selects nothing itself, and row 1,
    // chosen with Down, still exists.
    typeText(box, "re");
    EXPECT_EQ(rowTexts(box), (std::vector<std::string>{"Current", "Render target"}));
    EXPECT_EQ(box.resultList().getSelectedRow(0), 1) << "the list stayed: the toolkit's selection";
    typeText(box, "ren");
    EXPECT_EQ(rowTexts(box), (std::vector<std::string>{"Current", "Render target"}));
    // Render target drops out because its "ren" is followed by d, which leaves one row; the box
    // then moves the selection from row 1 to row 0.
    typeText(box, "rEnt");
    EXPECT_EQ(rowTexts(box), std::vector<std::string>{"Current"});
    EXPECT_EQ(box.resultList().getSelectedRow(0), 0) << "a single result is selected";

    EXPECT_TRUE(press(box, juce::KeyPress::returnKey, &box.textField()));
    EXPECT_EQ(listener.chosen, std::vector<std::string>{"Current"});
    EXPECT_EQ(listener.dismissals, 0);

    // The choice left the text and the list in place, so this edit is what hides the list and ends
    // its selection.
    typeText(box, "xyz");
    EXPECT_FALSE(box.resultList().isVisible());
    EXPECT_EQ(box.resultList().getNumSelectedRows(), 0);
    EXPECT_TRUE(press(box, juce::KeyPress::returnKey, &box.textField()));
    EXPECT_EQ(listener.dismissals, 1) << "Return without a selection dismisses";
    EXPECT_TRUE(box.textField().isEmpty());
    // The second Return did not choose the earlier entry again.
    EXPECT_EQ(listener.chosen.size(), 1u);
}

TEST_F(SearchBoxTest, ArrowsMoveWithinTheRowsAndOtherKeysPassThrough)
{
    SearchBox box(*index);
    box.setSize(400, 200);
    typeText(box, "e");
    // All five texts contain an e, so the last row is 4.
    ASSERT_EQ(box.rowModel().getNumRows(), 5);
    juce::Component* field = &box.textField();
    juce::Component* list = &box.resultList();
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);

    // Typing selected row 0; without this the first Up would not show what happens when no row is
    // selected.
    box.resultList().deselectAllRows();
    // Each step starts from the selection the previous one left. The second Up stays at row 0 and
    // the Down from row 4 stays at 4: the selection stops at the ends and does not wrap around.
    const struct
    {
        int key;
        juce::Component* from;
        juce::ModifierKeys modifiers;
        int selected;
    } steps[] = {
        {juce::KeyPress::upKey, field, {}, 0},  {juce::KeyPress::upKey, field, {}, 0},
        {juce::KeyPress::downKey, field, shift, 1}, {juce::KeyPress::downKey, list, {}, 2},
        {juce::KeyPress::downKey, field, {}, 3}, {juce::KeyPress::downKey, list, {}, 4},
        {juce::KeyPress::downKey, field, {}, 4}, {juce::KeyPress::upKey, list, shift, 3},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        EXPECT_TRUE(press(box, steps[i].key, steps[i].from, steps[i].modifiers)) << "step " << i;
        EXPECT_EQ(box.resultList().getSelectedRow(0), steps[i].selected) << "step " << i;
        // Holding Shift must move the selection, not extend it.
        EXPECT_EQ(box.resultList().getNumSelectedRows(), 1) << "step " << i;
    }
    EXPECT_FALSE(press(box, 'a', field)) << "the field edits the text";
    EXPECT_FALSE(press(box, juce::KeyPress::returnKey, list)) << "left to the list";
    EXPECT_FALSE(press(box, juce::KeyPress::escapeKey, list));
    // Escape sent from the list was not consumed and dismissed nothing.
    EXPECT_TRUE(box.resultList().isVisible());
}

TEST_F(SearchBoxTest, SeveralIndexesGiveOneMergedList)
{
    std::unique_ptr<SearchIndex> scripts = SearchIndex::create();
    // A second entry named Camera besides the one from SetUp, held by both indexes.
    const RefPtr<SearchIndexEntry> shared = namedEntry("Camera");
    scripts->addEntry(namedEntry("Turntable camera"));
    scripts->addEntry(shared);
    index->addEntry(shared);
    SearchBox box({index.get(), scripts.get()});
    box.setSize(400, 200);
    typeText(box, "CAM");
    // One index yields its own Camera and the shared one, the other the shared one and Turntable
    // camera. A search drops repeats only within its own index, so the shared entry gets two rows
    // and the list has four.
    EXPECT_EQ(rowTexts(box), (std::vector<std::string>{"Camera", "Camera", "Camera", "Turntable camera"}));
}

TEST_F(SearchBoxTest, WithoutAListenerItSearchesAndMovesButReportsNothing)
{
    SearchBox box(*index);
    box.setSize(400, 200);
    typeText(box, "dis");
    EXPECT_EQ(rowTexts(box), std::vector<std::string>{"Displacement"});
    // With a single row Down has nowhere to go, but the key is consumed all the same.
    EXPECT_TRUE(press(box, juce::KeyPress::downKey, &box.textField()));
    EXPECT_TRUE(press(box, juce::KeyPress::returnKey, &box.textField()));
    // Return chose the row without emptying the box, so row 0 is still there to choose again.
    box.rowModel().chooseRow(0);

    RecordingSearchListener listener;
    box.setListener(&listener);
    // Before the first row, just past the only one, and far beyond it.
    for (int row : {-1, 1, 99})
        box.rowModel().chooseRow(row);
    EXPECT_TRUE(listener.chosen.empty()) << "rows out of range choose nothing";
    // The choice reaches a listener that was set after the box and its model were built.
    box.rowModel().chooseRow(0);
    EXPECT_EQ(listener.chosen, std::vector<std::string>{"Displacement"});
    box.setListener(nullptr);
    // Without a listener Escape still empties the box; only the report is left out.
    EXPECT_TRUE(press(box, juce::KeyPress::escapeKey, &box.textField()));
    EXPECT_EQ(listener.dismissals, 0);
    EXPECT_TRUE(box.textField().isEmpty());
    EXPECT_FALSE(box.resultList().isVisible());
}

TEST_F(SearchBoxTest, HidingEmptiesTheBoxSilentlyAndLetsGoOfTheEntries)
{
    SearchBox box(*index);
    box.setSize(400, 200);
    RecordingSearchListener listener;
    box.setListener(&listener);
    // A component starts out hidden, and hiding it again would change nothing, so it must be shown
    // before setVisible(false) can trigger the emptying.
    box.setVisible(true);
    typeText(box, "diff");
    ASSERT_EQ(box.rowModel().getNumRows(), 1);
    const RefPtr<SearchIndexEntry> diffuse(box.rowModel().entryAt(0));
    // The count includes the references of the index and of this test, so only the difference
    // after hiding means anything.
    const int heldByBox = diffuse->referenceCount();
    box.setVisible(false);
    EXPECT_TRUE(box.textField().isEmpty());
    EXPECT_FALSE(box.resultList().isVisible());
    EXPECT_EQ(box.rowModel().getNumRows(), 0);
    EXPECT_TRUE(box.currentResults().empty());
    EXPECT_EQ(diffuse->referenceCount(), heldByBox - 2) << "the results and the row let go";
    EXPECT_EQ(listener.dismissals, 0);

    box.setVisible(true);
    EXPECT_TRUE(box.textField().isEmpty());
    typeText(box, "");
    EXPECT_FALSE(box.resultList().isVisible()) << "the empty text finds nothing";
    // Called directly in place of real focus changes. The field itself is no departure, while the
    // box around it and null each count as one.
    box.globalFocusChanged(&box.textField());
    EXPECT_EQ(listener.dismissals, 0);
    box.globalFocusChanged(&box);
    box.globalFocusChanged(nullptr);
    EXPECT_EQ(listener.dismissals, 2) << "the focus left the field";
}

TEST_F(SearchBoxTest, AChosenEntryOutlivesItsIndexAndTheBoxDuringTheCall)
{
    // Held by pointer so that the callback can delete the box while its keyPressed is still
    // running.
    auto box = std::make_unique<SearchBox>(*index);
    box->setSize(400, 200);
    RecordingSearchListener listener;
    listener.onChoice = [&](const RefPtr<SearchIndexEntry>& entry) {
        // With the index cleared and the box gone, the reference made for the call is what keeps
        // the entry alive for the check below.
        index->clear();
        box.reset();
        EXPECT_EQ(entry->getDisplayText(), "Show Camera");
    };
    box->setListener(&listener);
    typeText(*box, "cam");
    // Camera is the only match and was selected when the list appeared, so Return chooses it
    // straight away.
    EXPECT_TRUE(press(*box, juce::KeyPress::returnKey, &box->textField()));
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(listener.chosen, std::vector<std::string>{"Camera"});
}

TEST_F(SearchBoxTest, DrawsThePanelTheFieldSquareAndTheSelectedRow)
{
    SearchBox box(*index);
    box.setSize(400, 200);
    typeText(box, "a");
    // Camera, Displacement and Render target contain an a.
    ASSERT_EQ(box.rowModel().getNumRows(), 3);
    const juce::Image image = box.createComponentSnapshot(box.getLocalBounds(), true, 1.0f);
    const AppLookAndFeel& look = AppLookAndFeel::get();
    // Left of the list, which starts at x = 10, and far below the field, so only the panel is
    // painted here.
    EXPECT_EQ(image.getPixelAt(5, 100), look.panelColour);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_NE(image.getPixelAt(200, 0), look.panelColour) << "outline";
    // The image may be absent; then the bare square from 10 to 34 shows the field's background
    // colour.
    if (resourceImage(31).isValid())
    {
        EXPECT_NE(image.getPixelAt(22, 22), look.panelColour) << "the magnifier";
    }
    else
    {
        EXPECT_EQ(image.getPixelAt(20, 20), box.textField().findColour(juce::TextEditor::backgroundColourId, false));
    }
    const int rowHeight = box.resultList().getRowHeight();
    const juce::Point<int> firstRow = box.resultList().getBounds().getTopLeft();
    // Taken at mid-height of the row and 300 pixels in, well to the right where the short text
    // should not cover the background.
    EXPECT_EQ(image.getPixelAt(firstRow.x + 300, firstRow.y + rowHeight / 2), look.accentColour)
        << "the selected row's background";
    EXPECT_NE(image.getPixelAt(firstRow.x + 300, firstRow.y + rowHeight + rowHeight / 2), look.accentColour);
}

// Driven through the display as a user would: keys and clicks from xdotool.
class SearchBoxOnScreenTest : public guiTest::GuiAppTest
{
};

TEST_F(SearchBoxOnScreenTest, TheUserTypesMovesChoosesDismissesAndClicks)
{
    using namespace guiTest;
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    for (const char* text : {"Render target", "Current", "Camera", "Diffuse", "Displacement"})
        index->addEntry(namedEntry(text));
    juce::Component content;
    SearchBox box(*index);
    juce::TextButton elsewhere("Elsewhere");
    content.addAndMakeVisible(box);
    content.addAndMakeVisible(elsewhere);
    box.setBounds(10, 10, 400, 200);
    elsewhere.setBounds(420, 10, 90, 24);
    RecordingSearchListener listener;
    box.setListener(&listener);
    TestWindow window(content, 520, 230);
    const auto selected = [&] { return box.resultList().getSelectedRow(0); };

    clickAt(box.textField(), {20, 12});
    // Keystrokes go to whatever holds the focus, so typing must wait until the field has it.
    ASSERT_TRUE(pumpUntil([&] { return box.textField().hasKeyboardFocus(false) && applicationHasKeys(); }));
    xdotool("type --delay 30 're'");
    // The text changes before the search has run, so the row count is awaited as well.
    ASSERT_TRUE(pumpUntil([&] { return box.textField().getText() == "re" && box.rowModel().getNumRows() == 2; }));
    EXPECT_TRUE(box.resultList().isVisible());
    // The list appeared at "r" with row 0 selected; at "re" the selection stays on row 0, which
    // now holds Current instead of Camera.
    EXPECT_EQ(selected(), 0);
    const std::string shot = ::testing::TempDir() + "search_box.png";
    std::remove(shot.c_str());
    pump(200);
    EXPECT_EQ(std::system(("import -window root '" + shot + "' >/dev/null 2>&1").c_str()), 0);

    xdotool("key Down");
    EXPECT_TRUE(pumpUntil([&] { return selected() == 1; }));
    // Already on the last row, so no change of state could be awaited; the helper waits for the
    // keys instead.
    pressKeysAndWait(box, "shift+Down");
    EXPECT_EQ(selected(), 1) << "the last row stays";
    xdotool("key Up");
    EXPECT_TRUE(pumpUntil([&] { return selected() == 0; }));
    xdotool("key Return");
    ASSERT_TRUE(pumpUntil([&] { return !listener.chosen.empty(); }));
    EXPECT_EQ(listener.chosen, std::vector<std::string>{"Current"});
    EXPECT_EQ(box.textField().getText(), "re") << "the listener decides what happens to the box";

    // Focus moves while the window opens and the field is clicked: count from here.
    const int dismissedBefore = listener.dismissals;
    // The choice left "re" in the field, so the typing continues it to "rezz", which matches
    // nothing.
    xdotool("type --delay 30 'zz'");
    EXPECT_TRUE(pumpUntil([&] { return box.textField().getText() == "rezz" && !box.resultList().isVisible(); }));
    xdotool("key Escape");
    ASSERT_TRUE(pumpUntil([&] { return listener.dismissals == dismissedBefore + 1; })) << listener.dismissals;
    EXPECT_TRUE(box.textField().isEmpty());

    // Escape left the focus in the field, so no new click is needed before typing.
    xdotool("type --delay 30 'ren'");
    ASSERT_TRUE(pumpUntil([&] { return box.resultList().isVisible(); }));
    // This empties the field by editing, which runs a search without matches rather than a
    // dismissal, so the listener hears nothing.
    xdotool("key ctrl+a BackSpace");
    EXPECT_TRUE(pumpUntil([&] { return box.textField().isEmpty() && !box.resultList().isVisible(); }))
        << "the emptied field finds nothing";
    EXPECT_EQ(listener.dismissals, dismissedBefore + 1) << "clearing the field reports nothing";

    xdotool("type --delay 30 'E'");
    ASSERT_TRUE(pumpUntil([&] { return box.rowModel().getNumRows() == 5; }));
    const int rowHeight = box.resultList().getRowHeight();
    // The middle of the third row, index 2.
    clickAt(box.resultList(), {100, 2 * rowHeight + rowHeight / 2});
    ASSERT_TRUE(pumpUntil([&] { return listener.chosen.size() == 2; }));
    EXPECT_EQ(listener.chosen.back(), "Diffuse") << "rows: Camera, Current, Diffuse, Displacement, Render target";
    // One click causes both reports: the choice of the row and, because the focus leaves the
    // field, a dismissal.
    EXPECT_TRUE(pumpUntil([&] { return listener.dismissals == dismissedBefore + 2; }))
        << "the list took the focus from the field";

    clickAt(box.textField(), {20, 12});
    ASSERT_TRUE(pumpUntil([&] { return box.textField().hasKeyboardFocus(false); }));
    // Counted afresh once the field has the focus again, so that only the click elsewhere adds to
    // it.
    const int before = listener.dismissals;
    clickAt(elsewhere, {20, 12});
    EXPECT_TRUE(pumpUntil([&] { return listener.dismissals == before + 1; })) << "the focus went elsewhere";
    EXPECT_TRUE(box.resultList().isVisible()) << "the box itself does not change";
}

} // namespace searchBoxTest
