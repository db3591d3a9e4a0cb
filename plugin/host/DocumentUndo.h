// The undo steps of one document. A step owns what its entries removed and reverts as one.
// Internal to the host.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "BaseLink.h"
#include "HostTypes.h"

class C4DAtom;
struct ListHead;

class DocumentUndo
{
public:
    DocumentUndo() = default;
    ~DocumentUndo();
    DocumentUndo(const DocumentUndo&) = delete;
    DocumentUndo& operator=(const DocumentUndo&) = delete;

    bool start();
    bool add(UNDOTYPE type, C4DAtom* node);
    bool end();
    // Reverts the last closed step (all of them with multiple); false when there is none.
    bool undo(bool multiple);
    Int32 stepCount() const { return Int32(steps_.size()); }
    // Drops every step and frees what the steps held.
    void clear();

private:
    // Where a node sat in its list: its holder, the list (-1 the children, else the index in
    // branchesOf) and its neighbours then.
    struct Place
    {
        LinkTarget holder;
        Int32 branch = -1;
        LinkTarget pred;
        LinkTarget next;
        bool known = false;
    };
    struct Entry
    {
        UNDOTYPE type = UNDOTYPE_CHANGE;
        LinkTarget node;
        C4DAtom* snapshot = nullptr;  // change kinds: the node as it was
        // Change kinds: each node the snapshot copied, with its copy.
        std::vector<std::pair<LinkTarget, C4DAtom*>> copies;
        Place place;                  // change kinds and delete: where the node sat
        C4DAtom* owned = nullptr;     // delete: the node, held by the step
    };
    using Step = std::vector<Entry>;
    static Place placeOf(C4DAtom* node);
    static ListHead* listOf(const Place& place);
    static void putBack(C4DAtom* node, const Place& place);
    static void restoreLists(C4DAtom* node, C4DAtom* snapshot, const Entry& e, bool children);
    static void restoreList(C4DAtom* owner, ListHead& live, ListHead& kept, const Entry& e);
    void revert(Entry& e);
    void drop(Entry& e);

    Int32 depth_ = 0;
    Step open_;
    std::vector<Step> steps_;
};
