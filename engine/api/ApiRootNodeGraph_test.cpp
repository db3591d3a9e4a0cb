// The root graph interface apart from scene files: creation and initialisation with the version
// limit, conversion, time updates and the database window calls without a running library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ApiItemTestSupport.h"
#include "api/zizuza.h"
#include "base/LogFlags.h"

namespace apiRootNodeGraphTest
{
using namespace Zizuza;

class ApiRootNodeGraphTest : public apiItemTest::ApiItemTest
{
};

TEST_F(ApiRootNodeGraphTest, InitClearsAndCapsTheVersion)
{
    ApiNode::create(NT_TEX_RGB, *root, false);
    struct Case
    {
        unsigned int requested;
        int stored;
    };
    const Case cases[] = {{2250001, 2250000}, {0xFFFFFFFFu, 2250000}, {2200000, 2200000}};
    for (const Case& c : cases)
    {
        root->init(c.requested);
        EXPECT_EQ(c.stored, root->version()) << c.requested;
        ApiItemArray items;
        root->getOwnedItems(items);
        EXPECT_EQ(0u, items.size());
    }
    root->convertAndEvaluate();
}

TEST_F(ApiRootNodeGraphTest, CreationAndInitialisationLogWithTheFlag)
{
    LogFlags::apiNodeSystem = 1;
    ApiRootNodeGraph* made = ApiRootNodeGraph::create(2250000);
    made->init(7);
    const std::vector<std::string> written = lines();
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ(0u, written[0].find("created new root graph '")) << written[0];
    EXPECT_NE(std::string::npos, written[0].find(" with version 2250000"));
    EXPECT_EQ(0u, written[1].find("initializing root graph '")) << written[1];
    EXPECT_NE(std::string::npos, written[1].find(" with new version 7"));
    made->destroy();
}

TEST_F(ApiRootNodeGraphTest, TimeUpdatesApplyAnimationsAndNullGraphsAnswerEmptySpans)
{
    ApiNode* value = ApiNode::create(NT_TEX_FLOAT, *root, false);
    const float times[] = {0.0f, 1.0f};
    const float values[] = {2.0f, 4.0f};
    value->setAnim(A_VALUE, ApiTimeSampling(times, 2, 0.0f), values, 2, true);
    EXPECT_TRUE((root->animationTimeSpan() == TimeSpan{0.0f, 1.0f}));
    root->updateTime(0.5f, false);
    EXPECT_EQ(3.0f, value->getFloat(A_VALUE));
    root->updateTime(5.0f, true);
    EXPECT_EQ(4.0f, value->getFloat(A_VALUE));

    ApiRootNodeGraph* volatile none = nullptr;
    EXPECT_TRUE((none->animationTimeSpan() == TimeSpan{0.0f, 0.0f}));
    none->updateTime(1.0f, true);
    none->init(2250000);
}

TEST_F(ApiRootNodeGraphTest, DatabaseWindowCallsDoNotCallBackWithoutTheLibrary)
{
    int calls = 0;
    root->showDbWindow([](void* count, bool) { ++*static_cast<int*>(count); }, &calls, false);
    ApiRootNodeGraph::closeDbWindow(true);
    EXPECT_EQ(0, calls);
    EXPECT_TRUE(logged("Can't show the material database window: "));
}
} // namespace apiRootNodeGraphTest
