#include <map>
#include <memory>
#include <mutex>

#include "api/ApiEditLock.h"
#include "api/ApiPinAccess.h"
#include "api/zizuza.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodeGraph.h"

namespace Zizuza
{
namespace apiChangeManagerDetail
{
static_assert(int(ApiChangeManager::ITEM_DELETE) == int(::ITEM_DELETE) &&
                  int(ApiChangeManager::LINKER_ORDER_CHANGED) == int(::LINKER_ORDER_CHANGED),
              "the client's event codes are the engine's");

// The owner of an item as the client sees it: the node of an owning pin with the pin's index,
// or the owning graph.
void describeOwner(NodeItemOwner* owner, ApiChangeManager::ChangeEvent& out)
{
    out.owner = nullptr;
    out.ownerPinIndex = 0;
    if (owner == nullptr)
        return;
    if (owner->isPin)
    {
        NodePin& pin = static_cast<NodePin&>(*owner);
        out.owner = apiPinAccess::toHandle(pin.node());
        out.ownerPinIndex = apiPinAccess::indexOf(*pin.node(), pin);
    }
    else
        out.owner = apiPinAccess::toHandle(static_cast<NodeGraph*>(owner));
}

// Turns the engine's events into the client's record for one client observer.
class ApiNodeItemObserver : public NodeItemObserver
{
public:
    explicit ApiNodeItemObserver(ApiChangeManager::Observer& clientObserver) : client(&clientObserver) {}
    virtual ~ApiNodeItemObserver() = default;

    void notify(const ::ChangeEvent& event, void*) override
    {
        if (client->callback == nullptr)
        {
            Log::error("Callback is NULL");
            return;
        }
        ApiChangeManager::ChangeEvent apiEvent{};
        apiEvent.type = event.type;
        describeOwner(event.owner, apiEvent);
        apiEvent.item = apiPinAccess::toHandle(event.item);
        apiEvent.pinIndex = event.pin != nullptr ? apiPinAccess::indexOf(*event.pin->node(), *event.pin) : 0;
        // The callback may stop this observer, which deletes it: nothing of it is used afterwards.
        const auto callback = client->callback;
        void* const userData = client->userData;
        callback(apiEvent, userData);
    }

private:
    ApiChangeManager::Observer* client;
};

struct Observations
{
    std::recursive_mutex lock;
    std::map<ApiChangeManager::Observer*, std::unique_ptr<ApiNodeItemObserver>> wrappers;
};

Observations& observations()
{
    static Observations table;
    return table;
}

// The table's lock, taken after the change manager's: events reach the wrappers under the latter,
// and a client's callback may stop observing from inside one.
class TableGuard
{
public:
    explicit TableGuard(Observations& table) : edits(apiEditLock::hold()), guard(table.lock) {}

private:
    ChangeManager::LockHold edits;
    std::lock_guard<std::recursive_mutex> guard;
};

NodeItem* observedItem(const ApiItem& item)
{
    const ApiItem* handle = &item;
    return handle != nullptr ? apiItemAccess::itemPointer(handle) : nullptr;
}

void forgetWrapper(ApiNodeItemObserver* wrapper)
{
    if (ChangeManager* manager = ChangeManager::instance())
        manager->stopObserving(wrapper);
}
} // namespace apiChangeManagerDetail

using namespace apiChangeManagerDetail;

void ApiChangeManager::observeApiItem(const ApiItem& item, Observer& observer, int eventMask)
{
    Observations& table = observations();
    const TableGuard guard(table);
    std::unique_ptr<ApiNodeItemObserver>& wrapper = table.wrappers[&observer];
    if (!wrapper)
        wrapper = std::make_unique<ApiNodeItemObserver>(observer);
    if (ChangeManager* manager = ChangeManager::instance())
        manager->observe(observedItem(item), wrapper.get(), eventMask, nullptr);
    else
        Log::error("Can't observe items before the library started");
}

void ApiChangeManager::stopObserving(const ApiItem& item, Observer& observer)
{
    Observations& table = observations();
    const TableGuard guard(table);
    const auto found = table.wrappers.find(&observer);
    if (found == table.wrappers.end())
        return;
    ChangeManager* manager = ChangeManager::instance();
    if (manager != nullptr)
        manager->stopObserving(observedItem(item), found->second.get());
    if (manager == nullptr || !manager->isObserving(found->second.get()))
        table.wrappers.erase(found);
}

void ApiChangeManager::stopObserving(Observer& observer)
{
    Observations& table = observations();
    const TableGuard guard(table);
    const auto found = table.wrappers.find(&observer);
    if (found == table.wrappers.end())
        return;
    forgetWrapper(found->second.get());
    table.wrappers.erase(found);
}

void ApiChangeManager::stopObserving()
{
    Observations& table = observations();
    const TableGuard guard(table);
    for (auto& entry : table.wrappers)
        forgetWrapper(entry.second.get());
    table.wrappers.clear();
}

void ApiChangeManager::update()
{
    if (LogFlags::apiChangeMgr != 0)
        Log::prefixed(LogFlags::apiChangeMgrPrefix, "Finishing update");
    ChangeManager::update();
}
} // namespace Zizuza
