#include "core/SharedMatrix.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace plugintest {

// Copies read the one matrix held; it lives while any holder does (the sanitizer's leak and
// use-after-free checks watch the last release), whatever order the holders go in, also when
// holders on several threads copy and drop it at once.
TEST(SharedMatrixTest, HoldersShareTheMatrixUntilTheLastLetsGo)
{
    const Matrix64 moved(Vector64(1, 2, 3), Vector64(0, 1, 0), Vector64(-1, 0, 0), Vector64(0, 0, 1));
    SharedMatrix none;
    EXPECT_TRUE(none == nullptr);
    SharedMatrix first(moved);
    ASSERT_TRUE(first != nullptr);
    SharedMatrix second = first;
    SharedMatrix third;
    third = second;
    first.reset();
    EXPECT_TRUE(first == nullptr);
    EXPECT_EQ((*second).off, moved.off);
    SharedMatrix fourth = std::move(second);
    EXPECT_TRUE(second == nullptr);
    third = third;
    third = SharedMatrix();
    EXPECT_EQ((*fourth).v2, moved.v2);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([held = fourth] {
            for (int i = 0; i < 1000; ++i)
            {
                SharedMatrix copy = held;
                EXPECT_EQ((*copy).off, Vector64(1, 2, 3));
            }
        });
    fourth.reset();
    for (std::thread& t : threads)
        t.join();
}

} // namespace plugintest
