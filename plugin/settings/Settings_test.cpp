#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "settings/SettingsTestSupport.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Every id with its value in a new scene container (none: not written), read from a container
// without it, and after reset. Written from the settings tables, not from the model's table.
struct SettingValues
{
    Int32 id;
    double newScene, read, reset;
};

const SettingValues kExpected[] = {
    {3001, 1, 0, 1}, {3226, kNone, 0, 0}, {3219, kNone, 1, 1}, {3222, kNone, 0, 0},
    // Direct lighting.
    {3003, 128, 128, 128}, {3012, 3, 4, 3}, {3005, 2, 2, 2}, {3006, 2, 2, 2}, {3007, 5, 5, 5},
    {3002, 3.0, 5.0, 3.0}, {3008, 1.2, 1.2, 1.2}, {3009, 0.0001, 0.0001, 0.001}, {3014, 0.3, 0.3, 0.3},
    {3017, kNone, 0, 0}, {3013, 1, 1, 1}, {3004, 0, 0, 0}, {3010, 1, 0, 0}, {3016, kNone, 0, 0},
    {3019, kNone, 8, 8}, {3020, kNone, 16, 16}, {3018, kNone, 2.0, 4.0}, {3021, 1, 1, 1},
    // Path tracing.
    {3063, 16000, 64000, 1000}, {3060, 16, 8, 8}, {3069, 16, 24, 24}, {3064, 1.2, 1.2, 1.2},
    {3071, 0.3, 0.3, 0.3}, {3062, 0.0001, 0.1, 0.0001}, {3068, 0.02, 0.02, 0.0}, {3070, kNone, 1000000, 1000000},
    {3074, kNone, 0, 0}, {3065, 1, 1, 1}, {3066, 0, 0, 0}, {3067, 1, 0, 0}, {3073, kNone, 0, 0},
    {3076, kNone, 8, 8}, {3077, kNone, 16, 16}, {3075, kNone, 2.0, 4.0}, {3078, 1, 1, 1},
    // PMC.
    {3086, 16000, 64000, 1000}, {3080, 16, 8, 8}, {3093, kNone, 24, 24}, {3092, 4, 4, 4}, {3085, 500, 500, 500},
    {3087, 1.2, 1.2, 1.2}, {3095, 0.3, 0.3, 0.3}, {3082, 0.0001, 0.1, 0.001}, {3091, 0.02, 0.02, 0.0},
    {3094, kNone, 1000000, 1000000}, {3083, 0.7, 0.7, 0.7}, {3084, 0.1, 0.1, 0.1}, {3088, 1, 1, 1},
    {3089, 0, 0, 0}, {3090, 1, 0, 0}, {3097, kNone, 8, 8}, {3096, kNone, 4.0, 4.0},
    // Info channels.
    {3025, 1, 6, 1}, {3024, 128, 128, 128}, {3034, kNone, 3.0, 3.0}, {3030, 1.2, 1.2, 1.2}, {3028, 1, 1, 1},
    {3037, 1, 1, 1}, {3027, 0.001, 0.001, 0.001}, {3121, 1, 1, 1}, {3029, 5, 5, 5}, {3035, 1, 5, 1},
    {3026, 0, 1, 0}, {3031, 1, 1, 1}, {3033, 0, 0, 0}, {3036, 0, 0, 0}, {3032, 0, 0, 0},
    {3038, kNone, 8, 8}, {3039, kNone, 16, 16}, {3120, 1, 1, 1},
    // Camera imager.
    {3041, 1, 1, 1}, {3043, 2.8, 2.8, 2.8}, {3042, 100, 100, 100}, {3044, 1, 1, 1}, {3054, kNone, 0, 0},
    {3045, 99, 0, 101}, {3046, 0.3, 0.3, 0.3}, {3047, 1, 1, 1}, {3048, 1, 1, 1}, {3049, 0, 0, 0},
    {3050, 1, 1, 1}, {3051, 1, 1, 1}, {3052, 0, 0, 0}, {3055, kNone, 0, 0},
    // Post-processing.
    {3101, 0, 0, 0}, {3100, 1, 1, 1}, {3104, 0.1, 1, 0.1}, {3105, 3, 3, 3}, {3102, 15, 1, 15},
    {3103, 0.001, 1, 0}, {3106, 0, 1, 0}, {3107, 2, 1, 2},
    // Render passes; "current" values are those of the reset model.
    {3280, kNone, 0, 0}, {3400, kNone, 0, 0}, {3401, kNone, 1, 1}, {3402, kNone, 0, 0},
    {3350, 1, 1, 1}, {3360, 1, 1, 1}, {3356, 128, 128, 128}, {3351, 0.01, 0.01, 0.01}, {3352, 5, 5, 5},
    {3358, 1, 1, 1}, {3354, 3, 3, 3}, {3357, 0, 0, 0}, {3361, 1, 0, 1}, {3339, 1, 1, 1}, {3347, 1, 1, 1},
    {3353, 1024, 1024, 1024}, {3459, 1, 1, 1},
};

// As the model keeps floats: 32 bits.
double asFloat(double v)
{
    return double(float(v));
}

TEST_F(PluginTest, NewReadAndResetValuesOfEveryId)
{
    Settings model;
    BaseContainer fresh;
    model.assignDefaultValues(&fresh);
    const BaseContainer empty;
    Settings reader;
    reader.readParamsFromBC(&empty, 1, 1, 1, 1, 1);
    Settings reset;
    reset.readParamsFromBC(&fresh, 1, 1, 1, 1, 1);
    reset.setParameter(String("pass"), 12261, 1.0, 0);
    reset.reset();
    for (const SettingValues& e : kExpected)
    {
        SCOPED_TRACE(e.id);
        const GeData* stored = fresh.GetDataPointer(e.id);
        if (std::isnan(e.newScene))
            EXPECT_EQ(stored, nullptr);
        else
        {
            ASSERT_NE(stored, nullptr);
            EXPECT_FLOAT_EQ(stored->GetFloat(), e.newScene);
        }
        EXPECT_DOUBLE_EQ(reader.value(e.id), asFloat(e.read));
        EXPECT_DOUBLE_EQ(reset.value(e.id), asFloat(e.reset));
    }
    EXPECT_EQ(fresh.GetDataPointer(3225), nullptr) << "the version is stamped by the check";
    EXPECT_EQ(reader.whiteBalance(), Vector64(1.0, 1.0, 1.0));
    EXPECT_EQ(fresh.GetDataPointer(3053), nullptr);
    for (const PassPer& row : reset.passRows())
    {
        ASSERT_NE(fresh.GetDataPointer(row.containerId), nullptr);
        EXPECT_FALSE(fresh.GetBool(row.containerId, true));
        EXPECT_FALSE(row.flag());
    }
    // The process-wide values: read defaults, untouched by reset.
    EXPECT_EQ(shdTextSize.load(), 128);
    EXPECT_TRUE(SHADERTOTEXTURE.load());
    EXPECT_FALSE(SHDTXT_HDR.load());
    EXPECT_TRUE(SHDTXT_HDRDISP.load());
}

TEST_F(PluginTest, ANewDocumentGetsTheNewSceneValuesOnceAndIsStamped)
{
    BaseDocument* doc = session->newDocument();
    Settings model;
    model.setDocs(doc, false);
    model.readParametersFromScene(0);
    EXPECT_EQ(settingsContainer(doc), nullptr) << "reading alone makes no container";
    model.readParametersFromScene(1);
    BaseContainer* stored = settingsContainer(doc);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetInt32(3225), 2250002);
    EXPECT_EQ(stored->GetInt32(3063), 16000);
    EXPECT_EQ(model.value(3063), 16000);
    EXPECT_EQ(model.getKernelType(), 1);
    EXPECT_EQ(consoleCount("Scene created in plugin version -1"), 1);
    EXPECT_FALSE(model.versionCheckPending());

    // A document change asks again: a current document says nothing.
    model.requestVersionCheck();
    model.getSceneStorage();
    EXPECT_FALSE(model.versionCheckPending());
    EXPECT_EQ(consoleCount("Scene created in plugin version -1"), 1);

    // A container that is there keeps its values through a factory reset.
    stored->SetInt32(3063, 777);
    model.factoryReset();
    EXPECT_EQ(model.value(3063), 777);
    EXPECT_EQ(settingsContainer(doc)->GetInt32(3063), 777);

    Settings nowhere;
    nowhere.setDocs(nullptr, true);
    EXPECT_EQ(consoleCount("Settings's doc is NULL"), 1);
    nowhere.writeParametersToScene(1, 1, 1, 1);
    EXPECT_EQ(nowhere.getSceneStorage(), nullptr);
}

// Before the fix, the container made by the first write was read back over the new value.
TEST_F(PluginTest, TheFirstEditOfADocumentIsKept)
{
    const struct
    {
        const char* what;
        std::function<void(Settings&)> edit;
        Int32 id;
        double stored;
    } cases[] = {
        {"by key", [](Settings& s) { s.setParameterL(String("Pt"), key("MAXS"), 500.0, 0); }, 3063, 500},
        {"by name", [](Settings& s) { s.setParameter(String("DL"), String("gimod"), 1.0, 0); }, 3012, 1},
        {"kernel", [](Settings& s) { s.setParameterL(String("Krn"), 0, 2.0, 0); }, 3001, 2},
        {"pass row", [](Settings& s) { s.setParameter(String("pass"), 12292, 1.0, 0); }, 3335, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseDocument* doc = session->newDocument();
        Settings model;
        model.setDocs(doc, false);
        c.edit(model);
        ASSERT_NE(settingsContainer(doc), nullptr);
        EXPECT_EQ(settingsContainer(doc)->GetFloat(c.id), c.stored);
        EXPECT_EQ(settingsContainer(doc)->GetInt32(3225), 2250002);
    }
}

TEST_F(PluginTest, ALegacyObjectIsImportedAndItsDuplicatesDeleted)
{
    SceneBuilder scene(session->newDocument());
    for (Int32 samples : {111, 222, 333})
    {
        BaseContainer legacy;
        legacy.SetInt32(3063, samples);
        legacy.SetInt32(999, 5);
        legacy.SetInt32(4001, 5);
        scene.object(Onull, "myZizuzaSettings", legacy);
        scene.null("Other");
    }
    BaseDocument* doc = scene.document();
    Settings model;
    model.setDocs(doc, false);
    model.readParametersFromScene(1);
    BaseContainer* stored = settingsContainer(doc);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetInt32(3063), 333) << "the last one in object order is used";
    EXPECT_EQ(model.value(3063), 333);
    EXPECT_EQ(stored->GetDataPointer(999), nullptr) << "only entries 1000 to 4000";
    EXPECT_EQ(stored->GetDataPointer(4001), nullptr);
    EXPECT_EQ(stored->GetDataPointer(3012), nullptr) << "no new-scene values beside the legacy ones";
    EXPECT_EQ(stored->GetInt32(3225), 2250002);
    EXPECT_EQ(consoleCount("Scene created in plugin version -1"), 1);
    std::vector<std::string> names;
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        names.push_back(op->GetName().GetStdString());
    EXPECT_EQ(names, (std::vector<std::string> {"Other", "Other", "myZizuzaSettings", "Other"}));
    EXPECT_EQ(session->recorded("CallCommand").size(), 2u) << "the host deleted the duplicates";
    EXPECT_EQ(doc->HostUndoStepCount(), 2);

    model.deleteParameterObject();
    names.clear();
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        names.push_back(op->GetName().GetStdString());
    EXPECT_EQ(names, (std::vector<std::string> {"Other", "Other", "Other"}));
}

TEST_F(PluginTest, DuplicatesOfADocumentThatIsNotActiveGoWithoutTheCommand)
{
    SceneBuilder scene;
    scene.object(Onull, "myZizuzaSettings").object(Onull, "myZizuzaSettings");
    Settings model;
    model.setDocs(scene.document(), false);
    BaseObject* kept = model.getParameterObject();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(scene.document()->GetFirstObject(), kept);
    EXPECT_EQ(kept->GetNext(), nullptr);
    EXPECT_TRUE(session->recorded("CallCommand").empty());
}

TEST_F(PluginTest, MaxRejectsReadBackAsWrittenAsFloatOrAsInteger)
{
    BaseContainer asFloat, asInt;
    asFloat.SetFloat(3085, 500.0);
    asInt.SetInt32(3085, 500);
    for (const BaseContainer* bc : {&asFloat, &asInt})
    {
        Settings model;
        model.readParamsFromBC(bc, 0, 1, 0, 0, 0);
        EXPECT_EQ(model.value(3085), 500);
        BaseContainer written;
        model.writeParamsToBC(written, 1, 0, 0, 0);
        EXPECT_EQ(written.GetData(3085).GetType(), GeData(Float(1)).GetType()) << "written as a float";
    }
    BaseContainer fresh;
    Settings().assignDefaultValues(&fresh);
    EXPECT_EQ(fresh.GetData(3085).GetType(), GeData(Int32(1)).GetType()) << "the new-scene fill writes an integer";
    EXPECT_EQ(fresh.GetData(3037).GetType(), GeData(Float(1)).GetType()) << "and 3037 as a float";
    Settings reader;
    reader.readParamsFromBC(&fresh, 0, 1, 0, 0, 0);
    EXPECT_EQ(reader.value(3037), 1);
}

TEST_F(PluginTest, ACopyOwnsItsPassFlags)
{
    Settings live;
    live.setParameter(String("pass"), 12261, 1.0, 0);
    Settings frame(live);
    Settings assigned;
    assigned = live;
    for (Settings* copy : {&frame, &assigned})
    {
        EXPECT_TRUE(copy->getPassDef(RENDER_PASS_EMIT)->flag()) << "the copy starts with the source's flags";
        copy->setParameter(String("pass"), 12292, 1.0, 0);
        copy->setParameter(String("pass"), 12261, 0.0, 0);
    }
    EXPECT_TRUE(live.getPassDef(RENDER_PASS_EMIT)->flag()) << "the copies never write the source's flags";
    EXPECT_FALSE(live.getPassDef(RENDER_PASS_Z_DEPTH)->flag());
    EXPECT_TRUE(frame.getPassDef(RENDER_PASS_Z_DEPTH)->flag());
    EXPECT_FALSE(frame.getPassDef(RENDER_PASS_EMIT)->flag());

    // The table: 39 rows, "SSS" before "Transmission", the eight light passes, no beauty row.
    const std::vector<PassPer> rows = live.passRows();
    ASSERT_EQ(rows.size(), 39u);
    EXPECT_EQ(rows[7].name.GetStdString(), "SSS");
    EXPECT_EQ(rows[8].name.GetStdString(), "Transmission");
    EXPECT_EQ(rows[23].name.GetStdString(), "Light pass 8");
    EXPECT_EQ(rows[23].pinId, P_RENDER_PASS_LIGHT_1 + 7);
    EXPECT_EQ(rows[23].containerId, 3324);
    EXPECT_EQ(live.getPassDef(RENDER_PASS_BEAUTY), nullptr);
    EXPECT_EQ(live.getPassDef(RENDER_PASS_LIGHT_PASS_ID)->dialogId, 12300);
}

// 2160000 converts like the versions after it: it is stamped and not logged again.
TEST_F(PluginTest, TwoSixteenIsConvertedOnceAndStamped)
{
    BaseDocument* doc = session->newDocument();
    BaseContainer old;
    old.SetInt32(3225, 2160000);
    storeSettings(doc, old);
    Settings model;
    model.setDocs(doc, false);
    for (int read = 0; read < 3; ++read)
        model.readParametersFromScene(0);
    EXPECT_EQ(consoleCount("Scene created in plugin version 2160000"), 1);
    EXPECT_EQ(consoleCount("doVersionConvertion  vers:2160000"), 1);
    EXPECT_EQ(settingsContainer(doc)->GetInt32(3225), 2250002);
    EXPECT_EQ(model.scenePluginVersion(), 2250002);
}

} // namespace plugintest
