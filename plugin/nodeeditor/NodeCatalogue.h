// The node editor's catalogue of box kinds by host type id (width, category, preview, input
// pins), the palette's entries and the creation commands of the menus. Fixed tables.
#pragma once

#include <vector>

#include "NodeBox.h"

struct CataloguePin
{
    const char* name;
    Int32 paramId;
    Int32 mask;
};

struct CatalogueEntry
{
    Int32 type;
    double width;  // 0 keeps the caller's width
    Int32 category;
    bool preview;
    std::vector<CataloguePin> pins;
};

// The entry of the host type, null for a type without one.
const CatalogueEntry* catalogueEntry(Int32 type);

// The input pins of a box of the type, in order; the host standard material asks the material
// for its reflectance layer where the host release has them.
std::vector<cPin> cataloguePins(Int32 type, BaseMaterial* material);
// The standard material's pins: from R16 on the reflectance pin follows the material's first
// reflectance layer, earlier releases have fixed channel pins.
std::vector<cPin> standardMaterialPins(BaseMaterial* material);

struct PaletteEntry
{
    const char* label;
    Int32 type;
    Int32 category;
};
const std::vector<PaletteEntry>& paletteEntries();

// A creation command of the menus and popups: its id and the host type it creates.
struct CreationCommand
{
    Int32 id;
    Int32 type;
};
// The host type the command creates, 0 for another id.
Int32 creationType(Int32 commandId);

enum : Int32 {
    ID_HOST_STANDARD_MATERIAL = 5703,
    ID_HOST_LAYER_SHADER = 1011123,
    ID_HOST_BITMAP_SHADER = 5833,
};
