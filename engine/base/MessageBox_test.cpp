#include "base/MessageBox.h"

#include "base/Log.h"
#include "base/LogFlags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace messageBoxTestDetail {

std::vector<std::string> gMessageLines;
void collect(const char* line) { gMessageLines.emplace_back(line); }

// Log lines with their prefix column, so that error and information lines differ.
class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gMessageLines.clear();
        LogFlags::logPrefix = 1;
        Log::addCallback(collect);
    }
    void TearDown() override
    {
        Log::removeCallback(collect);
        LogFlags::logPrefix = 0;
        setMessageMode(1);
    }
};

} // namespace messageBoxTestDetail

using messageBoxTestDetail::gMessageLines;
using messageBoxTestDetail::MessageBoxTest;

TEST_F(MessageBoxTest, LogModeTurnsMessagesIntoLines)
{
    EXPECT_EQ(messageMode(), 1); // from load on
    struct Case
    {
        juce::String message;
        MessageType type;
        std::string line;
    };
    const Case cases[] = {
        {"plain", MessageType::Information, "            plain"},
        {"kept %s and %d", MessageType::Error, "ERROR     : kept %s and %d"},
        {"Failed to load binary data:\nmissing", MessageType::Error, "ERROR     : Failed to load binary data:\nmissing"},
        {"odd type", static_cast<MessageType>(7), "            odd type"},
    };
    for (const Case& c : cases)
    {
        gMessageLines.clear();
        showMessage("Title is not logged", c.message, nullptr, c.type);
        EXPECT_EQ(gMessageLines, std::vector<std::string>{c.line});
    }
}

TEST_F(MessageBoxTest, FormattedMessagesAreCutAt1023Characters)
{
    const std::string longText(2000, 'z');
    showMessageF("File Error", MessageType::Error, "%s", longText.c_str());
    showMessageF("File Error", MessageType::Information, "File '%s' not found", "a.obj");
    ASSERT_EQ(gMessageLines.size(), 2u);
    EXPECT_EQ(gMessageLines[0], "ERROR     : " + std::string(1023, 'z'));
    EXPECT_EQ(gMessageLines[1], "            File 'a.obj' not found");
}

TEST_F(MessageBoxTest, QuestionsAnswerTheirDefaultOutsideDialogMode)
{
    for (int mode : {1, 5, -1})
    {
        setMessageMode(mode);
        EXPECT_TRUE(showOkCancel("t", "m", true));
        EXPECT_FALSE(showOkCancel("t", "m", false));
        EXPECT_EQ(showYesNoCancel("t", "m", 2), 2);
    }
    setMessageMode(5); // neither dialogs nor lines
    showMessage("t", "unseen", nullptr, MessageType::Error);
    EXPECT_TRUE(gMessageLines.empty());
}
