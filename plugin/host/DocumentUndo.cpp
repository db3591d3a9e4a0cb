/*
 * Records changes to a document's nodes as entries, groups them into steps and reverts whole
 * steps, newest first. Entries are taken only between start and end, and the outermost end closes
 * the step. Nodes are remembered as link targets and resolved again when needed, so one that has
 * gone meanwhile is noticed. Reverting swaps content between the live node and its snapshot, so
 * the node keeps its identity, and the snapshot then carries the discarded content until drop
 * frees it.
 */
#include "DocumentUndo.h"

#include <algorithm>

#include "HostState.h"
#include "NodeInternals.h"

using namespace hostnodes;

DocumentUndo::~DocumentUndo()
{
    clear();
}

bool DocumentUndo::start()
{
    ++depth_;
    return true;
}

DocumentUndo::Place DocumentUndo::placeOf(C4DAtom* node)
{
    Place p;
    GeListNode* n = static_cast<GeListNode*>(node);
    const ListHead* l = node->Record().list;
    if (l == nullptr)
        return p;
    C4DAtom* holder = holderOf(n);
    p.holder = targetOf(holder);
    // A list without a parent node is one of the holder's branches; for the children list branch
    // stays at -1.
    if (l->parentNode == nullptr)
    {
        const std::vector<ListHead*> branches = branchesOf(holder->Record());
        for (size_t i = 0; i < branches.size(); ++i)
            if (branches[i] == l)
                p.branch = Int32(i);
    }
    p.pred = targetOf(n->GetPred());
    p.next = targetOf(n->GetNext());
    p.known = true;
    return p;
}

// For a change or a delete, call it while the node still sits in its list: afterwards placeOf
// finds no place, and the node could not be put back.
bool DocumentUndo::add(UNDOTYPE type, C4DAtom* node)
{
    if (depth_ == 0 || node == nullptr)
        return false;
    Entry e;
    e.type = type;
    e.node = targetOf(node);
    switch (type)
    {
    case UNDOTYPE_CHANGE:
    case UNDOTYPE_CHANGE_NOCHILDREN:
        e.snapshot = snapshotNode(node, type == UNDOTYPE_CHANGE_NOCHILDREN ? COPYFLAGS_NO_HIERARCHY : COPYFLAGS_0, e.copies);
        if (e.snapshot == nullptr)
            return false;
        // A change takes in where the node sits: the object manager records its drags so.
        e.place = placeOf(node);
        break;
    // Needs neither place nor snapshot, since reverting simply destroys the node.
    case UNDOTYPE_NEW: break;
    case UNDOTYPE_DELETE:
        e.place = placeOf(node);
        node->Record().undoOwned = true;
        e.owned = node;
        break;
    default: return false;
    }
    open_.push_back(e);
    return true;
}

bool DocumentUndo::end()
{
    if (depth_ == 0)
        return false;
    // Calls nest: after two starts the first end only lowers the depth from 2 to 1, and the second
    // closes the step. A step without entries is not kept.
    if (--depth_ == 0 && !open_.empty())
    {
        HostState::get().record("undo step", {Int64(open_.size())});
        steps_.push_back(std::move(open_));
        open_.clear();
    }
    return true;
}

ListHead* DocumentUndo::listOf(const Place& place)
{
    C4DAtom* holder = place.known ? resolve(place.holder) : nullptr;
    if (holder == nullptr)
        return nullptr;
    NodeRecord& h = holder->Record();
    if (place.branch < 0)
        return &h.children;
    const std::vector<ListHead*> branches = branchesOf(h);
    return size_t(place.branch) < branches.size() ? branches[size_t(place.branch)] : nullptr;
}

// Back between its neighbours of then, as far as they are still there: after the one before,
// else before the one after, else where it came first or last.
void DocumentUndo::putBack(C4DAtom* node, const Place& place)
{
    ListHead* list = listOf(place);
    C4DAtom* holder = list != nullptr ? resolve(place.holder) : nullptr;
    GeListNode* n = static_cast<GeListNode*>(node);
    // A holder that now lies inside the node cannot take it in, as the tree would become a loop.
    if (list == nullptr || holder == nullptr || isInside(static_cast<GeListNode*>(holder), node))
        return;
    C4DAtom* pred = resolve(place.pred);
    C4DAtom* next = resolve(place.next);
    // Already behind the same neighbour in the same list, so nothing moves and nothing is marked
    // dirty.
    if (node->Record().list == list && static_cast<C4DAtom*>(n->GetPred()) == pred)
        return;
    if (pred != nullptr && pred != node && pred->Record().list == list)
        insertAfter(*list, n, static_cast<GeListNode*>(pred));
    else if (next != nullptr && next != node && next->Record().list == list)
    {
        // Taken out first: if the node stood right before next, GetPred would return the node
        // itself.
        unlink(n);
        insertAfter(*list, n, static_cast<GeListNode*>(next)->GetPred());
    }
    else if (place.pred.slot == 0)
        insertAfter(*list, n, nullptr);
    else
        insertLast(*list, n);
    bumpDirty(holder, DIRTYFLAGS_CHILDREN);
}

// The node's lists as the snapshot holds them (its branches, and its children unless the step
// kept none), each entry the node it was copied from where that is still there (its content and
// lists restored alike), else its copy. Entries the snapshot does not know came later without an
// undo step of their own and go with it: what the step saw comes back as itself.
void DocumentUndo::restoreLists(C4DAtom* node, C4DAtom* snapshot, const Entry& e, bool children)
{
    NodeRecord& live = node->Record();
    NodeRecord& kept = snapshot->Record();
    std::vector<ListHead*> liveLists = branchesOf(live), keptLists = branchesOf(kept);
    if (children)
    {
        liveLists.push_back(&live.children);
        keptLists.push_back(&kept.children);
    }
    for (size_t i = 0; i < liveLists.size() && i < keptLists.size(); ++i)
        restoreList(node, *liveLists[i], *keptLists[i], e);
}

void DocumentUndo::restoreList(C4DAtom* owner, ListHead& live, ListHead& kept, const Entry& e)
{
    const auto originalOf = [&e](const C4DAtom* copy) -> C4DAtom* {
        for (const auto& [original, made] : e.copies)
            if (made == copy)
                return resolve(original);
        return nullptr;
    };
    // Collected beforehand, because the loop below unlinks copies from the very list it would be
    // walking.
    std::vector<GeListNode*> copies;
    for (GeListNode* c = kept.first; c != nullptr; c = c->Record().next)
        copies.push_back(c);
    std::vector<GeListNode*> wanted;
    for (GeListNode* copy : copies)
    {
        C4DAtom* original = originalOf(copy);
        // The original is used only if it still exists and does not hold the owner; otherwise
        // putting it below the owner would close a loop, and the copy takes its place.
        if (original != nullptr && original != owner && !isInside(static_cast<GeListNode*>(owner), original))
        {
            // Back in a list, it no longer belongs to a delete entry, so drop will not free it.
            original->Record().undoOwned = false;
            swapContent(original, copy, false, false);
            restoreLists(original, copy, e, true);
            wanted.push_back(static_cast<GeListNode*>(original));
        }
        else
        {
            unlink(copy);
            wanted.push_back(copy);
        }
    }
    for (GeListNode* c = live.first; c != nullptr;)
    {
        // Read before insertLast, which links the node into the other list.
        GeListNode* following = c->Record().next;
        // Entries the snapshot does not know move into its list and are destroyed together with it
        // in drop.
        if (std::find(wanted.begin(), wanted.end(), c) == wanted.end())
            insertLast(kept, c);
        c = following;
    }
    // Appending each in turn gives the wanted order: with A, B live and B, A wanted, moving B to
    // the end leaves A, B, and moving A then gives B, A.
    for (GeListNode* c : wanted)
        insertLast(live, c);
    bumpDirty(owner, DIRTYFLAGS_CHILDREN);
}

void DocumentUndo::revert(Entry& e)
{
    C4DAtom* node = resolve(e.node);
    switch (e.type)
    {
    case UNDOTYPE_CHANGE:
    case UNDOTYPE_CHANGE_NOCHILDREN:
        if (node && e.snapshot)
        {
            swapContent(node, e.snapshot, false, false);
            restoreLists(node, e.snapshot, e, e.type == UNDOTYPE_CHANGE);
            // A node out of any list is not put back by a change entry; that is left to its delete
            // entry.
            if (node->Record().list != nullptr)
                putBack(node, e.place);
        }
        break;
    case UNDOTYPE_NEW:
        if (node)
            destroyNode(node);
        break;
    case UNDOTYPE_DELETE:
        if (node == nullptr)
            break;
        node->Record().undoOwned = false;
        // The node may be in a list already, never removed or brought back by restoreList, and
        // then stays where it is.
        if (node->Record().list == nullptr)
            putBack(node, e.place);
        break;
    }
}

void DocumentUndo::drop(Entry& e)
{
    if (e.snapshot)
        destroyNode(e.snapshot);
    e.snapshot = nullptr;
    // After a revert the flag is cleared and the node lives on. If the step is dropped without
    // one, a node outside any list has no other holder and is destroyed.
    if (e.type == UNDOTYPE_DELETE)
        if (C4DAtom* node = resolve(e.node))
            if (node->Record().undoOwned)
            {
                node->Record().undoOwned = false;
                if (node->Record().list == nullptr)
                    destroyNode(node);
            }
}

bool DocumentUndo::undo(bool multiple)
{
    if (depth_ > 0)
    {
        // An undo amid open starts closes them all at once: a depth of 3 is set to 1 and end
        // brings it to 0, so the entries so far form the step reverted next.
        depth_ = 1;
        end();
    }
    if (steps_.empty())
        return false;
    do
    {
        Step step = std::move(steps_.back());
        steps_.pop_back();
        // Last entry first, so that each finds the nodes as they were just after it was recorded.
        for (auto it = step.rbegin(); it != step.rend(); ++it)
            revert(*it);
        // Only after all reverts: a node moved into one entry's snapshot can still be wanted by an
        // earlier entry.
        for (Entry& e : step)
            drop(e);
    } while (multiple && !steps_.empty());
    return true;
}

void DocumentUndo::clear()
{
    for (Entry& e : open_)
        drop(e);
    open_.clear();
    for (Step& s : steps_)
        for (Entry& e : s)
            drop(e);
    steps_.clear();
    // Gives up an open step as well; an end that comes later returns false.
    depth_ = 0;
}
