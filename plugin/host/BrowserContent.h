// Content-browser items as a drag of type 1017705 hands them over: each item has a name, a type
// (name and id) and a file; an item may be a link to another item, whose target is gone when
// the link is dead, and may be a preset. Stand-in choice: the layout of these records (the
// plug-in only reads them).
#pragma once

#include <vector>

#include "Filename.h"
#include "String.h"

struct BrowserContentNode
{
    String name;
    String typeName;
    Int32 typeId = 0;
    Filename file;
    bool preset = false;
    bool link = false;
    // The item a link stands for; null for a dead link.
    const BrowserContentNode* linkTarget = nullptr;

    // The item itself, or the one its link stands for; null for a dead link.
    const BrowserContentNode* Resolve() const { return link ? linkTarget : this; }
};

struct BrowserDragInfo
{
    std::vector<BrowserContentNode> items;

    Int32 GetItemCount() const { return Int32(items.size()); }
    const BrowserContentNode* GetItem(Int32 index) const
    {
        return index >= 0 && index < GetItemCount() ? &items[size_t(index)] : nullptr;
    }
};
