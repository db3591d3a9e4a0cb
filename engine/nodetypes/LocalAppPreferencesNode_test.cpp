#include "nodetypes/LocalAppPreferencesNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileName.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"
#include "nodetypes/RenderDeviceChoice.h"

namespace localPreferencesTest
{

std::vector<std::string> recentFiles(Node& node)
{
    std::vector<std::string> out;
    for (const char* entry : *node.attributes().valueById(A_RECENT_PROJECT_FILES).getStringArray())
        out.emplace_back(entry);
    return out;
}

std::vector<int> intList(Node& node, AttributeId id)
{
    const RefPtr<ConstRefArray<int>> values = node.attributes().valueById(id).getIntArray();
    return std::vector<int>(values->begin(), values->end());
}

std::string project(int n)
{
    return "/projects/scene" + std::to_string(n) + ".rvs";
}

} // namespace localPreferencesTest

using LocalPreferencesLive = liveGraphTest::LiveGraphTest;

TEST_F(LocalPreferencesLive, RecentFilesKeepTheFifteenNewestWithoutDuplicates)
{
    using namespace localPreferencesTest;
    Node* preferences = root->createNode(NT_LOCAL_APP_PREFS, 0, "", false, true, {0, 0});
    ASSERT_NE(preferences, nullptr);
    for (int n = 1; n <= 20; ++n)
        addRecentFile(*preferences, A_RECENT_PROJECT_FILES, FileName(project(n)));
    std::vector<std::string> expected;
    for (int n = 20; n > 5; --n)
        expected.push_back(project(n));
    EXPECT_EQ(recentFiles(*preferences), expected);

    addRecentFile(*preferences, A_RECENT_PROJECT_FILES, FileName(project(18)));
    expected.erase(expected.begin() + 2);
    expected.insert(expected.begin(), project(18));
    EXPECT_EQ(recentFiles(*preferences), expected);
    EXPECT_EQ(recentFiles(*preferences).size(), recentFilesLimit);
}

TEST_F(LocalPreferencesLive, DeviceChoiceIsStoredAsTheEngineReportsIt)
{
    using localPreferencesTest::intList;
    Node* preferences = root->createNode(NT_LOCAL_APP_PREFS, 0, "", false, true, {0, 0});
    ASSERT_NE(preferences, nullptr);
    setRenderDeviceQuery([] { return RenderDeviceChoice{{0, 2}, {2}}; });
    LocalAppPreferencesNode::saveRenderDeviceConfig(*preferences);
    EXPECT_EQ(intList(*preferences, A_ACTIVE_RENDER_DEVICES_LIST), (std::vector<int>{0, 2}));
    EXPECT_EQ(intList(*preferences, A_RENDER_PRIORITY_LIST), (std::vector<int>{2}));

    setRenderDeviceQuery(nullptr);
    LocalAppPreferencesNode::saveRenderDeviceConfig(*preferences);
    EXPECT_TRUE(intList(*preferences, A_ACTIVE_RENDER_DEVICES_LIST).empty());
    EXPECT_TRUE(intList(*preferences, A_RENDER_PRIORITY_LIST).empty());
}

TEST_F(LocalPreferencesLive, DefaultsMatchThePreferencePanelsCodes)
{
    Node* preferences = root->createNode(NT_LOCAL_APP_PREFS, 0, "", false, true, {0, 0});
    ASSERT_NE(preferences, nullptr);
    struct Case
    {
        AttributeId id;
        int value;
    };
    const Case cases[] = {
        {A_COLOR_PICKER_SPACE, 2},    {A_RENDER_VIEWPORT_MODE, 2},  {A_MAT_PREVIEW_SHAPE, 2},
        {A_TEX_PREVIEW_SHAPE, 1},     {A_CAM_MULTIPLIER_MOD_KEY, 2}, {A_CAM_ROT_MOUSE_BUTTON, 1},
        {A_CAM_PAN_MOUSE_BUTTON, 3},  {A_CAM_ZOOM_MOUSE_BUTTON, 5}, {A_IMAGE_PAN_MOD_KEY, 3},
        {A_IMAGE_ZOOM_MOUSE_BUTTON, 4}, {A_UNDO_STEPS_COUNT, 1000}, {A_MAX_CONCURRENT_NIM_UPLOADS, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preferences->attributes().valueById(c.id).getInt(), c.value) << c.id;
    EXPECT_EQ(preferences->attributes().valueById(A_OUT_OF_CORE_RAM_LIMIT).getFloat(), 4294967296.0f);
    EXPECT_EQ(preferences->attributes().count(), 52u);
}
