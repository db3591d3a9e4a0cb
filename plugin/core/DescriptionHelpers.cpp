/*
 * Edits host descriptions and dialogs and keeps nothing between calls. A button in a description
 * takes three of these functions: addBitmapButton declares the parameter while the description is
 * built, getBitmapButtonParameter supplies its value when the host reads it, and setBitmapButton
 * delivers its picture when the host asks by message. The caller must pass the same id to all
 * three. hideTab and switchTextureCTRLS change parameters that already exist, so they have to run
 * after the description was loaded.
 */
#include "DescriptionHelpers.h"

#include "HostParameters.h"

namespace {

constexpr Int32 kBitmapButtonSide = 24;

} // namespace

void hideTab(Description* description, const DescID* asked, Int32 id, Int32 hide)
{
    if (description == nullptr)
        return;
    const DescID parameter(DescLevel(id, 0, 0));
    if (asked != nullptr && !parameter.IsPartOf(*asked, nullptr))
        return;
    if (BaseContainer* element = description->GetParameterI(parameter, nullptr))
        element->SetBool(DESC_HIDE, hide != 0);
}

void switchTextureCTRLS(GeListNode* node, Description* description, const DescID* asked, Int32 valueId, Int32 textureId)
{
    if (node == nullptr || description == nullptr)
        return;
    // One of the two ids is hidden and the other shown: with a shader linked, valueId gets 1 and
    // textureId gets 0. Both calls repeat the filter on asked, so a query for one id changes that
    // one alone.
    const bool linked = getParameterLink(*node, textureId, Xbase) != nullptr;
    hideTab(description, asked, valueId, linked ? 1 : 0);
    hideTab(description, asked, textureId, linked ? 0 : 1);
}

Bool addBitmapButton(Int32 id, Description* description, Int32 size)
{
    if (description == nullptr)
        return false;
    BaseContainer element = GetCustomDataTypeDefault(CUSTOMDATATYPE_BITMAPBUTTON);
    element.SetInt32(BITMAPBUTTON_BORDER, 0);
    element.SetBool(BITMAPBUTTON_BUTTON, true);
    element.SetInt32(BITMAPBUTTON_ICONSIZE, size);
    return description->SetParameter(DescID(DescLevel(id, CUSTOMDATATYPE_BITMAPBUTTON, 0)), element, DescID(DescLevel(ID_DEFAULT_GROUP)));
}

Bool getBitmapButtonParameter(GeListNode* node, const DescID& id, GeData& data, DESCFLAGS_GET& flags, std::initializer_list<Int32> buttons)
{
    for (Int32 button : buttons)
        if (id[0].id == button)
        {
            // The cast is unchecked, so node has to be a BaseList2D. Without the flag below the
            // host would take the parameter as not handled.
            data = GeData(CUSTOMDATATYPE_BITMAPBUTTON, BitmapButtonStruct(static_cast<BaseList2D*>(node), id, 0));
            flags |= DESCFLAGS_GET_PARAM_GET;
            return true;
        }
    return false;
}

void setBitmapButton(Int32 id, String image, Int32 messageId, void* data)
{
    if (messageId != MSG_DESCRIPTION_GETBITMAP || data == nullptr)
        return;
    auto* request = static_cast<DescriptionGetBitmap*>(data);
    if (request->id[0].id != id)
        return;
    // The file is loaded completely before the request is touched, so a failed load leaves the
    // earlier answer in place.
    BaseBitmap* bmp = BaseBitmap::Alloc();
    if (bmp == nullptr)
        return;
    if (bmp->Init(GeGetPluginPath() + Filename("res") + Filename(image), 0) != IMAGERESULT_OK)
    {
        BaseBitmap::Free(bmp);
        return;
    }
    // The request may hold an image from an earlier answer: it owns that one too.
    BaseBitmap::Free(request->bmp);
    request->bmp = bmp;
}

BitmapButtonCustomGui* addMyBitmapButton(GeDialog* dialog, Int32 id, String name, String tooltip, String image, String secondImage)
{
    if (dialog == nullptr)
        return nullptr;
    BaseContainer settings;
    settings.SetBool(BITMAPBUTTON_BUTTON, true);
    settings.SetBool(BITMAPBUTTON_TOGGLE, secondImage.Content());
    settings.SetString(BITMAPBUTTON_TOOLTIP, tooltip);
    auto* button = static_cast<BitmapButtonCustomGui*>(
        dialog->AddCustomGui(id, CUSTOMGUI_BITMAPBUTTON, name, BFH_LEFT, kBitmapButtonSide, kBitmapButtonSide, settings));
    if (button == nullptr)
        return nullptr;
    button->SetImage(Filename(image), false);
    // The last argument assigns this file to the button's second state, which exists because the
    // same test switched toggling on above.
    if (secondImage.Content())
        button->SetImage(Filename(secondImage), false, true);
    return button;
}

void addMyCombo(GeDialog* dialog, Int32 id, String label, Int32 width, GeDynamicArray<String>& entries)
{
    if (dialog == nullptr)
        return;
    if (label.Content())
        dialog->AddStaticText(0, BFH_LEFT, 0, 0, label, 0);
    dialog->AddComboBox(id, BFH_LEFT, width, 0);
    // The dialog reports the chosen entry as its index here, so reordering entries changes what a
    // stored value means.
    for (Int i = 0; i < entries.GetCount(); ++i)
        dialog->AddChild(id, Int32(i), entries[i]);
}
