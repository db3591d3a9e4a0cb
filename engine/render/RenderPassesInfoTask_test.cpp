// An info-pass task starts unfinished with a result of its own, and only info passes use it.
#include "render/RenderPassesInfoTask.h"

#include "app/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace infoTaskTest {

std::vector<std::string>& lines()
{
    static std::vector<std::string> captured;
    return captured;
}

void capture(const char* line)
{
    lines().emplace_back(line);
}

} // namespace infoTaskTest

TEST(RenderPassesInfoTaskTest, StartsUnfinishedAndReportsPassesBelowTheInfoRange)
{
    using infoTaskTest::lines;
    lines().clear();
    Log::addCallback(&infoTaskTest::capture);
    RefPtr<RenderPassesInfoTask> depth(new RenderPassesInfoTask(RENDER_PASS_Z_DEPTH, 8, 42));
    EXPECT_TRUE(lines().empty());
    RefPtr<RenderPassesInfoTask> beauty(new RenderPassesInfoTask(RENDER_PASS_EMIT, 1, 1));
    Log::removeCallback(&infoTaskTest::capture);

    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find(std::string("task mechanism shouldn't be used for pass \"") +
                              renderPassName(RENDER_PASS_EMIT) + "\""),
              std::string::npos)
        << lines()[0];
    EXPECT_EQ(depth->passId, RENDER_PASS_Z_DEPTH);
    EXPECT_EQ(depth->samples, 8u);
    EXPECT_EQ(depth->changeLevel, 42u);
    EXPECT_EQ(depth->status, RenderPassesInfoTask::NOT_FINISHED);
    EXPECT_FALSE(depth->cancelled);
    EXPECT_EQ(depth->startTime, 0u);
    ASSERT_TRUE(depth->result);
    EXPECT_NE(depth->result.get(), beauty->result.get());
}
