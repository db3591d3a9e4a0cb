#pragma once
// What observers of node items are told about an edit, and the observer interfaces the change
// manager calls. Observers are not owned by the change manager.

#include <cstdint>
#include <string>

class NodeItem;
class NodeItemOwner;
class NodePin;
class RootNodeGraph;

// Bit values, so that an observation subscribes with a mask.
enum ChangeEventType : int32_t
{
    ITEM_ADDED = 1,
    ITEM_DELETE = 2,
    CONNECTION_CHANGED = 4,
    DESTINATION_ADDED = 8,
    PINS_CHANGED = 16,
    ITEM_VALUE_CHANGED = 32,
    ITEM_NAME_CHANGED = 64,
    ITEM_MOVED = 128,
    LINKER_ORDER_CHANGED = 256,
};

// Valid only during the notification.
struct ChangeEvent
{
    int32_t type = 0;
    NodeItemOwner* owner = nullptr;
    NodeItem* item = nullptr;
    NodePin* pin = nullptr;
};

struct TimeChange
{
    enum Kind : int32_t { TIME_SET = 0, ANIMATION_SPAN_CHANGED = 1, SHUTTER_CHANGED = 2 };

    int32_t kind = TIME_SET;
    RootNodeGraph* graph = nullptr;
};

class NodeItemObserver
{
public:
    virtual void notify(const ChangeEvent& event, void* userData) = 0;

protected:
    ~NodeItemObserver() = default;
};

class SelectionObserver
{
public:
    virtual void selectionChanged(bool flag) = 0;

protected:
    ~SelectionObserver() = default;
};

class TimeObserver
{
public:
    virtual void timeChanged(const TimeChange& change) = 0;

protected:
    ~TimeObserver() = default;
};

class UpdateObserver
{
public:
    virtual void update() = 0;

protected:
    ~UpdateObserver() = default;
};

// Told once at the end of an edit batch (ChangeManager::EditBatch) that it asked to wait for.
class EditEndObserver
{
public:
    virtual void editEnded() = 0;

protected:
    ~EditEndObserver() = default;
};

// "ITEM_ADDED" ... or "UNKNOWN_EVENT" for anything that is not a single type code.
std::string changeEventTypeName(int type);
// The names of the set bits in ascending order, separated by two spaces.
std::string changeEventMaskText(int mask);
