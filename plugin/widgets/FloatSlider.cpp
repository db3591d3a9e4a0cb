/*
 * Shows one float as a number field and a drawn track, and keeps the two in step. Mouse and wheel
 * input reaches SliderArea, which works out a new value, corrects it with checkValue and sends an
 * action message; ZizuzaFloatSlider::Command takes that message, refreshes the field and reports
 * to the parent under its own id. Values given through setValue update field and track without an
 * action message. The GUI and its area each hold the ranges and the step, so a change must reach
 * both.
 */
#include "FloatSlider.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/MyPrefs.h"

namespace {

constexpr Int32 kMinWidth = 32;
constexpr Int32 kMinHeight = 8;
constexpr double kFineFactor = 0.1;
// The logarithmic scale's left end when the slider starts at 0.
constexpr double kLogZero = 0.0001;
constexpr Int32 kLabelFontSize = 8;
constexpr Int32 kDragPauseMs = 50;

// Truncation toward zero into the pixel range; NaN gives 0.
Int32 pixel(double v)
{
    // NaN is the one value unequal to itself. It has to be caught first, since the cast below has
    // no defined result for it.
    if (!(v == v))
        return 0;
    // Clamped while still a double, because converting a value outside the integer's range is
    // undefined. 2.9 gives 2 and -2.9 gives -2.
    return Int32(std::clamp(v, double(std::numeric_limits<Int32>::min()), double(std::numeric_limits<Int32>::max())));
}

CustomProperty kSliderProperties[] = {
    {3, SLIDER_SETTING_MIN, "MIN"},
    {3, SLIDER_SETTING_MAX, "MAX"},
    {3, SLIDER_SETTING_DEFAULT, "DEFAULT"},
    {3, SLIDER_SETTING_STEP, "STEP"},
    {3, SLIDER_SETTING_SLIDER_MIN, "MINSLIDER"},
    {3, SLIDER_SETTING_SLIDER_MAX, "MAXSLIDER"},
    {2, SLIDER_SETTING_LOGARITHMIC, "LOGARITMIC"},
    {2, SLIDER_SETTING_UNIT, "UNIT"},
    {0, 0, nullptr},
};

Int32 kFloatType[] = {DA_REAL};

} // namespace

String tickLabel(double v, Int32 decimals)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
    // The field width of 2 pads with spaces in front.
    if (s.size() < 2)
        s.insert(0, 2 - s.size(), ' ');
    return String(s);
}

Int32 linearTickDecimals(const std::vector<double>& ticks)
{
    constexpr Int32 kMostDecimals = 6;
    // Only neighbours are compared. Ticks 0, 0.01 and 0.02 start with "0.0" twice at one decimal
    // and differ at two, so 2 is returned. An empty list or a single tick gives 1.
    for (Int32 decimals = 1; decimals < kMostDecimals; ++decimals)
    {
        bool apart = true;
        for (size_t i = 1; i < ticks.size() && apart; ++i)
            apart = tickLabel(ticks[i - 1], decimals).GetStdString() != tickLabel(ticks[i], decimals).GetStdString();
        if (apart)
            return decimals;
    }
    return kMostDecimals;
}

Int32 logTickDecimals(double v)
{
    if (!(v > 0.0) || v >= 1.0)
        return 0;
    // For 0.05 the negated logarithm is about 1.3, which rounds up to 2 decimals.
    return Int32(std::clamp(std::ceil(-std::log10(v)), 1.0, 6.0));
}

std::vector<TickLabel> placeTickLabels(const std::vector<std::pair<Int32, String>>& ticks, Int32 areaWidth,
                                       const std::function<Int32(const String&)>& widthOf)
{
    // Room kept between two labels, so that their digits do not run together.
    constexpr Int32 kLabelGap = 4;
    std::vector<TickLabel> placed;
    if (ticks.empty())
        return placed;
    const auto at = [&](const std::pair<Int32, String>& tick) {
        const Int32 w = widthOf(tick.second);
        // Centres the label, then pushes it inside: with width 20 at x 95 in an area of 100 the
        // left edge moves from 85 to 80. A label wider than the area starts at 0.
        return TickLabel {std::max(0, std::min(tick.first - w / 2, areaWidth - w)), tick.second};
    };
    const TickLabel last = at(ticks.back());
    placed.push_back(at(ticks.front()));
    Int32 right = placed.back().left + widthOf(placed.back().text);
    for (size_t i = 1; i + 1 < ticks.size(); ++i)
    {
        const TickLabel label = at(ticks[i]);
        const Int32 end = label.left + widthOf(label.text);
        if (label.left >= right + kLabelGap && end + kLabelGap <= last.left)
        {
            placed.push_back(label);
            right = end;
        }
    }
    // Inner labels already keep their distance from the last one, so this can fail only when the
    // first label itself reaches too far; then the first stands alone.
    if (ticks.size() > 1 && last.left >= right + kLabelGap)
        placed.push_back(last);
    return placed;
}

String sliderNumberText(double v)
{
    if (v == 0.0)
        return String("0");
    std::string s = String::FloatToString(v, -1, 6).GetStdString();
    // The point ends the cutting, so zeros in front of it stay: "10.000000" becomes "10." and
    // "2.500000" becomes "2.5".
    while (s.size() > 1 && s.back() == '0')
        s.pop_back();
    return String(s);
}

Bool SliderArea::GetMinSize(Int32& w, Int32& h)
{
    w = kMinWidth;
    h = kMinHeight;
    return true;
}

void SliderArea::Sized(Int32 w, Int32 h)
{
    areaWidth = w;
    areaHeight = h;
    Redraw();
}

void SliderArea::setValue(double v, double min, double max, double sliderMin, double sliderMax, double s)
{
    value = v;
    minimum = min;
    maximum = max;
    sliderMinimum = sliderMin;
    sliderMaximum = sliderMax;
    step = s;
}

void SliderArea::checkValue()
{
    // A step of 1 turns 2.7 into 2; pixel serves here as truncation toward zero. A step of 0.5
    // leaves a remainder, so the fraction stays.
    if (std::fmod(step, 1.0) == 0.0)
        value = pixel(value);
    if (minimum > value)
        value = minimum;
    if (value > maximum)
        value = maximum;
}

// The ends may already be written when false comes back, so callers use them only on true. The
// negated comparisons refuse NaN, and the last test refuses equal or reversed ends.
bool SliderArea::logEnds(double& lo, double& hi) const
{
    if (!logarithmic || !(sliderMinimum >= 0.0) || !(sliderMaximum > 0.0))
        return false;
    lo = sliderMinimum == 0.0 ? kLogZero : std::log(sliderMinimum);
    hi = std::log(sliderMaximum);
    return hi > lo && areaWidth > 0;
}

// Must stay the inverse of pos2Val: both take the full area width on the logarithmic scale and the
// width less the margins on the linear one. With width 107, margins 2 and 5 and a linear range of
// 0 to 10, value 5 lies at 100 / 10 * 5 + 2 = 52, and pixel 52 gives 5 again.
double SliderArea::val2Pos(double v) const
{
    double lo = 0.0, hi = 0.0;
    if (logEnds(lo, hi))
        return v > 0.0 ? areaWidth / (hi - lo) * (std::log(v) - lo) + leftMargin : leftMargin;
    const double track = areaWidth - leftMargin - rightMargin;
    const double range = sliderMaximum - sliderMinimum;
    if (!(track > 0.0) || range == 0.0 || !std::isfinite(range))
        return leftMargin;
    return track / range * (v - sliderMinimum) + leftMargin;
}

// Positions off the track are extrapolated, not held at its ends. A drag can therefore leave the
// slider range until checkValue stops it at minimum or maximum.
double SliderArea::pos2Val(double x) const
{
    double lo = 0.0, hi = 0.0;
    if (logEnds(lo, hi))
        return std::exp((x - leftMargin) / (areaWidth / (hi - lo)) + lo);
    const double track = areaWidth - leftMargin - rightMargin;
    const double range = sliderMaximum - sliderMinimum;
    if (!(track > 0.0) || range == 0.0 || !std::isfinite(range))
        return sliderMinimum;
    return range / track * (x - leftMargin) + sliderMinimum;
}

Int32 SliderArea::markerPos() const
{
    return pixel(value >= sliderMaximum ? val2Pos(sliderMaximum) : val2Pos(value));
}

std::vector<double> SliderArea::linearTicks(Int32 intervals) const
{
    // Counted rather than summed: a range of no width has one tick, a reversed one none.
    std::vector<double> ticks;
    const double d = (sliderMaximum - sliderMinimum) / intervals;
    for (Int32 i = 0; i <= intervals; ++i)
    {
        const double v = sliderMinimum + i * d;
        if (!(v <= sliderMaximum))
            break;
        ticks.push_back(v);
        if (d == 0.0)
            break;
    }
    return ticks;
}

// Measures with one decimal, whatever the labels are later drawn with, and in the map's current
// font, which has to be set before the call.
Int32 SliderArea::getTicksTextLen(GeClipMap& map, Int32 intervals) const
{
    Int32 width = 0;
    for (double v : linearTicks(intervals))
        width += map.GetTextWidth(tickLabel(v, 1));
    return width;
}

void SliderArea::sendAreaUpdatedMesagge()
{
    // An unchanged value returns before Redraw as well, so a drag held against a limit neither
    // reports nor repaints.
    if (value == lastSentValue)
        return;
    BaseContainer action(BFM_ACTION);
    action.SetInt32(BFM_ACTION_ID, SLIDER_AREA);
    action.SetFloat(BFM_ACTION_VALUE, value);
    action.SetInt32(SLIDER_ACTION_DRAG, 1);
    SendParentMessage(action);
    Redraw();
    lastSentValue = value;
}

Bool SliderArea::InputEvent(const BaseContainer& msg)
{
    if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE)
        return false;
    Int32 x = pixel(msg.GetFloat(BFM_INPUT_X));
    Int32 y = pixel(msg.GetFloat(BFM_INPUT_Y));
    Global2Local(&x, &y);
    switch (msg.GetInt32(BFM_INPUT_CHANNEL))
    {
    case BFM_INPUT_MOUSELEFT:
        leftButton(x);
        return true;
    case BFM_INPUT_MOUSEWHEEL:
        wheel(msg.GetInt32(BFM_INPUT_VALUE), (msg.GetInt32(BFM_INPUT_QUALIFIER) & QALT) != 0);
        return true;
    default:
        return false;
    }
}

// Runs the whole drag: it polls the button and returns only after release, sending each changed
// value on the way. pressedX serves only to tell whether the pointer has moved yet.
void SliderArea::leftButton(Int32 pressedX)
{
    BaseContainer state;
    GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state);
    Int32 anchor = pixel(state.GetFloat(BFM_INPUT_X));
    Int32 unusedY = 0;
    Global2Local(&anchor, &unusedY);
    const double start = value;
    BaseContainer keys;
    GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL_QUALIFIERS, keys);
    const bool fine = (keys.GetInt32(BFM_INPUT_QUALIFIER) & QALT) != 0;
    // Fine mode moves at a tenth of the pointer's speed from the marker; otherwise the value
    // jumps to the pressed point.
    if (fine)
        anchor = pixel(val2Pos(start));
    else
    {
        value = pos2Val(anchor);
        checkValue();
    }
    sendAreaUpdatedMesagge();
    Int32 lastX = pressedX;
    while (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state) && state.GetInt32(BFM_INPUT_VALUE) != 0)
    {
        Int32 x = pixel(state.GetFloat(BFM_INPUT_X));
        Int32 y = pixel(state.GetFloat(BFM_INPUT_Y));
        Global2Local(&x, &y);
        if (fine)
            anchor = pixel(val2Pos(start));
        if (x == lastX)
        {
            // While the pointer rests the live viewer shows the newest image.
            GeSyncMessage(MSG_SLIDER_REFRESH_VIEW, 0, 0, 0);
            GeSleep(kDragPauseMs);
            continue;
        }
        // Without fine mode the anchor cancels out and leaves x. In fine mode, with the marker at
        // 52 and the pointer at 72, the position is 52 + 0.1 * 20 = 54.
        value = pos2Val(anchor + (fine ? kFineFactor : 1.0) * (x - anchor));
        checkValue();
        lastX = x;
        sendAreaUpdatedMesagge();
    }
    sendAreaUpdatedMesagge();
    EventAdd();
}

void SliderArea::wheel(Int32 delta, bool fine)
{
    const double direction = delta < 0 ? -1.0 : 1.0;
    const double steps = (sliderMaximum - sliderMinimum) / step;
    // A slider from 0 to 1 with step 0.1 has 10 steps, so a notch moves 10 * 0.01 = 0.1, and 0.01
    // with Alt. From 100 steps on, a notch is ten full steps and Alt makes it one.
    const double increment = steps < 100.0 ? 0.1 * step : step;
    value += (fine ? 1.0 : 10.0) * increment * direction;
    checkValue();
    sendAreaUpdatedMesagge();
}

void SliderArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&)
{
    OffScreenOn();
    SetClippingRegion(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    if (SLIDERMODE & (SLIDERSTYLE_HOST_LIKE | SLIDERSTYLE_HOST))
        DrawC4DStyle(x1, y1, x2, y2);
    else
        drawOwnStyle(x1, y1, x2, y2);
}

// Composes the picture in a clip map and copies it to the area in one go. When no map can be set
// up, nothing is drawn.
void SliderArea::drawOwnStyle(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    const Int32 mid = pixel(y1 + 0.5 * (y2 - y1));
    GeClipMap* map = GeClipMap::Alloc();
    if (map == nullptr || map->Init(areaWidth, pixel(areaHeight), 24) != IMAGERESULT_OK)
    {
        GeClipMap::Free(map);
        return;
    }
    map->BeginDraw();
    map->SetDrawMode(GE_CM_DRAWMODE_COPY, 255);
    map->SetColor(71, 71, 71);
    map->FillRect(x1, y1, x2, y2);
    const Int32 p = markerPos();
    map->SetColor(128, 128, 128);
    map->FillRect(leftMargin, y1, p, mid);
    BaseContainer font;
    GeClipMap::GetDefaultFont(0, &font);
    map->SetFont(&font, kLabelFontSize);
    map->SetColor(0, 41, 41);
    map->Rect(pixel(val2Pos(sliderMinimum)), mid, pixel(val2Pos(sliderMaximum)), mid + 1);

    map->SetColor(111, 111, 111);
    // Every tick gets its line; its label only where it reads apart from the others and whole
    // inside the area: eleven logarithmic labels on a short track ran into one another, and the
    // last one ran off the track's end.
    std::vector<std::pair<Int32, String>> labels;
    // The small tolerance keeps the end's own label, since taking the exponential of a logarithm
    // may land just above sliderMaximum.
    const auto tick = [&](double v, Int32 decimals) {
        const Int32 x = pixel(val2Pos(v));
        map->Line(x, mid - 3, x, mid);
        // The logarithmic scale's ticks run one step past its end, off the area.
        if (v <= sliderMaximum * (1.0 + 1e-9))
            labels.emplace_back(x, tickLabel(v, decimals));
    };
    double lo = 0.0, hi = 0.0;
    if (logEnds(lo, hi))
    {
        // Equal steps between logarithms put the ticks at equal pixel distances; from 1 to 100
        // each value is about 1.58 times the one before.
        const double d = (hi - lo) / 10.0;
        for (Int32 i = 0; i <= 11 && lo + i * d <= hi + d; ++i)
            tick(std::exp(lo + i * d), logTickDecimals(std::exp(lo + i * d)));
    }
    else
    {
        // Thins the scale while its labels would take more than two thirds of the area: 80 pixels
        // of text count as 120, too wide for 100, so 5 intervals are tried, and 2 if those are too
        // wide as well.
        Int32 intervals = 10;
        if (1.5 * getTicksTextLen(*map, intervals) > areaWidth)
            intervals = 5;
        if (1.5 * getTicksTextLen(*map, intervals) > areaWidth)
            intervals = 2;
        const std::vector<double> ticks = linearTicks(intervals);
        const Int32 decimals = linearTickDecimals(ticks);
        for (double v : ticks)
            tick(v, decimals);
    }
    for (const TickLabel& label : placeTickLabels(labels, areaWidth, [&](const String& text) { return map->GetTextWidth(text); }))
        map->TextAt(label.left, y2 - 8, label.text);

    if (value >= sliderMaximum)
        map->SetColor(255, 0, 0);
    else
        map->SetColor(255, 170, 0);
    map->FillRect(p, y1, p + 1, y2);
    map->EndDraw();
    // The bitmap belongs to the clip map, so it is drawn before the map is freed.
    BaseBitmap* picture = map->GetBitmap();
    DrawBitmap(picture, 0, 0, picture->GetBw(), picture->GetBh(), 0, 0, picture->GetBw(), picture->GetBh(), 1);
    GeClipMap::Free(map);
}

void SliderArea::DrawC4DStyle(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    const Int32 p = markerPos();
    DrawSetPen(COLOR_BG);
    DrawRectangle(x1, y1, x2, y2);
    DrawBorder(16, x1, y1 + 1, x2, y2 - 2);
    DrawSetPen(COLOR_BAR);
    DrawRectangle(x1 + leftMargin, y1 + 3, p, y2 - 4);
    DrawSetPen(value > sliderMaximum ? Vector64(1.0, 0.0, 0.0) : Vector64(1.0, 0.7, 0.0));
    DrawRectangle(p - 1, y1 + 3, p, y2 - 4);
}

ZizuzaFloatSlider::ZizuzaFloatSlider(const BaseContainer& guiSettings, CustomGuiData* plugin) : iCustomGui(guiSettings, plugin)
{
    minimum = settings.GetFloat(SLIDER_SETTING_MIN, 0.0);
    maximum = settings.GetFloat(SLIDER_SETTING_MAX, 0.0);
    step = settings.GetFloat(SLIDER_SETTING_STEP, 0.0);
    // The track spans the value range unless it is given its own ends, so minimum and maximum have
    // to be read first.
    sliderMinimum = settings.GetFloat(SLIDER_SETTING_SLIDER_MIN, minimum);
    sliderMaximum = settings.GetFloat(SLIDER_SETTING_SLIDER_MAX, maximum);
    logarithmic = settings.GetInt32(SLIDER_SETTING_LOGARITHMIC, 0);
    unit = settings.GetInt32(SLIDER_SETTING_UNIT, 0);
    area.logarithmic = logarithmic != 0;
}

Bool ZizuzaFloatSlider::CreateLayout()
{
    GroupBegin(SLIDER_GROUP, BFH_SCALEFIT | BFV_SCALE, 2, 1, String(), 0);
    if (SLIDERMODE & SLIDERSTYLE_HOST)
        AddEditSlider(SLIDER_NUMBER, BFH_SCALEFIT | BFV_SCALEFIT);
    else
    {
        AddEditNumberArrows(SLIDER_NUMBER, 0, 72, 12);
        // The track fills what its row leaves; a 200-pixel least width pushed the settings
        // dialog's rows (a 180-pixel label, the number field) past its 400-pixel window.
        AddUserArea(SLIDER_AREA, BFH_SCALEFIT | BFV_SCALEFIT, 100, 12);
        area.channel = 0;
        area.logarithmic = logarithmic != 0;
        AttachUserArea(area, SLIDER_AREA, 4);
    }
    GroupEnd();
    return iCustomGui::CreateLayout();
}

Bool ZizuzaFloatSlider::InitValues()
{
    SetNumericEditValue(value);
    area.setValue(value, minimum, maximum, sliderMinimum, sliderMaximum, step);
    return true;
}

Bool ZizuzaFloatSlider::Command(Int32 gadget, const BaseContainer& msg)
{
    switch (gadget)
    {
    case SLIDER_AREA:
        // The area corrects and redraws itself, so only the field needs this value. In the next
        // case the field is the source, so the area is given the value and redrawn.
        value = msg.GetFloat(BFM_ACTION_VALUE);
        SetNumericEditValue(value);
        sendUpdateMessage();
        return true;
    case SLIDER_NUMBER:
        value = msg.GetFloat(BFM_ACTION_VALUE);
        area.setValue(value, minimum, maximum, sliderMinimum, sliderMaximum, step);
        SetNumericEditValue(value);
        sendUpdateMessage();
        area.Redraw();
        return true;
    default:
        return iCustomGui::Command(gadget, msg);
    }
}

Bool ZizuzaFloatSlider::SetData(const TriState<GeData>& data)
{
    value = data.GetValue().GetFloat();
    setValue(value, minimum, maximum, sliderMinimum, sliderMaximum, step);
    area.Redraw();
    return true;
}

TriState<GeData> ZizuzaFloatSlider::GetData() const
{
    // Seeded with the stored value so that a failed read changes nothing; value is mutable so that
    // this const method can keep what the field holds.
    Float shown = value;
    if (GetFloat(SLIDER_NUMBER, shown))
        value = shown;
    return TriState<GeData>(GeData(Float(value)));
}

void ZizuzaFloatSlider::setValue(double v, double min, double max, double sliderMin, double sliderMax, double s)
{
    value = v;
    minimum = min;
    maximum = max;
    sliderMinimum = sliderMin;
    sliderMaximum = sliderMax;
    step = s;
    area.setValue(v, min, max, sliderMin, sliderMax, s);
    area.Redraw();
    // Comes after the limits and the step are stored, because the field's range is set from those
    // members.
    SetNumericEditValue(v);
}

void ZizuzaFloatSlider::setVal(double v)
{
    setValue(v, minimum, maximum, sliderMinimum, sliderMaximum, step);
}

void ZizuzaFloatSlider::SetLogaritmic(Int32 flag)
{
    // The GUI's own logarithmic stays as created, so a later CreateLayout that builds the area
    // puts it back to that setting.
    area.logarithmic = flag != 0;
}

void ZizuzaFloatSlider::SetNumericEditValue(double v)
{
    // Sets value, range, step and format together. The text below replaces the number's text, so
    // it must come second.
    SetFloat(SLIDER_NUMBER, v, minimum, maximum, step, unit, 0.0, 0.0, true, false);
    // The metre format writes its own text.
    if (unit != FORMAT_METER)
        SetString(SLIDER_NUMBER, sliderNumberText(v));
}

void ZizuzaFloatSlider::sendUpdateMessage()
{
    BaseContainer action(BFM_ACTION);
    // The parent is told this GUI's id, not that of the gadget inside it. The change message goes
    // out only after the action has been sent.
    action.SetInt32(BFM_ACTION_ID, id);
    action.SetFloat(BFM_ACTION_VALUE, value);
    SendParentMessage(action);
    GeSyncMessage(EVMSG_CHANGE, 0, 0, 0);
}

iCustomGui* ZizuzaRealGuiData::Alloc(const BaseContainer& settings)
{
    return new (std::nothrow) ZizuzaFloatSlider(settings, this);
}

void ZizuzaRealGuiData::Free(iCustomGui* dialog, void* object)
{
    if (dialog != nullptr && object != nullptr)
        delete static_cast<ZizuzaFloatSlider*>(dialog);
}

CustomProperty* ZizuzaRealGuiData::GetProperties()
{
    return kSliderProperties;
}

Int32 ZizuzaRealGuiData::GetResourceDataType(Int32*& table)
{
    table = kFloatType;
    return 1;
}

Bool ZizuzaRealGuiData::GetDefaultProperties(BaseContainer* properties)
{
    if (properties == nullptr)
        return false;
    properties->SetInt32(10, 1);
    for (Int32 off : {15, 30})
        properties->SetBool(off, false);
    for (Int32 on : {24, 56, 50, 54})
        properties->SetBool(on, true);
    // No slider range is set here, so a GUI built from these defaults gets a track from 0 to 1
    // through the constructor's fallback.
    properties->SetFloat(SLIDER_SETTING_MIN, 0.0);
    properties->SetFloat(SLIDER_SETTING_MAX, 1.0);
    properties->SetFloat(SLIDER_SETTING_STEP, 0.01);
    return true;
}

Bool RegisterFloatSlider()
{
    static BaseCustomGuiLib library;
    library = BaseCustomGuiLib();
    FillBaseCustomGui(library);
    // Unlike in the xyz GUI's registration, a failed installation stops here and no GUI is
    // registered.
    if (!InstallLibrary(ID_FLOAT_SLIDER_GUI, &library, 1000, sizeof(library)))
        return false;
    return RegisterCustomGuiPlugin(String("ZizuzaFloatSlider"), 0, new ZizuzaRealGuiData());
}
