/*
 * Turns the host's load, message and unload calls into plug-in work. PluginStart runs a table of
 * registrations from front to back, and pluginRegistrationNames reads the same table, so the two
 * cannot drift apart. PluginMessage answers by message id: it loads the resources, takes the
 * export switch from the command line, adds the menu, or calls closeZizuzaLive and waits. An
 * export request travels through the global RVLLIVE, and the wait at shutdown reads the global
 * pluginFinished.
 */
#include "Main.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/Commands.h"
#include "core/Logging.h"
#include "live/CollectionDiagnostics.h"
#include "live/MySceneHook.h"
#include "live/zizuzaLive.h"
#include "settings/ZizuzaPrefs.h"
#include "widgets/ColorGui.h"
#include "widgets/Float3Slider.h"
#include "widgets/FloatSlider.h"
#include "src/ShaderFamily.h"
#include "src/pluginCameraTag.h"
#include "src/pluginDiffuseMaterial.h"
#include "src/pluginEnvironmentTags.h"
#include "src/pluginLightTag.h"
#include "src/pluginMixMaterial.h"
#include "src/pluginObjectTag.h"
#include "src/pluginPortalMaterial.h"
#include "src/pluginScatterObject.h"
#include "src/ZizuzaVpRenderer.h"

namespace {

// The pause between two looks at pluginFinished while activity ends.
constexpr Int32 kWaitStepMs = 50;

GeResource resource;

// The registrations in their order; each later class adds its own at its place.
struct Registration
{
    const char* name;
    Bool (*call)();
};
// The position in this table is the order of the calls, and a call that returns false keeps all
// later rows from running. The preferences row goes through registerPrefsOnClients, so its name is
// listed on hosts that skip the page too.
const Registration kRegistrations[] = {
    {"RegisterZizuzaLive", RegisterZizuzaLive},
    {"RegisterMySceneHook", RegisterMySceneHook},
    {"RegisterVpRenderer", RegisterVpRenderer},
    {"RegisterZizuzaDiffuseMaterial", RegisterZizuzaDiffuseMaterial},
    {"RegisterZizuzaMixMaterial", RegisterZizuzaMixMaterial},
    {"RegisterZizuzaCamera", RegisterZizuzaCamera},
    {"RegisterRgbSpectrum", RegisterRgbSpectrum},
    {"RegisterGaussianSpectrum", RegisterGaussianSpectrum},
    {"RegisterFloatTexture", RegisterFloatTexture},
    {"RegisterImageTexture", RegisterImageTexture},
    {"RegisterFalloff", RegisterFalloff},
    {"RegisterRidgedFractal", RegisterRidgedFractal},
    {"RegisterTurbulence", RegisterTurbulence},
    {"RegisterNoise", RegisterNoise},
    {"RegisterMarbleTexture", RegisterMarbleTexture},
    {"RegisterMixTexture", RegisterMixTexture},
    {"RegisterClampTexture", RegisterClampTexture},
    {"RegisterColorCorrectionTexture", RegisterColorCorrectionTexture},
    {"RegisterChecksMixTexture", RegisterChecksMixTexture},
    {"RegisterCosinemixTexture", RegisterCosinemixTexture},
    {"RegisterMultiplyTexture", RegisterMultiplyTexture},
    {"RegisterInvertTexture", RegisterInvertTexture},
    {"RegisterZizuzaPortalMaterial", RegisterZizuzaPortalMaterial},
    {"RegisterAbsorptionMedium", RegisterAbsorptionMedium},
    {"RegisterScatteringMedium", RegisterScatteringMedium},
    {"RegisterBlackBodyEmission", RegisterBlackBodyEmission},
    {"RegisterTextureEmission", RegisterTextureEmission},
    {"RegisterZizuzaEnvironmentTag", RegisterZizuzaEnvironmentTag},
    {"RegisterZizuzaDayLightTag", RegisterZizuzaDayLightTag},
    {"RegisterDirtTexture", RegisterDirtTexture},
    {"RegisterZizuzaLightTag", RegisterZizuzaLightTag},
    {"RegisterSineWave", RegisterSineWave},
    {"RegisterTransform", RegisterTransform},
    {"RegisterTextureProjection", RegisterTextureProjection},
    {"RegisterZizuzaObjectTag", RegisterZizuzaObjectTag},
    {"RegisterFloatSlider", RegisterFloatSlider},
    {"RegisterZizuzaColorGui", RegisterZizuzaColorGui},
    {"RegisterZizuzaFloat3Slider", RegisterZizuzaFloat3Slider},
    {"RegisterGradientTexture", RegisterGradientTexture},
    {"RegisterReferanceShader", RegisterReferanceShader},
#if HOST_RELEASE >= 15
    {"RegisterZizuzaPrefs", registerPrefsOnClients},
#endif
    {"RegisterZizuzaDisplacement", RegisterZizuzaDisplacement},
    {"RegisterRandomColor", RegisterRandomColor},
    {"RegisterPolygonSide", RegisterPolygonSide},
    {"RegisterScatterObject", RegisterScatterObject},
};

// Puts vprenderer2.res in the place of vprenderer.res, overwriting it. The result of the copy is
// not looked at, so a failed copy does not stop the start.
void copyVideoPostDescription()
{
    const Filename folder = GeGetPluginPath() + Filename("res") + Filename("description");
    GeFCopyFile(folder + Filename("vprenderer2.res"), folder + Filename("vprenderer.res"), GE_FCOPY_OVERWRITE);
}

} // namespace

#if HOST_RELEASE >= 15
Bool IsClient()
{
    return GeGetVersionType() == VERSIONTYPE_CLIENT;
}
#endif

#if HOST_RELEASE >= 15
Bool registerPrefsOnClients()
{
    return !IsClient() || RegisterZizuzaPrefs();
}
#endif

// Stops at the first registration that returns false; the ones before it have already run by then.
// The description copy and the timing hook come first, so they are in place when the registrations
// run.
Bool PluginStart()
{
    resetEngineErrorQuestions();
    copyVideoPostDescription();
    setCollectionTimingTest(testHdata);
    for (const Registration& r : kRegistrations)
        if (!r.call())
            return false;
    return true;
}

void PluginEnd()
{
    // Takes back the hook PluginStart set, so no pointer to testHdata stays behind.
    setCollectionTimingTest(nullptr);
    FreeSliderImages();
}

std::vector<std::string> pluginRegistrationNames()
{
    std::vector<std::string> names;
    for (const Registration& r : kRegistrations)
        names.emplace_back(r.name);
    return names;
}

// Consumed arguments are set to null in the host's own array. "-exportDRUX a.drux -x" leaves null,
// null, "-x".
void takeExportSwitch(C4DPL_CommandLineArgs& args)
{
    String path;
    for (Int32 i = 0; i < args.argc; ++i)
    {
        if (args.argv[i] == nullptr || std::strcmp(args.argv[i], "-exportDRUX") != 0)
            continue;
        args.argv[i] = nullptr;
        // Emptied for each switch, so a later switch without a path does not report the earlier
        // path again; the controller keeps what it was given before.
        path = String();
        // A following argument that starts with '-' counts as the next option and stays for the
        // host: in "-exportDRUX -nogui" just the switch is taken.
        if (i + 1 < args.argc && args.argv[i + 1] != nullptr && args.argv[i + 1][0] != '-')
        {
            path = String(args.argv[i + 1]);
            args.argv[i + 1] = nullptr;
            ++i;
        }
        if (!path.Content())
            continue;
        GeConsoleOut(String("Export Drux: ") + path);
        // Without a controller the switch is still consumed and printed, but no request is stored.
        if (RVLLIVE != nullptr)
        {
            RVLLIVE->exportRequested = 1;
            RVLLIVE->exportPath = path;
        }
    }
}

void EnhanceMainMenu()
{
    BaseContainer* editor = GetMenuResource(String("M_EDITOR"));
    // The host may ask for the menu more than once. Finding our own command 1029499 means the
    // sub-menu is already there, so that id must stay in the list below.
    if (editor == nullptr || SearchMenuResource(editor, String("PLUGIN_CMD_1029499")))
        return;
    const GeData* plugins = SearchPluginMenuResource(String("IDS_EDITOR_PLUGINS"));
    BaseContainer menu;
    menu.InsData(MENURESOURCE_SUBTITLE, GeData(String("Zizuza")));
    menu.InsData(MENURESOURCE_COMMAND, GeData(String("ID_ZIZUZA_MATERIAL_CONVERT")));
    menu.InsData(MENURESOURCE_SEPERATOR, GeData(Int32(1)));
    for (const char* command : {"PLUGIN_CMD_1031193", "PLUGIN_CMD_1029499", "PLUGIN_CMD_1031195"})
        menu.InsData(MENURESOURCE_COMMAND, GeData(String(command)));
    // Goes right behind the plug-ins menu where there is one, otherwise to the end of the editor
    // menu.
    if (plugins != nullptr)
        editor->InsDataAfter(MENURESOURCE_SUBMENU, GeData(menu), plugins);
    else
        editor->InsData(MENURESOURCE_SUBMENU, GeData(menu));
}

Bool PluginMessage(Int32 id, void* data)
{
    switch (id)
    {
    case C4DPL_INIT_SYS:
        return resource.Init();
    case 0: return true;
    case C4DPL_ENDACTIVITY:
        closeZizuzaLive();
        // Blocks the host until pluginFinished is no longer 0, so closeZizuzaLive has to come
        // first.
        while (pluginFinished == 0)
            GeSleep(kWaitStepMs);
        return false;
    case C4DPL_COMMANDLINEARGS:
        if (data != nullptr)
            takeExportSwitch(*static_cast<C4DPL_CommandLineArgs*>(data));
        return false;
    case C4DPL_BUILDMENU: EnhanceMainMenu(); return false;
    default: return false;
    }
}
