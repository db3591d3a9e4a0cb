/*
 * Checks the util module by running scripts and comparing what they print. Identifiers are also
 * read straight from the Lua stack, because their raw bytes can include zeros, and are passed as
 * hexadecimal text through a file to Python for an independent reading. The Python check is
 * skipped where python3 is absent.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include "lua/LuaApiContext.h"
#include "lua/api/LuaApiTestSupport.h"

namespace luaUtilModuleTest
{
class LuaUtilModuleTest : public luaApiTest::ScriptTest
{
};

TEST_F(LuaUtilModuleTest, GenerateUidGivesSixteenRawBytesOfVersion4)
{
    // Kept in a global so that the C++ loop below can fetch the strings after the script has
    // ended.
    ASSERT_EQ(run("uids = {} for i = 1, 200 do uids[i] = zizuza.util.generateUid() end"), "");
    std::set<std::string> distinct;
    for (int index = 1; index <= 200; ++index)
    {
        lua_getglobal(state(), "uids");
        lua_rawgeti(state(), -1, index);
        size_t length = 0;
        const char* bytes = lua_tolstring(state(), -1, &length);
        ASSERT_EQ(length, 16u);
        // Copied with its length, since the bytes may contain zeros and the Lua string is popped
        // below.
        const std::string uid(bytes, length);
        // The high half of byte 6 is the version, so 0x4a gives 4. The top two bits of byte 8 are
        // the variant, binary 10, so 0xb3 gives 2.
        EXPECT_EQ(static_cast<unsigned char>(uid[6]) >> 4, 4);
        EXPECT_EQ(static_cast<unsigned char>(uid[8]) >> 6, 2);
        distinct.insert(uid);
        // Removes the string and the table, so the stack does not grow over the 200 rounds.
        lua_pop(state(), 2);
    }
    EXPECT_EQ(distinct.size(), 200u);
}

// Python's uuid module (python3, part of the test set-up) reads the bytes as RFC 4122 version 4.
TEST_F(LuaUtilModuleTest, PythonsUuidReadsGeneratedUidsAsVersion4)
{
    if (std::system("command -v python3 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    // The extra parentheses around gsub keep only its first result; otherwise print would add the
    // number of replacements to each line.
    const std::string hex = run("for i = 1, 20 do print((zizuza.util.generateUid():gsub('.', "
                                "function(c) return string.format('%02x', c:byte()) end))) end");
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const std::string path = std::string(ZIZUZA_BINARY_DIR) + "/lua_util_uids_" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << hex << "\n";
    const std::string command = "python3 -c \"import sys, uuid\n"
                                "ids = [uuid.UUID(hex=line.strip()) for line in open(sys.argv[1]) if line.strip()]\n"
                                "sys.exit(0 if len(ids) == 20 and all(u.version == 4 and u.variant == uuid.RFC_4122 "
                                "for u in ids) else 1)\" '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << hex;
    std::remove(path.c_str());
}

TEST_F(LuaUtilModuleTest, MillisecondsDoNotGoBackAndPointersBoxNumbers)
{
    // Equal readings are accepted, as two calls may fall within the clock's resolution.
    EXPECT_EQ(run("local last = zizuza.util.getCurrentMillis() local ok = last > 0 "
                  "for i = 1, 1000 do local now = zizuza.util.getCurrentMillis() ok = ok and now >= last last = now end "
                  "print(ok)"),
              "true");
    // 0/0 is NaN and boxes as null like 0 and -5. The row with 1e300 expects sixteen f digits, so
    // it fits a 64-bit uintptr_t.
    const struct
    {
        const char* code;
        const char* printed;
    } cases[] = {
        {"print(type(zizuza.util.boxPointer(4096)))", "userdata"},
        {"print(zizuza.util.boxPointer(0))", "(nil)"},
        {"print(zizuza.util.boxPointer(-5))", "(nil)"},
        {"print(zizuza.util.boxPointer(0/0))", "(nil)"},
        {"print(zizuza.util.boxPointer(1e300))", "0xffffffffffffffff"},
        {"print(pcall(zizuza.util.boxPointer, 'x'))", "false"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        // Only the start of the output is compared, because the failing pcall prints its error
        // message after false.
        EXPECT_EQ(run(entry.code).substr(0, std::string(entry.printed).size()), entry.printed);
    }
}

// A sandboxed script cannot hold a real address: any number it boxes would be forged.
TEST_F(LuaUtilModuleTest, SandboxedScriptsCannotBoxPointers)
{
    luaTest::RecordingListener graphListener;
    LuaScript graphScript("print(pcall(zizuza.util.boxPointer, 4096))", LuaApiContext::GRAPH, "", &graphListener);
    EXPECT_EQ(luaTest::printedOrError(graphScript, graphListener),
              "false zizuza.util.boxPointer is not available in scene scripts");
}
} // namespace luaUtilModuleTest
