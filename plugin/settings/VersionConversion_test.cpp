#include "live/zizuzaLive.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/HostParameters.h"
#include "core/ShaderTree.h"
#include "settings/Settings.h"
#include "settings/SettingsTestSupport.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

// How often the console showed the line after its first mark lines.
int consoleCountSince(size_t mark, const std::string& line)
{
    const std::vector<std::string> lines = HostState::get().consoleLines();
    return int(std::count(lines.begin() + std::ptrdiff_t(std::min(mark, lines.size())), lines.end(), line));
}

// A document of an older plug-in, never the active one: the conversion must find its own
// tags, materials and render data.
class OldScene
{
public:
    explicit OldScene(Int32 version)
    {
        BaseContainer daylight;
        daylight.SetFloat(1231, 1.2);
        daylight.SetBool(1233, true);
        BaseContainer lightTag;
        lightTag.SetBool(1166, true);
        scene.camera("Cam").tag(tagOf(TEST_CAMERA_TAG));
        scene.light("Sun", 3).tag(tagOf(TEST_DAYLIGHT_TAG, daylight)).tag(tagOf(TEST_LIGHT_TAG, lightTag));
        scene.light("Spot", 1).tag(tagOf(TEST_DAYLIGHT_TAG, daylight)).tag(tagOf(TEST_LIGHT_TAG, lightTag));

        BaseContainer heights;
        heights.SetFloat(2052, 0.5);
        heights.SetFloat(2053, 0.1);
        BaseContainer entry;
        entry.SetFloat(2581, 0.5);
        scene.material("Main", TEST_MAIN_MATERIAL, entry).shader(1100, TEST_DISPLACEMENT_SHADER, heights).shader(1101, Xcolor);
        // A displacement below another shader is found too.
        BaseShader* nested = BaseShader::Alloc(TEST_DISPLACEMENT_SHADER);
        nested->GetDataInstance()->MergeContainer(heights);
        EXPECT_EQ(scene.lastShader()->GetType(), Xcolor);
        nested->InsertUnder(scene.lastShader());
        scene.material("Standard", Mmaterial, entry);

        // Millimetres: the displacement values grow a thousandfold.
        UnitScaleData unit;
        unit.SetUnitScale(1.0, DOCUMENT_UNIT_MM);
        doc()->GetDataInstance()->SetData(DOCUMENT_DOCUNIT, GeData(CUSTOMDATATYPE_UNITSCALE, unit));

        RenderData* rd = doc()->GetActiveRenderData();
        for (Int32 n : {1, 2})
        {
            BaseVideoPost* vp = BaseVideoPost::Alloc(TEST_VIDEO_POST);
            vp->GetDataInstance()->SetInt32(10, n);
            vp->GetDataInstance()->SetFloat(3100, n);
            rd->InsertVideoPostLast(vp);
        }

        BaseContainer settings;
        settings.SetInt32(3225, version);
        settings.SetFloat(3041, 1.0);
        settings.SetFloat(3043, 2.8);
        settings.SetFloat(3042, 100.0);
        settings.SetFloat(3100, 5.0);
        storeSettings(doc(), settings);
    }

    BaseDocument* doc() const { return scene.document(); }
    BaseTag* tagOn(const char* object, Int32 type) const { return getTag(scene.objectNamed(object), type); }
    Float real(BaseList2D* node, Int32 id) const { return node->GetDataInstance()->GetFloat(id); }
    std::vector<BaseShader*> displacements() const
    {
        GeDynamicArray<GeListNode*> all;
        collectAllShaders(all, scene.materialNamed("Main"), 1);
        std::vector<BaseShader*> found;
        for (GeListNode* n : all)
            if (static_cast<BaseList2D*>(n)->GetType() == TEST_DISPLACEMENT_SHADER)
                found.push_back(static_cast<BaseShader*>(n));
        return found;
    }
    std::vector<RenderData*> lvPasses() const
    {
        std::vector<RenderData*> found;
        for (RenderData* rd = doc()->GetFirstRenderData(); rd != nullptr; rd = rd->GetNext())
            if (rd->GetName() == String("Zizuza LV_passes"))
                found.push_back(rd);
        return found;
    }

    SceneBuilder scene;
};

TEST_F(PluginTest, OlderScenesAreConvertedOnTheirOwnDocumentByTheirVersion)
{
    registerPlainSettingsTypes();
    const struct
    {
        Int32 version;
        bool camera, daylight, lightTags, displacement, liveViewerPasses;
    } cases[] = {
        {-1, false, false, false, false, false},     {0, false, false, false, false, false},
        {2100000, true, true, true, true, true},     {2160000, false, false, true, true, true},
        {2200000, false, false, true, true, true},   {2221003, false, false, true, true, true},
        {2221004, false, false, true, false, true},  {2242001, false, false, true, false, true},
        {2242002, false, false, false, false, true}, {2242003, false, false, false, false, false},
        {2250001, false, false, false, false, false}, {2250002, false, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        const size_t mark = HostState::get().consoleLines().size();
        OldScene old(c.version);
        ASSERT_NE(old.doc(), GetActiveDocument());
        Settings model;
        model.setDocs(old.doc(), false);
        model.readParametersFromScene(0);
        // A later document change looks again: the stamped document is not converted twice.
        model.requestVersionCheck();
        model.readParametersFromScene(0);

        const bool converts = c.version > 0 && c.version < 2250002;
        EXPECT_EQ(consoleCountSince(mark, "doVersionConvertion  vers:" + std::to_string(c.version)), converts ? 1 : 0);
        EXPECT_EQ(consoleCountSince(mark, "Scene created in plugin version " + std::to_string(c.version)), c.version < 2250002 ? 1 : 0);
        EXPECT_EQ(settingsContainer(old.doc())->GetInt32(3225), 2250002);

        BaseTag* cameraTag = old.tagOn("Cam", TEST_CAMERA_TAG);
        EXPECT_NEAR(old.real(cameraTag, 1424), c.camera ? 0.5902 : 0.0, 1e-4);
        EXPECT_EQ(cameraTag->GetDataInstance()->GetInt32(3225), c.camera ? 2250000 : 0);
        EXPECT_NEAR(model.value(3041), c.camera ? 0.5902 : 1.0, 1e-4) << "the settings' own exposure";
        EXPECT_NEAR(old.real(old.tagOn("Sun", TEST_DAYLIGHT_TAG), 1231), c.daylight ? 2.0 : 1.2, 1e-9);
        EXPECT_DOUBLE_EQ(old.real(old.tagOn("Spot", TEST_DAYLIGHT_TAG), 1231), 1.2) << "a spot light keeps its daylight tag";
        EXPECT_TRUE(old.tagOn("Sun", TEST_LIGHT_TAG)->GetDataInstance()->GetBool(1166)) << "a distant light keeps its light tag";
        EXPECT_EQ(old.tagOn("Spot", TEST_LIGHT_TAG)->GetDataInstance()->GetBool(1166), !c.lightTags);
        ASSERT_EQ(old.displacements().size(), 2u);
        for (BaseShader* shader : old.displacements())
        {
            EXPECT_NEAR(old.real(shader, 2052), c.displacement ? 500.0 : 0.5, 1e-9);
            EXPECT_NEAR(old.real(shader, 2053), c.displacement ? 100.0 : 0.1, 1e-9);
        }
        EXPECT_NEAR(old.real(old.scene.materialNamed("Main"), 2581), c.displacement ? 50.0 : 0.5, 1e-9);
        EXPECT_DOUBLE_EQ(old.real(old.scene.materialNamed("Standard"), 2581), 0.5) << "only the plug-in's main material";

        const std::vector<RenderData*> passes = old.lvPasses();
        ASSERT_EQ(passes.size(), c.liveViewerPasses ? 1u : 0u);
        if (!c.liveViewerPasses)
            continue;
        EXPECT_NE(passes[0], old.doc()->GetActiveRenderData());
        EXPECT_EQ(passes[0]->GetDataInstance()->GetInt32(5300), TEST_VIDEO_POST);
        BaseVideoPost* vp = passes[0]->GetFirstVideoPost();
        ASSERT_NE(vp, nullptr);
        EXPECT_EQ(vp->GetType(), TEST_VIDEO_POST);
        EXPECT_EQ(vp->GetDataInstance()->GetInt32(10), 2) << "the later video post is copied";
        EXPECT_EQ(vp->GetDataInstance()->GetFloat(3100), 5.0) << "the live viewer's settings override it";
        EXPECT_EQ(consoleCountSince(mark, "Transfer LV settings to Zizuza VPost..."), 1);
    }
}

} // namespace plugintest
