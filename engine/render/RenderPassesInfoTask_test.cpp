// An info-pass task starts unfinished with a result of its own, and only info passes use it.
#include "render/RenderPassesInfoTask.h"

#include "app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(RenderPassesInfoTaskTest, StartsUnfinishedAndReportsPassesBelowTheInfoRange)
{
    // The collected lines are shared between tests, so lines left by an earlier one would spoil
    // the counts.
    appTest::logLines().clear();
    Log::addCallback(appTest::collectLine);
    RefPtr<RenderPassesInfoTask> depth(new RenderPassesInfoTask(RENDER_PASS_Z_DEPTH, 8, 42));
    // Checked before the second task is made, so the one line counted later must come from that
    // task.
    EXPECT_TRUE(appTest::logLines().empty());
    RefPtr<RenderPassesInfoTask> beauty(new RenderPassesInfoTask(RENDER_PASS_EMIT, 1, 1));
    // Only EXPECT checks come before this line; a failing ASSERT would leave the test with the
    // callback still registered.
    Log::removeCallback(appTest::collectLine);

    EXPECT_EQ(appTest::logLines().size(), 1u);
    EXPECT_EQ(appTest::countLinesContaining(std::string("task mechanism shouldn't be used for pass \"") +
                                            renderPassName(RENDER_PASS_EMIT) + "\""),
              1);
    EXPECT_EQ(depth->passId, RENDER_PASS_Z_DEPTH);
    EXPECT_EQ(depth->samples, 8u);
    EXPECT_EQ(depth->changeLevel, 42u);
    EXPECT_EQ(depth->status, RenderPassesInfoTask::NOT_FINISHED);
    EXPECT_FALSE(depth->cancelled);
    EXPECT_EQ(depth->startTime, 0u);
    ASSERT_TRUE(depth->result);
    EXPECT_NE(depth->result.get(), beauty->result.get());
}
