// The plug-in's float slider: a custom GUI that edits one float as a number field beside a
// slider it draws itself (value bar, ticks and labels, linear or logarithmic). Its slider range
// (the values at the track's ends) is apart from its value range (the values it accepts), so the
// track may cover only the useful part of a wide range. Descriptions name it "RVLNSLIDER"; the
// settings dialog and the xyz GUI add it by its id and drive it through setValue. Main thread.
#pragma once

#include <functional>
#include <vector>

#include "c4d.h"

enum : Int32 {
    ID_FLOAT_SLIDER_GUI = 1030680,
    // Gadgets inside the slider GUI.
    SLIDER_GROUP = 1000,
    SLIDER_NUMBER = 1001,
    SLIDER_AREA = 1002,
    // Settings of the GUI (also the description properties' container ids).
    SLIDER_SETTING_VALUE = 4,
    SLIDER_SETTING_MIN = 5,
    SLIDER_SETTING_MAX = 6,
    SLIDER_SETTING_STEP = 9,
    SLIDER_SETTING_UNIT = 12,
    SLIDER_SETTING_DEFAULT = 16,
    SLIDER_SETTING_SLIDER_MIN = 27,
    SLIDER_SETTING_SLIDER_MAX = 28,
    SLIDER_SETTING_LOGARITHMIC = 1129,
    // An action message of the slider area carries this as 1.
    SLIDER_ACTION_DRAG = 1835361394,  // 'medr'
    // The live viewer refreshes its image while a drag rests (sent synchronously).
    MSG_SLIDER_REFRESH_VIEW = 18023,
};

// Slider styles (SLIDERMODE): the own drawing, a host-like drawing, and the host's own slider.
enum : Int32 { SLIDERSTYLE_OWN = 9, SLIDERSTYLE_HOST_LIKE = 2, SLIDERSTYLE_HOST = 4 };

// The number text of the slider's field: six digits after the point with the trailing zeros
// cut (the point stays: 2 shows as "2."); "0" for 0.
String sliderNumberText(double v);

// The slider a user drags: value to pixel and back, the correction of a new value, the mouse and
// wheel input and the action message to its dialog. The colour GUI's sliders draw differently.
class SliderArea : public GeUserArea
{
public:
    Bool Init() override { return true; }
    Bool GetMinSize(Int32& w, Int32& h) override;
    void Sized(Int32 w, Int32 h) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    Bool InputEvent(const BaseContainer& msg) override;

    // Only stores.
    void setValue(double value, double minimum, double maximum, double sliderMinimum, double sliderMaximum, double step);
    // A whole-number step (0 included) makes the value whole; then the value range clamps it.
    void checkValue();
    // Pixel position of a value, and back. A logarithmic range without logarithms at its ends
    // maps linearly; a track of no width maps every value to its left end and every pixel to its
    // left value; a value the logarithm cannot take sits at the left end.
    double val2Pos(double v) const;
    double pos2Val(double x) const;
    // The summed width of the tick labels for n intervals.
    Int32 getTicksTextLen(GeClipMap& map, Int32 intervals) const;
    // The marker's pixel: the value's, or the track's right end at or above the slider maximum.
    Int32 markerPos() const;
    // The action message to the dialog, only when the value changed since the last one.
    void sendAreaUpdatedMesagge();

    Int32 leftMargin = 2;
    Int32 rightMargin = 5;
    Int32 areaWidth = 32;
    bool logarithmic = false;
    double value = 0.0;
    double lastSentValue = 0.0;
    double areaHeight = 0.0;
    double sliderMinimum = 0.0;
    double sliderMaximum = 1.0;
    double step = 0.01;
    double minimum = 0.0;
    double maximum = 0.0;
    // What the slider shows: 0 a plain value; the colour GUI's components 1 to 3 and 5 to 7.
    Int32 channel = 0;

protected:
    void DrawC4DStyle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);

private:
    void drawOwnStyle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    // The tick values of the linear scale for n intervals, at most n + 1 of them.
    std::vector<double> linearTicks(Int32 intervals) const;
    // The logarithmic scale's ends; false when the range has no logarithms (a linear map then).
    bool logEnds(double& lo, double& hi) const;
    void leftButton(Int32 x);
    void wheel(Int32 delta, bool fine);
};

class ZizuzaFloatSlider : public iCustomGui
{
public:
    ZizuzaFloatSlider(const BaseContainer& settings, CustomGuiData* plugin);

    Bool CreateLayout() override;
    Bool InitValues() override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
    void DestroyWindow() override {}
    Int32 CustomGuiWidth() override { return 32; }
    Int32 CustomGuiHeight() override { return 8; }
    void CustomGuiRedraw() override { area.Redraw(); }
    Bool SetData(const TriState<GeData>& data) override;
    TriState<GeData> GetData() const override;
    Bool SupportLayoutSwitch() override { return false; }

    void setValue(double value, double minimum, double maximum, double sliderMinimum, double sliderMaximum, double step);
    void setVal(double value);
    void SetLogaritmic(Int32 flag);
    void SetNumericEditValue(double v);

    mutable double value = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;
    double sliderMaximum = 0.0;
    double sliderMinimum = 0.0;
    Int32 logarithmic = 0;
    Int32 unit = 0;
    SliderArea area;

private:
    void sendUpdateMessage();
};

class ZizuzaRealGuiData : public CustomGuiData
{
public:
    Int32 GetId() override { return ID_FLOAT_SLIDER_GUI; }
    iCustomGui* Alloc(const BaseContainer& settings) override;
    void Free(iCustomGui* dialog, void* object) override;
    const char* GetResourceSym() override { return "RVLNSLIDER"; }
    CustomProperty* GetProperties() override;
    Int32 GetResourceDataType(Int32*& table) override;
    Bool GetDefaultProperties(BaseContainer* properties) override;
};

// Installs the library block and registers the GUI; false when either fails.
Bool RegisterFloatSlider();

// The text "%2.1f" (or "%2.0f") of a tick label, as the C library prints it, in any locale.
String tickLabel(double v, Int32 decimals);

// The decimals that tell a linear scale's tick values apart: one where one does (the scale's
// own format), more where neighbours would read alike ("0.0 0.0 0.1" for 0 to 0.1), at most 6.
Int32 linearTickDecimals(const std::vector<double>& ticks);
// A logarithmic scale's label decimals for a value: none from 1 on, else as many as reach its
// first significant digit (0.0025 reads "0.003", not "0"), at most 6.
Int32 logTickDecimals(double v);

// A tick label where it is drawn: its left edge and its text.
struct TickLabel
{
    Int32 left;
    String text;
};
// The labels of ticks (each centred at its x) that fit the area: the first and the last always,
// moved inside the area's ends; between them those that keep a gap to their neighbours.
std::vector<TickLabel> placeTickLabels(const std::vector<std::pair<Int32, String>>& ticks, Int32 areaWidth,
                                       const std::function<Int32(const String&)>& widthOf);
