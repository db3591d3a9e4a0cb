#include "nodes/DestinationPins.h"

#include <algorithm>

DestinationPins::DestinationPins(const DestinationPins& other)
{
    *this = other;
}

DestinationPins& DestinationPins::operator=(const DestinationPins& other)
{
    if (this == &other)
        return *this;
    clear();
    if (other.isTree())
    {
        tree = new Tree(*other.tree);
        fewCount = inTree;
        return *this;
    }
    std::copy(other.few, other.few + other.fewCount, few);
    fewCount = other.fewCount;
    return *this;
}

DestinationPins::~DestinationPins()
{
    clear();
}

void DestinationPins::clear()
{
    if (isTree())
        delete tree;
    fewCount = 0;
}

size_t DestinationPins::count(NodePin* pin) const
{
    if (isTree())
        return tree->count(pin);
    const PinOrder before;
    for (uint32_t i = 0; i < fewCount; ++i)
        if (!before(few[i], pin) && !before(pin, few[i]))
            return 1;
    return 0;
}

bool DestinationPins::insert(NodePin* pin)
{
    if (isTree())
        return tree->insert(pin).second;
    const PinOrder before;
    NodePin** place = std::lower_bound(few, few + fewCount, pin, before);
    if (place != few + fewCount && !before(pin, *place))
        return false;
    if (fewCount < fewMost)
    {
        std::copy_backward(place, few + fewCount, few + fewCount + 1);
        *place = pin;
        ++fewCount;
        return true;
    }
    // A third pin: the tree takes over (made before the places are given up, should it throw).
    Tree* pins = new Tree(few, few + fewCount);
    pins->insert(pin);
    tree = pins;
    fewCount = inTree;
    return true;
}

size_t DestinationPins::erase(NodePin* pin)
{
    if (isTree())
    {
        const size_t erased = tree->erase(pin);
        if (tree->size() <= fewMost)
        {
            // Back to the set's own places, which take no memory of their own.
            Tree* pins = tree;
            fewCount = uint32_t(pins->size());
            std::copy(pins->begin(), pins->end(), few);
            delete pins;
        }
        return erased;
    }
    const PinOrder before;
    NodePin** place = std::lower_bound(few, few + fewCount, pin, before);
    if (place == few + fewCount || before(pin, *place))
        return 0;
    std::copy(place + 1, few + fewCount, place);
    --fewCount;
    return 1;
}
