#include "lua/LuaProperties.h"

#include "lua/LuaTestSupport.h"

namespace luaPropertiesTest
{
using luaTest::LogCollector;
using Property = LuaProperties::Property;

LuaProperties makeTable()
{
    LuaProperties table;
    table.add("count", Property(true, "A count.", LuaValue(int32_t(1)), false));
    table.add("fixed", Property(false, "Read only.", LuaValue(int32_t(5)), true));
    table.add("size", Property(true, "Two numbers.", LuaValueArray(2, LuaValue::INTEGER), false));
    return table;
}

TEST(LuaProperties, ChangedFlagFollowsAcceptedStoresOnly)
{
    LuaProperties table = makeTable();
    EXPECT_TRUE(table.get("count").isChanged());
    table.clearChanged();
    EXPECT_FALSE(table.get("count").isChanged());
    table.get("count").setValue(LuaValue(int32_t(1)));
    EXPECT_TRUE(table.get("count").isChanged()) << "an equal value is a store too";

    Property& fixed = table.get("fixed");
    fixed.setValue(LuaValue(int32_t(9)));
    EXPECT_FALSE(fixed.isChanged());
    EXPECT_EQ(fixed.value().getInt(), 5);

    table.get("count").setValue(LuaValue("now a text"));
    EXPECT_EQ(table.get("count").value().type(), LuaValue::STRING);
}

TEST(LuaProperties, TheFirstEntryOfANameStays)
{
    LogCollector log;
    LuaProperties table = makeTable();
    table.add("count", Property(false, "Second.", LuaValue(int32_t(2)), true));
    const Property& entry = table.get("count");
    EXPECT_EQ(entry.value().getInt(), 1);
    EXPECT_TRUE(entry.isWritable());
    EXPECT_FALSE(entry.isBindable());
    EXPECT_STREQ(entry.description(), "A count.");
    EXPECT_EQ(log.size(), 0u);
}

TEST(LuaProperties, NamesIterateInByteOrder)
{
    LuaProperties table;
    for (const char* name : {"b", "ab", "a", "B"})
        table.add(name, Property(true, "", LuaValue(true), false));
    std::vector<std::string> names;
    for (const auto& entry : table.map())
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "b"}));
}

TEST(LuaProperties, UpdateFromSkipsUnknownAndReadOnlyNames)
{
    LuaProperties target = makeTable();
    target.clearChanged();
    LuaProperties source;
    source.add("count", Property(true, "", LuaValue(int32_t(42)), false));
    source.add("fixed", Property(true, "", LuaValue(int32_t(43)), false));
    source.add("extra", Property(true, "", LuaValue(int32_t(44)), false));
    const int32_t pair[] = {3, 4};
    source.add("size", Property(true, "", LuaValueArray::fromInt2(pair), false));

    target.updateFrom(source);
    EXPECT_EQ(target.get("count").value().getInt(), 42);
    EXPECT_TRUE(target.get("count").isChanged());
    EXPECT_EQ(target.get("size").arrayValue().toString(), "{ 3, 4, }");
    EXPECT_TRUE(target.get("size").isChanged());
    EXPECT_EQ(target.get("fixed").value().getInt(), 5);
    EXPECT_FALSE(target.get("fixed").isChanged());
    EXPECT_FALSE(target.has("extra"));
}

TEST(LuaProperties, MisuseIsReportedAndKindAndContentStayInAgreement)
{
    LogCollector log;
    LuaProperties table = makeTable();
    Property& size = table.get("size");
    size.setValue(LuaValue(int32_t(1)));
    EXPECT_EQ(log.count("LuaProperties::Property: Expected type is SINGLE_VALUE but actual type is ARRAY_VALUE"), 1);
    EXPECT_TRUE(size.isArray());
    EXPECT_EQ(size.arrayValue().size(), 2u);
    EXPECT_EQ(size.value().type(), LuaValue::BOOLEAN);
    EXPECT_EQ(log.count("Expected type is SINGLE_VALUE"), 2);

    Property& count = table.get("count");
    count.setArrayValue(LuaValueArray(1, LuaValue::INTEGER));
    EXPECT_EQ(log.count("Expected type is ARRAY_VALUE but actual type is SINGLE_VALUE"), 1);
    EXPECT_EQ(count.value().getInt(), 1);
    EXPECT_TRUE(count.arrayValue().isEmpty());

    Property& missing = table.get("nothing");
    EXPECT_EQ(log.count("Property \"nothing\" doesn't exist."), 1);
    EXPECT_EQ(missing.kind(), Property::INVALID);
    missing.setWritable(true);
    EXPECT_FALSE(table.has("nothing"));
    EXPECT_FALSE(table.get("nothing").isWritable()) << "a missing name answers a fresh entry each time";
}

TEST(LuaProperties, KindNamesAndTheInvalidEntry)
{
    EXPECT_STREQ(Property::kindName(Property::INVALID), "INVALID");
    EXPECT_STREQ(Property::kindName(Property::ARRAY_VALUE), "ARRAY_VALUE");
    EXPECT_STREQ(Property::kindName(static_cast<Property::Kind>(3)), "UNKNOWN_TYPE");
    const Property invalid;
    EXPECT_TRUE(invalid.isChanged());
    EXPECT_FALSE(invalid.isWritable());
    EXPECT_STREQ(invalid.description(), "No description");
    EXPECT_EQ(invalid.toString(), "false");
}

} // namespace luaPropertiesTest
