#include "render/EnvironmentCdf.h"

#include <gtest/gtest.h>

#include "nodes/NodeTypes.h"
#include "render/SettingsTestSupport.h"

namespace settingsTest
{

class EnvironmentCdfTest : public SettingsTest
{
protected:
    EnvironmentCdf cdf;
    Node* environment = nullptr;
    Node* image = nullptr;

    void SetUp() override
    {
        SettingsTest::SetUp();
        environment = create(NT_ENV_TEXTURE);
        image = create(NT_TEX_IMAGE);
        setImageSize(1024, 512);
        environment->pin(P_TEXTURE).connectTo(image, editMode);
    }

    void setImageSize(int width, int height) { image->attributes().valueById(A_SIZE).setInt2({width, height}); }
};

TEST_F(EnvironmentCdfTest, TableSizeFromTheImageWithinItsLimits)
{
    struct Case
    {
        int width, height, tableWidth, tableHeight;
    };
    const Case cases[] = {
        {1024, 512, 1024, 512}, {8192, 4096, 4000, 2000}, {-5, 100000, 0, 2000}, {4000, 1, 4000, 1}};
    uint64_t stamp = 1;
    for (const Case& c : cases)
    {
        setImageSize(c.width, c.height);
        cdf.clear();
        cdf.setEnvironment(environment, stamp);
        EXPECT_EQ(cdf.width(), c.tableWidth) << c.width;
        EXPECT_EQ(cdf.height(), c.tableHeight) << c.height;
        EXPECT_EQ(cdf.stamp(), stamp);
        EXPECT_EQ(cdf.textureNode(), image);
        ++stamp;
    }
}

TEST_F(EnvironmentCdfTest, SameSetUpAgainKeepsItsStamp)
{
    cdf.setEnvironment(environment, 1);
    cdf.setEnvironment(environment, 2);
    EXPECT_EQ(cdf.stamp(), 1u);
    image->pin(P_GAMMA).writeFloat(1.8f, editMode);
    EXPECT_TRUE(cdf.isChanged());
    cdf.setEnvironment(environment, 3);
    EXPECT_EQ(cdf.stamp(), 3u);
    EXPECT_FALSE(cdf.isChanged());
}

TEST_F(EnvironmentCdfTest, PowerlessTextureHasNoTableAndWatchesOnlyItsPower)
{
    image->pin(P_POWER).writeFloat(0.0f, editMode);
    cdf.setEnvironment(environment, 1);
    EXPECT_EQ(cdf.textureNode(), image);
    EXPECT_EQ(cdf.width(), 0);
    image->pin(P_GAMMA).writeFloat(1.8f, editMode);
    EXPECT_FALSE(cdf.isChanged());
    image->pin(P_POWER).writeFloat(1.0f, editMode);
    EXPECT_TRUE(cdf.isChanged());
    cdf.setEnvironment(environment, 2);
    EXPECT_EQ(cdf.width(), 1024);
}

TEST_F(EnvironmentCdfTest, AnythingButAnImageTextureClearsTheSetUp)
{
    cdf.setEnvironment(environment, 1);
    Node* rgb = create(NT_TEX_RGB);
    environment->pin(P_TEXTURE).connectTo(rgb, editMode);
    cdf.setEnvironment(environment, 2);
    EXPECT_EQ(cdf.textureNode(), nullptr);
    EXPECT_EQ(cdf.environmentNode(), nullptr);
    EXPECT_EQ(cdf.width(), 0);

    environment->pin(P_TEXTURE).connectTo(image, editMode);
    cdf.setEnvironment(environment, 3);
    EXPECT_EQ(cdf.width(), 1024);
    cdf.setEnvironment(nullptr, 4);
    EXPECT_EQ(cdf.width(), 0);
    EXPECT_EQ(cdf.textureNode(), nullptr);
}

TEST_F(EnvironmentCdfTest, DeletingTheImageClearsTheSetUp)
{
    cdf.setEnvironment(environment, 1);
    destroy(image);
    image = nullptr;
    EXPECT_EQ(cdf.textureNode(), nullptr);
    EXPECT_EQ(cdf.width(), 0);
    EXPECT_FALSE(changes().isObserving(&cdf));
}

} // namespace settingsTest
