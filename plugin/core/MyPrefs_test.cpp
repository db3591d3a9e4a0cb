/*
 * Runs the preference and preset functions against a simulated host, whose world container,
 * operating system and preferences folder the tests replace through HostState. Preferences travel
 * from MyPrefs into the world data and rvl.dat and back again; presets travel as an array of
 * containers through presets.dat, with the plug-in folder as a second place to read from. The
 * tests put their stored state in place first, then read or write, then compare values, return
 * codes and console messages.
 */
#include "core/MyPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/PluginTestFixture.h"

namespace plugintest {

class MyPrefsTest : public PluginTest
{
protected:
    // Clears the whole map, so the next readMyPrefs finds nothing under the plug-in's id and has
    // to go to the file.
    static void forgetWorldData() { HostState::get().worldPluginData.clear(); }
    static void storeWorldData(const BaseContainer& bc) { HostState::get().worldPluginData[1029499] = bc; }
    static std::string prefsPath(const char* name) { return (GeGetC4DPath(C4D_PATH_PREFS) + Filename(name)).GetString().GetStdString(); }
};

// Neither world data nor a file exists here, so reading returns false and the constructor's values
// must stay untouched. A null pointer makes both reading and writing return false.
TEST_F(MyPrefsTest, FirstStartKeepsTheInitialValues)
{
    MyPrefs prefs;
    EXPECT_FALSE(readMyPrefs(&prefs));
    EXPECT_EQ(prefs.previewSamples, 64);
    EXPECT_EQ(prefs.sliderMode, 2);
    EXPECT_EQ(prefs.envColor, Vector64(0.6, 0.6, 0.6));
    EXPECT_TRUE(prefs.checkGeometry);
    EXPECT_TRUE(prefs.syncOnGeometryUpdates);
    EXPECT_EQ(prefs.zizuzaApplication().GetStdString(), "zizuza.exe");
    // Fractions over 256 are exact in binary, so comparing them for equality is sound.
    EXPECT_EQ(prefs.emissionsColor, Vector64(103 / 256.0, 56 / 256.0, 140 / 256.0));
    EXPECT_EQ(prefs.nodeTextColor, Vector64(1.0, 1.0, 1.0));
    EXPECT_EQ(prefs.othersColor, Vector64());
    EXPECT_FALSE(readMyPrefs(nullptr));
    EXPECT_FALSE(writeMyPrefs(nullptr));
}

// A successful read treats absent ids in two ways. Some fields take a read default that differs
// from the constructor's value: previewSamples goes from 64 to 128 and sliderMode from 2 to 1.
// Others, such as mediumsColor and luminanceMult, keep what the struct held before.
TEST_F(MyPrefsTest, MissingIdsTakeTheirDefaultsOnReadOrKeepTheirValues)
{
    BaseContainer onlyOpenglSamples;
    // Id 13 is present but holds 0, and openglSamples still comes out as 32.
    onlyOpenglSamples.SetInt32(13, 0);
    storeWorldData(onlyOpenglSamples);
    MyPrefs prefs;
    prefs.mediumsColor = Vector64(0.25, 0.5, 0.75);
    prefs.luminanceMult = 3.5;
    ASSERT_TRUE(readMyPrefs(&prefs));
    EXPECT_EQ(prefs.openglSamples, 32);
    EXPECT_EQ(prefs.previewSamples, 128);
    EXPECT_EQ(prefs.sliderMode, 1);
    // Reading also updates this global, which has to agree with the field.
    EXPECT_EQ(SLIDERMODE, 1);
    EXPECT_EQ(prefs.envColor, Vector64(0.7, 0.7, 0.7));
    EXPECT_EQ(prefs.mediumsColor, Vector64(0.25, 0.5, 0.75));
    EXPECT_EQ(prefs.luminanceMult, 3.5);
    EXPECT_FALSE(prefs.checkGeometry);
    EXPECT_EQ(prefs.infoMode, 50);
    EXPECT_EQ(prefs.zizuzaApplication().GetStdString(), "");

    BaseContainer negative;
    // A stored value that is too low is raised to 32, whereas a missing id 14 gives 128: -5
    // becomes 32.
    negative.SetInt32(14, -5);
    storeWorldData(negative);
    ASSERT_TRUE(readMyPrefs(&prefs));
    EXPECT_EQ(prefs.previewSamples, 32);
}

// The stored value is false in both rounds. On Linux the constructor and the read both give true
// all the same; on macOS both give false.
TEST_F(MyPrefsTest, GeometrySyncIsForcedOnExceptOnMacOS)
{
    BaseContainer stored;
    stored.SetBool(36, false);
    storeWorldData(stored);
    for (const Int32 os : {Int32(OPERATINGSYSTEM_LINUX), Int32(OPERATINGSYSTEM_OSX)})
    {
        // Has to be set before MyPrefs is constructed, because the initial value already depends
        // on the system.
        HostState::get().os = os;
        MyPrefs prefs;
        EXPECT_EQ(prefs.syncOnGeometryUpdates, os != OPERATINGSYSTEM_OSX);
        ASSERT_TRUE(readMyPrefs(&prefs));
        EXPECT_EQ(prefs.syncOnGeometryUpdates, os != OPERATINGSYSTEM_OSX);
    }
}

// One write has to fill both stores, and each must be enough by itself to restore the values.
TEST_F(MyPrefsTest, ChangesSurviveARestartThroughWorldDataAndThroughTheFile)
{
    MyPrefs prefs;
    prefs.emissionsColor = Vector64(0.1, 0.2, 0.3);
    prefs.luminanceMult = 2.75;
    prefs.colorGuiMode = 2;
    prefs.setTexturePath(14, String("/textures/last"));
    prefs.setZizuzaApplication(String("/opt/zizuza/Zizuza"));
    ASSERT_TRUE(writeMyPrefs(&prefs));
    EXPECT_EQ(COLORGUIMODE, 2);
    const BaseContainer* world = GetWorldPluginData(1029499);
    ASSERT_NE(world, nullptr);
    // The stored ids in their order: the first ones, and the texture paths last.
    EXPECT_EQ(world->GetIndexId(0), 13);
    EXPECT_EQ(world->GetIndexId(1), 14);
    EXPECT_EQ(world->GetIndexId(2), 31);
    EXPECT_EQ(world->GetIndexId(world->GetDataCount() - 1), 114);
    // With 83 entries the last index is 82, which is where id 114 stands, the one after all the
    // others.
    EXPECT_EQ(world->GetDataCount(), 68 + 15);

    // The round with the world data comes first, since the second round clears it to force the
    // read from the file.
    for (const bool fromFile : {false, true})
    {
        SCOPED_TRACE(fromFile ? "from rvl.dat" : "from the world data");
        if (fromFile)
            forgetWorldData();
        MyPrefs restarted;
        ASSERT_TRUE(readMyPrefs(&restarted));
        EXPECT_EQ(restarted.emissionsColor, Vector64(0.1, 0.2, 0.3));
        EXPECT_EQ(restarted.luminanceMult, 2.75);
        EXPECT_EQ(restarted.texturePath(14).GetStdString(), "/textures/last");
        EXPECT_EQ(restarted.zizuzaApplication().GetStdString(), "/opt/zizuza/Zizuza");
        // Comparing whole containers also covers the stored fields that have no check of their own
        // above.
        EXPECT_EQ(restarted.toContainer(), prefs.toContainer());
    }
}

// A failed file write must return false and leave the world data alone, so the two stores don't
// drift apart: 77 stays although the struct holds 5.
TEST_F(MyPrefsTest, AnUnwritableFileLeavesTheWorldDataAsItWas)
{
    BaseContainer old;
    old.SetInt32(14, 77);
    storeWorldData(old);
    // A plain file where the preferences folder should be: nothing can be written into it.
    const Filename blocked = session->root() + Filename("blocked");
    // The temporary stream closes at the end of the statement, so the file is there before the
    // folder setting points at it.
    std::ofstream(blocked.GetString().GetStdString()) << "x";
    HostState::get().prefsFolder = blocked;
    MyPrefs prefs;
    prefs.previewSamples = 5;
    EXPECT_FALSE(writeMyPrefs(&prefs));
    EXPECT_EQ(GetWorldPluginData(1029499)->GetInt32(14), 77);
    EXPECT_EQ(prefs.previewSamples, 5);
    // prefsPath is worked out after the folder was switched, so the expected message names the
    // path inside the blocked one.
    EXPECT_EQ(consoleCount("Can't write preferences file: " + prefsPath("rvl.dat")), 1);
}

TEST_F(MyPrefsTest, PresetsFallBackToThePluginFolderAndAreWrittenToThePreferences)
{
    GeDynamicArray<BaseContainer> presets;
    // A leftover entry, to show that a failed read empties the array instead of leaving old
    // presets in it.
    presets.Push(BaseContainer());
    EXPECT_FALSE(readPresets(presets));
    EXPECT_EQ(presets.GetCount(), 0);

    // A presets file shipped in the plug-in folder.
    HostState::get().prefsFolder = GeGetPluginPath();
    GeDynamicArray<BaseContainer> shipped;
    for (const char* name : {"Fast", "Final"})
    {
        BaseContainer preset;
        preset.SetString(3000, String(name));
        preset.SetFloat(3001, 0.5);
        shipped.Push(preset);
    }
    // writePresets writes to the preferences folder, which for the moment is the plug-in folder;
    // that is how the shipped file gets there.
    ASSERT_TRUE(writePresets(shipped));
    // From here the preferences folder has no presets.dat, so the next read must fall back to the
    // shipped one.
    HostState::get().prefsFolder = session->root() + Filename("prefs");

    ASSERT_TRUE(readPresets(presets));
    ASSERT_EQ(presets.GetCount(), 2);
    EXPECT_EQ(presets[1].GetString(3000).GetStdString(), "Final");
    presets[0].SetString(3000, String("Faster"));
    ASSERT_TRUE(writePresets(presets));
    EXPECT_TRUE(std::filesystem::exists(prefsPath("presets.dat")));
    GeDynamicArray<BaseContainer> again;
    ASSERT_TRUE(readPresets(again));
    // The shipped file still says "Fast", so "Faster" shows that the preferences folder is looked
    // at first.
    EXPECT_EQ(again[0].GetString(3000).GetStdString(), "Faster");
}

TEST_F(MyPrefsTest, ATruncatedPresetsFileKeepsThePresetsBeforeTheBreak)
{
    GeDynamicArray<BaseContainer> presets;
    for (int i = 0; i < 3; ++i)
    {
        BaseContainer preset;
        preset.SetString(3000, String("preset " + std::to_string(i)));
        // The long text makes each preset larger than the 100 bytes cut off below, so the break
        // falls inside the third one and the first two stay whole.
        preset.SetString(3002, String(std::string(200, char('a' + i))));
        presets.Push(preset);
    }
    ASSERT_TRUE(writePresets(presets));
    const std::string path = prefsPath("presets.dat");
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
    GeDynamicArray<BaseContainer> read;
    // A partial read still counts as success; the broken preset is dropped, not returned half
    // filled.
    ASSERT_TRUE(readPresets(read));
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read[1].GetString(3000).GetStdString(), "preset 1");

    const Filename blocked = session->root() + Filename("blocked");
    std::ofstream(blocked.GetString().GetStdString()) << "x";
    HostState::get().prefsFolder = blocked;
    EXPECT_FALSE(writePresets(presets));
    EXPECT_EQ(consoleCount("Can't Write Preset File: " + prefsPath("presets.dat")), 1);
}

// Texts are read by other threads while a dialog writes them.
TEST_F(MyPrefsTest, TextFieldsAreReadWhileWritten)
{
    MyPrefs prefs;
    // The thread holds prefs by reference, so it must be joined before prefs goes out of scope.
    std::thread writer([&prefs] {
        for (int i = 0; i < 500; ++i)
        {
            prefs.setZizuzaApplication(String(i % 2 ? "/opt/a/zizuza" : "/opt/bb/zizuza"));
            prefs.setTexturePath(i % MyPrefs::kTexturePathCount, String("/tex/" + std::to_string(i)));
        }
    });
    for (int i = 0; i < 500; ++i)
    {
        const std::string app = prefs.zizuzaApplication().GetStdString();
        // The texts differ in length, so a mixture of two writes would match none of the three.
        // EXPECT rather than ASSERT matters here: an early return would destroy a thread not yet
        // joined and end the process.
        EXPECT_TRUE(app == "zizuza.exe" || app == "/opt/a/zizuza" || app == "/opt/bb/zizuza") << app;
        prefs.toContainer();
    }
    writer.join();
    // The last round, i = 499, wrote this slot, and the join guarantees that the write is visible
    // here.
    EXPECT_EQ(prefs.texturePath(499 % MyPrefs::kTexturePathCount).GetStdString(), "/tex/499");
}

} // namespace plugintest
