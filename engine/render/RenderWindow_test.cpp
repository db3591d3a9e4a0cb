#include "render/RenderWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace renderWindowTest
{

struct WindowCase
{
    std::string name;
    std::uint32_t film[2];
    bool marginAllowed;
    std::uint32_t regionMin[2];
    std::uint32_t regionMax[2];
    std::uint32_t windowMin[2];
    std::uint32_t windowMax[2];
    double areaFraction;
    std::uint32_t passes; // for one pass over the whole film
};

TEST(RenderWindow, RegionsAreWidenedInsideTheFilmAndScaleThePasses)
{
    const WindowCase cases[] = {
        // margin 0.15 x 49 = 7.35, raised to 10; 120 x 70 of a million pixels; 1 / 0.0084
        {"region with margin", {1000, 1000}, true, {100, 100}, {199, 149}, {90, 90}, {209, 159}, 0.0084, 119},
        {"region without margin", {1000, 1000}, false, {100, 100}, {199, 149}, {100, 100}, {199, 149}, 0.005, 200},
        {"corner", {20, 20}, true, {15, 15}, {19, 19}, {5, 5}, {19, 19}, 0.5625, 1},
        {"origin", {20, 20}, true, {0, 0}, {3, 3}, {0, 0}, {13, 13}, 0.49, 2},
        {"beyond the film", {20, 20}, true, {12, 2}, {40, 40}, {2, 0}, {19, 19}, 0.9, 1},
        // 0.15 x 999 = 149, lowered to 50, then cut at the film's edges
        {"whole film as region", {1000, 1000}, true, {0, 0}, {999, 999}, {0, 0}, {999, 999}, 1.0, 1},
        // 0.15 x 199 = 29.85, truncated
        {"margin between the bounds", {1000, 1000}, true, {400, 400}, {799, 599}, {371, 371}, {828, 628}, 0.118164, 8},
        // 0.15 x 499 = 74.85, lowered to 50
        {"margin at most 50", {1000, 1000}, true, {300, 300}, {799, 799}, {250, 250}, {849, 849}, 0.36, 2},
    };
    for (const WindowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RenderWindow window = renderWindowFor({c.film[0], c.film[1]}, true, c.regionMin, c.regionMax,
                                                   c.marginAllowed);
        for (int axis = 0; axis < 2; ++axis)
        {
            EXPECT_EQ(window.item.windowMin[axis], c.windowMin[axis]);
            EXPECT_EQ(window.item.windowMax[axis], c.windowMax[axis]);
            EXPECT_LT(window.item.regionMax[axis], c.film[axis]);
            EXPECT_LE(window.item.regionMin[axis], window.item.regionMax[axis]);
            EXPECT_FLOAT_EQ(window.item.windowSize[axis], float(c.windowMax[axis] + 1 - c.windowMin[axis]));
        }
        EXPECT_NEAR(window.areaFraction, c.areaFraction, 1e-12);
        EXPECT_EQ(passesForWindow(1, window.areaFraction), c.passes);
    }
}

TEST(RenderWindow, WithoutARegionTheWindowIsTheWholeFilm)
{
    const std::uint32_t ignored[2] = {5, 5};
    const RenderWindow window = renderWindowFor({64, 48}, false, ignored, ignored, true);
    EXPECT_EQ(window.item.regionMin[0], 0u);
    EXPECT_EQ(window.item.regionMax[0], 63u);
    EXPECT_EQ(window.item.regionMax[1], 47u);
    EXPECT_EQ(window.item.windowMax[1], 47u);
    EXPECT_EQ(window.item.margin, 0u);
    EXPECT_EQ(window.areaFraction, 1.0);
}

TEST(RenderWindow, EmptyFilmsAndTinyWindowsStayBounded)
{
    const std::uint32_t corner[2] = {5, 5};
    const RenderWindow empty = renderWindowFor({0, 0}, true, corner, corner, true);
    EXPECT_EQ(empty.areaFraction, 0.0);
    EXPECT_EQ(passesForWindow(1, empty.areaFraction), 0u);
    EXPECT_EQ(passesForWindow(0, 0.5), 0u);
    const RenderWindow pixel = renderWindowFor({8192, 8192}, true, corner, corner, false);
    EXPECT_EQ(pixel.item.windowMax[0], 5u);
    EXPECT_EQ(passesForWindow(1, pixel.areaFraction), 4096u);
}

} // namespace renderWindowTest
