#pragma once
// Told of every material slot whose emitter record, displacement record or rounded-edge flag
// changed, after the change; the scene graph decides from it whether geometry must be rebuilt.

#include <cstdint>

struct MaterialRecord;

class ShaderSystemObserver
{
public:
    virtual void materialDataChanged(uint64_t materialSlot, MaterialRecord* record) = 0;

protected:
    ~ShaderSystemObserver() = default;
};
