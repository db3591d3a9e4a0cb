// Counts the value changes the engine reports for each observed node. The engine calls an
// observer on the thread that made the change, so the counts may be read from another one.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "api/zizuza.h"
#include "core/ApiChecker.h"

namespace plugintest {

class ValueChanges
{
public:
    void observe(Zizuza::ApiNode* node)
    {
        entries_.emplace_back(new Entry {node});
        Zizuza::ApiChangeManager::observeApiItem(*node, entries_.back()->observer, Zizuza::ApiChangeManager::ITEM_VALUE_CHANGED);
    }
    ~ValueChanges()
    {
        for (auto& e : entries_)
            if (itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), e->node))
                Zizuza::ApiChangeManager::stopObserving(*e->node, e->observer);
    }
    // The changes of one observed node so far (0 for a node not observed).
    int count(Zizuza::ApiNode* node) const
    {
        int n = 0;
        for (const auto& e : entries_)
            if (e->node == node)
                n += e->count.load();
        return n;
    }
    // How many observed nodes changed at all.
    size_t changedNodes() const
    {
        size_t n = 0;
        for (const auto& e : entries_)
            n += e->count.load() > 0 ? 1 : 0;
        return n;
    }

private:
    struct Entry
    {
        explicit Entry(Zizuza::ApiNode* n) : node(n) {}
        KeptNode node;
        std::atomic<int> count {0};
        Zizuza::ApiChangeManager::Observer observer {&Entry::called, this};
        static void called(const Zizuza::ApiChangeManager::ChangeEvent&, void* self) { ++static_cast<Entry*>(self)->count; }
    };
    std::vector<std::unique_ptr<Entry>> entries_;
};

} // namespace plugintest
