/*
 * Drives the scene outliner through a real project and change manager, and checks the rows it ends
 * up with. A test first fills the scene graph, then calls the fixture's tree(), which builds the
 * outliner on first use; later edits to the graph must reach the rows through notifications alone.
 * Rows are looked up by item or by pin, because one item can have several. The row pointers are
 * raw, so a test looks them up again after an edit that may have deleted them.
 */
#include "ui/grapheditor/OutlinerComponent.h"

#include "base/TestPatience.h"
#include "nodes/ChangeManager.h"
#include "project/ProjectManager.h"
#include "ui/AppLookAndFeel.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace outlinerComponentTest
{
using namespace graphEditorTest;

class OutlinerTest : public appTest::StartedAppTest
{
protected:
    // Null until the first call of tree(), so a test decides what the scene holds before any row
    // exists.
    std::unique_ptr<OutlinerComponent> outliner;

    void SetUp() override
    {
        StartedAppTest::SetUp();
        registerTestTypes();
    }
    void TearDown() override
    {
        // Destroyed before the base class tears down, so that no row or scene component is still
        // observing by then.
        outliner.reset();
        StartedAppTest::TearDown();
    }

    // Looked up on each call, since a test may replace the project; a reference kept across that
    // would dangle.
    static NodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }
    static ChangeManager& changes() { return *ChangeManager::instance(); }
    SceneOutlinerComponent& tree()
    {
        if (!outliner)
        {
            outliner = std::make_unique<OutlinerComponent>();
            outliner->setSize(300, 400);
        }
        return outliner->getScene();
    }
    static Node* add(NodeItemOwner& owner, NodeType type, const std::string& name)
    {
        return owner.createNode(type, 0, name, false, true, {0, 0});
    }
    std::vector<std::string> rootLabels()
    {
        std::vector<std::string> labels;
        // Null while no project is open, so this helper may only be called with one open.
        NodeGraphTreeItem* root = tree().getRootRow();
        for (int i = 0; i < root->getNumSubItems(); ++i)
            labels.push_back(static_cast<TreeViewSceneItem*>(root->getSubItem(i))->getLabel());
        return labels;
    }
    // Returns a count rather than a yes or no, so that a test can tell all rows of an item
    // selected from just some of them.
    static int selectedRows(const std::vector<NodeItemTreeItem*>& rows)
    {
        int count = 0;
        for (NodeItemTreeItem* row : rows)
            count += row->isSelected() ? 1 : 0;
        return count;
    }
};

TEST_F(OutlinerTest, ANodeFeedingTwoPinsHasThreeRowsThatASelectionMarksTogether)
{
    Node* source = add(scene(), TV_FLOAT, "source");
    Node* first = add(scene(), TV_MIXER, "first");
    Node* second = add(scene(), TV_MIXER, "second");
    first->pin(P_AMOUNT).connectTo(source, 4);
    second->pin(P_AMOUNT).connectTo(source, 4);
    tree();
    EXPECT_EQ(WorkPaneRegistry::instance()->findFirst(WORK_PANE_OUTLINER), outliner.get());
    // Pin rows are built on first opening, so without this the source would have only its row
    // under the root.
    for (Node* reader : {first, second})
        tree().rowsOf(reader).front()->setOpen(true);
    const std::vector<NodeItemTreeItem*> rows = tree().rowsOf(source);
    // One row listed under the root, plus one under the amount pin of each of the two readers.
    ASSERT_EQ(rows.size(), 3u);
    // Under a pin: the pin's label, then the node it is connected to.
    EXPECT_EQ(tree().rowsOfPin(&first->pin(P_AMOUNT)).front()->getLabel(), "Amount: source");
    changes().setSelection({source}, {}, false, true);
    EXPECT_EQ(selectedRows(rows), 3);
    changes().clearSelection();
    EXPECT_EQ(selectedRows(rows), 0);
    // A plain click on a pin row selects its item and its pin.
    const juce::Time now = juce::Time::getCurrentTime();
    // A left button without Ctrl, so this does not count as a popup click. The position does not
    // choose the row, as the handler is called on it directly.
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {5, 5},
                                 juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0, 0, 0, 0, 0,
                                 &tree().getTree(), &tree().getTree(), now, {5, 5}, now, 1, false);
    tree().rowsOfPin(&second->pin(P_AMOUNT)).front()->itemClicked(click);
    EXPECT_TRUE(changes().isSelected(source));
    EXPECT_TRUE(changes().isPinSelected(&second->pin(P_AMOUNT)));
}

TEST_F(OutlinerTest, ARenameSortsNaturallyAndUnopenedRowsWaitUntilTheyOpen)
{
    add(scene(), TV_FLOAT, "x10");
    Node* renamed = add(scene(), TV_FLOAT, "a");
    add(scene(), TV_FLOAT, "B");
    Node* reader = add(scene(), TV_MIXER, "reader");
    tree();
    renamed->setName("x2");
    // Digits compare as numbers: 2 comes before 10, where a plain character comparison would put
    // "x10" before "x2". The renamed row has also moved, from the front to third place.
    EXPECT_EQ(rootLabels(), (std::vector<std::string>{"B", "reader", "x2", "x10"}));

    // Never opened: a connection change builds nothing; the first open builds the pin rows.
    NodeItemTreeItem* row = tree().rowsOf(reader).front();
    reader->pin(P_AMOUNT).connectTo(renamed, 4);
    EXPECT_EQ(row->getNumSubItems(), 0);
    row->setOpen(true);
    EXPECT_EQ(row->getNumSubItems(), int(reader->pinCount()));
    // The row under the root, and the new one under the amount pin.
    EXPECT_EQ(tree().rowsOf(renamed).size(), 2u);
    // Once opened, it follows every change, closed or not.
    row->setOpen(false);
    reader->pin(P_AMOUNT).connectTo(nullptr, 4);
    EXPECT_EQ(tree().rowsOf(renamed).size(), 1u);
}

TEST_F(OutlinerTest, RevealBuildsRowsDownToANestedItemAndSelectsItInTheTreeOnly)
{
    NodeGraph* group = scene().createGraph(GT_STANDARD, 0, "group", false, {0, 0});
    NodeGraph* inner = group->createGraph(GT_STANDARD, 0, "inner", false, {0, 0});
    Node* deep = add(*inner, TV_FLOAT, "deep");
    Node* other = add(scene(), TV_FLOAT, "other");
    tree();
    // Something else is selected first, so that a reveal which changed the change manager's
    // selection would show below.
    changes().setSelection({other}, {}, false, true);
    // The group was never opened, so nothing below it has rows yet.
    ASSERT_TRUE(tree().rowsOf(deep).empty());
    outliner->showItem(deep, nullptr);
    const std::vector<NodeItemTreeItem*> rows = tree().rowsOf(deep);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.front()->isSelected());
    // Walks from the item's parent up to the root row; one closed ancestor would leave the
    // revealed row hidden.
    for (juce::TreeViewItem* parent = rows.front()->getParentItem(); parent != nullptr; parent = parent->getParentItem())
        EXPECT_TRUE(parent->isOpen());
    EXPECT_TRUE(changes().isSelected(other));
    EXPECT_FALSE(changes().isSelected(deep));

    // Keys move the tree's selection only.
    tree().getTree().keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_FALSE(rows.front()->isSelected());
    EXPECT_TRUE(changes().isSelected(other));
    EXPECT_EQ(changes().selectedItemCount(), 1u);
}

TEST_F(OutlinerTest, OpenStatesOfDeletedItemsGoSoThatAnItemMadeAnewStartsClosed)
{
    Node* reader = add(scene(), TV_MIXER, "reader");
    tree();
    tree().rowsOf(reader).front()->setOpen(true);
    tree().rowsOfPin(&reader->pin(P_AMOUNT)).front()->setOpen(true);
    // The baseline holds at least the reader's item state and its pin's state, both set by the
    // opens above.
    const size_t states = tree().rememberedStateCount();
    EXPECT_GE(states, 2u);
    for (int round = 0; round < 20; ++round)
    {
        scene().destroyItem(reader, true);
        // States are keyed by address, and the new node may get the deleted one's; a state left
        // behind would then open this row.
        reader = add(scene(), TV_MIXER, "reader");
        ASSERT_EQ(tree().rowsOf(reader).size(), 1u);
        EXPECT_FALSE(tree().rowsOf(reader).front()->isOpen());
        // Opened again so that each round leaves a state for the next deletion to drop. Were it
        // kept, 20 rounds could add 20 entries.
        tree().rowsOf(reader).front()->setOpen(true);
    }
    // An upper bound, not equality, because the loop does not reopen the pin's row.
    EXPECT_LE(tree().rememberedStateCount(), states) << "the states do not grow";
}

TEST_F(OutlinerTest, RowsOfItemsDeletedInOneEditLeaveTogetherAtItsEnd)
{
    Node* kept = add(scene(), TV_MIXER, "kept");
    Node* fed = add(scene(), TV_FLOAT, "fed");
    kept->pin(P_AMOUNT).connectTo(fed, 4);
    std::vector<NodeItem*> doomed{fed};
    for (int i = 0; i < 6; ++i)
        doomed.push_back(add(scene(), TV_FLOAT, "n" + std::to_string(i)));
    NodeGraph* group = scene().createGraph(GT_STANDARD, 0, "group", false, {0, 0});
    Node* deep = add(*group, TV_FLOAT, "deep");
    tree();
    outliner->showItem(deep, nullptr);
    tree().rowsOf(kept).front()->setOpen(true);
    ASSERT_EQ(tree().rowsOf(fed).size(), 2u) << "listed, and under the pin it feeds";
    // kept, fed, n0 to n5 and group: 1 + 1 + 6 + 1 = 9.
    ASSERT_EQ(rootLabels().size(), 9u);
    {
        // The batch ends with this scope, so the checks inside see the tree before the rows leave
        // and those after it see the result.
        const ChangeManager::EditBatch batch(changes());
        // A row inside a row that goes as well.
        group->destroyItem(deep, false);
        scene().destroyItem(group, false);
        for (NodeItem* item : doomed)
            scene().destroyItem(item, false);
        // Reading the labels is possible here because each row stores its own text and does not
        // ask the deleted item.
        EXPECT_EQ(rootLabels().size(), 9u) << "the listed rows wait for the end of the edit";
    }
    EXPECT_EQ(rootLabels(), std::vector<std::string>{"kept"});
    EXPECT_TRUE(tree().rowsOf(fed).empty());
    EXPECT_TRUE(tree().rowsOf(deep).empty());
    ASSERT_EQ(tree().rowsOfPin(&kept->pin(P_AMOUNT)).size(), 1u);
    // The pin outlives the node that fed it, so its row stays and now stands for what the pin
    // itself holds.
    EXPECT_EQ(tree().rowsOfPin(&kept->pin(P_AMOUNT)).front()->getItem(), kept->pin(P_AMOUNT).ownedItem());
}

TEST_F(OutlinerTest, AReplacedProjectRebuildsTheTreeForTheNewRootGraph)
{
    add(scene(), TV_FLOAT, "old");
    tree();
    ProjectManager::instance()->resetProject();
    // Added after the reset, through a fresh scene() lookup, so its row can only come from the
    // tree following the new graph.
    add(scene(), TV_FLOAT, "new");
    ASSERT_NE(tree().getRootRow(), nullptr);
    EXPECT_EQ(tree().getRootRow()->getGraph(), &scene());
    EXPECT_EQ(rootLabels(), (std::vector<std::string>{"new"}));
    ProjectManager::instance()->closeProject();
    // With no project there is no root row, which is why rootLabels() is not used here.
    EXPECT_EQ(tree().getRootRow(), nullptr);
    ProjectManager::instance()->newProject();
}

// The outliner painted: the rows' labels, and the selection's highlight behind the selected
// row alone; the pane menu's "expand all" opens a node's pins and "collapse all" closes them.
TEST_F(OutlinerTest, PaintedRowsShowTheirLabelsAndTheSelectionAndThePaneMenuOpensAndClosesThem)
{
    Node* alpha = add(scene(), TV_FLOAT, "alpha");
    Node* beta = add(scene(), TV_MIXER, "beta");
    tree();
    changes().setSelection({beta}, {}, false, true);
    // The tree lays its rows out from a message.
    ASSERT_TRUE(testPatience::pumpUntil([&] { return !tree().rowsOf(beta).front()->getItemPosition(true).isEmpty(); }));
    const juce::Image shot = outliner->createComponentSnapshot(outliner->getLocalBounds());
    // A row's place in the outliner's picture.
    auto placeOf = [&](juce::TreeViewItem* row) {
        const juce::Rectangle<int> inTree = row->getItemPosition(true);
        // The row's position is relative to the tree view, while the picture's origin is the
        // outliner's corner.
        return inTree.withPosition(outliner->getLocalPoint(&tree().getTree(), inTree.getPosition()));
    };
    const juce::Colour accent = AppLookAndFeel::get().accentColour;
    for (Node* item : {alpha, beta})
    {
        SCOPED_TRACE(item->name());
        const juce::Rectangle<int> row = placeOf(tree().rowsOf(item).front());
        ASSERT_FALSE(row.isEmpty());
        ASSERT_TRUE(shot.getBounds().contains(row.getCentre()));
        // Right of the label, in the row's lower half: the highlight's plain colour, or not.
        const juce::Colour back = shot.getPixelAt(row.getRight() - 4, row.getBottom() - 3);
        // Checks both ways: beta's pixel must be the accent colour and alpha's must not, so a
        // highlight painted behind every row fails too.
        EXPECT_EQ(back == accent, item == beta) << back.toString();
        int ink = 0;
        // The background is sampled just left of the scanned strip, which starts at 24, so the
        // count works on a highlighted row as well as a plain one.
        const juce::Colour ground = shot.getPixelAt(row.getX() + 22, row.getCentreY());
        for (int x = row.getX() + 24; x < std::min(row.getX() + 80, row.getRight()); ++x)
            for (int y = row.getY() + 2; y < row.getBottom() - 2; ++y)
                ink += shot.getPixelAt(x, y) != ground ? 1 : 0;
        EXPECT_GT(ink, 10) << "the label's letters";
    }

    // The same pointer is used after both calls, so opening and closing must keep the row and not
    // build a new one.
    NodeItemTreeItem* betaRow = tree().rowsOf(beta).front();
    outliner->expandAll();
    EXPECT_TRUE(betaRow->isOpen());
    EXPECT_FALSE(tree().rowsOfPin(&beta->pin(P_AMOUNT)).empty()) << "its pins' rows";
    outliner->collapseAll();
    EXPECT_FALSE(betaRow->isOpen());
}
} // namespace outlinerComponentTest
