// Files dropped on the graph editor, delivered in process through the message loop.

#include "ui/grapheditor/FilesDropMessage.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodePin.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace filesDropMessageTest
{
using namespace graphEditorTest;

// Answers the image question without a menu, and counts how often it is asked.
class AnsweringPanel : public NodeGraphEditorPanel
{
public:
    using NodeGraphEditorPanel::NodeGraphEditorPanel;
    // The node type given for the images of a drop; a test sets it to 0 to play a user who
    // dismisses the question.
    int answer = NT_TEX_IMAGE;
    int questions = 0;

protected:
    int askImageNodeType() override
    {
        ++questions;
        return answer;
    }
};

class FilesDropTest : public appTest::StartedAppTest
{
protected:
    // TemporaryFile supplies only an unused path, and SetUp makes a directory there. TearDown
    // deletes it with its contents, since the holder's destructor is made for a single file.
    juce::TemporaryFile folderHolder;
    juce::File folder;

    void SetUp() override
    {
        StartedAppTest::SetUp();
        folder = folderHolder.getFile();
        folder.createDirectory();
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        StartedAppTest::TearDown();
    }

    static NodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    // An image made by ImageMagick, as a user's would be.
    juce::String image(const std::string& name)
    {
        const juce::File file = folder.getChildFile(name);
        // The extension in the name picks the format that convert writes. The single quotes keep a
        // path with spaces as one shell argument.
        const std::string command = "convert -size 8x4 gradient:red-blue '" + file.getFullPathName().toStdString() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file.getFullPathName();
    }

    juce::String iesProfile()
    {
        const juce::File file = folder.getChildFile("lamp.ies");
        // The counts must agree with the data: 3 and 1 in the fourth line announce three vertical
        // angles (0 45 90) and one horizontal angle (0), so three candela values follow.
        file.replaceWithText("IESNA:LM-63-2002\n[TEST] drop\nTILT=NONE\n1 1000 1.0 3 1 1 2 0.5 0.5 0.2\n1.0 1.0 100\n"
                             "0 45 90\n0\n300 200 100\n");
        return file.getFullPathName();
    }

    static void deliver()
    {
        // The drop only posts a message, so a test sees its effect after these 50 ms of message
        // loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
};

TEST_F(FilesDropTest, MeshLightProfileAndImagesBecomeAColumnOfItemsThatOneUndoRemoves)
{
    const juce::String obj = "/usr/share/assimp/models/OBJ/box.obj";
    if (!juce::File(obj).existsAsFile())
        GTEST_SKIP() << "assimp-testmodels is a test package";
    // Starts from an empty history, so that canUndo() at the end speaks of this drop alone.
    UndoManager::reset();
    AnsweringPanel panel(&scene());
    panel.setSize(800, 600);
    // At scale 1 with no offset, the drop point (100, 50) is also the graph position the items are
    // checked against.
    panel.setView(1.0f, {0.0f, 0.0f});
    // Six paths give four items: missing.obj does not exist and notes.txt is no importable type.
    const juce::StringArray files{obj, iesProfile(), image("flat.png"), "/nowhere/missing.obj", image("bright.hdr"),
                                  folder.getChildFile("notes.txt").getFullPathName()};
    ASSERT_TRUE(panel.isInterestedInFileDrag(files));
    panel.filesDropped(files, 100, 50);
    EXPECT_TRUE(scene().ownedItems().empty()) << "nothing happens inside the drop";
    deliver();
    EXPECT_EQ(panel.questions, 1) << "one image question a drop";

    std::vector<NodeItem*> made;
    for (const auto& entry : scene().ownedItems())
        made.push_back(entry.first);
    ASSERT_EQ(made.size(), 4u);
    // The check must not depend on the order in which the graph holds its items, so they are put
    // back in column order by height.
    std::sort(made.begin(), made.end(), [](NodeItem* a, NodeItem* b) { return a->position().y < b->position().y; });
    const std::vector<std::string> names{"box.obj", "lamp.ies", "flat.png", "bright.hdr"};
    for (size_t i = 0; i < made.size(); ++i)
    {
        EXPECT_EQ(made[i]->name(), names[i]);
        EXPECT_FLOAT_EQ(made[i]->position().x, 100.0f);
        // The rows lie at 50, 90, 130 and 170: bright.hdr is fifth in the drop but fourth in the
        // column, as missing.obj before it takes no row.
        EXPECT_FLOAT_EQ(made[i]->position().y, 50.0f + 40.0f * float(i)) << "a failed file leaves no gap";
    }
    auto gamma = [](NodeItem* item) { return static_cast<Node*>(item)->pin(P_GAMMA).readFloat(); };
    EXPECT_EQ(static_cast<Node*>(made[0])->type(), NT_GEO_MESH);
    EXPECT_EQ(static_cast<Node*>(made[1])->type(), NT_TEX_FLOATIMAGE);
    // The projection belongs to the pin, not to the scene, which is why the count above stays at
    // four.
    EXPECT_NE(static_cast<Node*>(made[1])->pin(P_PROJECTION).ownedItem(), nullptr);
    EXPECT_FLOAT_EQ(gamma(made[1]), 1.0f);
    EXPECT_NE(gamma(made[2]), 1.0f) << "an 8-bit image keeps the default gamma";
    EXPECT_FLOAT_EQ(gamma(made[3]), 1.0f);

    ASSERT_TRUE(UndoManager::undo());
    EXPECT_TRUE(scene().ownedItems().empty());
    EXPECT_FALSE(UndoManager::canUndo());
}

TEST_F(FilesDropTest, AScenesAloneAreRefusedAndADismissedQuestionOrAClosedPanelImportNothing)
{
    AnsweringPanel panel(&scene());
    // These paths are only names, so the expected answers rest on the extensions.
    const struct
    {
        juce::StringArray files;
        bool taken;
    } tests[] = {{{"/a/scene.rvs"}, false},     {{"/a/scene.rvs", "/a/mesh.OBJ"}, true}, {{"/a/PHOTO.JPG"}, true},
                 {{}, false},                   {{"/a/notes.txt"}, false},               {{"/a/pack.DRUX"}, true}};
    for (const auto& test : tests)
        EXPECT_EQ(panel.isInterestedInFileDrag(test.files), test.taken) << test.files.joinIntoString(" ");

    // Dismissed: every image of the drop is skipped. Capitals name no image.
    panel.answer = 0;
    // Calls the import directly, without the drop's message, so the result can be checked at once.
    panel.importFiles({image("a.png"), image("b.png"), image("C.PNG")}, {0, 0});
    EXPECT_EQ(panel.questions, 1);
    EXPECT_TRUE(scene().ownedItems().empty());

    // This panel keeps its default answer, so an import that did run would leave an image node in
    // the scene. The reset has to come before deliver(), while the message is still waiting.
    auto closed = std::make_unique<AnsweringPanel>(&scene());
    closed->filesDropped({image("late.png")}, 0, 0);
    closed.reset();
    deliver();
    EXPECT_TRUE(scene().ownedItems().empty());
}
} // namespace filesDropMessageTest
