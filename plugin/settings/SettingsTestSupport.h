// Fixtures of the render settings tests: the plug-in's node types as plain containers (as
// documents hold them before their classes exist) and documents with a settings container.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "c4d.h"
#include "settings/Settings.h"
#include "settings/SettingsDialog.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

struct PlainTag : TagData
{
    static NodeData* Alloc() { return new PlainTag(); }
};
struct PlainMaterial : MaterialData
{
    static NodeData* Alloc() { return new PlainMaterial(); }
};
struct PlainShader : ShaderData
{
    static NodeData* Alloc() { return new PlainShader(); }
};
struct PlainVideoPost : VideoPostData
{
    static NodeData* Alloc() { return new PlainVideoPost(); }
};

enum : Int32 {
    TEST_CAMERA_TAG = 1029524,
    TEST_LIGHT_TAG = 1029526,
    TEST_DAYLIGHT_TAG = 1029754,
    TEST_MAIN_MATERIAL = 1029501,
    TEST_DISPLACEMENT_SHADER = 1031901,
    TEST_VIDEO_POST = 1029525,
};

// The camera, light and daylight tags, the main material, the displacement shader and the
// video-post renderer.
inline void registerPlainSettingsTypes()
{
    for (Int32 tag : {TEST_CAMERA_TAG, TEST_LIGHT_TAG, TEST_DAYLIGHT_TAG})
        ASSERT_TRUE(RegisterTagPlugin(tag, String("tag"), 0, PlainTag::Alloc, String(), nullptr, 0));
    ASSERT_TRUE(RegisterMaterialPlugin(TEST_MAIN_MATERIAL, String("Zizuza Material"), 0, PlainMaterial::Alloc, String(), 0));
    ASSERT_TRUE(RegisterShaderPlugin(TEST_DISPLACEMENT_SHADER, String("Displacement"), 0, PlainShader::Alloc, String(), 0));
    ASSERT_TRUE(RegisterVideoPostPlugin(TEST_VIDEO_POST, String("Zizuza Renderer"), 0, PlainVideoPost::Alloc, String(), 0, 0));
}

// The document's settings container, made with the values given; null when none.
inline BaseContainer* settingsContainer(BaseDocument* doc)
{
    return doc->GetDataInstance()->GetContainerInstance(ID_SETTINGS_CONTAINER);
}

inline void storeSettings(BaseDocument* doc, const BaseContainer& settings)
{
    doc->GetDataInstance()->SetContainer(ID_SETTINGS_CONTAINER, settings);
}

// A settings dialog held headless with the gadgets the tests look at: sliders are the float
// slider's custom GUI, as the dialog's layout makes them.
class SettingsGadgets : public SettingsDialog
{
public:
    static constexpr Int32 kSliders[] = {12205, 12153, 12226, 12249};
    static constexpr Int32 kChecks[] = {12187, 12074, 12001, 12002, 12017, 12018};
    static constexpr Int32 kNumbers[] = {10265, 10283, 12071, 12158, 12191, 12047, 12240};

    Bool CreateLayout() override
    {
        for (Int32 id : kSliders)
            AddCustomGui(id, ID_FLOAT_SLIDER_GUI, String(), 0, 0, 0, BaseContainer());
        for (Int32 id : kChecks)
            AddCheckbox(id, 0, 0, 0, String());
        for (Int32 id : kNumbers)
            AddComboBox(id, 0);
        AddColorField(12167, 0);
        return true;
    }
    void updatePassControls() override { ++passControlUpdates; }
    void callHelp() override { ++helpCalls; }

    Float slider(Int32 id) { return static_cast<BaseCustomGui*>(FindCustomGui(id, ID_FLOAT_SLIDER_GUI))->GetData().GetValue().GetFloat(); }
    Int32 number(Int32 id) const
    {
        Int32 v = -1;
        GetInt32(id, v);
        return v;
    }
    Bool check(Int32 id) const
    {
        Bool v = false;
        GetBool(id, v);
        return v;
    }

    int passControlUpdates = 0;
    int helpCalls = 0;
};

inline UInt32 key(const char (&k)[5])
{
    return UInt32(uint8_t(k[0])) << 24 | UInt32(uint8_t(k[1])) << 16 | UInt32(uint8_t(k[2])) << 8 | UInt32(uint8_t(k[3]));
}

} // namespace plugintest
