/*
 * Drives the "image" module through short Lua scripts and compares what they print with the exact
 * expected text, errors caught by pcall included. One fixture runs snippets in a single state and
 * fetches script images to look at their stored bytes, a second derived from it adds a scratch
 * folder for saving and loading, and a third runs scene scripts against an open project. Globals
 * set by one snippet are used by later ones in the same test, so the order of the runs matters.
 * The registry is checked directly, without a script.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <lua.hpp>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaScript.h"
#include "lua/api/LuaApiTestSupport.h"
#include "image/ImageBuffer.h"
#include "project/ProjectManager.h"
#include "image/ImageFileTestSupport.h"

namespace luaImageModuleTest
{
// One snippet and all it prints; values of one print are separated by a single space, so a failed
// pcall reads "false" followed by the message.
struct ScriptCase
{
    const char* code;
    const char* printed;
};

class LuaImageModuleTest : public luaApiTest::ScriptTest
{
protected:
    // The image held by the script's global of that name.
    RefPtr<ImageBuffer> globalImage(const char* name)
    {
        lua_getglobal(state(), name);
        RefPtr<ImageBuffer> image = luaCheckImage(state(), -1);
        lua_pop(state(), 1);
        return image;
    }

    void expectPrinted(const ScriptCase* begin, const ScriptCase* end)
    {
        for (const ScriptCase* entry = begin; entry != end; ++entry)
        {
            SCOPED_TRACE(entry->code);
            EXPECT_EQ(run(entry->code), entry->printed);
        }
    }
};

TEST(LuaImageModuleRegistration, RegistersFunctionsConstantsAndTheImageTable)
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    ASSERT_TRUE(registry.hasModule("image"));
    EXPECT_EQ(registry.module("image").description, "Provides functionality to create and manipulate images.");
    // The full list is compared, so a function added to the module has to be added here. "_" sorts
    // before the lower-case letters, which puts the metamethods first.
    EXPECT_EQ(registry.functionNames("image"),
              (std::vector<std::string>{"__gc", "__index", "create", "fromBase64", "getPixel", "getProperties",
                                        "getRawPixels", "load", "save", "saveAsync", "setPixel"}));
    const struct
    {
        const char* function;
        size_t params;
        size_t returns;
    } shapes[] = {{"create", 1, 1}, {"load", 2, 1},   {"fromBase64", 2, 1}, {"save", 2, 0},
                  {"saveAsync", 2, 0}, {"__gc", 1, 0}, {"getProperties", 1, 1}, {"__index", 2, 1},
                  {"setPixel", 4, 0}, {"getPixel", 3, 1}, {"getRawPixels", 1, 1}};
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE(shape.function);
        const LuaFunctionDoc& doc = registry.functionDoc("image", shape.function);
        EXPECT_EQ(doc.params.size(), shape.params);
        EXPECT_EQ(doc.returns.size(), shape.returns);
    }
    EXPECT_EQ(registry.functionDoc("image", "__gc").params.at(0).type, "udata");
    EXPECT_EQ(registry.functionDoc("image", "create").params.at(0).type, "table");
    // Scripts may pass the bare numbers, as cases below do with `type = 2`, so the values are
    // fixed here. The order counts too: the module takes HDR_MONO, 3, as the highest valid type.
    EXPECT_EQ(registry.enumDoc("image", "type").values,
              (std::map<std::string, int32_t>{{"LDR_RGBA", 0}, {"LDR_MONO", 1}, {"HDR_RGBA", 2}, {"HDR_MONO", 3}}));
    EXPECT_EQ(registry.enumDoc("image", "channels").values,
              (std::map<std::string, int32_t>{{"COLOUR", 0}, {"MONOCHROME", 1}}));
    const LuaPropertiesDoc& table = registry.propertiesDoc("image", "PROPS_IMAGE");
    EXPECT_EQ(table.description, "Properties of an image.");
    ASSERT_NE(table.prototype, nullptr);
    EXPECT_TRUE(table.prototype->has("hasTransparancy"));
}

TEST_F(LuaImageModuleTest, CreateChecksSizeAndTypeBeforeAllocating)
{
    // The first case leaves out the type and gets 0, LDR_RGBA. In the second the given byteSize of
    // 1 is ignored: 3 * 2 pixels of 4 bytes make 24. Near the end, 16384 x 16384 is exactly 2^28
    // and passes the pixel limit, but at 16 bytes a pixel it needs 4 GiB.
    const ScriptCase cases[] = {
        {"local i = zizuza.image.create{size = {1, 1}} print(i.type, i.size[1], i.size[2], "
         "table.concat(i:getPixel(1, 1), ','))",
         "0 1 1 0,0,0,0"},
        {"local i = zizuza.image.create{size = {3, 2}, type = zizuza.image.type.HDR_MONO, byteSize = 1} "
         "print(i.byteSize, i.isHdr, i.hasColour, i.channelCount)",
         "24 true false 1"},
        {"print(pcall(zizuza.image.create, {size = {0, 10}}))", "false failed to create image"},
        {"print(pcall(zizuza.image.create, {size = {10, -1}}))", "false failed to create image"},
        {"print(pcall(zizuza.image.create, {size = {1, 1}, type = 4}))", "false failed to create image"},
        // 2^32 + 1 would read as 1 with the low 32 bits only.
        {"print(pcall(zizuza.image.create, {size = {4294967297, 1}}))", "false failed to create image"},
        {"print(pcall(zizuza.image.create, {size = {1, 4294967297}}))", "false failed to create image"},
        // Beyond the documented limit of 2^28 pixels; then beyond 2 GiB of pixels.
        {"print(pcall(zizuza.image.create, {size = {65536, 65536}}))", "false failed to create image"},
        {"print(pcall(zizuza.image.create, {size = {16384, 16384}, type = 2}))", "false failed to create image"},
        {"print(pcall(zizuza.image.create, 5))", "false Expecting a table with properties."},
    };
    expectPrinted(std::begin(cases), std::end(cases));
}

TEST_F(LuaImageModuleTest, TopLeftPixelIsStoredInTheLastRow)
{
    // With the bottom row stored first, (1, 1) lands in element (2 - 1) * 2 + 0 = 2 and (2, 2) in
    // element 0 * 2 + 1 = 1; the other two keep the 0 they were created with.
    ASSERT_EQ(run("img = zizuza.image.create{size = {2, 2}, type = zizuza.image.type.LDR_MONO} "
                  "img:setPixel(1, 1, 7) img:setPixel(2, 2, 9)"),
              "");
    const RefPtr<ImageBuffer> image = globalImage("img");
    const unsigned char* bytes = image->pixels();
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 9);
    EXPECT_EQ(bytes[2], 7);
    EXPECT_EQ(bytes[3], 0);

    ASSERT_EQ(run("hdr = zizuza.image.create{size = {3, 2}, type = zizuza.image.type.HDR_RGBA} "
                  "hdr:setPixel(2, 1, {0.5, -1, 1e10, 2})"),
              "");
    // The temporary RefPtr is gone after this line; the pointer stays valid because the script's
    // global `hdr` still holds the image.
    const auto* floats = reinterpret_cast<const float*>(globalImage("hdr")->pixels());
    const size_t first = (1 * 3 + 1) * 4;
    EXPECT_EQ(floats[first], 0.5f);
    EXPECT_EQ(floats[first + 1], -1.0f);
    EXPECT_EQ(floats[first + 2], 1e10f);
    EXPECT_EQ(floats[first + 3], 2.0f);
}

TEST_F(LuaImageModuleTest, PixelsReadBackAsWrittenPerType)
{
    ASSERT_EQ(run("T = zizuza.image.type "
                  "mono = zizuza.image.create{size = {2, 2}, type = T.LDR_MONO} "
                  "rgba = zizuza.image.create{size = {2, 2}, type = T.LDR_RGBA} "
                  "fmono = zizuza.image.create{size = {2, 2}, type = T.HDR_MONO} "
                  "frgba = zizuza.image.create{size = {2, 2}, type = T.HDR_RGBA} "
                  "function show(v) if type(v) == 'table' then return table.concat(v, ',') end return v end"),
              "");
    // 300 is stored as 300 - 256 = 44 and -2 as 254. The float values are exact in binary, so they
    // print as written. Functions called directly by pcall have no name Lua could report, hence
    // the '?' in the messages. 2^33 + 1 has 1 in its low 32 bits and must still be refused.
    const ScriptCase cases[] = {
        // Bytes keep their low 8 bits, without clamping.
        {"mono:setPixel(2, 1, 256) print(mono:getPixel(2, 1))", "0"},
        {"mono:setPixel(2, 1, -1) print(mono:getPixel(2, 1))", "255"},
        {"rgba:setPixel(1, 2, {1, 300, -2, 255}) print(show(rgba:getPixel(1, 2)))", "1,44,254,255"},
        {"fmono:setPixel(1, 1, 2.5) print(fmono:getPixel(1, 1))", "2.5"},
        {"frgba:setPixel(2, 2, {0.25, 4, -8, 1}) print(show(frgba:getPixel(2, 2)))", "0.25,4,-8,1"},
        {"print(pcall(rgba.setPixel, rgba, 1, 1, {1, 2, 3}))", "false Expecting a 4-component vector."},
        {"print(pcall(frgba.setPixel, frgba, 1, 1, 5))", "false Expecting a vector argument."},
        {"print(pcall(mono.setPixel, mono, 1, 1, 'x'))",
         "false bad argument #4 to '?' (number expected, got string)"},
        {"print(pcall(mono.getPixel, mono, 0, 1))", "false invalid pixel coordinates (0, 1)"},
        {"print(pcall(mono.getPixel, mono, 3, 1))", "false invalid pixel coordinates (3, 1)"},
        {"print(pcall(mono.setPixel, mono, 1, 3, 0))", "false invalid pixel coordinates (1, 3)"},
        {"print(pcall(mono.getPixel, mono, 2^33 + 1, 1))", "false invalid pixel coordinates (8589934593, 1)"},
        {"print(pcall(mono.getPixel, 5, 1, 1))",
         "false bad argument #1 to '?' (zizuza.image expected, got number)"},
    };
    expectPrinted(std::begin(cases), std::end(cases));
}

TEST_F(LuaImageModuleTest, FieldsAreFunctionsThenProperties)
{
    ASSERT_EQ(run("img = zizuza.image.create{size = {3, 1}, type = zizuza.image.type.LDR_MONO}"), "");
    // byteSize is 4 although three one-byte pixels take 3, so the raw length is no pixel count.
    // `nonsense` gives nil instead of an error. Assigning to a field fails, as the module
    // registers no __newindex; the extra parentheses keep only pcall's first result, so the
    // message is not compared.
    const ScriptCase cases[] = {
        {"print(img.size[1], img.size[2], #img.size)", "3 1 2"},
        {"print(type(img.getPixel), img.getPixel(img, 1, 1), img.nonsense)", "function 0 nil"},
        {"print(img.byteSize, img.bytesPerPixel, img.bytesPerChannel, img.hasTransparancy, img.sourceInfo == '')",
         "4 1 1 false true"},
        {"local p = img:getProperties() print(p.type, p.size[1], p.byteSize, p.channelCount)", "1 3 4 1"},
        {"local raw = img:getRawPixels() print(raw.length, raw.elementSize, type(raw.ptr))", "4 1 userdata"},
        {"print((pcall(function() img.size = {1, 1} end)))", "false"},
    };
    expectPrinted(std::begin(cases), std::end(cases));
}

// The finalizer can be reached from scripts: it must neither release what is not an image nor
// release an image twice, and the handle it emptied must not reach the pixels any more.
TEST_F(LuaImageModuleTest, GcReleasesOnlyImagesAndOnlyOnce)
{
    ASSERT_EQ(run("img = zizuza.image.create{size = {2, 2}}"), "");
    // This reference keeps the image alive through the releases below, so its count can still be
    // read afterwards.
    const RefPtr<ImageBuffer> image = globalImage("img");
    LuaApiContext* context = LuaApiContext::get(state());
    ASSERT_NE(context, nullptr);
    const size_t tracked = context->trackedImageCount();
    // Ours, the userdata's and the context's record.
    EXPECT_EQ(image->referenceCount(), 3);

    // The first entry passes a foreign userdata, a file handle and a number; the second releases
    // one image three times. Functions are found in the metatable without the image, so
    // img.getPixel is still there while img.size raises. That error alone carries "s:1:", because
    // it is raised under a Lua function, the others directly under pcall.
    const ScriptCase cases[] = {
        {"zizuza.image.__gc(newproxy(true)) zizuza.image.__gc(io.stdout) zizuza.image.__gc(5) print(io.stdout ~= nil)",
         "true"},
        {"img:__gc() img:__gc() zizuza.image.__gc(img)", ""},
        {"print(pcall(img.getPixel, img, 1, 1))", "false image is already released."},
        {"print(pcall(zizuza.image.save, img, '/tmp/x'))", "false image is already released."},
        {"print(img.getPixel ~= nil, pcall(function() return img.size end))",
         "true false s:1: image is already released."},
    };
    expectPrinted(std::begin(cases), std::end(cases));
    // Of the three references the userdata's and the context's are gone, once each; a second
    // release would take away the one held here.
    EXPECT_EQ(image->referenceCount(), 1);
    EXPECT_EQ(context->trackedImageCount(), tracked - 1);
    // With the script's handle dropped the collector calls __gc itself; the count stays 1 because
    // the slot is already empty. The second cycle frees the userdata finalised in the first.
    ASSERT_EQ(run("img = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(image->referenceCount(), 1);
}

class LuaImageFileTest : public LuaImageModuleTest
{
protected:
    imageFileTest::ScratchFolder scratch;

    std::string folder() const { return scratch.file("").toString(); }
    // The path goes into a single-quoted Lua string, so it must hold no quote or backslash. An
    // ASSERT in this helper leaves only the helper, not the test that calls it.
    void setFolderGlobal() { ASSERT_EQ(run("dir = '" + folder() + "'"), ""); }
};

// Each type saved, checked by the format's own tool, and loaded back pixel for pixel.
TEST_F(LuaImageFileTest, SavedImagesPassTheFormatToolsAndReloadEqual)
{
    setFolderGlobal();
    // `same` joins table pixels into text because Lua compares tables by identity. On a mismatch
    // it prints the position and both values first, so these show up in the failed comparison.
    ASSERT_EQ(run("function fill(img, value) "
                  "  for y = 1, 3 do for x = 1, 4 do img:setPixel(x, y, value(x, y)) end end return img end "
                  "function same(a, b) "
                  "  if a.type ~= b.type or a.size[1] ~= b.size[1] or a.size[2] ~= b.size[2] then return false end "
                  "  for y = 1, 3 do for x = 1, 4 do "
                  "    local p, q = a:getPixel(x, y), b:getPixel(x, y) "
                  "    if type(p) == 'table' then p, q = table.concat(p, ','), table.concat(q, ',') end "
                  "    if p ~= q then print(x, y, p, q) return false end "
                  "  end end return true end "
                  "T, C = zizuza.image.type, zizuza.image.channels"),
              "");
    // The patterns depend on x and y in different ways, so swapped or mirrored pixels would show.
    // LDR values stay within a byte (x * 60 is at most 240). x / 3 has no short binary form, so
    // saving at half precision would return other digits.
    const struct
    {
        const char* type;
        const char* channels;
        const char* value;
        const char* written;
        const char* tool;
    } cases[] = {
        {"LDR_RGBA", "COLOUR", "function(x, y) return {x * 60, y * 80, 255 - x, 100 + y} end", "a.png", "pngcheck"},
        {"LDR_MONO", "MONOCHROME", "function(x, y) return x * 50 + y end", "b.png", "pngcheck"},
        {"HDR_RGBA", "COLOUR", "function(x, y) return {x / 3, y * 1.5, -x, 0.125} end", "c.exr", "exrheader"},
        {"HDR_MONO", "MONOCHROME", "function(x, y) return x * 1000 + y / 7 end", "d.exr", "exrheader"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.type);
        const std::string stem = std::string(entry.written).substr(0, 1);
        // The suffix given is replaced by the format's.
        const std::string code = "local img = fill(zizuza.image.create{size = {4, 3}, type = T." + std::string(entry.type)
                                 + "}, " + entry.value + ") img:save(dir .. '/" + stem + ".jpg') "
                                 + "print(same(img, zizuza.image.load(dir .. '/" + entry.written + "', C."
                                 + entry.channels + ")))";
        EXPECT_EQ(run(code), "true");
        const juce::File written = scratch.file(entry.written).toJuceFile();
        ASSERT_TRUE(written.existsAsFile());
        EXPECT_FALSE(scratch.file(stem + ".jpg").exists());
        if (!imageFileTest::haveTool(entry.tool))
            continue;
        // The command's output is discarded, and only exit status 0 counts as a pass. The quotes
        // keep a path with spaces in one argument.
        EXPECT_EQ(std::system((std::string(entry.tool) + " '" + written.getFullPathName().toStdString()
                               + "' >/dev/null 2>&1")
                                  .c_str()),
                  0);
    }
}

TEST_F(LuaImageFileTest, LoadsFromBase64AndReportsFailures)
{
    setFolderGlobal();
    ASSERT_EQ(run("src = zizuza.image.create{size = {2, 1}} src:setPixel(2, 1, {9, 8, 7, 255}) src:save(dir .. '/s')"),
              "");
    juce::MemoryBlock bytes;
    ASSERT_TRUE(scratch.file("s.png").toJuceFile().loadFileAsData(bytes));
    const std::string text = juce::Base64::toBase64(bytes.getData(), bytes.getSize()).toStdString();
    // Line breaks inside the text are skipped.
    ASSERT_EQ(run("b64 = '" + text.substr(0, 10) + "\\n" + text.substr(10) + "'"), "");
    const std::string saved = folder() + "/s.png";
    // Channels are bare numbers: 0 is COLOUR and 4 is no valid value. load reports the path as
    // given, save the name with its suffix replaced, hence "rel/out.png" for 'rel/out.jpg'.
    const struct
    {
        std::string code;
        std::string printed;
    } cases[] = {
        {"print(table.concat(zizuza.image.fromBase64(b64, 0):getPixel(2, 1), ','))", "9,8,7,255"},
        {"print(pcall(zizuza.image.fromBase64, '!!!!', 0))", "false failed to load image from string"},
        {"print(pcall(zizuza.image.fromBase64, b64, 4))", "false failed to load image from string"},
        {"print(pcall(zizuza.image.load, dir .. '/s.png', 4))", "false failed to load image \"" + saved + "\""},
        {"print(pcall(zizuza.image.load, dir .. '/none.png', 0))",
         "false failed to load image \"" + folder() + "/none.png\""},
        {"print(pcall(zizuza.image.load, 's.png', 0))", "false failed to load image \"s.png\""},
        {"print(pcall(zizuza.image.save, src, 'rel/out.jpg'))", "false failed to save image to \"rel/out.png\""},
        {"print(pcall(zizuza.image.save, src, dir .. '/no/such/out'))",
         "false failed to save image to \"" + folder() + "/no/such/out.png\""},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(run(entry.code), entry.printed);
    }
}

// Without the background queue the save happens in the call; failures stay silent, and a
// relative name writes nothing, wherever the process's working folder is.
TEST_F(LuaImageFileTest, SaveAsyncWritesWithoutAQueueAndNeverRaises)
{
    setFolderGlobal();
    const std::string relative = "zizuza-relative-save-" + std::to_string(getpid());
    const juce::File workingFolder = juce::File::getCurrentWorkingDirectory();
    // With the scratch folder as working folder, a relative name that was written after all would
    // land where the last check looks.
    ASSERT_TRUE(scratch.file("").toJuceFile().setAsCurrentWorkingDirectory());
    // The load right after saveAsync finds the file only if the save was finished within the call.
    // The image is HDR, so '/async.png' is written as async.exr. The two other calls must raise
    // nothing, or the print would not be reached.
    const std::string printed =
        run("img = zizuza.image.create{size = {2, 2}, type = zizuza.image.type.HDR_MONO} "
            "img:setPixel(1, 2, 3.5) img:saveAsync(dir .. '/async.png') "
            "zizuza.image.saveAsync(img, dir .. '/no/such/x') zizuza.image.saveAsync(img, '" + relative + "') "
            "print(zizuza.image.load(dir .. '/async.exr', 1):getPixel(1, 2))");
    // Put back before the checks, as the working folder belongs to the whole process and would
    // affect later tests.
    workingFolder.setAsCurrentWorkingDirectory();
    EXPECT_EQ(printed, "3.5");
    EXPECT_FALSE(scratch.file(relative + ".exr").toJuceFile().exists());
}
// A scene script saves images only inside its project's folder, judged on where the file lands.
class LuaImageSandboxTest : public appTest::StartedAppTest
{
protected:
    // Declared first because members are initialised in order and the two paths below are made
    // from it.
    imageFileTest::ScratchFolder scratch;
    std::string project = scratch.file("project").toString();
    std::string outside = scratch.file("outside").toString();

    void SetUp() override
    {
        appTest::StartedAppTest::SetUp();
        ASSERT_TRUE(FileName(project).createDirectory());
        ASSERT_TRUE(FileName(outside).createDirectory());
        // A link inside the project that leads out of it: a path may start with the project's
        // folder and still end elsewhere.
        ASSERT_EQ(::symlink(outside.c_str(), (project + "/out").c_str()), 0);
        ProjectManager::instance()->project->fileName = FileName(project + "/scene.rvs");
    }

    // The error text of the snippet in a scene script, empty when it ran through.
    static std::string runInSceneScript(const std::string& code)
    {
        LuaScript script("", LuaApiContext::GRAPH, "", nullptr);
        std::string errorText;
        int32_t line = 0;
        if (!script.runChunk("=g", "local img = zizuza.image.create{size = {2, 2}} " + code, errorText, line))
            return errorText;
        return std::string();
    }
};

TEST_F(LuaImageSandboxTest, SceneScriptsSaveOnlyInsideTheProjectFolder)
{
    // target is where the file would land, not the path in the call: project/../outside/e and
    // project/out/f both begin with the project's folder but resolve to outside.
    const struct
    {
        std::string call;
        std::string target;
        bool allowed;
    } cases[] = {
        {"img:save('" + project + "/a')", project + "/a.png", true},
        {"img:saveAsync('" + project + "/b.jpg')", project + "/b.png", true},
        {"img:save('" + outside + "/c')", outside + "/c.png", false},
        {"img:saveAsync('" + outside + "/d')", outside + "/d.png", false},
        {"img:save('" + project + "/../outside/e')", outside + "/e.png", false},
        {"img:save('" + project + "/out/f')", outside + "/f.png", false},
        {"img:saveAsync('" + project + "/out/g')", outside + "/g.png", false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.call);
        // saveAsync raises here like save, since the access check in saveName comes before
        // anything is queued; only failures of the write itself stay silent.
        const std::string error = runInSceneScript(entry.call);
        EXPECT_EQ(error.empty(), entry.allowed) << error;
        if (!entry.allowed)
            EXPECT_NE(error.find("only inside its project's folder"), std::string::npos) << error;
        EXPECT_EQ(FileName(entry.target).existsAsFile(), entry.allowed);
    }
    // With no file name the project has no folder, so even a path in the folder allowed before is
    // refused, with a message of its own.
    ProjectManager::instance()->project->fileName = FileName();
    EXPECT_NE(runInSceneScript("img:save('" + project + "/h')").find("has not been saved yet"), std::string::npos);
    EXPECT_FALSE(FileName(project + "/h.png").exists());
}
} // namespace luaImageModuleTest
