/*
 * Drives the xyz GUI inside a host dialog and checks what reaches its three sliders and what comes
 * back to the host. The fixture registers both GUIs and picks the slider style; one test then
 * sends a wheel event to the y slider's area, and the other inspects the registered entry.
 */
#include "widgets/Float3Slider.h"

#include <gtest/gtest.h>

#include "core/MyPrefs.h"
#include "widgets/FloatSlider.h"
#include "testing/GuiHostDialog.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class Float3SliderTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegisterFloatSlider());
        ASSERT_TRUE(RegisterZizuzaFloat3Slider());
        // This style shares no bit with SLIDERSTYLE_HOST, so each slider builds the SLIDER_AREA
        // that the wheel event needs. TearDown clears the global so that the choice does not
        // outlast the test.
        SLIDERMODE = SLIDERSTYLE_OWN;
    }
    void TearDown() override { SLIDERMODE = 0; }

    static ZizuzaFloatSlider* axis(ZizuzaFloat3Slider& gui, Int32 i)
    {
        return dynamic_cast<ZizuzaFloatSlider*>(gui.FindCustomGui(FLOAT3_FIRST_SLIDER + i, ID_FLOAT_SLIDER_GUI));
    }
};

// Without properties the sliders run from 0.001 to 10; a "STEP" of 1 still steps by 0.001; a
// y change sends the vector with the x and z it had.
TEST_F(Float3SliderTest, ThreeSlidersOfOneRangeReportOneVector)
{
    BaseContainer properties;
    properties.SetFloat(SLIDER_SETTING_STEP, 1.0);
    properties.SetInt32(SLIDER_SETTING_LOGARITHMIC, 1);
    GuiHostDialog d(ID_FLOAT3_SLIDER_GUI, properties);
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0, -1, -1, 400, 0));
    ZizuzaFloat3Slider* gui = d.gui<ZizuzaFloat3Slider>();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->SetData(TriState<GeData>(GeData(Vector64(1, 2, 3)))));
    d.HostPaint();
    for (Int32 i = 0; i < 3; ++i)
    {
        ZizuzaFloatSlider* s = axis(*gui, i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->area.minimum, 0.001);
        EXPECT_EQ(s->area.maximum, 10.0);
        EXPECT_EQ(s->area.sliderMinimum, 0.001);
        EXPECT_EQ(s->area.sliderMaximum, 10.0);
        EXPECT_EQ(s->area.step, 0.001);
        EXPECT_TRUE(s->area.logarithmic) << "the flag, stored as a float, read as an integer";
    }
    ZizuzaFloatSlider* y = axis(*gui, 1);
    // The slider range of 9.999 over a step of 0.001 gives 9999 steps, so one notch adds ten whole
    // steps: 2 + 10 * 0.001 = 2.01.
    ASSERT_TRUE(session->sendInput(*y, SLIDER_AREA, BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, 120, 10, 5));
    ASSERT_EQ(d.values.size(), 1u);
    const Vector64 sent = d.values[0].GetVector();
    EXPECT_EQ(sent.x, 1.0);
    EXPECT_NEAR(sent.y, 2.01, 1e-12) << "not made whole";
    EXPECT_EQ(sent.z, 3.0);
    EXPECT_EQ(gui->GetData().GetValue().GetVector(), sent);
}

TEST_F(Float3SliderTest, RegistrationNamesTheGuiAndItsProperties)
{
    const PluginEntry* gui = FindPluginOfKind(ID_FLOAT3_SLIDER_GUI, PluginKind::CustomGui);
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->name.GetStdString(), "ZizuzaFloat3Slider");
    EXPECT_EQ(gui->info, 0x20000000);
    EXPECT_STREQ(gui->customGui->GetResourceSym(), "ZIZUZA_FLOAT3SLIDER");
    std::vector<std::string> names;
    // The walk ends at the table's closing row, whose type is 0.
    for (CustomProperty* p = gui->customGui->GetProperties(); p->type != 0; ++p)
        names.emplace_back(p->ident);
    EXPECT_EQ(names, (std::vector<std::string> {"MIN", "MAX", "STEP", "MINSLIDER", "MAXSLIDER", "LOGARITMIC"}));
    // SetUp has registered once, so this second call reports failure; the GUI entry must still be
    // found after it.
    EXPECT_FALSE(RegisterZizuzaFloat3Slider()) << "the library is installed already";
    EXPECT_NE(FindPluginOfKind(ID_FLOAT3_SLIDER_GUI, PluginKind::CustomGui), nullptr);
}

} // namespace plugintest
