/*
 * Checks the response table in both directions, first in the state before it is built, then after;
 * the order matters because the table pointer is shared by the whole process.
 */
#include "core/ResponseTable.h"

#include <gtest/gtest.h>

namespace plugintest {

TEST(ResponseTable, NamesAndEngineValuesByComboIndex)
{
    // The table may exist already from an earlier test of this process: look as before it.
    responseList.store(nullptr);
    EXPECT_EQ(getResponseGuiIndex(400), -1);
    EXPECT_EQ(getResponseGuiIndex(99), -1);

    const GeDynamicArray<String> names = initResponseValues();
    ASSERT_EQ(names.GetCount(), 55);
    const myResponse* first = responseList.load();
    EXPECT_EQ(initResponseValues().GetCount(), 55);
    // A second call must hand out the same table, not a new one.
    EXPECT_EQ(responseList.load(), first);

    // The first and last value of each block, with 120 in a gap and 0 from the closing entries.
    const std::pair<Int32, Int32> lookups[] = {{400, 54}, {99, 0}, {119, 20}, {120, -1}, {201, 21}, {222, 42}, {301, 43}, {311, 53}, {0, -1}};
    for (const auto& l : lookups)
        EXPECT_EQ(getResponseGuiIndex(l.first), l.second) << l.first;
    EXPECT_EQ(names[30].GetStdString(), "Portra_800CD");
    EXPECT_EQ(names[31].GetStdString(), "Portra_400VCCD");
    EXPECT_EQ(names[41].GetStdString(), "Kodachrome_25");
    EXPECT_EQ(names[54].GetStdString(), "Linear");
    EXPECT_EQ(first[210 - 201 + 21].name, names[30]);
}

} // namespace plugintest
