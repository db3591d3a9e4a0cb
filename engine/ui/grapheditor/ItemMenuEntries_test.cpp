/*
 * Builds the editor's popup menus and reads their items back, then performs single entries by id
 * as if they had been picked. One helper collects the texts level by level, the other finds an
 * item by id at any depth. The tests that check undo work on the project's scene graph and reset
 * the undo history first, so that an undo can only take back a step of the test itself. The
 * contents of the item menu are checked on items made in `root`.
 */
#include "ui/grapheditor/ItemMenuEntries.h"

#include "app/Clipboard.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace itemMenuEntriesTest
{
using namespace graphEditorTest;

// Every level of a menu: its texts in order, a sub-menu's text marked with ">".
void listLevels(const juce::PopupMenu& menu, std::vector<std::vector<std::string>>& levels)
{
    std::vector<std::string> texts;
    std::vector<const juce::PopupMenu*> subMenus;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
            continue;
        texts.push_back((item.subMenu != nullptr ? ">" : "") + item.text.toStdString());
        if (item.subMenu != nullptr)
            subMenus.push_back(item.subMenu.get());
    }
    // The level is stored before the descent, so the front of the list is the top level. A menu
    // with a sub-menu A holding B, followed by an entry C, gives {">A", "C"} and then {"B"}.
    levels.push_back(texts);
    for (const juce::PopupMenu* sub : subMenus)
        listLevels(*sub, levels);
}

// Searches the sub-menus too. The pointer leads into the menu and is valid only while that menu
// lives; null means that no item has the id.
const juce::PopupMenu::Item* findItem(const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();
    return nullptr;
}

class ItemMenuEntriesTest : public GraphEditorTest
{
};

TEST_F(ItemMenuEntriesTest, TheCanvasMenuListsSubMenusBeforeEntriesInByteOrderAndCreatesAtThePoint)
{
    juce::PopupMenu menu;
    buildPanelMenu(menu);
    std::vector<std::vector<std::string>> levels;
    listLevels(menu, levels);
    for (const std::vector<std::string>& level : levels)
    {
        std::vector<std::string> subMenus, entries;
        bool entrySeen = false;
        for (const std::string& text : level)
        {
            const bool isSub = !text.empty() && text[0] == '>';
            // Fails at the first sub-menu that follows an entry: ">A", "x", ">B" is reported at
            // ">B".
            EXPECT_FALSE(isSub && entrySeen) << text << ": a sub-menu after an entry";
            entrySeen = entrySeen || !isSub;
            (isSub ? subMenus : entries).push_back(text);
        }
        EXPECT_TRUE(std::is_sorted(subMenus.begin(), subMenus.end()));
        // The address tells the top level apart, whose entries need not be sorted. A level without
        // entries counts as sorted, so the message never calls front() on an empty vector.
        if (&level != &levels.front())
            EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end())) << entries.front();
    }
    // The top level ends with "Import…" and "Paste", disabled with an empty clipboard.
    EXPECT_EQ(levels.front().back(), "Paste");
    // Asserted first, since the next line dereferences the result.
    ASSERT_NE(findItem(menu, PANEL_MENU_PASTE), nullptr);
    EXPECT_FALSE(findItem(menu, PANEL_MENU_PASTE)->isEnabled);
    ASSERT_NE(findItem(menu, ITEM_MENU_FIRST_CREATOR), nullptr) << "the creator with index 0 has id 100";

    // Undo keeps the items of the project's scene.
    UndoManager::reset();
    NodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
    NodeGraphEditorPanel shown(&scene);
    const std::vector<ItemCreator>& creators = NodeTypeRegistry::instance().creators();
    const auto rgb = std::find_if(creators.begin(), creators.end(), [](const ItemCreator& c) {
        return c.nodeInfo != nullptr && c.nodeInfo->type == NT_TEX_RGB;
    });
    ASSERT_NE(rgb, creators.end());
    // An entry's id is the first creator id plus the creator's place in the registry: with the
    // first id at 100, index 3 is performed as 103.
    const auto creator = uint32_t(rgb - creators.begin());
    const size_t before = scene.ownedItems().size();
    // Zero is the toolkit's result for a menu closed without a choice.
    shown.performPanelMenuEntry(0, {10, 20});
    EXPECT_EQ(scene.ownedItems().size(), before) << "a dismissed menu creates nothing";
    shown.performPanelMenuEntry(ITEM_MENU_FIRST_CREATOR + int(creator), {10, 20});
    std::vector<Node*> created;
    scene.findNodes(NT_TEX_RGB, created, false);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->position().x, 10.0f);
    EXPECT_EQ(created[0]->position().y, 20.0f);
    // A single undo has to bring the count back, so creating from the menu must be one step.
    EXPECT_TRUE(UndoManager::undo());
    EXPECT_EQ(scene.ownedItems().size(), before);
}

TEST_F(ItemMenuEntriesTest, TheItemMenuGreysSaveAndOffersUngroupOnlyForAnInspectablePlainGraph)
{
    Node* plain = node(*root, TV_FLOAT, "plain");
    NodeGraph* group = root->createGraph(GT_STANDARD, 0, "group", false, {0, 0});
    NodeGraph* scripted = root->createGraph(GT_SCRIPTED, 0, "scripted", false, {0, 0});
    // Each item with whether its menu must hold the ungroup entry; the null item stands for a menu
    // built without any item.
    const std::pair<NodeItem*, bool> cases[] = {{plain, false}, {group, true}, {scripted, false}, {nullptr, false}};
    for (const auto& [item, ungroup] : cases)
    {
        juce::PopupMenu menu;
        buildItemMenu(menu, item);
        ASSERT_NE(findItem(menu, ITEM_MENU_SAVE), nullptr);
        EXPECT_FALSE(findItem(menu, ITEM_MENU_SAVE)->isEnabled);
        EXPECT_NE(findItem(menu, ITEM_MENU_GROUP), nullptr);
        // Compares presence with expectation, so a surplus entry fails just as a missing one does.
        EXPECT_EQ(findItem(menu, ITEM_MENU_UNGROUP) != nullptr, ungroup) << (item != nullptr ? item->name() : "null");
    }
    // True means the id was dealt with, even for the greyed save entry; false hands the id back to
    // the caller.
    EXPECT_TRUE(performItemMenuEntry(ITEM_MENU_SAVE, plain, nullptr));
    EXPECT_FALSE(performItemMenuEntry(ITEM_MENU_SHOW_IN_OUTLINER, plain, nullptr)) << "8 is the caller's";
}

TEST_F(ItemMenuEntriesTest, PasteOnAPinTakesOnlyASingleItemAndDeleteIsOneUndoStep)
{
    UndoManager::reset();
    NodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
    Node* mixer = node(scene, TV_MIXER, "mixer");
    Node* a = node(scene, TV_FLOAT, "a");
    Node* b = node(scene, TV_FLOAT, "b");
    // Counted after the three nodes exist, so deleting one must give count - 1 and the undo
    // exactly count.
    const size_t count = scene.ownedItems().size();
    NodePin& amount = mixer->pin(P_AMOUNT);
    NodeItem* before = amount.ownedItem();
    zizuzaApp().clipboard()->copy({a, b});
    EXPECT_TRUE(performItemMenuEntry(ITEM_MENU_PASTE, nullptr, &amount));
    EXPECT_EQ(amount.ownedItem(), before) << "two items on the clipboard paste nothing";

    EXPECT_TRUE(performItemMenuEntry(ITEM_MENU_DELETE, a, nullptr));
    EXPECT_EQ(scene.ownedItems().size(), count - 1);
    ASSERT_TRUE(UndoManager::undo());
    EXPECT_EQ(scene.ownedItems().size(), count);
    // Nothing is left after one undo: the deletion was a single step, and neither the refused
    // paste nor the setup recorded one.
    EXPECT_FALSE(UndoManager::canUndo());
}
} // namespace itemMenuEntriesTest
