#include "ui/LocalThumbnailDialog.h"

#include "render/RenderEngineTestSupport.h"

#include "ui/NodePreviewComponent.h"

namespace localThumbnailDialogTest
{
using renderEngineTest::pumpUntil;

class LocalThumbnailDialogTest : public renderEngineTest::RenderEngineTest
{
protected:
    LocalThumbnailDialogTest() : RenderEngineTest(1, false) {}

    static Node* add(NodeItemOwner& owner, NodeType type, const std::string& name)
    {
        return owner.createNode(type, 0, name, false, true, {0, 0});
    }
    static std::vector<std::string> offered(const LocalThumbnailDialog& dialog)
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.nodeChooser().getNumItems(); ++i)
            names.push_back(dialog.nodeChooser().getItemText(i).toStdString());
        return names;
    }
};

TEST_F(LocalThumbnailDialogTest, WithoutMaterialOrTextureEndsTheListSaysSo)
{
    Node* number = add(scene(), NT_FLOAT, "number");
    LocalThumbnailDialog dialog({number});
    EXPECT_FALSE(dialog.hasPreviewableNodes());
    EXPECT_EQ(dialog.nodeChooser().getTextWhenNoChoicesAvailable(), "No nodes to preview");
    EXPECT_EQ(dialog.nodeChooser().getNumItems(), 0);
    EXPECT_EQ(dialog.preview(), nullptr);
    EXPECT_TRUE(dialog.previewImage().isNull());
}

TEST_F(LocalThumbnailDialogTest, OnlyTheEndsOfChainsAreOfferedInSetOrderAndPreviewed)
{
    // A mix material fed by a diffuse one: only the mix is an end point. The second graph's
    // texture feeds its output linker, which is offered itself.
    NodeGraph* first = scene().createGraph(GT_STANDARD, 0, "first", false, {0, 0});
    Node* inner = add(*first, NT_MAT_DIFFUSE, "inner");
    Node* mix = add(*first, NT_MAT_MIX, "mix");
    mix->pin(P_MATERIAL1).connectTo(inner, 2);
    add(*first, NT_FLOAT, "number");
    NodeGraph* second = scene().createGraph(GT_STANDARD, 0, "second", false, {0, 0});
    Node* output = add(*second, NT_OUT_TEXTURE, "texture out");
    Node* texture = add(*second, NT_TEX_RGB, "colour");
    output->pinByIndex(0)->connectTo(texture, 2);
    Node* alone = add(scene(), NT_TEX_RGB, "alone");

    LocalThumbnailDialog dialog({first, second, alone});
    EXPECT_EQ(offered(dialog), (std::vector<std::string>{"mix", "texture out", "alone"}));
    EXPECT_EQ(dialog.nodeChooser().getSelectedId(), 1);
    ASSERT_NE(dialog.preview(), nullptr);
    EXPECT_EQ(dialog.preview()->item(), mix);

    dialog.setPreviewSize(40);
    EXPECT_EQ(dialog.getWidth(), 40 + 27 + 16);
    EXPECT_EQ(dialog.getHeight(), 40 + 8 + 44);
    ASSERT_TRUE(pumpUntil([&] { return dialog.previewImage().isValid() && dialog.preview()->currentJob() == 0; }));
    EXPECT_EQ(dialog.previewImage().getWidth(), 40);

    // Another choice replaces the preview.
    dialog.nodeChooser().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(dialog.preview()->item(), alone);
    EXPECT_EQ(dialog.preview()->getBounds(), juce::Rectangle<int>(8, 36, 67, 48));
}
} // namespace localThumbnailDialogTest
