#include "app/Clipboard.h"

#include "base/Pasteboard.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodePin.h"

namespace clipboardTest
{
using namespace liveGraphTest;

class ClipboardTest : public LiveGraphTest
{
protected:
    InProcessPasteboard* pasteboard = nullptr;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        auto own = std::make_unique<InProcessPasteboard>();
        pasteboard = own.get();
        setGeneralPasteboard(std::move(own));
    }

    void TearDown() override
    {
        setGeneralPasteboard(nullptr);
        LiveGraphTest::TearDown();
    }
};

TEST_F(ClipboardTest, OneCopiedNodeCanBePastedTwoCannot)
{
    Clipboard clipboard;
    TestNode* a = node(*root, TV_FLOAT, "a");
    TestNode* b = node(*root, TV_FLOAT, "b");
    EXPECT_FALSE(clipboard.hasContent());
    EXPECT_EQ(clipboard.graph(), nullptr);

    EXPECT_TRUE(clipboard.copy({a, b}));
    EXPECT_TRUE(clipboard.hasContent());
    EXPECT_FALSE(clipboard.canPaste());
    ASSERT_NE(clipboard.graph(), nullptr);
    EXPECT_EQ(clipboard.graph()->ownedItems().size(), 2u);
    EXPECT_EQ(clipboard.graph()->name(), "clipboard");
    EXPECT_EQ(clipboard.sourceGraph(), root.get());

    EXPECT_TRUE(clipboard.copy({a}));
    EXPECT_TRUE(clipboard.hasContent());
    EXPECT_TRUE(clipboard.canPaste());
    EXPECT_EQ(clipboard.graph()->ownedItems().size(), 1u);
}

TEST_F(ClipboardTest, ACopyInAnotherApplicationEmptiesTheClipboardButKeepsTheCopies)
{
    Clipboard clipboard;
    clipboard.copy({node(*root, TV_FLOAT, "a")});
    ASSERT_TRUE(clipboard.hasContent());

    pasteboard->copyText("some text copied elsewhere");
    EXPECT_FALSE(clipboard.hasContent());
    EXPECT_FALSE(clipboard.canPaste());
    EXPECT_EQ(clipboard.graph(), nullptr);
    EXPECT_TRUE(clipboard.connectionMap().empty());

    // A second clipboard's token is not this one's either.
    Clipboard other;
    other.copy({node(*root, TV_FLOAT, "b")});
    EXPECT_TRUE(other.hasContent());
    EXPECT_FALSE(clipboard.hasContent());
}

TEST_F(ClipboardTest, AnEmptyCopyEmptiesTheClipboardAndLeavesThePasteboard)
{
    Clipboard clipboard;
    clipboard.copy({node(*root, TV_FLOAT, "a")});
    std::string before;
    ASSERT_TRUE(pasteboard->read(Clipboard::flavour, before));

    EXPECT_TRUE(clipboard.copy({}));
    EXPECT_FALSE(clipboard.hasContent());
    std::string after;
    ASSERT_TRUE(pasteboard->read(Clipboard::flavour, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.size(), 8u);
}

TEST_F(ClipboardTest, AnOutsideSourceIsRememberedUntilItIsDeleted)
{
    Clipboard clipboard;
    TestNode* source = node(*root, TV_FLOAT, "source");
    TestNode* mixer = node(*root, TV_MIXER, "mixer");
    mixer->pin(P_AMOUNT).connectTo(source, 0);
    ASSERT_EQ(mixer->pin(P_AMOUNT).connectedItem(), source);

    clipboard.copy({mixer});
    ASSERT_EQ(clipboard.connectionMap().size(), 1u);
    EXPECT_EQ(clipboard.connectionMap().begin()->first, source);
    EXPECT_EQ(clipboard.connectionMap().begin()->second->id(), P_AMOUNT);

    root->destroyItem(source, false);
    EXPECT_TRUE(clipboard.connectionMap().empty());
    EXPECT_TRUE(clipboard.hasContent());
}

TEST_F(ClipboardTest, AnItemOwnedByAPinHasNoSourceGraph)
{
    Clipboard clipboard;
    TestNode* mixer = node(*root, TV_MIXER, "mixer");
    NodeItem* inner = mixer->pin(P_AMOUNT).ownedItem();
    ASSERT_NE(inner, nullptr);

    clipboard.copy({inner});
    EXPECT_EQ(clipboard.sourceGraph(), nullptr);
    EXPECT_TRUE(clipboard.connectionMap().empty());
    EXPECT_TRUE(clipboard.canPaste());
}

TEST(ToolkitTextPasteboard, FlavouredBytesTravelAsMarkedTextAndOtherTextHoldsNone)
{
    const std::string bytes("\x00\x7f\x80\xff\x12\x34\x56\x78", 8);
    const std::string text = ToolkitTextPasteboard::encode(Clipboard::flavour, bytes);
    EXPECT_EQ(text, "vexo.zizuza.nodegraphID:007f80ff12345678");
    std::string back;
    ASSERT_TRUE(ToolkitTextPasteboard::decode(text, Clipboard::flavour, back));
    EXPECT_EQ(back, bytes);
    for (const char* other : {"hello", "vexo.zizuza.nodegraphID:0", "vexo.zizuza.nodegraphID:zz", "other:00", ""})
        EXPECT_FALSE(ToolkitTextPasteboard::decode(other, Clipboard::flavour, back)) << other;
}
} // namespace clipboardTest
