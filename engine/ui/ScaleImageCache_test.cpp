#include "ui/ScaleImageCache.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "project/ProjectManager.h"

namespace scaleImageCacheTest
{
using appTest::StartedAppTest;

const juce::Colour grey(0xffa0a0a0);

std::vector<double> values(const std::vector<ScaleTick>& ticks)
{
    std::vector<double> result;
    for (const ScaleTick& tick : ticks)
        result.push_back(tick.value);
    return result;
}

class ScaleImageCacheTest : public StartedAppTest
{
protected:
    juce::Font font = ScaleImageCache::labelFont();
};

TEST_F(ScaleImageCacheTest, LinearStepsGrowWithTheRoomForLabels)
{
    struct Case
    {
        int width;
        float minimum, maximum;
        bool integer;
        double step;
    };
    const Case cases[] = {{100, 0, 1, false, 0.5},  {400, 0, 1, false, 0.2}, {1500, 0, 1, false, 0.1},
                          {400, 0, 360, false, 45}, {400, 0, 1, true, 1},    {400, -90, 90, false, 30},
                          {400, 0, 1000, false, 200}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScaleImageCache::linearStep(font, c.width, c.integer, c.minimum, c.maximum), c.step)
            << c.width << " " << c.minimum << ".." << c.maximum;
    EXPECT_EQ(values(ScaleImageCache::linearTicks(font, 400, false, 0, 1)),
              (std::vector<double>{0.2, 0.4, 0.6000000000000001, 0.8}));
    const std::vector<ScaleTick> half = ScaleImageCache::linearTicks(font, 100, false, 0, 1);
    ASSERT_EQ(half.size(), 1u) << "no tick crowds an end label";
    EXPECT_EQ(half[0].position, 50);
    EXPECT_EQ(half[0].label, "0.5");
}

TEST_F(ScaleImageCacheTest, LogarithmicTicksAreDenseOrSparseByTheRoom)
{
    EXPECT_EQ(values(ScaleImageCache::logTicks(font, 400, false, 1, 100)), (std::vector<double>{2, 5, 10, 20, 50}));
    EXPECT_EQ(values(ScaleImageCache::logTicks(font, 400, false, 1, 100000)),
              (std::vector<double>{10, 100, 1000, 10000}));
    const std::vector<ScaleTick> dense = ScaleImageCache::logTicks(font, 400, false, 1, 100);
    EXPECT_EQ(dense[2].position, 200) << "10 lies half way between 1 and 100";
    EXPECT_EQ(dense[0].label, "2");
    EXPECT_TRUE(ScaleImageCache::logTicks(font, 400, false, 5, 5).empty()) << "no decades, no ticks";
}

TEST_F(ScaleImageCacheTest, EndLabelsShowTheDecimalsThatMatter)
{
    const std::tuple<double, int, const char*> cases[] = {
        {1, 2, "1"}, {0.5, 1, "0.5"}, {0.25, 1, "0.25"}, {-3, 0, "-3"}, {0.01, 2, "0.01"}};
    for (const auto& [value, decimals, text] : cases)
        EXPECT_EQ(ScaleImageCache::endLabel(value, decimals), text) << value;
}

TEST_F(ScaleImageCacheTest, EqualKeysShareOneImageUntilTheProjectCloses)
{
    ScaleImageCache* cache = ScaleImageCache::current();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(ScaleImageCache::current(), cache);
    const juce::Image first = cache->getLinearScale(grey, 400, false, 0, 1);
    const juce::Image second = cache->getLinearScale(grey, 400, false, 0, 1);
    EXPECT_EQ(first.getPixelData(), second.getPixelData());
    EXPECT_EQ(cache->drawnImageCount(), 1) << "the second request draws nothing";
    const juce::Image logarithmic = cache->getLogScale(grey, 400, false, 0, 1);
    EXPECT_NE(logarithmic.getPixelData(), first.getPixelData());
    EXPECT_NE(cache->getLinearScale(grey, 401, false, 0, 1).getPixelData(), first.getPixelData());
    EXPECT_EQ(cache->drawnImageCount(), 3);

    ProjectManager::instance()->closeProject();
    EXPECT_NE(cache->getLinearScale(grey, 400, false, 0, 1).getPixelData(), first.getPixelData());
    EXPECT_EQ(cache->drawnImageCount(), 4);
    ProjectManager::instance()->newProject();
}

TEST_F(ScaleImageCacheTest, ImagesCarryBaseLineAndTicksAtTheirPixels)
{
    const juce::Image image = ScaleImageCache::current()->getLinearScale(grey, 400, false, 0, 1);
    ASSERT_EQ(image.getWidth(), 400);
    ASSERT_EQ(image.getHeight(), 10);
    for (int x : {0, 100, 250, 399})
        EXPECT_GT(image.getPixelAt(x, 9).getAlpha(), 150) << "base line at " << x;
    for (const ScaleTick& tick : ScaleImageCache::linearTicks(font, 400, false, 0, 1))
        EXPECT_GT(image.getPixelAt(tick.position, 8).getAlpha(), 200) << "tick at " << tick.position;
    EXPECT_EQ(image.getPixelAt(120, 8).getAlpha(), 0);

    const juce::Image vertical = ScaleImageCache::current()->getVerticalScale(grey, 25, 200, false, 0, 10);
    // Lines on whole pixel coordinates cover two half pixels.
    EXPECT_GT(vertical.getPixelAt(24, 100).getAlpha(), 100) << "vertical base line";
    EXPECT_EQ(vertical.getPixelAt(20, 100).getAlpha(), 0);
    for (const ScaleTick& tick : ScaleImageCache::verticalTicks(font, 200, 0, 10))
        EXPECT_GT(vertical.getPixelAt(23, tick.position).getAlpha(), 100) << tick.value;
}
} // namespace scaleImageCacheTest
