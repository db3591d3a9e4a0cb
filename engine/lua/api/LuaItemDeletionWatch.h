#pragma once
// Tells which of a set of items were deleted while a native function called back into the
// script. A script callback may destroy any item, and another item may then be created at the
// freed address: asking whether an address is still tracked would take the newcomer for the
// old item, so the watch records the deletion events of exactly the items it was given.

#include <set>
#include <vector>

#include "api/zizuza.h"

class LuaItemDeletionWatch
{
public:
    explicit LuaItemDeletionWatch(const std::vector<Zizuza::ApiItem*>& items);
    ~LuaItemDeletionWatch();
    LuaItemDeletionWatch(const LuaItemDeletionWatch&) = delete;
    LuaItemDeletionWatch& operator=(const LuaItemDeletionWatch&) = delete;

    void watch(Zizuza::ApiItem* item);
    // Only meaningful for items given to the watch.
    bool wasDeleted(const Zizuza::ApiItem* item) const { return deleted.count(item) != 0; }

private:
    Zizuza::ApiChangeManager::Observer observer;
    std::set<const Zizuza::ApiItem*> deleted;

    static void onItemEvent(const Zizuza::ApiChangeManager::ChangeEvent& event, void* userData);
};
