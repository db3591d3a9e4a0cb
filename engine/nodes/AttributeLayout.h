#pragma once
// The attributes of an info set that exist in one engine version, in the set's order; the
// position of an info here is the attribute index of every item built for that version.

#include <vector>

#include "nodes/AttributeInfo.h"
#include "nodes/VersionLayout.h"

class AttributeInfoSet;

class AttributeLayout : public VersionLayout<AttributeInfo, AttributeInfoSet>
{
public:
    // Attributes are found by the readable names of their ids.
    AttributeLayout(const AttributeInfoSet* owner, std::vector<const AttributeInfo*> validInfos, bool differs);
};
