#pragma once
// The positions of a node's dynamic pins by name. The pins hold their names, so the index keeps
// only a hash of each name beside its position, and a lookup takes the position whose pin has
// the very name asked for: a scene of millions of meshes holds a pin or two each, and a group of
// a large scene's objects one pin for each of them, so a copy of every name cost each pin a
// string and a tree node. Most nodes hold a few pins, kept in a short list (one entry in the
// index itself, more in a block that doubles as it fills); a node with many looks them up in a
// hash table, made when the list would outgrow its bound: one block of entries, probed in turn
// from the hash's place (a group of a large scene's objects so pays some 10 to 20 bytes a pin,
// where a node-based table cost 40 and more). The index takes two words of every node, and a
// node of one pin (a mesh's slot) no block.
// A name registered without a pin (Node::uniqueDynamicPinName on its own) names no position, as
// no pin there has it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class DynamicPinIndex
{
public:
    static constexpr uint32_t notFound = UINT32_MAX;

    DynamicPinIndex() = default;
    DynamicPinIndex(const DynamicPinIndex&) = delete;
    DynamicPinIndex& operator=(const DynamicPinIndex&) = delete;
    ~DynamicPinIndex() { clear(); }

    // The position of the pin of that name, or notFound. nameAt(position) gives the name of the
    // pin at a registered position, or null where there is none (past the last pin).
    template <typename NameAt>
    uint32_t find(const std::string& name, NameAt nameAt) const
    {
        uint32_t found = notFound;
        forEachPosition(hashOf(name), [&](uint32_t position) {
            const char* held = found == notFound ? nameAt(position) : nullptr;
            if (held != nullptr && name == held)
                found = position;
        });
        return found;
    }
    // Registers the name at the position (beside other positions of names of the same hash).
    void set(const std::string& name, uint32_t position);
    // Forgets the name's registration at the position.
    void erase(const std::string& name, uint32_t position);
    void clear();
    void swap(DynamicPinIndex& other) noexcept;

private:
    static constexpr uint32_t listBound = 8;
    // listCount's value once the table holds the registrations.
    static constexpr uint32_t inTable = UINT32_MAX;
    struct Entry
    {
        uint32_t hash; // of the name
        uint32_t position;
        bool operator==(const Entry& other) const { return hash == other.hash && position == other.position; }
    };
    // The hash table's head; its slots follow it in its block, a power of two of them, an empty
    // one's position notFound.
    struct Table
    {
        uint32_t count;
        uint32_t mask;
    };
    static Entry* slotsOf(Table* held) { return reinterpret_cast<Entry*>(held + 1); }
    static const Entry* slotsOf(const Table* held) { return reinterpret_cast<const Entry*>(held + 1); }

    static uint32_t hashOf(const std::string& name);
    bool inOne() const { return listCount <= 1; }
    const Entry* listBegin() const { return inOne() ? &one : list; }
    template <typename Visit>
    void forEachPosition(uint32_t hash, Visit visit) const
    {
        if (listCount == inTable)
        {
            const Entry* slots = slotsOf(table);
            for (uint32_t i = hash & table->mask; slots[i].position != notFound; i = (i + 1) & table->mask)
                if (slots[i].hash == hash)
                    visit(slots[i].position);
            return;
        }
        const Entry* entries = listBegin();
        for (uint32_t i = 0; i < listCount; ++i)
            if (entries[i].hash == hash)
                visit(entries[i].position);
    }
    static Table* makeTable(uint32_t slots);
    // Adds an entry the table does not hold, growing it first when it would fill past 4/5.
    void addToTable(const Entry& entry);
    void eraseFromTable(const Entry& entry);
    void append(const Entry& entry);
    void removeAt(uint32_t index);

    // The list's one entry, its block (of listRoom entries) past one entry, or the table.
    union
    {
        Entry one;
        Entry* list;
        Table* table;
    };
    uint32_t listCount = 0;
    uint32_t listRoom = 0;
};
