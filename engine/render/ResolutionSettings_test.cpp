#include "render/ResolutionSettings.h"

#include <gtest/gtest.h>

#include "nodes/NodeTypes.h"
#include "render/SettingsTestSupport.h"

namespace settingsTest
{

using ResolutionSettingsTest = SettingsTest;

TEST_F(ResolutionSettingsTest, FilmSizeWithinTheRenderTargetsRange)
{
    struct Case
    {
        int x, y, width, height;
    };
    const Case cases[] = {{640, 480, 640, 480}, {1, 20000, 4, 16384}, {30000, -3, 16384, 4}};
    Node* node = create(NT_IMAGE_RESOLUTION);
    for (const Case& c : cases)
    {
        // Stored past the node's own checks, as a scene file can hold it.
        node->attributes().valueById(A_VALUE).setInt3({c.x, c.y, 0});
        ResolutionSettings resolution;
        resolution.setItem(node);
        resolution.update(1);
        ResolutionSettings::Record* r = published(resolution).record.get();
        EXPECT_EQ(r->width, c.width) << c.x;
        EXPECT_EQ(r->height, c.height) << c.y;
    }
}

TEST_F(ResolutionSettingsTest, DefaultsComeFromAFreshResolutionNode)
{
    ResolutionSettings resolution;
    Node* fresh = create(NT_IMAGE_RESOLUTION);
    const auto size = fresh->attributes().valueById(A_VALUE).getInt2();
    EXPECT_EQ(resolution.defaultRecord().width, size.x);
    EXPECT_EQ(resolution.defaultRecord().height, size.y);
    EXPECT_GT(size.x, 0);
}

} // namespace settingsTest
