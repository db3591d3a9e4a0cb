#pragma once
// The attribute values of one item, in the order of its layout. Lookups by id, readable name or
// index never allocate; a missing attribute is reported and answered by the null value.

#include <cstdint>
#include <memory>
#include <vector>

#include "nodes/AttributeLayout.h"
#include "nodes/AttributeValue.h"

class AttributeInfoSet;

class AttributeContainer
{
public:
    // The time at which the animators were last applied.
    float time = 0.0f;
    // Some value was marked dirty since the flags were last cleared.
    bool anyDirty = false;

    explicit AttributeContainer(const AttributeLayout* layout);
    AttributeContainer(const AttributeContainer& other);
    // Values for the layout: copies of the other container's values with the same id, defaults
    // for the rest.
    AttributeContainer(const AttributeLayout* layout, const AttributeContainer& other);
    AttributeContainer& operator=(const AttributeContainer&) = delete;
    ~AttributeContainer();

    const AttributeLayout* layout() const { return attributeLayout; }
    uint32_t count() const { return uint32_t(values.size()); }
    // Unchecked: the index must be below count().
    AttributeValue& at(uint32_t index) { return values[index]; }
    const AttributeValue& at(uint32_t index) const { return values[index]; }

    // Null when the item has no such attribute; nothing is reported.
    AttributeValue* find(AttributeId id)
    {
        const uint32_t index = attributeLayout->findIndex(id);
        return index == AttributeLayout::notFound ? nullptr : &values[index];
    }
    const AttributeValue* find(AttributeId id) const { return const_cast<AttributeContainer*>(this)->find(id); }

    // The attribute, or the null attribute value after the lookup's error line.
    AttributeValue& valueById(AttributeId id);
    // Inline, as clients address attributes by name on their hot paths.
    AttributeValue& valueByName(const char* name)
    {
        const uint32_t index = attributeLayout->findIndexByName(name);
        return index != AttributeLayout::notFound ? values[index] : missingName(name);
    }
    AttributeValue& valueByIndex(uint32_t index);

    bool hasAllOf(const AttributeInfoSet& set) const;
    bool hasAllOf(const AttributeContainer& other) const;
    void resetAll();
    bool isAnyDirty() const;
    void clearDirtyFlags();
    // Writers call this after changing a value directly.
    void noteWrite(const AttributeValue& value) { anyDirty = anyDirty || value.dirty; }

    // Copy the source's content (same type and array flag only) and animator into one attribute;
    // false after the lookup's error line when the attribute is missing.
    bool setValue(AttributeId id, const AttributeValue& source);
    bool setValueByName(const char* name, const AttributeValue& source);
    bool setValueByIndex(uint32_t index, const AttributeValue& source);

    // Copies every attribute both containers have.
    void assignMatching(const AttributeContainer& other);
    void copyDirtyFlags(const AttributeContainer& other);
    // Applies every animator at the time, also when it equals the stored time.
    void setTime(float newTime);
    // Moves to the current version's layout; returns a container with the old layout and values
    // (null when the layout already is the current one).
    std::unique_ptr<AttributeContainer> upgradeToCurrentLayout();

private:
    const AttributeLayout* attributeLayout;
    std::vector<AttributeValue> values;

    void setValueAt(uint32_t index, const AttributeValue& source);
    // The error line and the null value.
    static AttributeValue& missingName(const char* name);
};

void reportInvalidAttributeId(AttributeId id);
void reportInvalidAttributeName(const char* name);
void reportInvalidAttributeIndex(uint32_t index);
