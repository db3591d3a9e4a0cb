#include "cuda/standin/NameLookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace nameLookupTest
{
using cudaStandIn::NameLookup;

struct Table
{
    // The keys as a module keeps them: strings of its own, NUL-terminated.
    std::vector<std::string> names{"cuParams", "cu_cam", "tex_a", "tex_ab", "tex_b"};
    std::vector<int> values{0, 1, 2, 3, 4};
    NameLookup<int> lookup;

    Table()
    {
        std::vector<std::pair<std::string_view, int*>> named;
        for (std::size_t i = 0; i < names.size(); ++i)
            named.emplace_back(names[i], &values[i]);
        lookup.assign(std::move(named));
    }
};

TEST(NameLookup, FindsEveryNameByItsTextWhereverTheTextLies)
{
    Table table;
    // One buffer holds one name after the other: the address found last must not answer for
    // another text, nor for a prefix or an extension of its own.
    char buffer[32];
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < table.names.size(); ++i)
        {
            std::strcpy(buffer, table.names[i].c_str());
            EXPECT_EQ(table.lookup.find(buffer), &table.values[i]) << buffer;
            EXPECT_EQ(table.lookup.find(table.names[i].c_str()), &table.values[i]);
        }
    for (const char* unknown : {"", "tex", "tex_", "tex_abc", "cu_camera", "cuparams"})
    {
        std::strcpy(buffer, unknown);
        EXPECT_EQ(table.lookup.find(buffer), nullptr) << unknown;
    }
    EXPECT_EQ(table.lookup.find(nullptr), nullptr);
}

TEST(NameLookup, ThreadsLookingUpAtOnceAllGetTheirOwnNames)
{
    Table table;
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            // Each thread's names lie in a buffer of its own, rewritten as it goes.
            char buffer[32];
            for (int round = 0; round < 2000; ++round)
            {
                const std::size_t i = (round + t) % table.names.size();
                std::strcpy(buffer, table.names[i].c_str());
                wrong[t] += table.lookup.find(buffer) != &table.values[i];
                wrong[t] += table.lookup.find(table.names[(i + 1) % table.names.size()].c_str()) !=
                            &table.values[(i + 1) % table.names.size()];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int count : wrong)
        EXPECT_EQ(count, 0);
}
} // namespace nameLookupTest
