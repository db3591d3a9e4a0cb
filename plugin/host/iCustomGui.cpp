/*
 * Stores a custom GUI's settings and registration, and deletes the GUI when it is freed.
 */
#include "iCustomGui.h"

#include "PluginRegistry.h"

iCustomGui::iCustomGui(const BaseContainer& settings, CustomGuiData* plugin) : plugin_(plugin)
{
    this->settings = settings;
}

iCustomGui::~iCustomGui() = default;

void CustomGuiData::Free(iCustomGui* dialog, void* object)
{
    delete dialog;
}
