#pragma once
// The attribute values of one item, in the order of its layout. Lookups by id, readable name or
// index never allocate; a missing attribute is reported and answered by the null value.
// An item holds a value of its own only where it was reached for writing (any non-const access):
// elsewhere reads are answered by the layout's shared default, since most of a node's attributes
// stay at their defaults and a scene may hold millions of nodes. Own values never move once
// made, so references to them stay valid while the item makes more.
// Threads that compile or sample a scene read items under the edit lock while the editing thread
// reads them without it. Reads should go through the const view, which never makes a value; a
// non-const access that makes one (a read through a writable item) publishes it with a release
// store of its place, made under a lock of its container's stripe, so a read on any thread sees
// either the default or the finished copy of it, both with the same content.

#include <cstdint>
#include <memory>

#include "nodes/AttributeLayout.h"
#include "nodes/AttributeValue.h"

class AttributeInfoSet;

class AttributeContainer
{
public:
    explicit AttributeContainer(const AttributeLayout* layout);
    AttributeContainer(const AttributeContainer& other);
    // Values for the layout: copies of the other container's values with the same id, defaults
    // for the rest.
    AttributeContainer(const AttributeLayout* layout, const AttributeContainer& other);
    AttributeContainer& operator=(const AttributeContainer&) = delete;
    ~AttributeContainer();

    const AttributeLayout* layout() const { return attributeLayout; }
    uint32_t count() const { return attributeLayout->count(); }
    // Unchecked: the index must be below count(). The non-const access gives the item a value of
    // its own there.
    AttributeValue& at(uint32_t index)
    {
        const uint16_t place = placeAt(index);
        return place != 0 ? ownValue(place) : makeOwn(index, nullptr);
    }
    const AttributeValue& at(uint32_t index) const
    {
        const uint16_t place = placeAt(index);
        return place != 0 ? ownValue(place) : attributeLayout->defaultValue(index);
    }
    // The item holds a value of its own at the index (it was reached for writing).
    bool ownsValue(uint32_t index) const { return placeAt(index) != 0; }
    uint32_t ownCount() const { return owned; }
    // Neither holds a value of its own there and both answer with the same info's default:
    // copying one value over the other changes nothing (content, animator or flags).
    bool sharesDefaultWith(uint32_t index, const AttributeContainer& other, uint32_t otherIndex) const
    {
        return !ownsValue(index) && !other.ownsValue(otherIndex) &&
               attributeLayout->info(index) == other.attributeLayout->info(otherIndex);
    }

    // Applies a write to the value at the index (below count()) and notes it. Where the item
    // holds no value of its own there, the write goes to a copy of the default, which the item
    // keeps only when the write changed it (content, flags or animator): a default written over
    // the default costs no memory. The write runs once either way, so its log lines come once.
    template <typename Write>
    void write(uint32_t index, Write&& apply)
    {
        if (ownsValue(index))
        {
            AttributeValue& value = at(index);
            apply(value);
            noteWrite(value);
            return;
        }
        AttributeValue probe(attributeLayout->defaultValue(index));
        apply(probe);
        if (isTheDefault(index, probe))
            return;
        AttributeValue& own = makeOwn(index, &probe);
        own.animated = probe.animated; // a copy starts as written directly
        noteWrite(own);
    }

    // Null when the item has no such attribute; nothing is reported.
    AttributeValue* find(AttributeId id)
    {
        const uint32_t index = attributeLayout->findIndex(id);
        return index == AttributeLayout::notFound ? nullptr : &at(index);
    }
    const AttributeValue* find(AttributeId id) const
    {
        const uint32_t index = attributeLayout->findIndex(id);
        return index == AttributeLayout::notFound ? nullptr : &at(index);
    }

    // The attribute, or the null attribute value after the lookup's error line.
    AttributeValue& valueById(AttributeId id);
    // Inline, as clients address attributes by name on their hot paths.
    AttributeValue& valueByName(const char* name)
    {
        const uint32_t index = attributeLayout->findIndexByName(name);
        return index != AttributeLayout::notFound ? at(index) : missingName(name);
    }
    AttributeValue& valueByIndex(uint32_t index);
    // Reads: the same lookups and lines, answered by the default where the item holds no value.
    const AttributeValue& valueById(AttributeId id) const;
    const AttributeValue& valueByName(const char* name) const
    {
        const uint32_t index = attributeLayout->findIndexByName(name);
        return index != AttributeLayout::notFound ? at(index) : missingName(name);
    }
    const AttributeValue& valueByIndex(uint32_t index) const;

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
    // Own values live in blocks made as they fill, none ever moves. Block k past the first holds
    // blockUnit << k values, blockUnit being as many as the layout's items have needed so far,
    // at least minimumBlock; the first holds as many as the layout's items mostly needed (at
    // least one, see AttributeLayout::firstBlockValues), and the second takes what the first
    // leaves of blockUnit, so that blockCount blocks still cover the layout. An item of a
    // layout whose items own a value or two (a scene's transforms) pays for
    // those alone.
    static constexpr uint32_t minimumBlock = 4;
    // A place is 1 + (block << offsetBits | offset); 0 stands for the layout's default.
    static constexpr uint32_t offsetBits = 12;
    static constexpr uint32_t largestLayout = (1u << offsetBits) - 1u;

    // The blocks that cover the largest layout.
    static constexpr uint32_t largestBlockCount = 11;
    static_assert(minimumBlock * ((1u << largestBlockCount) - 1u) >= largestLayout &&
                  minimumBlock * ((1u << (largestBlockCount - 1)) - 1u) < largestLayout);

    const AttributeLayout* attributeLayout;
    // One allocation, made with the first own value: the block pointers (as many as minimum
    // blocks would need), the place of each attribute index, then the first block. Until then
    // the shared table of no values stands in (all places 0, never written), so an item that
    // owns no value allocates nothing, and one that does saves the first block's allocation.
    // The table is published once, with a release store, as the places are.
    void** table;
    uint16_t owned = 0;
    uint16_t blockUnit = 0;
    uint16_t firstBlock = 0; // the first block's values; 0 until the first own value
    uint16_t fillOffset = 0; // the next free offset in the last block
    uint8_t blockCount = 0;
    uint8_t lastBlock = 0;

public:
    // After the private fields, where they fill the padding the block fields leave: a scene
    // holds an item's container for each of its millions of nodes.
    // Some value was marked dirty since the flags were last cleared.
    bool anyDirty = false;
    // The time at which the animators were last applied.
    float time = 0.0f;

private:
    // The values block k holds.
    uint32_t blockSize(uint32_t block) const
    {
        return block == 0 ? firstBlock : (uint32_t(blockUnit) << block) + (block == 1 ? blockUnit - firstBlock : 0u);
    }

    // Acquire: a table seen is a table made (its places zero, its first block pointer set).
    void** tableNow() const { return __atomic_load_n(&table, __ATOMIC_ACQUIRE); }
    static void** tableOfNoValues();
    uint16_t* placeOf() const { return reinterpret_cast<uint16_t*>(tableNow() + blockCount); }
    // Acquire: a place seen is a value made (the block pointer and the copy come before it).
    uint16_t placeAt(uint32_t index) const { return __atomic_load_n(placeOf() + index, __ATOMIC_ACQUIRE); }
    AttributeValue& ownValue(uint16_t place) const
    {
        const uint32_t packed = place - 1u;
        return static_cast<AttributeValue*>(tableNow()[packed >> offsetBits])[packed & largestLayout];
    }
    // The table's bytes before its first block.
    size_t tableHeadBytes() const;
    // Makes the table with a first block of that many values and publishes it.
    void makeTable(uint32_t firstValues);
    // Gives the item a value of its own at the index: a copy of the source, else of the default.
    // A value another thread made meanwhile is kept (as a copy of the default) or, for a source,
    // assigned the source.
    AttributeValue& makeOwn(uint32_t index, const AttributeValue* source);
    AttributeValue& placeNewValue(uint32_t index, const AttributeValue* source);
    void allocateTable();
    void destroyOwnValues();
    // The value holds exactly what the layout's default at the index holds.
    bool isTheDefault(uint32_t index, const AttributeValue& value) const;
    void swapState(AttributeContainer& other);

    void setValueAt(uint32_t index, const AttributeValue& source);
    // The error line and the null value.
    static AttributeValue& missingName(const char* name);
};

void reportInvalidAttributeId(AttributeId id);
void reportInvalidAttributeName(const char* name);
void reportInvalidAttributeIndex(uint32_t index);
