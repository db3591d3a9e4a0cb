// What the scene export reads of a scatter generator after the host evaluated the document: its
// clone kinds and the world matrices of each kind's instances. The generator's object plug-in
// (src/pluginScatterObject.h) is one.
#pragma once

#include <vector>

#include "c4d.h"

class ScatterInstances : public ObjectData
{
public:
    virtual Int32 cloneKindCount() const = 0;
    // None for a kind outside.
    virtual const std::vector<Matrix64>& instancesOfKind(Int32 kind) const = 0;
};
