#include "AttributeContainer.h"

#include "base/Log.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"
#include "nodes/IdNameRegistry.h"

void reportInvalidAttributeId(AttributeId id)
{
    reportError("Tried to access attribute via invalid ID %s (%d)", IdNameRegistry::instance().attributeIdName(id),
                int(id));
}

void reportInvalidAttributeName(const char* name)
{
    reportError("Tried to access attribute via invalid name '%s'", name != nullptr ? name : "(null)");
}

void reportInvalidAttributeIndex(uint32_t index)
{
    reportError("Tried to access attribute via invalid index %u", index);
}

AttributeContainer::AttributeContainer(const AttributeLayout* layout) : attributeLayout(layout)
{
    values.reserve(layout->count());
    for (uint32_t i = 0; i < layout->count(); ++i)
        values.emplace_back(layout->info(i));
}

AttributeContainer::AttributeContainer(const AttributeContainer& other)
    : time(other.time), anyDirty(other.anyDirty), attributeLayout(other.attributeLayout), values(other.values)
{
}

AttributeContainer::AttributeContainer(const AttributeLayout* layout, const AttributeContainer& other)
    : time(other.time), anyDirty(other.anyDirty), attributeLayout(layout)
{
    values.reserve(layout->count());
    for (uint32_t i = 0; i < layout->count(); ++i)
    {
        const AttributeValue* same = other.find(layout->info(i)->id);
        if (same != nullptr)
            values.emplace_back(*same);
        else
            values.emplace_back(layout->info(i));
    }
}

AttributeContainer::~AttributeContainer() = default;

AttributeValue& AttributeContainer::valueById(AttributeId id)
{
    AttributeValue* value = find(id);
    if (value != nullptr)
        return *value;
    reportInvalidAttributeId(id);
    return nullAttributeValue();
}

AttributeValue& AttributeContainer::missingName(const char* name)
{
    reportInvalidAttributeName(name);
    return nullAttributeValue();
}

AttributeValue& AttributeContainer::valueByIndex(uint32_t index)
{
    if (index < values.size())
        return values[index];
    reportInvalidAttributeIndex(index);
    return nullAttributeValue();
}

bool AttributeContainer::hasAllOf(const AttributeInfoSet& set) const
{
    const AttributeLayout* current = set.layoutForVersion(currentEngineVersion);
    for (uint32_t i = 0; i < current->count(); ++i)
        if (find(current->info(i)->id) == nullptr)
            return false;
    return true;
}

bool AttributeContainer::hasAllOf(const AttributeContainer& other) const
{
    for (uint32_t i = 0; i < other.attributeLayout->count(); ++i)
        if (find(other.attributeLayout->info(i)->id) == nullptr)
            return false;
    return true;
}

void AttributeContainer::resetAll()
{
    for (AttributeValue& value : values)
        value.reset();
}

bool AttributeContainer::isAnyDirty() const
{
    const AttributeInfoSet* set = attributeLayout->set();
    if (set == nullptr)
        return false;
    const AttributeLayout* current = set->layoutForVersion(currentEngineVersion);
    for (uint32_t i = 0; i < current->count(); ++i)
    {
        const AttributeValue* value = find(current->info(i)->id);
        if (value != nullptr && value->dirty)
            return true;
    }
    return false;
}

void AttributeContainer::clearDirtyFlags()
{
    if (!anyDirty)
        return;
    for (AttributeValue& value : values)
        value.dirty = false;
    anyDirty = false;
}

void AttributeContainer::setValueAt(uint32_t index, const AttributeValue& source)
{
    AttributeValue& value = values[index];
    value.assign(source);
    value.animator = source.animator;
    value.applyAnimator(time);
    noteWrite(value);
}

bool AttributeContainer::setValue(AttributeId id, const AttributeValue& source)
{
    const uint32_t index = attributeLayout->findIndex(id);
    if (index == AttributeLayout::notFound)
    {
        reportInvalidAttributeId(id);
        return false;
    }
    setValueAt(index, source);
    return true;
}

bool AttributeContainer::setValueByName(const char* name, const AttributeValue& source)
{
    const uint32_t index = attributeLayout->findIndexByName(name);
    if (index == AttributeLayout::notFound)
    {
        reportInvalidAttributeName(name);
        return false;
    }
    setValueAt(index, source);
    return true;
}

bool AttributeContainer::setValueByIndex(uint32_t index, const AttributeValue& source)
{
    if (index >= values.size())
    {
        reportInvalidAttributeIndex(index);
        return false;
    }
    setValueAt(index, source);
    return true;
}

void AttributeContainer::assignMatching(const AttributeContainer& other)
{
    const bool timesDiffer = !(time == other.time);
    for (AttributeValue& value : values)
    {
        const AttributeValue* source = other.find(value.info->id);
        if (source == nullptr)
            continue;
        value.assign(*source);
        if (value.animator != source->animator)
            value.animator = source->animator;
        if (timesDiffer)
            value.applyAnimator(time);
        noteWrite(value);
    }
}

void AttributeContainer::copyDirtyFlags(const AttributeContainer& other)
{
    for (AttributeValue& value : values)
    {
        const AttributeValue* source = other.find(value.info->id);
        if (source != nullptr)
            value.dirty = source->dirty;
    }
    anyDirty = other.anyDirty;
}

void AttributeContainer::setTime(float newTime)
{
    for (AttributeValue& value : values)
    {
        value.applyAnimator(newTime);
        noteWrite(value);
    }
    time = newTime;
}

std::unique_ptr<AttributeContainer> AttributeContainer::upgradeToCurrentLayout()
{
    if (!attributeLayout->differsFromCurrent())
        return nullptr;
    const AttributeLayout* current = attributeLayout->set()->layoutForVersion(currentEngineVersion);
    auto old = std::make_unique<AttributeContainer>(current, *this);
    std::swap(attributeLayout, old->attributeLayout);
    values.swap(old->values);
    std::swap(anyDirty, old->anyDirty);
    return old;
}
