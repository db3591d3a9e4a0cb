// The undo steps of one document. A step owns what its entries removed and reverts as one.
// Internal to the host.
#pragma once

#include <memory>
#include <vector>

#include "BaseLink.h"
#include "HostTypes.h"

class C4DAtom;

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
    struct Entry
    {
        UNDOTYPE type = UNDOTYPE_CHANGE;
        LinkTarget node;
        C4DAtom* snapshot = nullptr;  // change kinds: the node as it was
        LinkTarget holder;            // delete: where the node sat
        Int32 branch = -1;            // -1 children, else index in branchesOf
        LinkTarget pred;
        C4DAtom* owned = nullptr;     // delete: the node, held by the step
    };
    using Step = std::vector<Entry>;
    void revert(Entry& e);
    void drop(Entry& e);

    Int32 depth_ = 0;
    Step open_;
    std::vector<Step> steps_;
};
