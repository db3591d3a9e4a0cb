// A custom GUI of the plug-in's own: a sub-dialog with its own gadgets, hosted as one gadget of
// the dialog that adds it by the GUI's registered id. The host asks the GUI's registration to
// make it (CustomGuiData::Alloc) with the settings the dialog gave, lays it out at once, sizes
// it by CustomGuiWidth and CustomGuiHeight, draws its gadgets in its place, hands it the values
// the user sets (SetData) and gives it back to the registration to free (Free). What the GUI
// sends its parent with SendParentMessage reaches the parent's Message; an action message
// ('bACT', the sender under 'meid') then reaches the parent's Command. Signatures are stand-in
// choices; every call belongs to the main thread.
#pragma once

#include "GeDialog.h"

class CustomGuiData;

class iCustomGui : public GeDialog, public BaseCustomGui
{
public:
    iCustomGui(const BaseContainer& settings, CustomGuiData* plugin);
    ~iCustomGui() override;

    virtual Int32 CustomGuiWidth() { return 0; }
    virtual Int32 CustomGuiHeight() { return 0; }
    virtual void CustomGuiRedraw() {}
    virtual Bool SupportLayoutSwitch() { return false; }
    // Stand-in choice: the host has no resource editor and never calls it.
    virtual Bool SetDefaultForResEdit() { return true; }

    CustomGuiData* HostPlugin() const { return plugin_; }

private:
    CustomGuiData* plugin_;
};
