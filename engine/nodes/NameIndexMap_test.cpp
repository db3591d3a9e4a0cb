#include "nodes/NameIndexMap.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace nameIndexMapTest
{
// Asked with a copy of its own, so that a match can only come from the bytes.
uint32_t findCopy(const NameIndexMap& map, const std::string& name)
{
    const std::vector<char> copy(name.c_str(), name.c_str() + name.size() + 1);
    return map.find(copy.data());
}

TEST(NameIndexMap, EveryLengthAndEveryBytePosition)
{
    // Names of every length around the word sizes the lookup reads, and for each one the names
    // that differ from it in a single byte at each position; some non-ASCII.
    std::vector<std::string> stored, absent;
    for (size_t length = 0; length <= 40; ++length)
    {
        std::string base;
        for (size_t i = 0; i < length; ++i)
            base += char('a' + (i * 7 + length) % 26);
        if (length % 5 == 3)
            base[length / 2] = char(0xC3);
        stored.push_back(base);
        absent.push_back(base + "x");
        if (length > 0)
            absent.push_back(base.substr(1));
        for (size_t i = 0; i < length; ++i)
        {
            std::string changed = base;
            changed[i] = char(changed[i] ^ 0x01);
            (i % 2 == 0 ? stored : absent).push_back(changed);
        }
    }
    // Repeated names keep their last index; null names are skipped but use up their index.
    std::vector<const char*> names;
    for (const std::string& name : stored)
        names.push_back(name.c_str());
    names.push_back(nullptr);
    names.push_back(stored[9].c_str());
    names.push_back(stored[30].c_str());
    names.push_back(nullptr);

    std::unordered_map<std::string, uint32_t> expected;
    for (uint32_t index = 0; index < names.size(); ++index)
        if (names[index] != nullptr)
            expected[names[index]] = index;

    NameIndexMap map;
    map.build(names);
    EXPECT_EQ(map.size(), expected.size());
    for (const auto& [name, index] : expected)
        EXPECT_EQ(findCopy(map, name), index) << '"' << name << '"';
    for (const std::string& name : absent)
        if (expected.count(name) == 0)
            EXPECT_EQ(findCopy(map, name), NameIndexMap::notFound) << '"' << name << '"';
    EXPECT_EQ(map.find(nullptr), NameIndexMap::notFound);
}

TEST(NameIndexMap, EmptyAndSingleMaps)
{
    NameIndexMap empty;
    EXPECT_EQ(empty.find(""), NameIndexMap::notFound);
    EXPECT_EQ(empty.find("rotation"), NameIndexMap::notFound);
    empty.build({});
    EXPECT_EQ(empty.find(""), NameIndexMap::notFound);
    empty.build({nullptr, nullptr});
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.find("rotation"), NameIndexMap::notFound);

    // The empty text is a name like any other (an unknown id is named so).
    NameIndexMap single;
    single.build({""});
    EXPECT_EQ(single.find(""), 0u);
    EXPECT_EQ(single.find("a"), NameIndexMap::notFound);
}
} // namespace nameIndexMapTest
