#pragma once
// The pins a node feeds, as an ordered set in PinOrder (the same order on every run). Most nodes
// of a scene feed one pin or two, and a scene holds millions of nodes: up to two pins live in
// the set itself, sorted, and only a node that feeds more holds a tree of them (a tree cost every
// node 48 bytes and every pin it fed a tree node of 48 more). Pins count as one when PinOrder
// finds neither before the other, as in a std::set. Iterators stay valid until the set changes.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>

#include "nodes/NodePin.h"

class DestinationPins
{
    using Tree = std::set<NodePin*, PinOrder>;

public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = NodePin*;
        using difference_type = std::ptrdiff_t;
        using pointer = NodePin* const*;
        using reference = NodePin* const&;

        const_iterator() = default;
        reference operator*() const { return few != nullptr ? *few : *node; }
        const_iterator& operator++()
        {
            if (few != nullptr)
                ++few;
            else
                ++node;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const
        {
            return few == other.few && (few != nullptr || node == other.node);
        }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

    private:
        friend class DestinationPins;
        explicit const_iterator(NodePin* const* place) : few(place) {}
        explicit const_iterator(Tree::const_iterator place) : node(place) {}

        // Into the set's own places, else null and the tree's iterator.
        NodePin* const* few = nullptr;
        Tree::const_iterator node;
    };
    using iterator = const_iterator;
    using value_type = NodePin*;
    using size_type = size_t;

    DestinationPins() = default;
    DestinationPins(const DestinationPins& other);
    DestinationPins& operator=(const DestinationPins& other);
    ~DestinationPins();

    bool empty() const { return size() == 0; }
    size_t size() const { return isTree() ? tree->size() : fewCount; }
    size_t count(NodePin* pin) const;
    const_iterator begin() const { return isTree() ? const_iterator(tree->cbegin()) : const_iterator(few); }
    const_iterator end() const { return isTree() ? const_iterator(tree->cend()) : const_iterator(few + fewCount); }

    // False when the set holds the pin already.
    bool insert(NodePin* pin);
    // The pins removed: 0 or 1.
    size_t erase(NodePin* pin);

private:
    static constexpr uint32_t fewMost = 2;
    // fewCount's value while the tree holds the pins.
    static constexpr uint32_t inTree = UINT32_MAX;

    union
    {
        NodePin* few[fewMost];
        Tree* tree;
    };
    uint32_t fewCount = 0;

    bool isTree() const { return fewCount == inTree; }
    void clear();
};
