#include "lua/LuaValue.h"

#include <lua.hpp>

#include "image/ImageBuffer.h"
#include "lua/LuaTestSupport.h"

namespace luaValueTest
{
using luaTest::LogCollector;

struct DefaultCase
{
    LuaValue::Type type;
    const char* name;
    int luaType;
    const char* text;
};

TEST(LuaValue, EachTypeCodeGivesItsDefaultNameLuaTypeAndText)
{
    const DefaultCase cases[] = {
        {LuaValue::BOOLEAN, "BOOLEAN", LUA_TBOOLEAN, "false"},
        {LuaValue::INTEGER, "INTEGER", LUA_TNUMBER, "0"},
        {LuaValue::FLOAT, "FLOAT", LUA_TNUMBER, "0.000000"},
        {LuaValue::STRING, "STRING", LUA_TSTRING, "\"\""},
        {LuaValue::FUNCTION, "FUNCTION", LUA_TFUNCTION, "lua-function"},
        {LuaValue::APINODE, "APINODE", LUA_TUSERDATA, nullptr},
        {LuaValue::APINODEGRAPH, "APINODEGRAPH", LUA_TUSERDATA, nullptr},
        {LuaValue::APIITEM, "APIITEM", LUA_TUSERDATA, nullptr},
        {LuaValue::COMPONENT, "COMPONENT", LUA_TUSERDATA, nullptr},
        {LuaValue::IMAGE, "IMAGE", LUA_TUSERDATA, nullptr},
        {LuaValue::POINTER, "POINTER", LUA_TLIGHTUSERDATA, nullptr},
    };
    LogCollector log;
    char nullText[32];
    std::snprintf(nullText, sizeof nullText, "%p", static_cast<void*>(nullptr));
    for (const DefaultCase& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const LuaValue value(entry.type);
        EXPECT_EQ(value.type(), entry.type);
        EXPECT_STREQ(LuaValue::typeName(entry.type), entry.name);
        EXPECT_EQ(value.luaType(), entry.luaType);
        EXPECT_EQ(value.toString(), entry.text != nullptr ? entry.text : nullText);
        EXPECT_EQ(value.getPointer(), nullptr);
    }
    EXPECT_EQ(LuaValue(LuaValue::FUNCTION).getFunction(), -2);
    EXPECT_FALSE(LuaFunctionRef().isValid());
    EXPECT_FALSE(LuaFunctionRef{-1}.isValid());
    EXPECT_TRUE(LuaFunctionRef{0}.isValid());
    EXPECT_EQ(log.size(), 0u) << "defaults, POINTER included, report nothing";
}

TEST(LuaValue, TextsOfMadeValues)
{
    EXPECT_EQ(LuaValue(1.5f).toString(), "1.500000");
    EXPECT_EQ(LuaValue(int32_t(-7)).toString(), "-7");
    EXPECT_EQ(LuaValue(uint32_t(0xFFFFFFFFu)).getInt(), -1);
    EXPECT_EQ(LuaValue(true).toString(), "true");
    EXPECT_EQ(LuaValue(static_cast<const char*>(nullptr)).toString(), "\"\"");
    EXPECT_EQ(LuaValue(std::string("a b")).toString(), "\"a b\"");
    // The text form is cut at 999 characters, quotes included.
    EXPECT_EQ(LuaValue(std::string(5000, 'x')).toString().size(), 999u);
}

TEST(LuaValue, AGetterOfAnotherTypeReportsAndAnswersItsDefault)
{
    LogCollector log;
    int marker = 0;
    const LuaValue pointer(static_cast<const void*>(&marker));
    EXPECT_FALSE(pointer.getBool());
    EXPECT_EQ(log.count("Object type (POINTER) != Given type (BOOLEAN)"), 1);
    EXPECT_EQ(pointer.getPointer(), &marker);

    const LuaValue number(2.5f);
    EXPECT_EQ(number.getInt(), 0);
    EXPECT_EQ(log.count("Object type (FLOAT) != Given type (INTEGER)"), 1);
    EXPECT_STREQ(number.getString(), "");
    EXPECT_EQ(number.getFunction(), LuaFunctionRef::none);
    EXPECT_EQ(number.getNode(), nullptr);
    EXPECT_FALSE(number.getImage());
    EXPECT_FLOAT_EQ(number.getFloat(), 2.5f);
    EXPECT_EQ(log.count("Object type (FLOAT)"), 5);
}

TEST(LuaValue, AnInvalidTypeCodeIsReportedAndKept)
{
    LogCollector log;
    const LuaValue value(static_cast<LuaValue::Type>(12));
    EXPECT_EQ(log.count("Invalid type 12"), 1);
    EXPECT_EQ(value.type(), 12);
    EXPECT_STREQ(LuaValue::typeName(value.type()), "UNKNOWN_TYPE");
    EXPECT_EQ(value.luaType(), -1);
    EXPECT_EQ(value.toString(), "");
    EXPECT_EQ(log.count("Invalid type 12"), 2);
}

TEST(LuaValue, ImageValuesCountTheirReferences)
{
    RefPtr<ImageBuffer> image = ImageBuffer::create({2, 2}, LDR_RGBA);
    const int32_t alone = image->referenceCount();
    {
        LuaValue first(image);
        EXPECT_EQ(image->referenceCount(), alone + 1);
        LuaValue copy(first);
        EXPECT_EQ(image->referenceCount(), alone + 2);
        copy = LuaValue(int32_t(3));
        EXPECT_EQ(image->referenceCount(), alone + 1);
        EXPECT_EQ(first.getImage().get(), image.get());
    }
    EXPECT_EQ(image->referenceCount(), alone);
}

TEST(LuaValueArray, TextsAndTheCountedConstructor)
{
    LogCollector log;
    EXPECT_EQ(LuaValueArray(3, LuaValue::INTEGER).toString(), "{ 0, 0, 0, }");
    EXPECT_EQ(LuaValueArray().toString(), "{ }");
    const int32_t pair[] = {1, 2};
    EXPECT_EQ(LuaValueArray::fromInt2(pair).toString(), "{ 1, 2, }");
    const float four[] = {1, 2, 3, 4};
    EXPECT_EQ(LuaValueArray::fromFloat4(four).type(), LuaValue::FLOAT);
    EXPECT_EQ(LuaValueArray(std::vector<std::string>{"a", "b"}).toString(), "{ \"a\", \"b\", }");
    EXPECT_TRUE(LuaValueArray(pair, 0).isEmpty());
    EXPECT_EQ(log.size(), 0u);

    const LuaValueArray invalid(0, static_cast<LuaValue::Type>(12));
    EXPECT_EQ(log.count("Invalid type 12"), 2);
    EXPECT_TRUE(invalid.isEmpty());
    EXPECT_EQ(invalid.type(), 12);
    EXPECT_EQ(invalid.luaType(), -1);
}

TEST(LuaValueArray, SetOfAnotherTypeIsReportedAndStored)
{
    LogCollector log;
    LuaValueArray array(2, LuaValue::INTEGER);
    array.set(1, LuaValue("text"));
    EXPECT_EQ(log.count("Expected value of type INTEGER but got type STRING instead"), 1);
    EXPECT_EQ(array.type(), LuaValue::INTEGER);
    EXPECT_EQ(array.at(1).type(), LuaValue::STRING);
}

TEST(LuaValueArray, IndexesPastTheEndAreReportedAndTouchNothing)
{
    LogCollector log;
    LuaValueArray array(2, LuaValue::STRING);
    array.set(2, LuaValue("lost"));
    EXPECT_EQ(log.count("Index 2 not in [0,2)"), 1);
    EXPECT_EQ(array.size(), 2u);
    const LuaValue& beyond = array.at(7);
    EXPECT_EQ(log.count("Index 7 not in [0,2)"), 1);
    EXPECT_EQ(beyond.type(), LuaValue::STRING);
    EXPECT_STREQ(beyond.getString(), "");
    LuaValueArray empty;
    EXPECT_EQ(empty.at(0).getInt(), 0);
    EXPECT_EQ(log.count("Index 0 not in [0,0)"), 1);
}

} // namespace luaValueTest
