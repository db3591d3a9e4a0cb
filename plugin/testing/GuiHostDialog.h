// A dialog that holds one of the plug-in's custom GUIs and keeps what the GUI tells it: every
// action message's value, in order.
#pragma once

#include <vector>

#include "c4d.h"

namespace plugintest {

class GuiHostDialog : public GeDialog
{
public:
    GuiHostDialog(Int32 guiId, BaseContainer settings = BaseContainer()) : guiId_(guiId), settings_(std::move(settings)) {}

    static constexpr Int32 kGadget = 4000;

    Bool CreateLayout() override
    {
        GroupBegin(0, BFH_SCALEFIT, 1, 0, String(), 0);
        AddCustomGui(kGadget, guiId_, String("gui"), BFH_SCALEFIT, 100, 0, settings_);
        GroupEnd();
        return true;
    }
    Bool Command(Int32 id, const BaseContainer& msg) override
    {
        if (id == kGadget)
            values.push_back(msg.GetData(BFM_ACTION_VALUE));
        return true;
    }
    template <typename Gui>
    Gui* gui()
    {
        return dynamic_cast<Gui*>(FindCustomGui(kGadget, guiId_));
    }

    std::vector<GeData> values;

private:
    Int32 guiId_;
    BaseContainer settings_;
};

} // namespace plugintest
