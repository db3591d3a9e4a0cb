/*
 * Registers one observer, carrying this object's address, for every non-null item to be watched,
 * and files the addresses from their delete events for wasDeleted(), until the destructor detaches
 * the observer so that no later event reaches a dead object.
 */
#include "lua/api/LuaItemDeletionWatch.h"

LuaItemDeletionWatch::LuaItemDeletionWatch(const std::vector<Zizuza::ApiItem*>& items)
{
    observer.callback = onItemEvent;
    observer.userData = this;
    for (Zizuza::ApiItem* item : items)
        watch(item);
}

LuaItemDeletionWatch::~LuaItemDeletionWatch()
{
    Zizuza::ApiChangeManager::stopObserving(observer);
}

void LuaItemDeletionWatch::watch(Zizuza::ApiItem* item)
{
    if (item != nullptr)
        Zizuza::ApiChangeManager::observeApiItem(*item, observer, Zizuza::ApiChangeManager::ITEM_DELETE);
}

void LuaItemDeletionWatch::onItemEvent(const Zizuza::ApiChangeManager::ChangeEvent& event, void* userData)
{
    if (event.type == Zizuza::ApiChangeManager::ITEM_DELETE && event.item != nullptr)
        static_cast<LuaItemDeletionWatch*>(userData)->deleted.insert(event.item);
}
