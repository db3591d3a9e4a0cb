/*
 * Drives the entry functions against a host whose menus, version type and console the tests can
 * set or read. MainTest supplies a controller for the export switch, while the tests on PluginTest
 * and PluginEngineTest use the fixtures as they are. The command line and menu tests go in through
 * host messages; the start tests call PluginStart and then look at the registered plug-ins. The
 * table of names at the end pins the registration order independently of the table in the entry
 * code.
 */
#include "entry/Main.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "MenuResource.h"
#include "core/HostRelease.h"
#include "settings/ZizuzaPrefs.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// Gives each test its own controller in the global RVLLIVE, where takeExportSwitch leaves the
// request and its path.
class MainTest : public PluginTest
{
protected:
    // A controller without the engine, so that the switch has somewhere to go.
    void SetUp() override { RVLLIVE = new zizuzaLive(); }
    void TearDown() override { delete RVLLIVE; }
};

struct SwitchCase
{
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> left;  // what the host sees afterwards ("" for consumed)
    std::string path;               // empty: nothing requested
};

TEST_F(MainTest, ExportSwitchIsTakenWithItsPath)
{
    const SwitchCase cases[] = {
        {"path", {"c4d", "-exportDRUX", "/out/a.drux", "-x"}, {"c4d", "", "", "-x"}, "/out/a.drux"},
        {"last argument", {"c4d", "-exportDRUX"}, {"c4d", ""}, ""},
        {"option next", {"-exportDRUX", "-nogui", "b.drux"}, {"", "-nogui", "b.drux"}, ""},
        {"twice, last wins", {"-exportDRUX", "a.drux", "-exportDRUX", "b.drux"}, {"", "", "", ""}, "b.drux"},
        {"other letter case", {"-exportdrux", "a.drux", "-EXPORTDRUX"}, {"-exportdrux", "a.drux", "-EXPORTDRUX"}, ""},
        {"second without path keeps the first", {"-exportDRUX", "a.drux", "-exportDRUX"}, {"", "", ""}, "a.drux"},
    };
    for (const SwitchCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One controller serves all cases, so both fields are cleared; otherwise "last argument",
        // which requests nothing, would still see "/out/a.drux" from the case before.
        RVLLIVE->exportRequested = 0;
        RVLLIVE->exportPath = String();
        // Console lines pile up over the cases, so the difference is tested. "a.drux" is already
        // printed once in the "twice" case before the last case prints it again.
        const int shownBefore = consoleCount("Export Drux: " + c.path);
        // A copy, because the call changes the arguments and the table is const.
        std::vector<std::string> args = c.args;
        sendCommandLine(args);
        // A path that loses to a later one is consumed all the same: "twice, last wins" leaves
        // four empty entries.
        EXPECT_EQ(args, c.left);
        EXPECT_EQ(RVLLIVE->exportRequested, c.path.empty() ? 0 : 1);
        EXPECT_EQ(RVLLIVE->exportPath.GetStdString(), c.path);
        EXPECT_EQ(consoleCount("Export Drux: " + c.path) - shownBefore, c.path.empty() ? 0 : 1);
    }
}

// A null ahead of the switch must be skipped before any string comparison, and a message without
// data must be answered without reading it.
TEST_F(MainTest, NullArgumentsArePassedOver)
{
    // Writable arrays, since argv holds pointers to non-const char.
    char s[] = "-exportDRUX";
    char p[] = "x.drux";
    char* argv[] = {nullptr, s, p, nullptr};
    C4DPL_CommandLineArgs args;
    args.argc = 4;
    args.argv = argv;
    EXPECT_FALSE(PluginMessage(C4DPL_COMMANDLINEARGS, &args));
    EXPECT_EQ(argv[1], nullptr);
    EXPECT_EQ(argv[2], nullptr);
    EXPECT_EQ(RVLLIVE->exportPath.GetStdString(), "x.drux");
    EXPECT_FALSE(PluginMessage(C4DPL_COMMANDLINEARGS, nullptr));
}

// The sub-menu's entries, in order.
std::vector<std::pair<Int32, std::string>> zizuzaMenu(BaseContainer* editor, Int32* index)
{
    for (Int32 i = 0; i < editor->GetDataCount(); ++i)
    {
        const GeData* d = editor->GetIndexData(i);
        // The type is tested before GetContainer is used, so entries of another kind are passed
        // over.
        if (editor->GetIndexId(i) != 5 || d->GetType() != GeData::DA_CONTAINER_ID)
            continue;
        const BaseContainer menu = *d->GetContainer();
        if (menu.GetString(4) != String("Zizuza"))
            continue;
        std::vector<std::pair<Int32, std::string>> entries;
        for (Int32 j = 0; j < menu.GetDataCount(); ++j)
        {
            const GeData* e = menu.GetIndexData(j);
            // Entries that hold no string are written as decimal text, which is why the
            // separator's value 1 appears as "1" in the expected list.
            entries.emplace_back(menu.GetIndexId(j), e->GetType() == GeData::DA_STRING_ID ? e->GetString().GetStdString() : std::to_string(e->GetInt32()));
        }
        *index = i;
        return entries;
    }
    // Nothing found gives an empty list and leaves index untouched, so the caller sets it to -1
    // beforehand.
    return {};
}

TEST_F(MainTest, MenuIsAddedOnceAfterThePluginsMenuOrAtTheEnd)
{
    const std::vector<std::pair<Int32, std::string>> expected = {
        {4, "Zizuza"}, {3, "ID_ZIZUZA_MATERIAL_CONVERT"}, {2, "1"}, {3, "PLUGIN_CMD_1031193"}, {3, "PLUGIN_CMD_1029499"}, {3, "PLUGIN_CMD_1031195"}};
    for (const bool withPluginsMenu : {true, false})
    {
        SCOPED_TRACE(withPluginsMenu ? "with the plug-ins menu" : "without it");
        // Fresh menus for each round; with the sub-menu of the first round still there, the second
        // would add nothing.
        HostResetMenus(withPluginsMenu);
        BaseContainer* editor = GetMenuResource(String("M_EDITOR"));
        ASSERT_NE(editor, nullptr);
        const Int32 before = editor->GetDataCount();
        Int32 pluginsAt = -1;
        // Finds the plug-ins menu by the address of its entry, as the search returns a pointer and
        // not a position.
        for (Int32 i = 0; i < before; ++i)
            if (editor->GetIndexData(i) == SearchPluginMenuResource(String("IDS_EDITOR_PLUGINS")))
                pluginsAt = i;
        EXPECT_EQ(pluginsAt >= 0, withPluginsMenu);
        PluginMessage(C4DPL_BUILDMENU, nullptr);
        // The second message must change nothing, so the count below rises by one and not by two.
        PluginMessage(C4DPL_BUILDMENU, nullptr);
        EXPECT_EQ(editor->GetDataCount(), before + 1);
        Int32 at = -1;
        EXPECT_EQ(zizuzaMenu(editor, &at), expected);
        // With the plug-ins menu at index 3 the new one is expected at 4; without it, at the old
        // count, which is the new last index.
        EXPECT_EQ(at, withPluginsMenu ? pluginsAt + 1 : before);
    }
}

// 12345 matches no case and so takes the default answer, false.
TEST_F(MainTest, MessagesAnswerAsTheHostExpects)
{
    EXPECT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    EXPECT_TRUE(PluginMessage(0, nullptr));
    EXPECT_FALSE(PluginMessage(12345, nullptr));
}

TEST_F(MainTest, ClientHostsAreTold)
{
    HostState::get().versionType = VERSIONTYPE_CLIENT;
    EXPECT_TRUE(IsClient());
    HostState::get().versionType = VERSIONTYPE_STUDIO;
    EXPECT_FALSE(IsClient());
}

TEST_F(PluginTest, EndOfActivityWithoutControllerFinishesAtOnce)
{
    ASSERT_EQ(RVLLIVE, nullptr);
    // Starts at 0 so that the wait loop would really wait: closeZizuzaLive has to set the flag
    // itself when there is no controller, or this test would not come back.
    pluginFinished = 0;
    EXPECT_FALSE(PluginMessage(C4DPL_ENDACTIVITY, nullptr));
    EXPECT_EQ(pluginFinished, 1);
}

// The plug-in's start registers the tags and the scatter object at their places among the
// materials and shaders, with the flags of this host release, and descriptions that load.
TEST_F(PluginEngineTest, StartRegistersTheTagsAndTheScatterObjectInTheirOrder)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    std::vector<Int32> placed;
    // Takes all tags, objects and icons, plus a few named ids that act as landmarks, so the list
    // shows the places between them without naming each shader.
    for (const PluginEntry* e : PluginsInRegistrationOrder())
        if (e->kind == PluginKind::Tag || e->kind == PluginKind::Object || e->kind == PluginKind::Icon || e->id == 1029622 || e->id == 1029504 || e->id == 1029642 ||
            e->id == 1029975 || e->id == 1029520 || e->id == 1031460 || e->id == 1029513 || e->id == 1034143)
            placed.push_back(e->id);
    // Icon 200000000 stands directly before light tag 1029526, whose registration depends on it,
    // as the next test shows.
    EXPECT_EQ(placed, (std::vector<Int32> {1029622, 1029524, 1029504, 1029642, 1029643, 1029754, 1029975, 200000000, 1029526, 1029520,
                                           1031460, 1029603, 1029513, 1034143, 1035961}));
    // Taken after the start, so lines printed while registering do not count against the
    // descriptions.
    const size_t consoleBefore = session->console().size();
    const std::pair<Int32, Int32> flags[] = {{1029524, 137}, {1029526, 13}, {1029603, 133}, {1029643, 9}, {1029754, 9}, {1035961, 4}};
    for (const auto& [id, info] : flags)
    {
        const PluginEntry* e = FindPlugin(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->info, info) << id;
        EXPECT_NE(e->icon, nullptr) << id << " has its icon";
        EXPECT_TRUE(e->name.Content()) << id;
        AutoAlloc<Description> description;
        EXPECT_TRUE(description->LoadDescription(id)) << id;
    }
    EXPECT_EQ(session->console().size(), consoleBefore) << "descriptions load without a fault";
    EXPECT_EQ(FindPlugin(1035961)->name, String("Zizuza Scatter"));
    EXPECT_EQ(FindPlugin(1029526)->description, String("ZizuzaLightTag"));
    EXPECT_EQ(generationTagFlags(1029524), 137);
    EXPECT_EQ(generationTagFlags(1029603), 133);
    // The light tag registers with flags 13, yet generationTagFlags answers 0 for it, unlike the
    // two tags above.
    EXPECT_EQ(generationTagFlags(1029526), 0);
}

// Without the help button's image the light tag does not register and the start stops there.
TEST_F(PluginEngineTest, WithoutTheHelpImageTheStartEndsAtTheLightTag)
{
    std::error_code ec;
    // The error_code form reports a failed removal in ec and does not throw.
    std::filesystem::remove(std::filesystem::path(GeGetPluginPath().GetString().GetStdString()) / "res" / "helpWCmd.png", ec);
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    EXPECT_FALSE(PluginStart());
    // 1029975 comes before the light tag in the table, while 1029520 and 1035961 come after it, so
    // the three together show where the start stopped.
    EXPECT_NE(FindPlugin(1029975), nullptr) << "the registrations before it ran";
    EXPECT_EQ(FindPlugin(1029526), nullptr);
    EXPECT_EQ(FindPluginOfKind(200000000, PluginKind::Icon), nullptr);
    EXPECT_EQ(FindPlugin(1029520), nullptr) << "nothing after it";
    EXPECT_EQ(FindPlugin(1035961), nullptr);
}

} // namespace plugintest

namespace plugintest {

// The registrations in the order of the plug-in's start (R17, a client host: with the
// preferences page).
const char* const kRegistrationOrder[] = {
    "RegisterZizuzaLive", "RegisterMySceneHook", "RegisterVpRenderer", "RegisterZizuzaDiffuseMaterial", "RegisterZizuzaMixMaterial",
    "RegisterZizuzaCamera", "RegisterRgbSpectrum", "RegisterGaussianSpectrum", "RegisterFloatTexture", "RegisterImageTexture",
    "RegisterFalloff", "RegisterRidgedFractal", "RegisterTurbulence", "RegisterNoise", "RegisterMarbleTexture", "RegisterMixTexture",
    "RegisterClampTexture", "RegisterColorCorrectionTexture", "RegisterChecksMixTexture", "RegisterCosinemixTexture",
    "RegisterMultiplyTexture", "RegisterInvertTexture", "RegisterZizuzaPortalMaterial", "RegisterAbsorptionMedium",
    "RegisterScatteringMedium", "RegisterBlackBodyEmission", "RegisterTextureEmission", "RegisterZizuzaEnvironmentTag",
    "RegisterZizuzaDayLightTag", "RegisterDirtTexture", "RegisterZizuzaLightTag", "RegisterSineWave", "RegisterTransform",
    "RegisterTextureProjection", "RegisterZizuzaObjectTag", "RegisterFloatSlider", "RegisterZizuzaColorGui",
    "RegisterZizuzaFloat3Slider", "RegisterGradientTexture", "RegisterReferanceShader", "RegisterZizuzaPrefs",
    "RegisterZizuzaDisplacement", "RegisterRandomColor", "RegisterPolygonSide", "RegisterScatterObject",
};

// Two checks in one: the loop names the first registration that is out of place, and the final
// comparison catches gaps that the loop steps over.
TEST(PluginStartOrder, RegistrationsKeepTheStartsOrder)
{
    ASSERT_EQ(std::size(kRegistrationOrder), 45u);
    const std::vector<std::string> names = pluginRegistrationNames();
    size_t next = 0;
    for (const std::string& n : names)
    {
        // Only moves forward. If Noise came before Turbulence, the search would pass Turbulence at
        // index 12 to reach Noise at 13, then run to the end looking for Turbulence and fail with
        // its name.
        while (next < std::size(kRegistrationOrder) && n != kRegistrationOrder[next])
            ++next;
        ASSERT_LT(next, std::size(kRegistrationOrder)) << n << " out of order";
        ++next;
    }
    EXPECT_EQ(names, std::vector<std::string>(std::begin(kRegistrationOrder), std::end(kRegistrationOrder)))
        << "every registration, each once";
}

// Only a client host gets the preferences page, and a host that is none still starts.
TEST_F(PluginTest, PreferencesPageOnlyOnClientHosts)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    // The studio host comes first, while no page exists yet; the same call must return true on
    // both hosts and add the page on the second.
    HostState::get().versionType = VERSIONTYPE_STUDIO;
    ASSERT_TRUE(registerPrefsOnClients());
    EXPECT_EQ(FindPluginOfKind(ID_ZIZUZA_PREFS, PluginKind::PrefsPage), nullptr);
    HostState::get().versionType = VERSIONTYPE_CLIENT;
    ASSERT_TRUE(registerPrefsOnClients());
    const PluginEntry* page = FindPluginOfKind(ID_ZIZUZA_PREFS, PluginKind::PrefsPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->sortId, 10000070);
    EXPECT_EQ(page->description.GetStdString(), "ZizuzaPrefs");
    EXPECT_EQ(page->name.GetStdString(), "Zizuza Render");
    EXPECT_TRUE(RegisterZizuzaPrefs()) << "true whatever the host answers";
}

} // namespace plugintest
