/*
 * Edits one vector through three child float sliders and keeps the components in x, y and z.
 * Values go down through giveSliders, which InitValues and SetData call, and come up as action
 * messages: Message writes the one changed component and sends the parent the whole vector under
 * this GUI's own id. GetData reads the children again before it answers. The children are found by
 * consecutive gadget ids, so a child's offset from the first id is its component index.
 */
#include "Float3Slider.h"

#include <new>

#include "widgets/FloatSlider.h"

namespace {

// Replaces the configured step whenever giveSliders runs. With a step of 1 the sliders' checkValue
// would cut 2.7 to 2; with 0.001 the fraction stays.
constexpr double kSliderStep = 0.001;

CustomProperty kFloat3Properties[] = {
    {3, SLIDER_SETTING_MIN, "MIN"},
    {3, SLIDER_SETTING_MAX, "MAX"},
    {3, SLIDER_SETTING_STEP, "STEP"},
    {3, SLIDER_SETTING_SLIDER_MIN, "MINSLIDER"},
    {3, SLIDER_SETTING_SLIDER_MAX, "MAXSLIDER"},
    {2, SLIDER_SETTING_LOGARITHMIC, "LOGARITMIC"},
    {0, 0, nullptr},
};

Int32 kFloat3Type[] = {DA_VECTOR};

const char* const kAxisNames[] = {"x", "y", "z"};

} // namespace

ZizuzaFloat3Slider::ZizuzaFloat3Slider(const BaseContainer& guiSettings, CustomGuiData* plugin) : iCustomGui(guiSettings, plugin)
{
    // The slider range does not follow MIN and MAX: with MAX 100 alone the tracks still end at 10.
    minimum = settings.GetFloat(SLIDER_SETTING_MIN, 0.001);
    maximum = settings.GetFloat(SLIDER_SETTING_MAX, 10.0);
    step = settings.GetFloat(SLIDER_SETTING_STEP, 0.001);
    sliderMinimum = settings.GetFloat(SLIDER_SETTING_SLIDER_MIN, 0.001);
    sliderMaximum = settings.GetFloat(SLIDER_SETTING_SLIDER_MAX, 10.0);
    logarithmic = settings.GetInt32(SLIDER_SETTING_LOGARITHMIC, 0);
}

Bool ZizuzaFloat3Slider::CreateLayout()
{
    GroupBegin(FLOAT3_OUTER_GROUP, BFH_SCALEFIT, 2, 1, String(), 0);
    GroupBegin(FLOAT3_INNER_GROUP, BFH_SCALEFIT, 1, 1, String(), 0);
    BaseContainer sliderSettings;
    sliderSettings.SetFloat(SLIDER_SETTING_MIN, minimum);
    sliderSettings.SetFloat(SLIDER_SETTING_MAX, maximum);
    sliderSettings.SetFloat(SLIDER_SETTING_SLIDER_MIN, sliderMinimum);
    sliderSettings.SetFloat(SLIDER_SETTING_SLIDER_MAX, sliderMaximum);
    // Stored as a float: the slider reads it back through the host's integer accessor.
    sliderSettings.SetFloat(SLIDER_SETTING_LOGARITHMIC, logarithmic != 0 ? 1.0 : 0.0);
    sliderSettings.SetFloat(SLIDER_SETTING_STEP, step);
    for (Int32 i = 0; i < 3; ++i)
        AddCustomGui(FLOAT3_FIRST_SLIDER + i, ID_FLOAT_SLIDER_GUI, String(kAxisNames[i]), BFH_SCALEFIT | BFV_SCALEFIT, 100, 0, sliderSettings);
    GroupEnd();
    GroupEnd();
    return true;
}

// The sliders' setValue sends no action message itself, so pushing values down does not report
// them back as changes. An id without a matching slider is skipped and its component stays stored.
void ZizuzaFloat3Slider::giveSliders()
{
    const double components[] = {x, y, z};
    for (Int32 i = 0; i < 3; ++i)
        if (auto* slider = dynamic_cast<ZizuzaFloatSlider*>(FindCustomGui(FLOAT3_FIRST_SLIDER + i, ID_FLOAT_SLIDER_GUI)))
            slider->setValue(components[i], minimum, maximum, sliderMinimum, sliderMaximum, kSliderStep);
}

Bool ZizuzaFloat3Slider::InitValues()
{
    giveSliders();
    return true;
}

Int32 ZizuzaFloat3Slider::Message(const BaseContainer& msg, BaseContainer& result)
{
    if (msg.GetId() == BFM_ACTION)
    {
        double* components[] = {&x, &y, &z};
        const Int32 sender = msg.GetInt32(BFM_ACTION_ID);
        // Id 1002 gives offset 1, so y is written; other senders change nothing here. Either way
        // the message goes on to the base class.
        if (sender >= FLOAT3_FIRST_SLIDER && sender < FLOAT3_FIRST_SLIDER + 3)
        {
            *components[sender - FLOAT3_FIRST_SLIDER] = msg.GetFloat(BFM_ACTION_VALUE);
            sendUpdateMessage();
        }
    }
    return iCustomGui::Message(msg, result);
}

void ZizuzaFloat3Slider::sendUpdateMessage()
{
    BaseContainer action(BFM_ACTION);
    action.SetInt32(BFM_ACTION_ID, id);
    action.SetVector(BFM_ACTION_VALUE, Vector64(x, y, z));
    action.SetInt32(SLIDER_ACTION_DRAG, 1);
    SendParentMessage(action);
}

Bool ZizuzaFloat3Slider::SetData(const TriState<GeData>& data)
{
    const Vector64 v = data.GetValue().GetVector();
    x = v.x, y = v.y, z = v.z;
    giveSliders();
    return true;
}

TriState<GeData> ZizuzaFloat3Slider::GetData() const
{
    double* components[] = {&x, &y, &z};
    for (Int32 i = 0; i < 3; ++i)
    {
        // Starts as the stored component, so a failed read keeps it. The members are mutable
        // because this const method stores what it reads.
        Float v = *components[i];
        if (GetFloat(FLOAT3_FIRST_SLIDER + i, v))
            *components[i] = v;
    }
    return TriState<GeData>(GeData(Vector64(x, y, z)));
}

iCustomGui* ZizuzaFloat3GuiData::Alloc(const BaseContainer& settings)
{
    return new (std::nothrow) ZizuzaFloat3Slider(settings, this);
}

void ZizuzaFloat3GuiData::Free(iCustomGui* dialog, void* object)
{
    if (dialog != nullptr && object != nullptr)
        delete static_cast<ZizuzaFloat3Slider*>(dialog);
}

CustomProperty* ZizuzaFloat3GuiData::GetProperties()
{
    return kFloat3Properties;
}

Int32 ZizuzaFloat3GuiData::GetResourceDataType(Int32*& table)
{
    table = kFloat3Type;
    return 1;
}

Bool RegisterZizuzaFloat3Slider()
{
    static BaseCustomGuiLib library;
    library = BaseCustomGuiLib();
    FillBaseCustomGui(library);
    // The two calls stand apart from the return because inside its && a failed installation would
    // skip the registration.
    const Bool installed = InstallLibrary(ID_FLOAT3_SLIDER_GUI, &library, 1000, sizeof(library));
    const Bool registered = RegisterCustomGuiPlugin(String("ZizuzaFloat3Slider"), 0x20000000, new ZizuzaFloat3GuiData());
    return installed && registered;
}
