// Layers: switches that objects assigned to a layer follow.
#pragma once

#include "BaseList2D.h"

// The switches and colour of one layer; as initialised, solo and locked are off and the other
// switches on.
struct LayerData
{
    Bool solo = false;
    Bool view = true;
    Bool render = true;
    Bool manager = true;
    Bool locked = false;
    Bool generators = true;
    Bool deformers = true;
    Bool expressions = true;
    Bool animation = true;
    Vector64 color;
};

class LayerObject : public BaseList2D
{
public:
    static LayerObject* Alloc();
    const LayerData* GetLayerData(BaseDocument* doc, Bool rawdata = false) const;
    Bool SetLayerData(BaseDocument* doc, const LayerData& data);

protected:
    // Protected, so that code outside the class and its heirs gets layers through Alloc.
    LayerObject() = default;
};
