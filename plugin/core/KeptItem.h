// An engine handle the plug-in keeps across edits, with the item id it had when kept. The engine
// frees deleted items for real and a new item may take a deleted one's address: the handle alone
// would then name the newcomer. The checks of ApiChecker.h take a kept item for alive only when
// the item found at its address still has the kept id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "api/zizuza.h"

template <typename Handle>
class KeptItem
{
public:
    KeptItem() = default;
    KeptItem(std::nullptr_t) {}
    // Only from a handle that is alive now: its id is read here.
    KeptItem(Handle* handle) : handle_(handle), id_(handle != nullptr ? handle->itemId() : 0) {}
    // A graph or node kept as an item keeps its id: nothing is read from the handle.
    template <typename Other, typename = std::enable_if_t<std::is_convertible_v<Other*, Handle*>>>
    KeptItem(const KeptItem<Other>& other) : handle_(other.get()), id_(other.id())
    {
    }

    // Plain handles for the engine's calls; a caller checks first where the item may be gone.
    operator Handle*() const { return handle_; }
    Handle* operator->() const { return handle_; }
    Handle& operator*() const { return *handle_; }
    Handle* get() const { return handle_; }
    int32_t id() const { return id_; }

    // The same item as a handle that is alive now.
    bool names(const Zizuza::ApiItem* live) const
    {
        return handle_ != nullptr && static_cast<const Zizuza::ApiItem*>(handle_) == live && live->itemId() == id_;
    }

private:
    Handle* handle_ = nullptr;
    int32_t id_ = 0;
};

// The same item: the same handle kept with the same id. Comparisons with plain handles compare
// the handles.
template <typename Handle>
bool operator==(const KeptItem<Handle>& a, const KeptItem<Handle>& b)
{
    return a.get() == b.get() && a.id() == b.id();
}
template <typename Handle>
bool operator!=(const KeptItem<Handle>& a, const KeptItem<Handle>& b)
{
    return !(a == b);
}

using KeptNode = KeptItem<Zizuza::ApiNode>;
using KeptGraph = KeptItem<Zizuza::ApiNodeGraph>;
using KeptApiItem = KeptItem<Zizuza::ApiItem>;
