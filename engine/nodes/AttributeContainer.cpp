#include "AttributeContainer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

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
    allocateTable();
}

AttributeContainer::AttributeContainer(const AttributeContainer& other)
    : attributeLayout(other.attributeLayout), anyDirty(other.anyDirty), time(other.time)
{
    allocateTable();
    try
    {
        for (uint32_t i = 0; i < count(); ++i)
            if (other.ownsValue(i))
                placeNewValue(i, &other.at(i)); // no other thread sees a container being made
    }
    catch (...)
    {
        destroyOwnValues(); // no destructor runs for a constructor that throws
        throw;
    }
}

AttributeContainer::AttributeContainer(const AttributeLayout* layout, const AttributeContainer& other)
    : attributeLayout(layout), anyDirty(other.anyDirty), time(other.time)
{
    allocateTable();
    try
    {
        for (uint32_t i = 0; i < layout->count(); ++i)
        {
            const uint32_t index = other.layout()->findIndex(layout->info(i)->id);
            if (index == AttributeLayout::notFound)
                continue;
            // The other's default stands for this layout's where both come from the same info.
            if (other.ownsValue(index) || other.layout()->info(index) != layout->info(i))
                placeNewValue(i, &other.at(index));
        }
    }
    catch (...)
    {
        destroyOwnValues();
        throw;
    }
}

AttributeContainer::~AttributeContainer()
{
    destroyOwnValues();
}

void** AttributeContainer::tableOfNoValues()
{
    // Read only: every place 0 (the default), for a layout of any size.
    static void* noValues[largestBlockCount + (largestLayout * sizeof(uint16_t) + sizeof(void*) - 1) / sizeof(void*)] = {};
    return noValues;
}

void AttributeContainer::allocateTable()
{
    const uint32_t values = attributeLayout->count();
    if (values > largestLayout)
        throw std::length_error("an attribute layout holds more attributes than an item can index");
    blockCount = 0;
    while (minimumBlock * ((1u << blockCount) - 1u) < values)
        ++blockCount;
    table = tableOfNoValues();
}

size_t AttributeContainer::tableHeadBytes() const
{
    const size_t bytes = blockCount * sizeof(void*) + count() * sizeof(uint16_t);
    return (bytes + alignof(AttributeValue) - 1) / alignof(AttributeValue) * alignof(AttributeValue);
}

void AttributeContainer::makeTable(uint32_t firstValues)
{
    const size_t head = tableHeadBytes();
    void** made = static_cast<void**>(::operator new(head + firstValues * sizeof(AttributeValue)));
    std::memset(made, 0, head);
    made[0] = reinterpret_cast<char*>(made) + head;
    __atomic_store_n(&table, made, __ATOMIC_RELEASE);
}

void AttributeContainer::destroyOwnValues()
{
    void** held = tableNow();
    if (held != tableOfNoValues())
    {
        for (uint32_t i = 0; i < count(); ++i)
            if (ownsValue(i))
                ownValue(placeAt(i)).~AttributeValue();
        // Block 0 lives in the table's allocation.
        for (uint32_t block = 1; block < blockCount; ++block)
            ::operator delete(held[block]);
        ::operator delete(held);
    }
    table = tableOfNoValues();
    owned = 0;
}

namespace
{
// Containers that make values at once take one of these by address: a lock of its own would cost
// every item 40 bytes.
std::mutex& stripeOf(const void* container)
{
    static std::mutex stripes[64];
    return stripes[(reinterpret_cast<uintptr_t>(container) >> 6) % 64];
}
} // namespace

AttributeValue& AttributeContainer::makeOwn(uint32_t index, const AttributeValue* source)
{
    const std::lock_guard<std::mutex> making(stripeOf(this));
    if (const uint16_t made = placeOf()[index]; made != 0)
    {
        AttributeValue& value = ownValue(made);
        if (source != nullptr)
        {
            // Writes come from the editing thread under the edit lock, where no reader is.
            value.~AttributeValue();
            new (&value) AttributeValue(*source);
        }
        return value;
    }
    return placeNewValue(index, source);
}

AttributeValue& AttributeContainer::placeNewValue(uint32_t index, const AttributeValue* source)
{
    if (firstBlock == 0)
    {
        const uint32_t needed = attributeLayout->ownValuesNeeded();
        blockUnit = uint16_t(std::min(count(), std::max(minimumBlock, needed)));
        // Where one block covers the layout there is no second to take the rest.
        const uint16_t first =
            blockCount > 1 ? uint16_t(std::min<uint32_t>(blockUnit, attributeLayout->firstBlockValues(blockUnit))) : blockUnit;
        // Set once the table stands: a failed allocation leaves the container without values.
        makeTable(first);
        firstBlock = first;
    }
    else if (fillOffset == blockSize(lastBlock))
    {
        // Room for every value is made before the blocks run out: blocks 0 .. k together hold
        // blockUnit * (2^(k+1) - 1) values, blockUnit is at least minimumBlock, and blockCount
        // blocks of minimumBlock that way cover the layout.
        ++lastBlock;
        tableNow()[lastBlock] = ::operator new(size_t(blockSize(lastBlock)) * sizeof(AttributeValue));
        fillOffset = 0;
    }
    AttributeValue* value = static_cast<AttributeValue*>(tableNow()[lastBlock]) + fillOffset;
    if (source != nullptr)
        new (value) AttributeValue(*source);
    else
        new (value) AttributeValue(attributeLayout->defaultValue(index));
    const uint16_t place = uint16_t(1u + (uint32_t(lastBlock) << offsetBits | fillOffset));
    __atomic_store_n(placeOf() + index, place, __ATOMIC_RELEASE);
    ++fillOffset;
    ++owned;
    attributeLayout->noteOwnValues(owned);
    return *value;
}

bool AttributeContainer::isTheDefault(uint32_t index, const AttributeValue& value) const
{
    const AttributeValue& fallback = attributeLayout->defaultValue(index);
    if (value.info != fallback.info || value.dirty || value.animated || value.animator)
        return false;
    if (value.info->isArray)
        return value.storage.array == nullptr && fallback.storage.array == nullptr;
    switch (value.info->type)
    {
    case AT_BOOL:
    case AT_INT:
    case AT_INT2:
    case AT_INT3:
    case AT_INT4:
    case AT_FLOAT:
    case AT_FLOAT2:
    case AT_FLOAT3:
    case AT_FLOAT4:
    case AT_BYTE:
        // By bytes: -0 over 0 and a NaN's payload are content too.
        return std::memcmp(&value.storage, &fallback.storage, sizeof(value.storage)) == 0;
    case AT_STRING:
    case AT_FILENAME:
        return value.storage.text.size == fallback.storage.text.size &&
               (value.storage.text.size == 0 ||
                std::memcmp(value.storage.text.buffer, fallback.storage.text.buffer, value.storage.text.size) == 0);
    case AT_MATRIX:
        // Null stands for the identity; a stored identity is content too.
        return value.storage.matrix == nullptr && fallback.storage.matrix == nullptr;
    default:
        return false;
    }
}

void AttributeContainer::swapState(AttributeContainer& other)
{
    std::swap(attributeLayout, other.attributeLayout);
    std::swap(table, other.table);
    std::swap(owned, other.owned);
    std::swap(blockUnit, other.blockUnit);
    std::swap(firstBlock, other.firstBlock);
    std::swap(fillOffset, other.fillOffset);
    std::swap(blockCount, other.blockCount);
    std::swap(lastBlock, other.lastBlock);
}

AttributeValue& AttributeContainer::valueById(AttributeId id)
{
    AttributeValue* value = find(id);
    if (value != nullptr)
        return *value;
    reportInvalidAttributeId(id);
    return nullAttributeValue();
}

const AttributeValue& AttributeContainer::valueById(AttributeId id) const
{
    const AttributeValue* value = find(id);
    if (value != nullptr)
        return *value;
    reportInvalidAttributeId(id);
    return nullAttributeValue();
}

const AttributeValue& AttributeContainer::valueByIndex(uint32_t index) const
{
    if (index < count())
        return at(index);
    reportInvalidAttributeIndex(index);
    return nullAttributeValue();
}

AttributeValue& AttributeContainer::missingName(const char* name)
{
    reportInvalidAttributeName(name);
    return nullAttributeValue();
}

AttributeValue& AttributeContainer::valueByIndex(uint32_t index)
{
    if (index < count())
        return at(index);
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
    for (uint32_t i = 0; i < count(); ++i)
        if (ownsValue(i))
            ownValue(placeAt(i)).reset();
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
    for (uint32_t i = 0; i < count(); ++i)
        if (ownsValue(i))
            ownValue(placeAt(i)).dirty = false;
    anyDirty = false;
}

void AttributeContainer::setValueAt(uint32_t index, const AttributeValue& source)
{
    write(index, [&source, this](AttributeValue& value) {
        value.assign(source);
        value.animator = source.animator;
        value.applyAnimator(time);
    });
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
    if (index >= count())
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
    for (uint32_t i = 0; i < count(); ++i)
    {
        const uint32_t index = other.layout()->findIndex(attributeLayout->info(i)->id);
        if (index == AttributeLayout::notFound)
            continue;
        if (sharesDefaultWith(i, other, index))
            continue;
        const AttributeValue& source = other.at(index);
        AttributeValue& value = at(i);
        value.assign(source);
        if (value.animator != source.animator)
            value.animator = source.animator;
        if (timesDiffer)
            value.applyAnimator(time);
        noteWrite(value);
    }
}

void AttributeContainer::copyDirtyFlags(const AttributeContainer& other)
{
    for (uint32_t i = 0; i < count(); ++i)
    {
        const AttributeValue* source = other.find(attributeLayout->info(i)->id);
        if (source != nullptr && (source->dirty || ownsValue(i)))
            at(i).dirty = source->dirty;
    }
    anyDirty = other.anyDirty;
}

void AttributeContainer::setTime(float newTime)
{
    for (uint32_t i = 0; i < count(); ++i)
    {
        if (!ownsValue(i))
            continue;
        AttributeValue& value = ownValue(placeAt(i));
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
    swapState(*old);
    std::swap(anyDirty, old->anyDirty);
    return old;
}
