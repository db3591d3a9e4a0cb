/*
 * Edits one linear RGB colour, either through three component rows of slider and number field or
 * through the host's chooser, as COLORGUIMODE says. The colour enters by SetData, the swatch or an
 * edited row. colorToSliders spreads it over the rows and slidersValuesToParam gathers it again,
 * so with the own sliders the rows are what counts and color is refreshed from them. Edits then go
 * to the parent dialog, carrying the whole colour instead of one component. The RGB/HSV choice and
 * the gradient bitmaps are shared by all colour GUIs, and registration loads the bitmaps.
 */
#include "ColorGui.h"

#include <new>

#include "core/Logging.h"
#include "core/MyPrefs.h"

Int32 ZizuzaColorGui::mode = COLORGUI_RGB;

namespace {

// The gadget ids leave room for exactly three rows: sliders 1001 to 1003, labels 1004 to 1006,
// numbers 1007 to 1009, then the pop-up at 1010. A fourth row would collide with its neighbours.
constexpr Int32 kComponentCount = 3;
constexpr Int32 kTrackHeight = 5;

// The gradients of the red, green, blue and hue sliders, shared by every colour GUI.
struct SliderGradient
{
    Int32 channel;
    const char* file;
};
constexpr SliderGradient kGradients[] = {
    {COLORCHANNEL_RED, "grad-r.png"},
    {COLORCHANNEL_GREEN, "grad-g.png"},
    {COLORCHANNEL_BLUE, "grad-b.png"},
    {COLORCHANNEL_HUE, "grad-h2.png"},
};
// Runs parallel to kGradients: entry i holds the picture of row i there. The loops count by
// kGradients, so both arrays must grow together.
BaseBitmap* gradientImages[4] = {nullptr, nullptr, nullptr, nullptr};

Int32 kColorType[] = {DA_VECTOR};

bool ownSliders()
{
    // Tests the host bit alone, so both 0 and COLORGUITYPE_OWN give the own sliders.
    return (COLORGUIMODE & COLORGUITYPE_HOST) == 0;
}

Vector64 toSrgb(const Vector64& linear)
{
    // The swatch and the chooser hold sRGB while color stays linear: values on their way to the
    // gadget pass here, values coming back pass toLinear.
    return TransformColor(linear, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB);
}

Vector64 toLinear(const Vector64& srgb)
{
    return TransformColor(srgb, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
}

} // namespace

BaseBitmap* sliderImage(Int32 channel)
{
    for (size_t i = 0; i < std::size(kGradients); ++i)
        if (kGradients[i].channel == channel)
            return gradientImages[i];
    // Saturation, value and the initial channel 0 end here, and their tracks show plain
    // background.
    return nullptr;
}

void ColorSliderArea::SetMod(Int32 newChannel)
{
    channel = newChannel;
    Redraw();
}

void ColorSliderArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&)
{
    OffScreenOn();
    SetClippingRegion(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    const Int32 h = y2 - y1 + 1, w = x2 - x1 + 1;
    const Int32 p = markerPos();
    const Int32 mid = Int32(y1 + 0.5 * h);
    // Centres the track in the area. With y1 = 0 and y2 = 11, h is 12, mid is 6 and top is 3 (3.5
    // cut down).
    const Int32 top = Int32(mid - 2.5);
    const Int32 trackWidth = w - rightMargin - leftMargin;
    DrawSetPen(COLOR_BG);
    DrawRectangle(x1, y1, x2, y2);
    DrawBorder(18, x1 + leftMargin - 1, top - 1, x2 - rightMargin + 1, top + kTrackHeight + 1);
    if (BaseBitmap* image = sliderImage(channel))
        DrawBitmap(image, x1 + leftMargin, top, trackWidth, kTrackHeight, 0, 0, image->GetBw(), image->GetBh(), 256);
    // The marker comes after the gradient so that it lies on top of it, one pixel to each side of
    // the value's position.
    DrawSetPen(Vector64(1.0, 0.7, 0.0));
    DrawRectangle(p - 1, top, p + 1, top + kTrackHeight);
}

Bool ZizuzaColorGui::CreateLayout()
{
    // This layout has no rows, which is why colorToSliders and slidersValuesToParam return at once
    // for the host type and leave color as it is.
    if (!ownSliders())
    {
        GroupBegin(COLORGUI_GROUP, BFH_SCALEFIT, 1, 1, String(), 0);
        AddColorChooser(COLORGUI_SWATCH, BFH_SCALEFIT, 40, 32, 9, BaseContainer());
        SetColorField(COLORGUI_SWATCH, toSrgb(color), 1.0, 1.0, 9);
        GroupEnd();
        return true;
    }
    GroupBegin(COLORGUI_GROUP, BFH_SCALEFIT, 2, 1, String(), 0);
    GroupBegin(COLORGUI_SWATCH_GROUP, BFH_FIT, 1, 1, String(), 0);
    AddColorField(COLORGUI_SWATCH, BFH_FIT | BFV_SCALEFIT, 32, 32, 0);
    AddPopupButton(COLORGUI_MODE_POPUP, BFH_FIT | BFV_FIT, 16, 12);
    AddChild(COLORGUI_MODE_POPUP, COLORGUI_RGB, String("RGB"));
    AddChild(COLORGUI_MODE_POPUP, COLORGUI_HSV, String("HSV"));
    GroupEnd();
    GroupBegin(COLORGUI_ROWS_GROUP, BFH_SCALEFIT, 1, 1, String(), 0);
    for (Int32 i = 0; i < kComponentCount; ++i)
    {
        GroupBegin(0, BFH_SCALEFIT | BFV_SCALE, 3, 1, String(), 0);
        AddStaticText(COLORGUI_FIRST_LABEL + i, 0, SizeChr(16), 8, String(), 0);
        AddEditNumberArrows(COLORGUI_FIRST_NUMBER + i, 0, 72, 12);
        AddUserArea(COLORGUI_FIRST_SLIDER + i, BFH_SCALEFIT | BFV_SCALEFIT, 200, 12);
        AttachUserArea(areas[i], COLORGUI_FIRST_SLIDER + i, 4);
        // No gradient yet: colorToSliders below assigns the real channels.
        areas[i].channel = 0;
        areas[i].logarithmic = false;
        GroupEnd();
    }
    // Needs the rows created above, since it writes into their number fields, and must precede
    // setTitles, which reads the slidersMode_ it sets.
    colorToSliders(color);
    setTitles();
    SetColorField(COLORGUI_SWATCH, toSrgb(color), 1.0, 1.0, 8);
    GroupEnd();
    GroupEnd();
    return true;
}

Bool ZizuzaColorGui::InitValues()
{
    slidersValuesToParam();
    return true;
}

void ZizuzaColorGui::colorToSliders(const Vector64& colour)
{
    if (!ownSliders())
        return;
    // Remembers how the rows are filled. Another GUI may change the shared mode later, and reading
    // these values by that mode would turn them into a different colour.
    slidersMode_ = mode;
    const bool hsv = mode == COLORGUI_HSV;
    const Vector64 c = hsv ? RGBToHSV(colour) : colour;
    components[0] = c.x, components[1] = c.y, components[2] = c.z;
    constexpr Int32 kRgbChannels[] = {COLORCHANNEL_RED, COLORCHANNEL_GREEN, COLORCHANNEL_BLUE};
    constexpr Int32 kHsvChannels[] = {COLORCHANNEL_HUE, COLORCHANNEL_SATURATION, COLORCHANNEL_VALUE};
    for (Int32 i = 0; i < kComponentCount; ++i)
    {
        areas[i].SetMod(hsv ? kHsvChannels[i] : kRgbChannels[i]);
        areas[i].setValue(components[i], 0.0, 1.0, 0.0, 1.0, 0.001);
    }
    for (Int32 i = 0; i < kComponentCount; ++i)
        SetNumericEditValue(COLORGUI_FIRST_NUMBER + i, components[i]);
    for (ColorSliderArea& a : areas)
        a.Redraw();
}

void ZizuzaColorGui::slidersValuesToParam() const
{
    if (!ownSliders())
        return;
    // Runs inside the const GetData, hence the mutable color.
    const Vector64 v(areas[0].getValue(), areas[1].getValue(), areas[2].getValue());
    color = slidersMode_ == COLORGUI_HSV ? HSVToRGB(v) : v;
}

void ZizuzaColorGui::setTitles()
{
    static const char* const kRgb[] = {"R", "G", "B"};
    static const char* const kHsv[] = {"H", "S", "V"};
    const char* const* titles = slidersMode_ == COLORGUI_HSV ? kHsv : kRgb;
    for (Int32 i = 0; i < kComponentCount; ++i)
        SetString(COLORGUI_FIRST_LABEL + i, String(titles[i]));
}

void ZizuzaColorGui::SetNumericEditValue(Int32 gadget, double v)
{
    SetFloat(gadget, v, 0.0, 1.0, 0.001, FORMAT_FLOAT, 0.0, 0.0, false, false);
    // Replaces the text after the number is set, so the field shows the form that sliderNumberText
    // gives.
    SetString(gadget, sliderNumberText(v));
}

void ZizuzaColorGui::sendUpdateMessage()
{
    // With the own sliders this overwrites color from the rows, so a caller with a new colour must
    // put it into the rows first.
    slidersValuesToParam();
    BaseContainer action(BFM_ACTION);
    action.SetInt32(BFM_ACTION_ID, id);
    action.SetVector(BFM_ACTION_VALUE, color);
    SendParentMessage(action);
    GeSyncMessage(EVMSG_CHANGE, 0, 0, 0);
}

void ZizuzaColorGui::SendValueChanged(const BaseContainer& msg)
{
    BaseContainer changed = msg;
    changed.SetInt32(BFM_ACTION_ID, id);
    changed.RemoveData(BFM_ACTION_VALUE);
    // The incoming message holds one component, but the parent expects the parameter's value: id
    // and value are replaced by this GUI's id and the full colour.
    changed.SetData(BFM_ACTION_VALUE, GetData().GetValue());
    SendParentMessage(changed);
    GeSyncMessage(MSG_COLOR_FLUSH_CHANGES, 0, 0, 0);
}

Int32 ZizuzaColorGui::Message(const BaseContainer& msg, BaseContainer& result)
{
    if (msg.GetId() == BFM_ACTION)
    {
        const Int32 sender = msg.GetInt32(BFM_ACTION_ID);
        if (!ownSliders() && sender == COLORGUI_SWATCH)
        {
            Vector64 chosen;
            Float brightness = 1.0;
            // When the chooser gives no colour, the old one stays and nothing is sent.
            if (GetColorField(COLORGUI_SWATCH, chosen, brightness))
            {
                color = toLinear(chosen);
                sendUpdateMessage();
            }
        }
        else if (ownSliders())
        {
            if (sender == COLORGUI_MODE_POPUP)
            {
                // Shows the same colour in the other components. The parent gets no update message
                // from this branch because the colour itself stays.
                mode = msg.GetInt32(BFM_ACTION_VALUE);
                colorToSliders(color);
                setTitles();
            }
            else if (sender == COLORGUI_SWATCH)
            {
                color = toLinear(msg.GetVector(BFM_ACTION_VALUE));
                // Must come before sendUpdateMessage, which would otherwise read the old rows and
                // lose the colour just picked.
                colorToSliders(color);
                sendUpdateMessage();
            }
            else if (sender >= COLORGUI_FIRST_SLIDER && sender < COLORGUI_FIRST_SLIDER + kComponentCount)
                sendUpdateMessage();
        }
    }
    // Handled messages go on to the base class too.
    return iCustomGui::Message(msg, result);
}

Bool ZizuzaColorGui::Command(Int32 gadget, const BaseContainer& msg)
{
    if (gadget >= COLORGUI_FIRST_SLIDER && gadget < COLORGUI_FIRST_SLIDER + kComponentCount)
    {
        // Maps the slider to the number field of its row: slider 1002 gives 1002 - 1001 + 1007 =
        // 1008.
        SetNumericEditValue(gadget - COLORGUI_FIRST_SLIDER + COLORGUI_FIRST_NUMBER, msg.GetFloat(BFM_ACTION_VALUE));
        slidersValuesToParam();
        SendValueChanged(msg);
    }
    else if (gadget >= COLORGUI_FIRST_NUMBER && gadget < COLORGUI_FIRST_NUMBER + kComponentCount)
    {
        ColorSliderArea& area = areas[gadget - COLORGUI_FIRST_NUMBER];
        area.setValue(msg.GetFloat(BFM_ACTION_VALUE), 0.0, 1.0, 0.0, 1.0, 0.001);
        area.Redraw();
        slidersValuesToParam();
        SendValueChanged(msg);
    }
    return true;
}

Bool ZizuzaColorGui::SetDefaultForResEdit()
{
    mode = COLORGUI_RGB;
    info(String("SetDefaultForResEdit"));
    return true;
}

Bool ZizuzaColorGui::SetData(const TriState<GeData>& data)
{
    // Refuses other types before anything is changed, so the current colour survives a wrong
    // value.
    if (data.GetValue().GetType() != GeData::DA_VECTOR_ID)
        return false;
    color = data.GetValue().GetVector();
    SetColorField(COLORGUI_SWATCH, toSrgb(color), 1.0, 1.0, 9);
    colorToSliders(color);
    return true;
}

TriState<GeData> ZizuzaColorGui::GetData() const
{
    // Reads the rows afresh, so the answer includes edits made since the last SetData.
    slidersValuesToParam();
    return TriState<GeData>(GeData(color));
}

iCustomGui* ZizuzaColorGuiData::Alloc(const BaseContainer& settings)
{
    return new (std::nothrow) ZizuzaColorGui(settings, this);
}

void ZizuzaColorGuiData::Free(iCustomGui* dialog, void* object)
{
    if (dialog != nullptr && object != nullptr)
        delete static_cast<ZizuzaColorGui*>(dialog);
}

Int32 ZizuzaColorGuiData::GetResourceDataType(Int32*& table)
{
    // The caller receives a pointer to this table, not a copy, so it has to be static data. The
    // return value is its length.
    table = kColorType;
    return 1;
}

Bool RegisterZizuzaColorGui()
{
    // Static because its address is handed to InstallLibrary and has to stay valid after this
    // function returns.
    static BaseCustomGuiLib library;
    library = BaseCustomGuiLib();
    FillBaseCustomGui(library);
    // Releases the bitmaps of an earlier registration, whose pointers the loop would overwrite.
    FreeSliderImages();
    for (size_t i = 0; i < std::size(kGradients); ++i)
    {
        // A missing image leaves its track without a gradient.
        gradientImages[i] = BaseBitmap::Alloc();
        if (gradientImages[i] == nullptr)
            continue;
        gradientImages[i]->Init(GeGetPluginPath() + Filename("res") + Filename(kGradients[i].file));
        gradientImages[i]->SetColorProfile(ColorProfile::GetDefaultLinearRGB());
    }
    const Bool installed = InstallLibrary(ID_COLOR_GUI, &library, 1000, sizeof(library));
    // Runs even if the installation failed; the results are joined only at the end.
    const Bool registered = RegisterCustomGuiPlugin(String("ZizuzaColorGui"), 0x20000000, new ZizuzaColorGuiData());
    return installed && registered;
}

void FreeSliderImages()
{
    // Iterates by reference so that Free resets the array entries themselves, and sliderImage then
    // answers null.
    for (BaseBitmap*& image : gradientImages)
        BaseBitmap::Free(image);
}
