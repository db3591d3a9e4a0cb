#include "DocumentUndo.h"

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
        e.snapshot = cloneNode(node, type == UNDOTYPE_CHANGE_NOCHILDREN ? COPYFLAGS_NO_HIERARCHY : COPYFLAGS_0, nullptr);
        if (e.snapshot == nullptr)
            return false;
        break;
    case UNDOTYPE_NEW: break;
    case UNDOTYPE_DELETE:
    {
        GeListNode* n = static_cast<GeListNode*>(node);
        if (const ListHead* l = node->Record().list)
        {
            C4DAtom* holder = holderOf(n);
            e.holder = targetOf(holder);
            if (l->parentNode == nullptr)
            {
                const std::vector<ListHead*> branches = branchesOf(holder->Record());
                for (size_t i = 0; i < branches.size(); ++i)
                    if (branches[i] == l)
                        e.branch = Int32(i);
            }
            e.pred = targetOf(n->GetPred());
        }
        node->Record().undoOwned = true;
        e.owned = node;
        break;
    }
    default: return false;
    }
    open_.push_back(e);
    return true;
}

bool DocumentUndo::end()
{
    if (depth_ == 0)
        return false;
    if (--depth_ == 0 && !open_.empty())
    {
        HostState::get().record("undo step", {Int64(open_.size())});
        steps_.push_back(std::move(open_));
        open_.clear();
    }
    return true;
}

void DocumentUndo::revert(Entry& e)
{
    C4DAtom* node = resolve(e.node);
    switch (e.type)
    {
    case UNDOTYPE_CHANGE:
    case UNDOTYPE_CHANGE_NOCHILDREN:
        if (node && e.snapshot)
            swapContent(node, e.snapshot, e.type == UNDOTYPE_CHANGE);
        break;
    case UNDOTYPE_NEW:
        if (node)
            destroyNode(node);
        break;
    case UNDOTYPE_DELETE:
        if (node == nullptr)
            break;
        node->Record().undoOwned = false;
        if (node->Record().list == nullptr)
            if (C4DAtom* holder = resolve(e.holder))
            {
                NodeRecord& h = holder->Record();
                ListHead* list = &h.children;
                if (e.branch >= 0)
                {
                    const std::vector<ListHead*> branches = branchesOf(h);
                    list = size_t(e.branch) < branches.size() ? branches[size_t(e.branch)] : nullptr;
                }
                if (list)
                {
                    C4DAtom* pred = resolve(e.pred);
                    GeListNode* p = pred && pred->Record().list == list ? static_cast<GeListNode*>(pred) : nullptr;
                    insertAfter(*list, static_cast<GeListNode*>(node), p);
                }
            }
        break;
    }
}

void DocumentUndo::drop(Entry& e)
{
    if (e.snapshot)
        destroyNode(e.snapshot);
    e.snapshot = nullptr;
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
        depth_ = 1;
        end();
    }
    if (steps_.empty())
        return false;
    do
    {
        Step step = std::move(steps_.back());
        steps_.pop_back();
        for (auto it = step.rbegin(); it != step.rend(); ++it)
            revert(*it);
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
    depth_ = 0;
}
