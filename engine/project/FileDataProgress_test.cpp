/*
 * Runs real load and save tasks against a text file in a temporary folder and checks the status
 * text, the result flag and the bytes that arrive. The load runs on its own thread and the save on
 * the test's thread, so both ways of running are covered.
 */
#include "project/FileDataProgress.h"

#include <sstream>

#include <gtest/gtest.h>

#include "project/ProjectTestSupport.h"
#include "project/TextFile.h"

namespace fileDataProgressTest
{
using namespace projectTest;

// A load on the task's own thread fills the item; a save writes its bytes to the stream; both
// name the file in their status text.
TEST(FileDataProgress, LoadsOnItsThreadAndSavesToTheStream)
{
    TemporaryFolder temp;
    const FileReference reference(temp.write("script.lua", "print(1)"), FileName());
    RefPtr<TextFile> text(new TextFile(reference));

    // The nullptr selects the load constructor, because a stream reference cannot bind to it. The
    // status text is already there before the thread starts.
    FileDataProgress load(text, nullptr);
    EXPECT_EQ(load.statusText(), juce::String::fromUTF8("Loading script.lua\xE2\x80\xA6"));
    EXPECT_EQ(load.getThreadName(), "FileDataProgress");
    EXPECT_FALSE(load.succeeded());
    load.startThread();
    ASSERT_TRUE(load.waitForThreadToExit(60000));
    EXPECT_TRUE(load.succeeded());
    EXPECT_EQ(text->text(), "print(1)");

    std::ostringstream out;
    FileDataProgress save(text, out);
    EXPECT_EQ(save.statusText(), juce::String::fromUTF8("Saving script.lua\xE2\x80\xA6"));
    EXPECT_TRUE(save.runInCurrentThread());
    EXPECT_TRUE(save.succeeded());
    EXPECT_EQ(out.str(), "print(1)");
}

TEST(FileDataProgress, ReportsAskToStopOnceTheThreadShouldExit)
{
    TemporaryFolder temp;
    RefPtr<TextFile> text(new TextFile(FileReference(temp.write("a.txt", "a"), FileName())));
    FileDataProgress task(text, nullptr);
    // The callback gets the task as an untyped pointer and is called directly here, without the
    // thread ever running.
    EXPECT_TRUE(FileDataProgress::reportProgress(&task, 50));
    task.signalThreadShouldExit();
    EXPECT_FALSE(FileDataProgress::reportProgress(&task, 60));
}
} // namespace fileDataProgressTest
