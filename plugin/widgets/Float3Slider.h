// The plug-in's xyz GUI for vector parameters edited as three numbers: three float sliders of
// one range, slider range and scale, reported together as one vector. Descriptions name it
// "ZIZUZA_FLOAT3SLIDER". Main thread.
#pragma once

#include "c4d.h"

enum : Int32 {
    ID_FLOAT3_SLIDER_GUI = 1030909,
    FLOAT3_OUTER_GROUP = 1011,
    FLOAT3_INNER_GROUP = 1012,
    FLOAT3_FIRST_SLIDER = 1001,
};

class ZizuzaFloat3Slider : public iCustomGui
{
public:
    ZizuzaFloat3Slider(const BaseContainer& settings, CustomGuiData* plugin);

    Bool CreateLayout() override;
    Bool InitValues() override;
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;
    Bool SetData(const TriState<GeData>& data) override;
    TriState<GeData> GetData() const override;
    Bool SupportLayoutSwitch() override { return false; }

    mutable double x = 0.0, y = 0.0, z = 0.0;
    double minimum = 0.0, maximum = 0.0;
    // Reaches the sliders only through their creation; their values step by 0.001 after it.
    double step = 0.0;
    double sliderMinimum = 0.0, sliderMaximum = 0.0;
    Int32 logarithmic = 0;

private:
    void giveSliders();
    void sendUpdateMessage();
};

class ZizuzaFloat3GuiData : public CustomGuiData
{
public:
    Int32 GetId() override { return ID_FLOAT3_SLIDER_GUI; }
    iCustomGui* Alloc(const BaseContainer& settings) override;
    void Free(iCustomGui* dialog, void* object) override;
    const char* GetResourceSym() override { return "ZIZUZA_FLOAT3SLIDER"; }
    CustomProperty* GetProperties() override;
    Int32 GetResourceDataType(Int32*& table) override;
};

// Installs the library block and registers the GUI (also when the installation failed); true
// only when both succeeded.
Bool RegisterZizuzaFloat3Slider();
