/*
 * Runs a whole node tree from its root graph: it sets the time on the items, converts them to the
 * current engine version and keeps a registry of the animators in use. Both walks recurse through
 * pins and graph members and evaluate an item after the items it owns. The registry counts uses
 * per animator and maintains the span that covers their intervals, reporting changes through the
 * ChangeManager. A list shared by all root graphs, guarded by a mutex, records which of them are
 * alive.
 */
#include "nodes/RootNodeGraph.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "nodes/AttributeAnimator.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodes/NodeConversion.h"
#include "nodes/NodeInfo.h"

namespace rootNodeGraphDetail
{
// Never destroyed, so that root graphs that live until process exit can still leave the list.
std::mutex& liveListMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Callers must hold liveListMutex for as long as they use the returned reference.
std::vector<RootNodeGraph*>& liveList()
{
    static std::vector<RootNodeGraph*>* list = new std::vector<RootNodeGraph*>();
    return *list;
}

const NodeGraphInfo plainRootInfo(GT_STANDARD, PT_UNKNOWN, "Root", "Root", 0, 0, nullptr, nullptr, 0);

// Written as a negated less-than so that a NaN bound counts as empty too, as does a span of zero
// length such as {0, 0}.
bool isEmptySpan(Zizuza::Vec2<float> span)
{
    return !(span.x < span.y);
}

// Grows the span by an animator's interval; an empty interval adds nothing.
Zizuza::Vec2<float> grown(Zizuza::Vec2<float> span, Zizuza::Vec2<float> interval)
{
    if (isEmptySpan(span))
        return interval;
    if (isEmptySpan(interval))
        return span;
    return Zizuza::Vec2<float>{std::min(span.x, interval.x), std::max(span.y, interval.y)};
}

bool sameSpan(Zizuza::Vec2<float> a, Zizuza::Vec2<float> b)
{
    return a.x == b.x && a.y == b.y;
}

void notifyTime(RootNodeGraph* graph, int32_t kind)
{
    if (ChangeManager* manager = ChangeManager::instance())
    {
        TimeChange change;
        change.kind = kind;
        change.graph = graph;
        manager->notifyTimeChanged(change);
    }
}
} // namespace rootNodeGraphDetail

RootNodeGraph::RootNodeGraph() : RootNodeGraph(rootNodeGraphDetail::plainRootInfo)
{
}

RootNodeGraph::RootNodeGraph(const NodeGraphInfo& info)
    : NodeGraph(info, info.defaultName != nullptr ? info.defaultName : "", int32_t(currentEngineVersion))
{
    std::lock_guard<std::mutex> lock(rootNodeGraphDetail::liveListMutex());
    rootNodeGraphDetail::liveList().push_back(this);
}

RootNodeGraph::~RootNodeGraph()
{
    markDestroyed();
    ChangeManager::sendItemDeleted(this);
    {
        // The lock covers just the removal. Clearing the items under it would deadlock if one of
        // their destructors destroyed another root graph, since the mutex is not recursive.
        std::lock_guard<std::mutex> lock(rootNodeGraphDetail::liveListMutex());
        auto& list = rootNodeGraphDetail::liveList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // The items go before the registry: their destructors withdraw their animators from it.
    clear(false);
    releaseAnimators();
}

const NodeGraphInfo& RootNodeGraph::rootGraphInfo()
{
    return rootNodeGraphDetail::plainRootInfo;
}

// Replaces the content of out with a copy of the list. The pointers do not keep the graphs alive
// after the lock is released.
void RootNodeGraph::allRootGraphs(std::vector<RootNodeGraph*>& out)
{
    std::lock_guard<std::mutex> lock(rootNodeGraphDetail::liveListMutex());
    out = rootNodeGraphDetail::liveList();
}

// Gives back one reference per registered animator, whatever its use count, to match the single
// addReference in replaceAnimator.
void RootNodeGraph::releaseAnimators()
{
    for (const auto& entry : animators)
        entry.first->release();
    animators.clear();
    span = Zizuza::Vec2<float>{0.0f, 0.0f};
}

int RootNodeGraph::animatorUseCount(const AttributeAnimator* animator) const
{
    auto found = animators.find(animator);
    return found == animators.end() ? 0 : found->second;
}

void RootNodeGraph::init(unsigned version, bool flush)
{
    clear(false);
    itemVersion = int32_t(std::min<unsigned>(version, currentEngineVersion));
    if (flush)
        ChangeManager::update();
}

void RootNodeGraph::updateTime(float time, bool flush)
{
    setTimeRecursive(*this, time);
    rootNodeGraphDetail::notifyTime(this, TimeChange::TIME_SET);
    if (flush)
        ChangeManager::update();
}

// Goes depth first: items owned by a node's pins, or a graph's members level by level, are
// finished before the item itself, so it evaluates on inputs already at the new time. Its own
// attributes get the time before evaluate for the same reason. Linkers are skipped.
void RootNodeGraph::setTimeRecursive(NodeItem& item, float time)
{
    if (item.isLinker())
        return;
    if (item.isNode())
    {
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            if (NodeItem* owned = node.pinByIndex(i)->ownedItem())
                setTimeRecursive(*owned, time);
    }
    else
    {
        Levels levels;
        static_cast<NodeGraph&>(item).evaluationLevels(levels);
        for (const auto& level : levels)
            for (NodeItem* member : level)
                setTimeRecursive(*member, time);
    }
    item.attributes().setTime(time);
    item.evaluate(false);
}

namespace {
// Conversions run on the node system's one thread; nested ones count too.
int runningConversions = 0;
} // namespace

bool RootNodeGraph::isConverting()
{
    return runningConversions > 0;
}

void RootNodeGraph::convertAndEvaluate(bool flush)
{
    ConversionContext context;
    ++runningConversions;
    convertItem(*this, context);
    --runningConversions;
    if (flush)
        ChangeManager::update();
}

// Nodes convert the items their pins own before themselves, whereas graphs upgrade themselves
// first and then their members, because the upgrade may change which members there are. An item
// already at the current version skips the upgrade but is still walked and evaluated. The old
// version is read first, since itemVersion is overwritten before upgradeFromVersion runs.
void RootNodeGraph::convertItem(NodeItem& item, ConversionContext& context)
{
    const int32_t oldVersion = item.itemVersion;
    if (item.isNode())
    {
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            if (NodeItem* owned = node.pinByIndex(i)->ownedItem())
                convertItem(*owned, context);
        if (uint32_t(oldVersion) != currentEngineVersion)
        {
            item.itemVersion = int32_t(currentEngineVersion);
            // Each is null when its layout did not change, so the node type can tell the cases apart.
            std::unique_ptr<AttributeContainer> oldAttributes = item.attributes().upgradeToCurrentLayout();
            std::unique_ptr<NodePinArray> oldPins = NodePinArray::upgrade(node);
            node.upgradeFromVersion(oldVersion, oldAttributes.get(), oldPins.get(), context);
        }
    }
    else
    {
        NodeGraph& graph = static_cast<NodeGraph&>(item);
        if (uint32_t(oldVersion) != currentEngineVersion)
        {
            item.itemVersion = int32_t(currentEngineVersion);
            std::unique_ptr<AttributeContainer> oldAttributes = item.attributes().upgradeToCurrentLayout();
            // Graphs take the old attributes by reference, not as a pointer that may be null. When
            // the layout did not change, this copy stands in and keeps the values readable while
            // the upgrade writes to the live attributes.
            const AttributeContainer snapshot(item.attributes());
            graph.upgradeFromVersion(oldVersion, oldAttributes ? *oldAttributes : snapshot);
        }
        std::vector<NodeItem*> members;
        std::vector<int32_t> ids;
        {
            std::vector<const NodeItem*> cycleItems;
            graph.evaluationOrder(members, &cycleItems);
            for (const NodeItem* cycleItem : cycleItems)
                context.cycleItemsReported.insert(cycleItem->id());
            ids.reserve(members.size());
            for (const NodeItem* member : members)
                ids.push_back(member->id());
        }
        // Carrying an input over may destroy a member that a later level lists: once any item
        // died, the members are found again by id.
        const uint64_t destroyedBefore = NodeItem::destroyedCount();
        for (size_t i = 0; i < members.size(); ++i)
        {
            NodeItem* member = members[i];
            // The count is compared with its value before the loop, so after the first destruction
            // each remaining member is looked up by the id saved beforehand; the stored pointer
            // may dangle and must not be read. Members no longer found are skipped.
            if (NodeItem::destroyedCount() != destroyedBefore)
            {
                const auto found = graph.ownedItems().find(ids[i]);
                if (found == graph.ownedItems().end())
                    continue;
                member = found->first;
            }
            convertItem(*member, context);
        }
    }
    finishConversion(item);
}

// The evaluation step of a conversion: no version or work test, and no walk to destinations,
// since the conversion itself visits every item of the tree.
void RootNodeGraph::finishConversion(NodeItem& item)
{
    item.flags |= EVALUATING;
    if (item.onEvaluate())
        ChangeManager::sendValueChanged(&item);
    item.flags &= uint8_t(~EVALUATING);
    // Cleared after onEvaluate, so changes that the evaluation itself made do not leave the item
    // dirty.
    item.attributes().clearDirtyFlags();
    if (item.isNode())
        static_cast<Node&>(item).clearPinChanges();
}

// A null oldAnimator just adds a use and a null newAnimator just removes one. The registry holds
// one reference per animator: three attributes sharing one give a count of 3 but a single
// addReference, and the last removal releases it.
void RootNodeGraph::replaceAnimator(AttributeAnimator* oldAnimator, AttributeAnimator* newAnimator)
{
    using rootNodeGraphDetail::grown;
    if (oldAnimator == newAnimator)
        return;
    const Zizuza::Vec2<float> before = span;
    Zizuza::Vec2<float> newInterval{0.0f, 0.0f};
    if (newAnimator)
    {
        newInterval = newAnimator->timeSpan();
        auto found = animators.find(newAnimator);
        if (found == animators.end())
        {
            newAnimator->addReference();
            found = animators.emplace(newAnimator, 0).first;
        }
        if (found->second++ == 0)
            span = grown(span, newInterval);
    }
    if (oldAnimator)
    {
        auto found = animators.find(oldAnimator);
        if (found != animators.end() && --found->second == 0)
        {
            // Read before release, which may destroy the animator.
            const Zizuza::Vec2<float> oldInterval = oldAnimator->timeSpan();
            animators.erase(found);
            oldAnimator->release();
            // Removing an interval can shrink the span only if it touched a bound. With {0, 10}
            // and {2, 5} registered, dropping {2, 5} changes nothing, while dropping {0, 10}
            // forces a rebuild that gives {2, 5}. No rebuild is needed either when the new
            // animator covers the same interval.
            if (animators.empty())
                span = Zizuza::Vec2<float>{0.0f, 0.0f};
            else if (!rootNodeGraphDetail::sameSpan(oldInterval, newInterval) &&
                     (oldInterval.x == span.x || oldInterval.y == span.y))
            {
                // This inverted span counts as empty, so the first interval replaces it whole.
                span = Zizuza::Vec2<float>{std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity()};
                for (const auto& entry : animators)
                    span = grown(span, entry.first->timeSpan());
                if (span.x == std::numeric_limits<float>::infinity())
                    span = Zizuza::Vec2<float>{0.0f, 0.0f};
            }
        }
    }
    // Compared once at the end, so a swap sends at most one notification, and none if the span
    // comes out as it was.
    if (!rootNodeGraphDetail::sameSpan(before, span))
        rootNodeGraphDetail::notifyTime(this, TimeChange::ANIMATION_SPAN_CHANGED);
}
