#pragma once
// Identity of the shared image or mesh data of attribute containers, so that a scene writer
// writes the file data of items that share it only once. Identity, not content, is compared.

#include <cstdint>

class AttributeContainer;

uint64_t attributeDataHash(const AttributeContainer& container);
bool attributeDataEqual(const AttributeContainer& a, const AttributeContainer& b);
