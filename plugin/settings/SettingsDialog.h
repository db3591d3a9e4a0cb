// The settings dialog as the render settings model writes into it: its gadget ids and the
// texture sizes of its "Render size" combo. The dialog's layout and commands build on this.
#pragma once

#include "c4d.h"

class SettingsDialog : public GeDialog
{
public:
    SettingsDialog();

    // Called by the model after it filled the dialog.
    virtual void updatePassControls() {}
    // Asks for the help topic of the visible page.
    virtual void callHelp() {}

    // The texture edge lengths the "Render size" combo offers, ending with 0.
    GeDynamicArray<Int32> renderSizes;
};

// The float slider custom GUI of the plug-in.
enum : Int32 { ID_FLOAT_SLIDER_GUI = 1030680 };

// Sets the value of the dialog's float slider at the gadget; the slider keeps the range its
// layout gave it, so min, max and step are not used.
void sendReal(GeDialog* dialog, Int32 gadget, double value, double min, double max, double step);
