/*
 * Drives the colour GUI as a user would, in a dialog of the host session, and checks the colour it
 * returns, the messages its dialog receives and the pictures it draws. Every test opens the GUI
 * through the fixture's open, changes gadgets or sends wheel input, then compares GetData, the raw
 * slider values or the dialog's recorded values, apart from the registration test, which queries
 * the plug-in registry. Conversions are checked against Python's colorsys and drawings against
 * golden images. COLORGUIMODE and ZizuzaColorGui::mode outlive a test, so the fixture sets them
 * before and after each one.
 */
#include "widgets/ColorGui.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/MyPrefs.h"
#include "testing/GuiHostDialog.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class ColorGuiTest : public PluginTest
{
protected:
    void SetUp() override
    {
        // Relies on the new session of each test: within one session a second registration returns
        // false, as the last test shows.
        ASSERT_TRUE(RegisterZizuzaColorGui());
        COLORGUIMODE = COLORGUITYPE_OWN;
        ZizuzaColorGui::mode = COLORGUI_RGB;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's destructor ends the session, so the bitmaps are
        // released while the host still exists.
        FreeSliderImages();
        COLORGUIMODE = 0;
        ZizuzaColorGui::mode = COLORGUI_RGB;
    }

    ZizuzaColorGui* open(GuiHostDialog& d, const Vector64& colour)
    {
        if (!d.Open(DLG_TYPE_ASYNC, 0, -1, -1, 420, 0))
            return nullptr;
        ZizuzaColorGui* gui = d.gui<ZizuzaColorGui>();
        // Sets the colour after the layout exists and before painting, so the painted rows already
        // show it.
        if (gui != nullptr)
            gui->SetData(TriState<GeData>(GeData(colour)));
        d.HostPaint();
        return gui;
    }
    bool chooseMode(ZizuzaColorGui& gui, Int32 mode) { return session->setGadget(gui, COLORGUI_MODE_POPUP, GeData(mode)); }
    // The raw row values, without conversion: in HSV mode x is the hue, whereas GetData would
    // answer in RGB.
    static Vector64 sliders(const ZizuzaColorGui& gui) { return Vector64(gui.areas[0].value, gui.areas[1].value, gui.areas[2].value); }
};

// Python's colorsys, run once: the colours of a grid in HSV, and the grid read as HSV in RGB.
std::vector<std::array<double, 6>> colorsysGrid()
{
    // Each line holds nine numbers: the grid triple, that triple converted from RGB to HSV, and
    // the triple taken as HSV converted to RGB. Hue 1 becomes 0.999, so the wrap at the full turn
    // stays out of the comparison.
    const std::string out = hosttest::runAndRead(
        "/usr/bin/python3 -c \"import colorsys\n"
        "g=[0,0.25,0.5,0.75,1]\n"
        "for a in g:\n for b in g:\n  for c in g:\n"
        "   print(a,b,c,*colorsys.rgb_to_hsv(a,b,c),*colorsys.hsv_to_rgb(a if a<1 else 0.999,b,c))\"");
    std::vector<std::array<double, 6>> rows;
    std::istringstream in(out);
    double v[9];
    // Drops the grid triple and keeps the six results. Without output from Python the result is
    // empty, which the caller's size check reports.
    while (in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5] >> v[6] >> v[7] >> v[8])
        rows.push_back({v[3], v[4], v[5], v[6], v[7], v[8]});
    return rows;
}

TEST_F(ColorGuiTest, HsvAndRgbAgreeWithColorsysOverAGrid)
{
    GuiHostDialog d(ID_COLOR_GUI);
    ZizuzaColorGui* gui = open(d, Vector64());
    ASSERT_NE(gui, nullptr);
    // Chosen before the loop so that each SetData fills the rows with HSV components.
    ASSERT_TRUE(chooseMode(*gui, COLORGUI_HSV));
    const auto reference = colorsysGrid();
    ASSERT_EQ(reference.size(), 125u) << "python3's colorsys answered";
    const double g[] = {0, 0.25, 0.5, 0.75, 1};
    size_t i = 0;
    for (double a : g)
        for (double b : g)
            for (double c : g)
            {
                // Pairs by position, so the loops must nest as in the script, with c innermost.
                // For 0, 0.25, 0.5 the index is 0 * 25 + 1 * 5 + 2 = 7.
                const auto& ref = reference[i++];
                SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
                ASSERT_TRUE(gui->SetData(TriState<GeData>(GeData(Vector64(a, b, c)))));
                // For RGB 0.25, 0.5, 0.75 the rows hold hue 3.5 / 6 = 0.5833, saturation 0.5 /
                // 0.75 = 0.6667 and value 0.75.
                const Vector64 hsv = sliders(*gui);
                EXPECT_NEAR(hsv.x, ref[0], 1e-9);
                EXPECT_NEAR(hsv.y, ref[1], 1e-9);
                EXPECT_NEAR(hsv.z, ref[2], 1e-9);
                // The rows as the user types them, read back as a colour.
                const double typed[] = {a < 1 ? a : 0.999, b, c};
                // Each entry recomputes the colour from all three rows, so it is the typed triple
                // only after the last one.
                for (Int32 k = 0; k < 3; ++k)
                    ASSERT_TRUE(session->setGadget(*gui, COLORGUI_FIRST_NUMBER + k, GeData(typed[k])));
                const Vector64 rgb = gui->GetData().GetValue().GetVector();
                EXPECT_NEAR(rgb.x, ref[3], 1e-9);
                EXPECT_NEAR(rgb.y, ref[4], 1e-9);
                EXPECT_NEAR(rgb.z, ref[5], 1e-9);
            }

    // Grey: hue and saturation 0, the hue slider at 0.
    ASSERT_TRUE(gui->SetData(TriState<GeData>(GeData(Vector64(0.4, 0.4, 0.4)))));
    EXPECT_EQ(sliders(*gui), Vector64(0.0, 0.0, 0.4));
    String label;
    gui->GetString(COLORGUI_FIRST_LABEL, label);
    EXPECT_EQ(label.GetStdString(), "H");
    EXPECT_EQ(gui->areas[0].channel, COLORCHANNEL_HUE);
    EXPECT_EQ(gui->areas[1].channel, COLORCHANNEL_SATURATION);
}

// Each slider change tells the dialog twice: the update message, then the value changed.
TEST_F(ColorGuiTest, WheelNotchesMoveAComponentAndTellTheDialog)
{
    GuiHostDialog d(ID_COLOR_GUI);
    ZizuzaColorGui* gui = open(d, Vector64(0.5, 0.2, 0.1));
    ASSERT_NE(gui, nullptr);
    // One notch up adds 0.01 to red: 0.5 becomes 0.51.
    ASSERT_TRUE(session->sendInput(*gui, COLORGUI_FIRST_SLIDER, BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, 120, 20, 5));
    EXPECT_NEAR(gui->GetData().GetValue().GetVector().x, 0.51, 1e-12);
    // With Alt held a notch is ten times finer: green goes from 0.2 to 0.199.
    ASSERT_TRUE(session->sendInput(*gui, COLORGUI_FIRST_SLIDER + 1, BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, -120, 20, 5, QALT));
    EXPECT_NEAR(gui->GetData().GetValue().GetVector().y, 0.199, 1e-12);
    // Two wheel inputs with two messages each.
    ASSERT_EQ(d.values.size(), 4u);
    EXPECT_NEAR(d.values.back().GetVector().y, 0.199, 1e-12);
    String number;
    gui->GetString(COLORGUI_FIRST_NUMBER + 1, number);
    EXPECT_EQ(number.GetStdString(), "0.199");
}

TEST_F(ColorGuiTest, OnlyColoursAreTaken)
{
    GuiHostDialog d(ID_COLOR_GUI);
    ZizuzaColorGui* gui = open(d, Vector64(0.3, 0.6, 0.9));
    ASSERT_NE(gui, nullptr);
    // A plain number is not a colour: SetData returns false and the three components stay.
    EXPECT_FALSE(gui->SetData(TriState<GeData>(GeData(0.5))));
    EXPECT_EQ(gui->GetData().GetValue().GetVector(), Vector64(0.3, 0.6, 0.9));
}

// Switching one GUI to HSV leaves how another reads its sliders: its colour stays its own.
TEST_F(ColorGuiTest, EachGuiReadsItsSlidersInTheModeItSetThem)
{
    GuiHostDialog first(ID_COLOR_GUI), second(ID_COLOR_GUI);
    ZizuzaColorGui* a = open(first, Vector64(0.8, 0.4, 0.1));
    ZizuzaColorGui* b = open(second, Vector64(0.2, 0.5, 0.7));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Changes the shared mode while b still has its rows filled as RGB.
    ASSERT_TRUE(chooseMode(*a, COLORGUI_HSV));
    EXPECT_EQ(a->GetData().GetValue().GetVector(), Vector64(0.8, 0.4, 0.1)) << "the switch changes no colour";
    // Makes b read its rows. Taken as HSV, 0.2, 0.5, 0.71 would give a red of 0.639 instead of
    // 0.2.
    ASSERT_TRUE(session->sendInput(*b, COLORGUI_FIRST_SLIDER + 2, BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, 120, 20, 5));
    const Vector64 read = b->GetData().GetValue().GetVector();
    EXPECT_NEAR(read.x, 0.2, 1e-12);
    EXPECT_NEAR(read.y, 0.5, 1e-12);
    EXPECT_NEAR(read.z, 0.71, 1e-12) << "the other GUI still reads R, G, B";
    ASSERT_FALSE(second.values.empty());
    EXPECT_NEAR(second.values.back().GetVector().x, 0.2, 1e-12);

    // Its next value shows the channels of the new mode.
    ASSERT_TRUE(b->SetData(TriState<GeData>(GeData(Vector64(0.2, 0.5, 0.7)))));
    EXPECT_EQ(b->areas[0].channel, COLORCHANNEL_HUE);
    EXPECT_NEAR(b->GetData().GetValue().GetVector().z, 0.7, 1e-12);
}

TEST_F(ColorGuiTest, HostChooserShowsTheColourInSrgb)
{
    // Has to be set before open, because CreateLayout picks the gadgets by it.
    COLORGUIMODE = COLORGUITYPE_HOST;
    GuiHostDialog d(ID_COLOR_GUI);
    ZizuzaColorGui* gui = open(d, Vector64(0.5, 0.5, 0.5));
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->HostGadget(COLORGUI_SWATCH)->kind, GadgetKind::ColorChooser);
    Vector64 shown;
    Float brightness = 0;
    ASSERT_TRUE(gui->GetColorField(COLORGUI_SWATCH, shown, brightness));
    // Linear 0.5 is about 0.735 in sRGB.
    EXPECT_NEAR(shown.x, TransformColor(Vector64(0.5, 0.5, 0.5), COLORSPACETRANSFORMATION_LINEAR_TO_SRGB).x, 1e-12);
    // The linear colour comes back unchanged: in this type GetData must not read the sliders,
    // which were never filled.
    EXPECT_EQ(gui->GetData().GetValue().GetVector(), Vector64(0.5, 0.5, 0.5));
}

TEST_F(ColorGuiTest, RgbAndHsvMatchTheirGoldens)
{
    ASSERT_NE(sliderImage(COLORCHANNEL_RED), nullptr);
    // The width is checked as well because a bitmap is kept even when its file could not be read,
    // so a non-null pointer does not prove that the gradient loaded.
    ASSERT_GT(sliderImage(COLORCHANNEL_HUE)->GetBw(), 0) << "the build drew the gradients into res/";
    for (const auto& mode : std::vector<std::pair<Int32, std::string>> {{COLORGUI_RGB, "color_gui_rgb.png"}, {COLORGUI_HSV, "color_gui_hsv.png"}})
    {
        // Set ahead of the layout, so the dialog opens in this mode without use of the pop-up.
        ZizuzaColorGui::mode = mode.first;
        GuiHostDialog d(ID_COLOR_GUI);
        ASSERT_NE(open(d, Vector64(0.8, 0.4, 0.1)), nullptr);
        const Filename png = session->root() + Filename(mode.second.c_str());
        ASSERT_TRUE(d.HostSavePng(png));
        EXPECT_TRUE(matchesGolden(png, mode.second));
    }
}

TEST_F(ColorGuiTest, RegistrationNamesTheGuiAndFreesItsImages)
{
    // SetUp has already registered the GUI, so the entry is looked up directly.
    const PluginEntry* gui = FindPluginOfKind(ID_COLOR_GUI, PluginKind::CustomGui);
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->name.GetStdString(), "ZizuzaColorGui");
    EXPECT_EQ(gui->info, 0x20000000);
    EXPECT_STREQ(gui->customGui->GetResourceSym(), "ZIZUZA_COLORGUI");
    Int32* types = nullptr;
    ASSERT_EQ(gui->customGui->GetResourceDataType(types), 1);
    EXPECT_EQ(types[0], DA_VECTOR);
    FreeSliderImages();
    EXPECT_EQ(sliderImage(COLORCHANNEL_BLUE), nullptr);
    // The return value covers installation and registration together, so the refused installation
    // alone makes it false.
    EXPECT_FALSE(RegisterZizuzaColorGui()) << "the library is installed already";
    EXPECT_NE(sliderImage(COLORCHANNEL_BLUE), nullptr) << "the images load all the same";
}

} // namespace plugintest
