/*
 * These tests drive one Settings model through its edit calls, its container reader and its dialog
 * fill, and check what each leaves in memory, in the document's settings container or in the
 * gadgets. Edits name a group plus a key, a name or a number, and the first test expects an
 * accepted edit in the container right after the call. The second sets the camera switches and
 * expects edits to be held back. The third runs the other way, from a container through the model
 * to a dialog. Switches such as LOGOUT are shared beyond the model, so the fixture restores them.
 */
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/ResponseTable.h"
#include "settings/SettingsTestSupport.h"

namespace plugintest {

class SettingsParametersTest : public PluginTest
{
protected:
    // The member initialisers have already run here, so doc exists when the model is attached to
    // it.
    SettingsParametersTest() { model.setDocs(doc, false); }
    ~SettingsParametersTest() override
    {
        // These values outlive the fixture. Restoring them in the destructor also covers a test
        // that an ASSERT ended early; otherwise a camera switch left at 1 would block edits in the
        // next test.
        useCameraImager.store(0);
        useCameraPost.store(0);
        shdTextSize.store(128);
        SHADERTOTEXTURE.store(true);
        LOGOUT.store(0);
    }

    BaseDocument* doc = session->newDocument();
    Settings model;
};

// All rows edit the same model in turn, so a row starts from what the earlier ones left. The two
// lock rows rely on this: 0.5 must give 0 before 1.0 gives 1.
TEST_F(SettingsParametersTest, KeysAndNamesSetTheirSettingWithTheirConversion)
{
    // The conversion depends on the setting, not only on its kind: 0.5 turns 3004 on but leaves
    // 3226 and 3216 off. Whole numbers are cut, not rounded, so 101.99999999 becomes 101. The
    // group decides what a key means: MAXS reaches 3003 in DL, 3086 in Pmc and 3356 in pass.
    const struct
    {
        const char* what;
        std::function<void(Settings&)> edit;
        Int32 id;
        double expected;
    } cases[] = {
        {"GI mode", [](Settings& s) { s.setParameterL(String("DL"), key("GMOD"), 7.0, 0); }, 3012, 7},
        {"truncated", [](Settings& s) { s.setParameterL(String("DL"), key("MAXS"), 100.9, 0); }, 3003, 100},
        {"lock 0.5", [](Settings& s) { s.setParameterL(String(), key("LCKR"), 0.5, 0); }, 3226, 0},
        {"lock 1", [](Settings& s) { s.setParameterL(String(), key("LCKR"), 1.0, 0); }, 3226, 1},
        {"alpha 0.5", [](Settings& s) { s.setParameterL(String("DL"), key("ACHN"), 0.5, 0); }, 3004, 1},
        {"kernel, any key", [](Settings& s) { s.setParameterL(String("Krn"), key("XXXX"), 3.0, 0); }, 3001, 3},
        {"kernel, any name", [](Settings& s) { s.setParameter(String("Krn"), String("what"), 0.0, 0); }, 3001, 0},
        {"same key, other group", [](Settings& s) { s.setParameterL(String("Pmc"), key("MAXS"), 900.0, 0); }, 3086, 900},
        {"PMC rejects", [](Settings& s) { s.setParameter(String("Pmc"), String("Maxrejects"), 250.5, 0); }, 3085, 250},
        {"info by key", [](Settings& s) { s.setParameterL(String("Ic"), key("OPTR"), 0.25, 0); }, 3121, 0.25},
        {"info by name", [](Settings& s) { s.setParameter(String("Ic"), String("type"), 4.0, 0); }, 3025, 4},
        {"pass samples", [](Settings& s) { s.setParameterL(String("pass"), key("MAXS"), 64.5, 0); }, 3356, 64},
        {"log mask", [](Settings& s) { s.setParameterL(String(), key("STLG"), 65535.0, 0); }, 3215, 65535},
        {"texture size", [](Settings& s) { s.setParameter(String(), String("shdTextSize"), 256.7, 0); }, 3217, 256},
        {"texture switch 0.5", [](Settings& s) { s.setParameterL(String(), key("RNTX"), 0.5, 0); }, 3216, 0},
        {"response as a double", [](Settings& s) { s.setParameter(String("Ci"), String("response"), 101.99999999, 0); }, 3045, 101},
        {"exposure", [](Settings& s) { s.setParameter(String("Ci"), String("exposure"), 2.0, 0); }, 3041, 2},
        {"post enable", [](Settings& s) { s.setParameter(String("Post"), String("enable"), 1.0, 0); }, 3101, 1},
        {"glare angle", [](Settings& s) { s.setParameter(String("Post"), String("glrangle"), 20.0, 0); }, 3102, 20},
        {"pass row", [](Settings& s) { s.setParameter(String("pass"), 12292, 1.0, 0); }, 3335, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.edit(model);
        // 3335 is a pass flag with no row in the settings table, so its value is read from the
        // pass definition instead of by id.
        const double held = c.id == 3335 ? model.getPassDef(RENDER_PASS_Z_DEPTH)->flag() : model.value(c.id);
        EXPECT_DOUBLE_EQ(held, c.expected);
        // An ASSERT is needed because the next line dereferences the container.
        ASSERT_NE(settingsContainer(doc), nullptr);
        EXPECT_DOUBLE_EQ(settingsContainer(doc)->GetFloat(c.id), c.expected) << "stored at once";
    }
    // 3356 is an integer setting whose row asks for float storage. Comparing the type catches a
    // write as an integer, which the numeric comparison above could miss.
    EXPECT_EQ(settingsContainer(doc)->GetData(3356).GetType(), GeData(Float(1)).GetType());
    // The log mask row set 3215 to 65535; the mask is cleared before the full write.
    LOGOUT.store(0);
    // A full write comes before the snapshot, so the writes that still run below find their ids
    // already stored and the containers can be compared whole.
    model.writeParametersToScene(1, 1, 1, 1);

    // Unknown groups, keys and names set nothing; the write still runs.
    const BaseContainer before = *settingsContainer(doc);
    model.setParameterL(String("DL"), key("NONE"), 5.0, 0);
    model.setParameter(String("Nope"), String("maxsamples"), 5.0, 0);
    // The number 12292 is valid in the pass group, where it set 3335 to 1 above. Sending 0 through
    // DL would change that flag if the group were ignored.
    model.setParameter(String("DL"), 12292, 0.0, 0);
    EXPECT_TRUE(*settingsContainer(doc) == before);

    // The white balance is a vector, so it goes through its own overload and has no row among the
    // numeric cases.
    model.setParameter(String("Ci"), String("wBalance"), Vector64(0.5, 0.6, 0.7), 0);
    EXPECT_EQ(settingsContainer(doc)->GetVector(3053), Vector64(0.5, 0.6, 0.7));
}

TEST_F(SettingsParametersTest, ACamerasOwnImagerAndPostBlockTheirGroups)
{
    useCameraImager.store(1);
    model.setParameter(String("Ci"), String("exposure"), 2.0, 1);
    EXPECT_EQ(model.value(3041), 1.0);
    // No edit has been accepted yet, so a container here would mean the blocked call had still
    // written.
    EXPECT_EQ(settingsContainer(doc), nullptr) << "not even the scene container";
    model.setParameter(String("Ci"), String("wBalance"), Vector64(0.5, 0.5, 0.5), 0);
    EXPECT_EQ(model.whiteBalance(), Vector64(0.5, 0.5, 0.5)) << "the white balance is not blocked";
    // The white balance edit has just created the container, which makes this dereference valid.
    // Storing false first gives the later check a known value to find unchanged.
    settingsContainer(doc)->SetBool(3101, false);

    useCameraPost.store(1);
    model.setParameter(String("Post"), String("enable"), 1.0, 1);
    model.setParameter(String("Post"), String("glrangle"), 30.0, 1);
    // The two blocked edits differ: the enable switch changes in the model, while the glare angle
    // stays at 15 and ignores the 30.
    EXPECT_TRUE(model.postProcEnabled()) << "kept in memory";
    EXPECT_EQ(model.value(3102), 15.0);
    EXPECT_FALSE(settingsContainer(doc)->GetBool(3101)) << "but not written";
}

TEST_F(SettingsParametersTest, TheModelFillsTheDialogsGadgets)
{
    initResponseValues();
    SettingsGadgets dialog;
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0));
    // A null dialog must be accepted; the only check is that the call returns.
    model.assignParametersToGUI(nullptr);
    // 7 is a marker: if the fill finds no entry for a stored value, the gadget must still show it.
    dialog.SetInt32(12071, 7);
    dialog.SetInt32(12158, 7);
    BaseContainer stored;
    model.assignDefaultValues(&stored);
    // The container gets an integer here although a normal write keeps 3085 as a float. The 321
    // expected on the slider below shows that the reader takes both forms.
    stored.SetInt32(3085, 321);
    stored.SetInt32(3045, 5);
    stored.SetVector(3053, Vector64(0.2, 0.3, 0.4));
    stored.SetInt32(3217, 100);
    stored.SetInt32(3215, 16);
    model.readParamsFromBC(&stored, 1, 1, 1, 1, 1);
    model.assignParametersToGUI(&dialog);
    EXPECT_EQ(dialog.number(12071), 7) << "100 is no render size";
    EXPECT_EQ(dialog.number(12158), 7) << "5 is no response of the table";
    EXPECT_EQ(dialog.number(10265), 16);
    EXPECT_EQ(dialog.number(12191), 3);
    EXPECT_EQ(dialog.number(12240), 1);
    EXPECT_EQ(dialog.number(12047), 12048) << "the direct lighting page";
    // 16000 is a new-scene sample count; the reader's own default for a missing id would be 64000,
    // so this shows that the filled container was used.
    EXPECT_DOUBLE_EQ(dialog.slider(12205), 16000);
    EXPECT_DOUBLE_EQ(dialog.slider(12226), 321);
    EXPECT_DOUBLE_EQ(dialog.slider(12153), 1.0);
    EXPECT_DOUBLE_EQ(dialog.slider(12249), 1.0);
    EXPECT_FALSE(dialog.check(12187));
    EXPECT_TRUE(dialog.check(12074));
    Vector64 colour;
    Float brightness = 0.0;
    ASSERT_TRUE(dialog.GetColorField(12167, colour, brightness));
    EXPECT_EQ(colour, Vector64(0.2, 0.3, 0.4));
    EXPECT_EQ(brightness, 1.0);
    // Exactly one update and one help call are expected, so the earlier null fill must not count.
    EXPECT_EQ(dialog.passControlUpdates, 1);
    EXPECT_EQ(dialog.helpCalls, 1);

    // Now both values have an entry, so the markers must go. The gadgets take a position, not the
    // value itself: size 128 shows as 1.
    model.setParameter(String(), String("shdTextSize"), 128.0, 0);
    model.setParameter(String("Ci"), String("response"), 101.0, 0);
    model.setParameterL(String("Krn"), 0, 3.0, 0);
    model.assignParametersToGUI(&dialog);
    EXPECT_EQ(dialog.number(12071), 1);
    EXPECT_EQ(dialog.number(12158), getResponseGuiIndex(101));
    // This rules out both sides agreeing on a negative index.
    EXPECT_GE(dialog.number(12158), 0);
    EXPECT_EQ(dialog.number(12047), 12051);
    LOGOUT.store(0);
    dialog.Close();
}

} // namespace plugintest
