/*
 * Checks a value slider at three depths: tick labels as plain functions, the pixel mapping of a
 * bare SliderArea, and the whole gadget inside a host dialog. The fixture registers the slider
 * before each of its tests, and open() hands back one that is filled and painted. Tests then send
 * wheel, pointer or typed input through session and read the outcome in two places: the area's
 * value and d.values, the messages the dialog received. SLIDERMODE is a global that picks the
 * style, so a test sets it before opening a dialog and TearDown puts it back to 0.
 */
#include "widgets/FloatSlider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/MyPrefs.h"
#include "testing/GuiHostDialog.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class FloatSliderTest : public PluginTest
{
protected:
    void SetUp() override
    {
        // Has to succeed afresh in each test, although a second call within one test returns
        // false, so no registration may carry over. If it fails, googletest skips the test body
        // but still runs TearDown.
        ASSERT_TRUE(RegisterFloatSlider());
        SLIDERMODE = SLIDERSTYLE_OWN;
    }
    void TearDown() override { SLIDERMODE = 0; }

    // A slider in a dialog, laid out, at the value with the ranges.
    ZizuzaFloatSlider* open(GuiHostDialog& d, double v, double min, double max, double smin, double smax, double step, bool log = false)
    {
        // Null means that the dialog did not open or holds no such slider. Callers assert on it
        // first and use the pointer only while d is in scope.
        if (!d.Open(DLG_TYPE_ASYNC, 0, -1, -1, 400, 0))
            return nullptr;
        ZizuzaFloatSlider* s = d.gui<ZizuzaFloatSlider>();
        if (s == nullptr)
            return nullptr;
        s->setValue(v, min, max, smin, smax, step);
        s->SetLogaritmic(log ? 1 : 0);
        d.HostPaint();
        return s;
    }
};

// Labels five pixels a character: a short logarithmic track keeps its end labels whole inside
// it and drops those between that would touch a neighbour; linear labels get the decimals that
// tell their values apart.
TEST(SliderTicks, LabelsStayApartAndInsideAndReadAsDifferentValues)
{
    const auto fivePerCharacter = [](const String& s) { return Int32(5 * s.GetStdString().size()); };
    std::vector<std::pair<Int32, String>> ticks;
    for (Int32 i = 0; i <= 10; ++i)
    {
        // Equal steps of the logarithm, each value about 2.63 times the one before: 1, 2.63, 6.93
        // up to 16000. The ticks stand 12 pixels apart, while "16000" alone takes 25, so some
        // labels have to go.
        const double v = std::exp(std::log(16000.0) * i / 10);
        ticks.emplace_back(2 + 12 * i, tickLabel(v, logTickDecimals(v)));
    }
    const Int32 width = 125;
    const std::vector<TickLabel> placed = placeTickLabels(ticks, width, fivePerCharacter);
    ASSERT_GE(placed.size(), 3u);
    EXPECT_LT(placed.size(), ticks.size()) << "eleven labels do not fit 125 pixels";
    EXPECT_EQ(placed.front().text.GetStdString(), " 1");
    EXPECT_EQ(placed.back().text.GetStdString(), "16000");
    EXPECT_EQ(placed.back().left + fivePerCharacter(placed.back().text), width) << "moved inside the end";
    for (size_t i = 0; i < placed.size(); ++i)
    {
        EXPECT_GE(placed[i].left, 0);
        EXPECT_LE(placed[i].left + fivePerCharacter(placed[i].text), width);
        if (i > 0)
            EXPECT_GE(placed[i].left, placed[i - 1].left + fivePerCharacter(placed[i - 1].text) + 4) << i;
    }

    // Decimals follow the distance between ticks, not the digits of each value: ticks about 0.02
    // apart need only 2, even where one of them is 0.0200008.
    const struct
    {
        std::vector<double> ticks;
        Int32 decimals;
    } linear[] = {
        {{0.0, 1.6, 3.2, 4.8}, 1},
        {{0.000001, 0.0200008, 0.0400006, 0.0600004, 0.0800002, 0.1}, 2},
        {{0.0001, 0.0002, 0.0003}, 4},
    };
    for (const auto& c : linear)
        EXPECT_EQ(linearTickDecimals(c.ticks), c.decimals) << c.ticks.back();
    // Below 1 a label gets the decimals that reach its first significant digit: one for 0.316,
    // three for 0.0025, which rounds to 0.003. The two values above 1 get none, so 1.58 reads as
    // 2.
    const std::pair<double, const char*> logLabels[] = {{16000, "16000"}, {1.58, " 2"}, {0.316, "0.3"}, {0.0025, "0.003"}, {0.0001, "0.0001"}};
    for (const auto& [v, text] : logLabels)
        EXPECT_EQ(tickLabel(v, logTickDecimals(v)).GetStdString(), text) << v;
}

// The area alone: value to pixel and back, and the correction of a new value.
TEST_F(FloatSliderTest, MappingGoesBothWaysAndCorrectionClamps)
{
    SliderArea a;
    a.areaWidth = 107;  // a track of 100 pixels between the margins 2 and 5
    // Linear positions are 2 + 100 * (v - smin) / (smax - smin), so 5 in 0..10 gives 52.
    // Logarithmic ones use the full 107: log 10 is a third of log 1000, which gives 107 / 3 + 2 =
    // 37.67.
    struct Case
    {
        const char* what;
        bool log;
        double smin, smax, v, pos;
    } cases[] = {
        {"linear", false, 0, 10, 5, 52},
        {"linear, left end", false, 0, 10, 0, 2},
        {"linear, right end", false, 0, 10, 10, 102},
        {"linear, negative", false, -90, 90, 0, 52},
        // The logarithmic scale spans the whole width from the left margin.
        {"logarithmic", true, 1, 1000, 10, 107.0 / 3 + 2},
        {"logarithmic, right end at width + left margin", true, 1, 1000, 1000, 109},
        {"logarithmic from 0: the left end stands for e^0.0001", true, 0, std::exp(1.0001), std::exp(0.0001), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        a.logarithmic = c.log;
        a.setValue(c.v, c.smin, c.smax, c.smin, c.smax, 0.01);
        EXPECT_NEAR(a.val2Pos(c.v), c.pos, 1e-9);
        EXPECT_NEAR(a.pos2Val(c.pos), c.v, 1e-9 * std::max(1.0, std::abs(c.v)));
    }

    // Steps 1 and 0 drop the fraction toward zero, so -2.7 becomes -2 and not -3. Step 0.5 leaves
    // 2.7 alone instead of snapping it to 2.5. Values outside min..max become the nearer limit.
    struct Correction
    {
        double v, min, max, step, corrected;
    } corrections[] = {
        {-2.7, -10, 10, 1, -2}, {3.9, 0, 10, 0, 3}, {2.7, 0, 10, 0.5, 2.7}, {12, 0, 10, 0.01, 10}, {-3, 0, 10, 0.01, 0},
        // Beyond the slider range but inside the value range stays.
        {50, 0, 100, 0.01, 50},
    };
    for (const Correction& c : corrections)
    {
        a.setValue(c.v, c.min, c.max, 0, 10, c.step);
        a.checkValue();
        EXPECT_EQ(a.value, c.corrected) << c.v << " step " << c.step;
    }
}

// Ranges the formulas cannot take give finite pixels and a picture whose ticks end.
TEST_F(FloatSliderTest, DegenerateRangesAreGuardedAndStillDraw)
{
    struct Case
    {
        const char* what;
        bool log;
        double smin, smax, v;
    } cases[] = {
        {"no width", false, 5, 5, 5},        {"reversed", false, 10, 0, 3},   {"logarithmic below 0", true, -1, 10, 2},
        {"logarithmic ends at 0", true, 0, 0, 0}, {"logarithmic, equal logarithms", true, 0, 1, 0.5},
        {"logarithmic, value 0", true, 1, 100, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GuiHostDialog d(ID_FLOAT_SLIDER_GUI);
        ZizuzaFloatSlider* s = open(d, c.v, -100, 100, c.smin, c.smax, 0.01, c.log);
        ASSERT_NE(s, nullptr);
        // 0 and -1 have no finite logarithm, so the logarithmic cases need a guard before the
        // result becomes a pixel. The way back below is looser: it refuses NaN but lets infinity
        // pass.
        for (double v : {c.v, c.smin, c.smax, 0.0, -1.0})
            EXPECT_TRUE(std::isfinite(s->area.val2Pos(v))) << v;
        for (double x : {0.0, 2.0, 50.0})
            EXPECT_FALSE(std::isnan(s->area.pos2Val(x))) << x;
        // Saving runs the drawing code, where a tick loop without an end would hang the test. The
        // image is not compared with anything, and each case writes to the same name.
        EXPECT_TRUE(d.HostSavePng(session->root() + Filename("degenerate.png")));
    }
}

TEST_F(FloatSliderTest, NumberFieldShowsTrimmedTexts)
{
    GuiHostDialog d(ID_FLOAT_SLIDER_GUI);
    ZizuzaFloatSlider* s = open(d, 0, -10, 10, -10, 10, 0.01);
    ASSERT_NE(s, nullptr);
    // Trailing zeros go but the decimal point stays, so 2.0 shows as "2.". Exact zero is plain
    // "0", while 1e-7, too small for the digits shown, still leaves "0.".
    for (const auto& t : std::vector<std::pair<double, std::string>> {{0.0, "0"}, {1.5, "1.5"}, {2.0, "2."}, {-0.25, "-0.25"}, {1e-7, "0."}})
    {
        s->setVal(t.first);
        String shown;
        s->GetString(SLIDER_NUMBER, shown);
        EXPECT_EQ(shown.GetStdString(), t.second) << t.first;
    }
    EXPECT_EQ(tickLabel(1.0001, 0).GetStdString(), " 1") << "\"%2.0f\" pads to two places";
    // 12.25 is exact in binary and so a true tie, which goes to the even digit: 12.2, not 12.3.
    EXPECT_EQ(tickLabel(12.25, 1).GetStdString(), "12.2");
}

// A notch moves one step (a tenth with Alt) when the slider range holds fewer than 100 steps,
// else ten steps (one with Alt); each notch tells the dialog.
TEST_F(FloatSliderTest, WheelNotchesMoveByTheStepsOfTheRange)
{
    // 0..10 in steps of 0.5 holds 20 steps, so a notch moves 0.5, or 0.05 with Alt. 0..100 in
    // steps of 0.1 holds 1000, so it moves 1.0, or 0.1 with Alt. Only the sign of delta counts: -3
    // moves as far as a full -120 would.
    struct Case
    {
        double smax, step;
        Int32 delta, qualifier;
        double moved;
    } cases[] = {
        {10, 0.5, 120, 0, 0.5}, {10, 0.5, 120, QALT, 0.05}, {10, 0.5, -120, 0, -0.5},
        {100, 0.1, 120, 0, 1.0}, {100, 0.1, 120, QALT, 0.1}, {100, 0.1, -3, QALT, -0.1},
    };
    for (const Case& c : cases)
    {
        GuiHostDialog d(ID_FLOAT_SLIDER_GUI);
        ZizuzaFloatSlider* s = open(d, 5, 0, 100, 0, c.smax, c.step);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(session->sendInput(*s, SLIDER_AREA, BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, c.delta, 10, 5, c.qualifier));
        EXPECT_NEAR(s->area.value, 5 + c.moved, 1e-12) << c.smax << " " << c.step << " " << c.delta << " " << c.qualifier;
        // The dialog is new for each case, so a single entry also shows that open() filled the
        // slider without sending a message.
        ASSERT_EQ(d.values.size(), 1u);
        EXPECT_NEAR(d.values[0].GetFloat(), 5 + c.moved, 1e-12);
    }
}

// A press jumps to its point and tells the dialog once; a release without movement tells it
// nothing more; with Alt the value waits for the pointer and then follows at a tenth.
TEST_F(FloatSliderTest, PressesDragsAndReleasesTellTheDialogOfRealChanges)
{
    GuiHostDialog d(ID_FLOAT_SLIDER_GUI);
    ZizuzaFloatSlider* s = open(d, 2, 0, 100, 0, 10, 0.01);
    ASSERT_NE(s, nullptr);
    // The area less its margins 2 and 5. More than 50 pixels keep half + 20 on the track: with 51,
    // half is 27, the moved pointer 47 and the track's end 53.
    const Int32 track = s->area.areaWidth - 7;
    ASSERT_GT(track, 50);
    const Int32 half = 2 + track / 2;
    ASSERT_TRUE(session->playGesture(*s, SLIDER_AREA, BFM_INPUT_MOUSELEFT, {{half, 5}, {half, 5}}));
    ASSERT_EQ(d.values.size(), 1u) << "a release without movement sends no second message";
    EXPECT_NEAR(d.values[0].GetFloat(), s->area.pos2Val(half), 0.01);
    EXPECT_NEAR(s->value, d.values[0].GetFloat(), 1e-12) << "the GUI keeps what its area sent";

    d.values.clear();
    // The first gesture left the marker at half, the point from which the fine drag is measured.
    // Clearing the list keeps the earlier message out of the next count.
    const double start = s->area.value;
    ASSERT_TRUE(session->playGesture(*s, SLIDER_AREA, BFM_INPUT_MOUSELEFT, {{half, 5}, {half + 20, 5}}, QALT));
    ASSERT_EQ(d.values.size(), 1u) << "the fine press changes nothing until the pointer moves";
    EXPECT_NEAR(d.values[0].GetFloat(), s->area.pos2Val(half + 2), 0.01) << "a tenth of 20 pixels from the marker";
    EXPECT_GT(d.values[0].GetFloat(), start);

    d.values.clear();
    // -50 maps below 0 and is cut off there. The second point maps beyond the slider maximum of
    // 10, where only the value maximum of 100 limits it.
    ASSERT_TRUE(session->playGesture(*s, SLIDER_AREA, BFM_INPUT_MOUSELEFT, {{-50, 5}, {s->area.areaWidth + 400, 5}}));
    ASSERT_EQ(d.values.size(), 2u);
    EXPECT_EQ(d.values[0].GetFloat(), 0.0) << "clamped to the minimum";
    EXPECT_GT(d.values[1].GetFloat(), 10.0) << "past the track's end, inside the value range";
    EXPECT_LE(d.values[1].GetFloat(), 100.0);
}

// The user types into the number field: the area takes the value and the dialog hears it.
TEST_F(FloatSliderTest, TypedValuesReachTheAreaAndTheDialog)
{
    GuiHostDialog d(ID_FLOAT_SLIDER_GUI);
    ZizuzaFloatSlider* s = open(d, 2, 0, 100, 0, 10, 0.01);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(session->setGadget(*s, SLIDER_NUMBER, GeData(Float(7.5))));
    EXPECT_EQ(s->area.value, 7.5);
    ASSERT_EQ(d.values.size(), 1u);
    EXPECT_EQ(d.values[0].GetFloat(), 7.5);
    EXPECT_EQ(s->GetData().GetValue().GetFloat(), 7.5);
    EXPECT_TRUE(d.SetFloat(GuiHostDialog::kGadget, 3.25)) << "a value set from outside";
    EXPECT_EQ(s->area.value, 3.25);
    EXPECT_EQ(d.values.size(), 1u) << "a value set from outside tells nobody";
}

// The own style and the host-like style of one slider, and the host's own slider in the layout
// of the third style.
TEST_F(FloatSliderTest, StylesMatchTheirGoldens)
{
    for (const auto& style : std::vector<std::pair<Int32, std::string>> {{SLIDERSTYLE_OWN, "slider_own.png"}, {SLIDERSTYLE_HOST_LIKE, "slider_host_like.png"}})
    {
        // Set before open(), because the style decides which gadgets the layout creates: under
        // SLIDERSTYLE_HOST below there is no SLIDER_AREA at all.
        SLIDERMODE = style.first;
        GuiHostDialog d(ID_FLOAT_SLIDER_GUI);
        ZizuzaFloatSlider* s = open(d, 6.5, 0, 10, 0, 10, 0.01);
        ASSERT_NE(s, nullptr);
        const Filename png = session->root() + Filename(style.second.c_str());
        ASSERT_TRUE(d.HostSavePng(png));
        EXPECT_TRUE(matchesGolden(png, style.second));
    }
    SLIDERMODE = SLIDERSTYLE_HOST;
    GuiHostDialog d(ID_FLOAT_SLIDER_GUI);
    ASSERT_NE(open(d, 1, 0, 10, 0, 10, 0.01), nullptr);
    ZizuzaFloatSlider* s = d.gui<ZizuzaFloatSlider>();
    EXPECT_EQ(s->HostGadget(SLIDER_NUMBER)->kind, GadgetKind::EditSlider);
    EXPECT_EQ(s->HostGadget(SLIDER_AREA), nullptr);
}

// The marker at the slider maximum is red in the own style and orange in the host-like one.
TEST_F(FloatSliderTest, MarkerAtTheSliderMaximumTakesEachStylesColour)
{
    struct Case
    {
        Int32 style;
        std::vector<int> rgb;
    } cases[] = {{SLIDERSTYLE_OWN, {255, 0, 0}}, {SLIDERSTYLE_HOST_LIKE, {255, 178, 0}}};
    for (const Case& c : cases)
    {
        SLIDERMODE = c.style;
        GuiHostDialog d(ID_FLOAT_SLIDER_GUI);
        ZizuzaFloatSlider* s = open(d, 10, 0, 10, 0, 10, 0.01);
        ASSERT_NE(s, nullptr);
        const std::unique_ptr<HostCanvas> picture = d.HostPaint();
        const HostRect area = s->area.HostRectInWindow();
        // The picture covers the window, so the area's own offset is added to the marker position.
        // The host-like marker is sampled one pixel further left.
        const Int32 marker = area.x + s->area.markerPos() - (c.style == SLIDERSTYLE_OWN ? 0 : 1);
        int px[4];
        picture->pixel(marker, area.y + area.h / 2, px);
        EXPECT_NEAR(px[0], c.rgb[0], 2) << c.style;
        EXPECT_NEAR(px[1], c.rgb[1], 2) << c.style;
        EXPECT_NEAR(px[2], c.rgb[2], 2) << c.style;
    }
}

TEST_F(FloatSliderTest, RegistrationOffersItsPropertiesAndRefusesASecondLibrary)
{
    const PluginEntry* gui = FindPluginOfKind(ID_FLOAT_SLIDER_GUI, PluginKind::CustomGui);
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->name.GetStdString(), "ZizuzaFloatSlider");
    EXPECT_EQ(gui->info, 0);
    CustomGuiData* data = gui->customGui;
    EXPECT_STREQ(data->GetResourceSym(), "RVLNSLIDER");
    std::vector<std::tuple<Int32, Int32, std::string>> properties;
    // An entry of type 0 ends the table. The vectors compare in order, so moving a property fails
    // the test just as changing one does.
    for (CustomProperty* p = data->GetProperties(); p->type != 0; ++p)
        properties.emplace_back(p->type, p->id, p->ident);
    EXPECT_EQ(properties, (std::vector<std::tuple<Int32, Int32, std::string>> {{3, 5, "MIN"}, {3, 6, "MAX"}, {3, 16, "DEFAULT"}, {3, 9, "STEP"},
                                                                                {3, 27, "MINSLIDER"}, {3, 28, "MAXSLIDER"}, {2, 1129, "LOGARITMIC"},
                                                                                {2, 12, "UNIT"}}));
    Int32* types = nullptr;
    ASSERT_EQ(data->GetResourceDataType(types), 1);
    EXPECT_EQ(types[0], DA_REAL);
    BaseContainer defaults;
    ASSERT_TRUE(data->GetDefaultProperties(&defaults));
    EXPECT_EQ(defaults.GetFloat(6), 1.0);
    EXPECT_EQ(defaults.GetFloat(9), 0.01);
    EXPECT_TRUE(defaults.GetBool(24));
    // The fallback passed is true, so reading false proves that the entry is stored and not merely
    // absent.
    EXPECT_FALSE(defaults.GetBool(15, true));

    // A slider made from description properties reads them, the slider range from the value
    // range when absent.
    BaseContainer settings;
    // 5, 6 and 1129 are MIN, MAX and LOGARITMIC in the table above. MINSLIDER (27) and MAXSLIDER
    // (28) stay unset, so the slider range becomes -1..4.
    settings.SetFloat(5, -1.0);
    settings.SetFloat(6, 4.0);
    settings.SetInt32(1129, 1);
    iCustomGui* made = data->Alloc(settings);
    auto* slider = dynamic_cast<ZizuzaFloatSlider*>(made);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->sliderMinimum, -1.0);
    EXPECT_EQ(slider->sliderMaximum, 4.0);
    EXPECT_TRUE(slider->area.logarithmic);
    data->Free(made, made);

    EXPECT_FALSE(RegisterFloatSlider()) << "the library is installed already";
}

} // namespace plugintest
