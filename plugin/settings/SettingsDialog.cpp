#include "SettingsDialog.h"

SettingsDialog::SettingsDialog()
{
    for (Int32 size : {64, 128, 256, 512, 1024, 2048, 4096, 8192, 0})
        renderSizes.Push(size);
}

void sendReal(GeDialog* dialog, Int32 gadget, double value, double, double, double)
{
    if (dialog == nullptr)
        return;
    // Every custom GUI gadget is a BaseCustomGui; the slider takes its value through SetData.
    if (C4DGadget* slider = dialog->FindCustomGui(gadget, ID_FLOAT_SLIDER_GUI))
        static_cast<BaseCustomGui*>(slider)->SetData(TriState<GeData>(GeData(Float(value))));
}
