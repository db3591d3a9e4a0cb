// Weights of a point object, one float per point.
#pragma once

#include "BaseTag.h"

class VertexMapTag : public BaseTag
{
public:
    // A tag with count weights of 0; null for a negative count.
    static VertexMapTag* Alloc(Int32 count);
    // The number of weights the tag really holds, which need not be the object's point count.
    Int32 GetDataCount() const;
    // Null when the tag holds no weights.
    const Float32* GetDataAddressR() const;
    Float32* GetDataAddressW();
    Bool Resize(Int32 count);

protected:
    VertexMapTag() = default;
};
