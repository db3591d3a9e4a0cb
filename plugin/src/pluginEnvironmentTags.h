// The environment tag on a host sky (the engine's texture environment: texture tree, power,
// rotation offset, importance sampling) and the daylight tag on a host distant light used as
// the sun (the engine's daylight environment and its sky model). The environment linker reads
// both; the tags offer buttons that set up a grey or an HDR environment and a medium.
#pragma once

#include <new>

#include "c4d.h"

class ZizuzaEnvironmentTag : public TagData
{
public:
    static NodeData* Alloc() { return new (std::nothrow) ZizuzaEnvironmentTag(); }

    Bool Init(GeListNode* node) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
};

class ZizuzaDayLightTag : public TagData
{
public:
    static NodeData* Alloc() { return new (std::nothrow) ZizuzaDayLightTag(); }

    Bool Init(GeListNode* node) override;
    // False also when the medium button's shader cannot be made.
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;

    void hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide);
};

Bool RegisterZizuzaEnvironmentTag();
Bool RegisterZizuzaDayLightTag();
