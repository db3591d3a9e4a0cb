#pragma once
// Test helpers of the node type catalogue.

#include <initializer_list>
#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"

// Attribute values of the current version, built from a list of attribute descriptions.
struct TestAttributes
{
    std::vector<AttributeInfo> infos;
    AttributeInfoSet set;
    AttributeContainer container;

    TestAttributes(std::initializer_list<AttributeInfo> attributeInfos)
        : infos(attributeInfos), set(infos.data(), uint32_t(infos.size())),
          container(set.layoutForVersion(currentEngineVersion))
    {
    }
    AttributeValue& operator[](AttributeId id) { return container.valueById(id); }
    // Forgets every change, also those written past the container.
    void clearChanges()
    {
        container.anyDirty = true;
        container.clearDirtyFlags();
    }
};
