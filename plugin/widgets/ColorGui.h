// The plug-in's colour GUI for colour parameters (host vectors, linear RGB): either a swatch, an
// RGB/HSV pop-up and three component rows drawn with gradients, or the host's colour chooser,
// by the process-wide colour GUI type. Descriptions name it "ZIZUZA_COLORGUI". Main thread.
#pragma once

#include "c4d.h"
#include "widgets/FloatSlider.h"

enum : Int32 {
    ID_COLOR_GUI = 1029945,
    COLORGUI_SWATCH = 1000,
    COLORGUI_FIRST_SLIDER = 1001,
    COLORGUI_FIRST_LABEL = 1004,
    COLORGUI_FIRST_NUMBER = 1007,
    COLORGUI_MODE_POPUP = 1010,
    COLORGUI_GROUP = 1012,
    COLORGUI_SWATCH_GROUP = 1013,
    COLORGUI_ROWS_GROUP = 1014,
    // The component modes of the pop-up.
    COLORGUI_RGB = 1,
    COLORGUI_HSV = 2,
    // Colour GUI types (COLORGUIMODE).
    COLORGUITYPE_OWN = 1,
    COLORGUITYPE_HOST = 2,
    // Channels of a component slider.
    COLORCHANNEL_RED = 1,
    COLORCHANNEL_GREEN = 2,
    COLORCHANNEL_BLUE = 3,
    COLORCHANNEL_HUE = 5,
    COLORCHANNEL_SATURATION = 6,
    COLORCHANNEL_VALUE = 7,
    // The flush of the pending engine changes during a render, sent synchronously.
    MSG_COLOR_FLUSH_CHANGES = 18009,
};

// A component slider: the float slider's mapping and input, a gradient track of its channel.
class ColorSliderArea : public SliderArea
{
public:
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    void SetMod(Int32 newChannel);
    double getValue() const { return value; }
};

class ZizuzaColorGui : public iCustomGui
{
public:
    ZizuzaColorGui(const BaseContainer& settings, CustomGuiData* plugin) : iCustomGui(settings, plugin) {}

    Bool CreateLayout() override;
    Bool InitValues() override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;
    Bool SetDefaultForResEdit() override;
    Bool SetData(const TriState<GeData>& data) override;
    TriState<GeData> GetData() const override;
    Bool SupportLayoutSwitch() override { return true; }

    void colorToSliders(const Vector64& colour);
    void slidersValuesToParam() const;
    void setTitles();
    void SetNumericEditValue(Int32 gadget, double v);

    // The component mode that every colour GUI shows at its next layout or value: 1 RGB, 2 HSV.
    static Int32 mode;

    double components[3] = {0.0, 0.0, 0.0};
    mutable Vector64 color;
    ColorSliderArea areas[3];

private:
    void sendUpdateMessage();
    void SendValueChanged(const BaseContainer& msg);
    // The mode this GUI's sliders were set in: another GUI's switch leaves how this one reads them.
    Int32 slidersMode_ = COLORGUI_RGB;
};

class ZizuzaColorGuiData : public CustomGuiData
{
public:
    Int32 GetId() override { return ID_COLOR_GUI; }
    iCustomGui* Alloc(const BaseContainer& settings) override;
    void Free(iCustomGui* dialog, void* object) override;
    const char* GetResourceSym() override { return "ZIZUZA_COLORGUI"; }
    Int32 GetResourceDataType(Int32*& table) override;
};

// Loads the gradient images, installs the library block and registers the GUI; true only when
// both the installation and the registration succeeded.
Bool RegisterZizuzaColorGui();
// At the plug-in's end.
void FreeSliderImages();
// The gradient of a channel, null for one without (and before the images were loaded).
BaseBitmap* sliderImage(Int32 channel);
