/*
 * Implements what nodes and graphs have in common: identity, owner, position, attribute values,
 * optional extras and evaluation. An attribute setter writes into the value container and then,
 * depending on its mode, starts evaluate, which walks from the changed item to the nodes reading
 * it and sends change events on the way. Observers called during that walk may delete items, so
 * running walks are registered per thread and the destructor erases the dying item from them.
 * Animator changes are passed on to the root graph, which is found by climbing the owner chain.
 */
#include "nodes/NodeItem.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/FileName.h"
#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/AttributeLayout.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/UndoManager.h"

namespace nodeItemDetail
{
// Incremented before use, so the first item gets id 1 and later items get higher ones.
std::atomic<int32_t> itemIdCounter{0};
std::atomic<uint64_t> destroyedItems{0};

bool isFinitePoint(Vec2f position)
{
    return std::isfinite(position.x) && std::isfinite(position.y);
}

// A position from a file or a program that is no point (NaN or infinite) places the item at the
// origin: the editor, the layout and the scene files work only with finite places.
Vec2f finiteOrOrigin(Vec2f position)
{
    return isFinitePoint(position) ? position : Vec2f{0.0f, 0.0f};
}
// Null until setFileDataSaver installs a function; storeFileData does nothing while it is null.
std::atomic<NodeItem::FileDataSaver> fileDataSaver{nullptr};

// The item whose version and time an owned item takes: the owning graph or the pin's node.
const NodeItem& ownerItemOf(NodeItemOwner* owner)
{
    // An item without an owner takes its version and time from the null graph, so the constructor
    // needs no special case.
    if (!owner)
        owner = &NullNodeGraph::instance();
    if (owner->isPin)
        return *static_cast<NodePin*>(owner)->node();
    return *static_cast<NodeGraph*>(owner);
}

// The text b must not be null; hasDefaultName passes an empty string where a type has no default
// name.
bool equalsIgnoringAsciiCase(const std::string& a, const char* b)
{
    const size_t length = std::char_traits<char>::length(b);
    if (a.size() != length)
        return false;
    // The casts matter because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One item of the explicit evaluation stack: its destinations and the next one to visit.
struct EvaluationFrame
{
    // Becomes null when the item is deleted during the walk; entries of destinations do likewise.
    NodeItem* item;
    std::vector<Node*> destinations;
    size_t next = 0;
};

// A linear search through the whole stack, which evaluate makes only for items already marked as
// evaluating.
bool isOnWalk(const std::vector<EvaluationFrame>& stack, const NodeItem* item)
{
    return std::any_of(stack.begin(), stack.end(), [item](const EvaluationFrame& frame) { return frame.item == item; });
}

// The walks running on this thread: an observer told of a value change may delete any item, the
// one being evaluated too, and a walk must not touch it after that.
using EvaluationStack = std::vector<EvaluationFrame>;
// Holds one entry for each evaluate call in progress on this thread. An observer or onEvaluate can
// start another walk, and a deletion inside it must be seen by the outer ones as well.
thread_local std::vector<EvaluationStack*> runningWalks;

// Registers a stack for the length of a scope. Scopes end in reverse order, so the last entry is
// always the one to remove; a copy would remove an entry twice.
class RunningWalk
{
public:
    explicit RunningWalk(EvaluationStack& stack) { runningWalks.push_back(&stack); }
    ~RunningWalk() { runningWalks.pop_back(); }
    RunningWalk(const RunningWalk&) = delete;
    RunningWalk& operator=(const RunningWalk&) = delete;
};

// Clears every place a running walk holds the item.
void forgetOnRunningWalks(const NodeItem* item)
{
    for (EvaluationStack* stack : runningWalks)
        for (EvaluationFrame& frame : *stack)
        {
            // Entries are set to null and not erased, which keeps the frame positions and the next
            // indexes of the walks valid.
            if (frame.item == item)
                frame.item = nullptr;
            for (Node*& destination : frame.destinations)
                if (static_cast<const NodeItem*>(destination) == item)
                    destination = nullptr;
        }
}
} // namespace nodeItemDetail

namespace nodeItemDetail
{
// Null stands for no animator on either side, so gaining, losing and swapping one all go through
// here. An item without an owner has no root graph above it to tell.
void animatorReplaced(const NodeItem& item, AttributeAnimator* oldAnimator, AttributeAnimator* newAnimator)
{
    if (oldAnimator == newAnimator || item.owner() == nullptr)
        return;
    if (RootNodeGraph* root = item.rootGraph())
        root->replaceAnimator(oldAnimator, newAnimator);
}

// The animator of one value before a value copy, which may bring another animator along.
class AnimatorWatch
{
public:
    // An index past the end, such as the UINT32_MAX the setters pass for an unknown attribute, is
    // allowed and makes the watch do nothing.
    AnimatorWatch(const AttributeContainer& values, uint32_t valueIndex) : container(values), index(valueIndex)
    {
        if (index < values.count())
            before = values.at(index).animator;
    }

    void tellRootGraph(const NodeItem& item) const
    {
        if (index < container.count())
            animatorReplaced(item, before.get(), container.at(index).animator.get());
    }

private:
    const AttributeContainer& container;
    uint32_t index;
    // Holding a reference keeps the old animator alive through the copy, so its address cannot be
    // reused by a new animator and make the two look equal.
    RefPtr<AttributeAnimator> before;
};
} // namespace nodeItemDetail

// The attribute layout is chosen by itemVersion, which must therefore be initialised before
// attributeValues. A position that is not finite becomes the origin here, whereas setPosition
// refuses it.
NodeItem::NodeItem(bool isNodeItem, NodeItemOwner* owner, const std::string& name,
                   const AttributeInfoSet& attributeInfos, Vec2f position)
    : flags(isNodeItem ? IS_NODE : 0), itemOwner(owner), itemPosition(nodeItemDetail::finiteOrOrigin(position)),
      itemName(name),
      itemVersion(nodeItemDetail::ownerItemOf(owner).version()), itemId(++nodeItemDetail::itemIdCounter),
      attributeValues(attributeInfos.layoutForVersion(uint32_t(itemVersion)))
{
    attributeValues.setTime(nodeItemDetail::ownerItemOf(owner).time());
}

// For items with no owner to take a version from: the caller names it, and it selects the layout.
NodeItem::NodeItem(bool isNodeItem, const AttributeInfoSet& attributeInfos, const std::string& name,
                   int32_t version)
    : flags(isNodeItem ? IS_NODE : 0), itemOwner(nullptr), itemPosition{0.0f, 0.0f}, itemName(name),
      itemVersion(version), itemId(++nodeItemDetail::itemIdCounter),
      attributeValues(attributeInfos.layoutForVersion(uint32_t(version)))
{
}

// Without extras it returns a shared empty string, so reading never creates them.
const std::string& NodeItem::pluginDataStr() const
{
    static const std::string none;
    return extras ? extras->pluginText : none;
}

// Clearing the text of an item that has no extras does nothing; where extras exist, the empty text
// replaces the old one.
void NodeItem::setPluginDataStr(const std::string& text)
{
    if (extras || !text.empty())
        ownExtras().pluginText = text;
}

// Creates the extras on first use, so items that need none carry only a null pointer. This
// function takes no lock itself.
NodeItem::Extras& NodeItem::ownExtras()
{
    if (!extras)
        extras = std::make_unique<Extras>(*this);
    return *extras;
}

// The reading counterpart of pinGroupStates: it answers null and creates nothing.
const NodeItem::PinGroupStates* NodeItem::pinGroupStatesOrNull() const
{
    return extras ? extras->pinGroupStates.get() : nullptr;
}

NodeItem::PinGroupStates& NodeItem::pinGroupStates()
{
    // The inspector sets a state without holding the edit lock, while a compile may read the
    // item's file data through the extras under it: they are made under the lock.
    const ChangeManager::LockHold lock = ChangeManager::holdLock();
    Extras& held = ownExtras();
    if (!held.pinGroupStates)
        held.pinGroupStates = std::make_unique<PinGroupStates>();
    return *held.pinGroupStates;
}

const RefPtr<ItemFileData>& NodeItem::fileData() const
{
    static const RefPtr<ItemFileData> none;
    return extras ? extras->fileData : none;
}

// Gives the extras only while they are registered with the file data, since they are what the data
// knows as its user.
FileDataObserver* NodeItem::fileDataUser() const
{
    return extras && extras->registered ? extras.get() : nullptr;
}

// The count only grows, so two equal readings mean that no item was destroyed in between.
uint64_t NodeItem::destroyedCount()
{
    return nodeItemDetail::destroyedItems.load(std::memory_order_acquire);
}

// The extras leave the file data before they are freed. The animators are withdrawn by climbing to
// the root graph, so the owners above this item must still exist at this point.
NodeItem::~NodeItem()
{
    nodeItemDetail::destroyedItems.fetch_add(1, std::memory_order_acq_rel);
    // Kept from the registration: the observer side of this item is gone by now, so the data
    // could not be told which user to forget otherwise.
    if (extras && extras->registered)
        extras->fileData->removeUser(extras.get());
    UndoManager::itemDestroyed(this);
    if (!nodeItemDetail::runningWalks.empty())
        nodeItemDetail::forgetOnRunningWalks(this);
    // The root graph counts the animators of its tree; a dying item withdraws its own.
    if (RootNodeGraph* root = itemOwner ? rootGraph() : nullptr)
        for (uint32_t i = 0; i < attributeValues.count(); ++i)
            if (AttributeAnimator* animator = std::as_const(attributeValues).at(i).animator.get())
                root->replaceAnimator(animator, nullptr);
}

FileName NodeItem::chooseFile(const std::string&)
{
    return FileName();
}

RefPtr<ItemFileData> NodeItem::createFileData(std::string&)
{
    return nullptr;
}

float NodeItem::time() const
{
    return attributeValues.time;
}

// Clears both linker bits before setting them and keeps the others: an output linker given (true,
// false) ends with LINKER alone, and IS_NODE is untouched.
void NodeItem::setLinkerKind(bool linker, bool outputLinker)
{
    flags = uint8_t((flags & ~(LINKER | OUTPUT_LINKER)) | (linker ? LINKER : 0) | (outputLinker ? OUTPUT_LINKER : 0));
}

// The old data must forget this user before the field is overwritten, as the pointer to it is gone
// afterwards. Whether the new data was given a user is remembered in registered, which the
// destructor relies on. Null data on an item without extras changes nothing.
void NodeItem::setFileData(const RefPtr<ItemFileData>& data)
{
    if (!extras && !data)
        return;
    Extras& held = ownExtras();
    if (held.registered)
        held.fileData->removeUser(&held);
    held.fileData = data;
    held.registered = data && followsFileData();
    if (held.registered)
        data->addUser(&held);
}

void NodeItem::setFileDataSaver(FileDataSaver saver)
{
    nodeItemDetail::fileDataSaver.store(saver);
}

void NodeItem::storeFileData(const FileName* sceneDirectory, Package* package, FileDataSaveCache* cache)
{
    const FileDataSaver saver = nodeItemDetail::fileDataSaver.load();
    // Items that already hold file data, or need none, are left alone, so calling this again after
    // a successful save has no effect.
    if (fileData() || !needsFileData() || !saver)
        return;
    FileName packagePath;
    FileName filePath;
    RefPtr<ItemFileData> saved = saver(*this, sceneDirectory, package, cache, packagePath, filePath);
    if (!saved)
        return;
    setFileData(saved);
    // The two paths are written straight into the values, so the dirty mark has to be set by hand.
    // An attribute the item does not have is skipped, and a single evaluation without a flush
    // covers both.
    for (const auto& [id, text] : {std::pair{A_PACKAGE, packagePath.toString()}, std::pair{A_FILENAME, filePath.toString()}})
        if (AttributeValue* value = attributeValues.find(id))
        {
            value->setString(text.c_str());
            value->dirty = true;
            attributeValues.noteWrite(*value);
        }
    evaluate(false);
}

// For an item inside a pin the owner item is the node that has the pin, so repeated calls climb
// through nodes as well as graphs.
NodeItem* NodeItem::ownerItem() const
{
    if (!itemOwner)
        return nullptr;
    if (itemOwner->isPin)
        return static_cast<NodePin*>(itemOwner)->node();
    return static_cast<NodeGraph*>(itemOwner);
}

void NodeItem::setName(const std::string& name)
{
    itemName = name;
    // Only a linker placed directly in a graph is announced this way; one owned by a pin has no
    // place in a linker list.
    if (isLinker() && itemOwner && !itemOwner->isPin)
        ChangeManager::sendLinkerOrderChanged(this);
    ChangeManager::sendNameChanged(this);
}

// A refused position leaves the old one in place and sends nothing.
void NodeItem::setPosition(Vec2f position)
{
    if (!nodeItemDetail::isFinitePoint(position))
    {
        Log::error("refused the position (%g, %g) of %s: not a finite point", double(position.x), double(position.y),
                   describeItem(this).c_str());
        return;
    }
    itemPosition = position;
    withoutPlace = false;
    ChangeManager::sendItemMoved(this);
    // Comes after itemPosition is set, because the graph sorts by the new x. The move event has
    // already gone out by then, so its observers still see the old linker order.
    if (isLinker() && itemOwner && !itemOwner->isPin)
        static_cast<NodeGraph*>(itemOwner)->updateLinkerOrder(static_cast<Node*>(this));
}

// Case is ignored, so an item named "MIXER" still has the default name "mixer".
bool NodeItem::hasDefaultName() const
{
    const char* typeName = isNode() ? static_cast<const Node*>(this)->info().defaultName
                                    : static_cast<const NodeGraph*>(this)->info().defaultName;
    return nodeItemDetail::equalsIgnoringAsciiCase(itemName, typeName ? typeName : "");
}

// Climbs to the topmost item. The result is null when that is a node, and also when it is a graph
// that is not a root graph.
RootNodeGraph* NodeItem::rootGraph() const
{
    const NodeItem* item = this;
    while (item->itemOwner)
        item = item->ownerItem();
    if (item->isNode())
    {
        nullItemOwner();
        return nullptr;
    }
    return const_cast<NodeGraph*>(static_cast<const NodeGraph*>(item))->asRootGraph();
}

// Adds the non-linker nodes that read this node, directly or through linkers, and marks the pins
// they read it with. A node that reads it through two pins can be added twice; evaluate removes
// the duplicates.
void NodeItem::collectDestinations(const Node& node, std::vector<Node*>& out)
{
    // Linkers are walked through, not stopped at; a loop of linkers that a scene file closed
    // ends where it repeats.
    std::vector<const Node*> linkers{&node};
    // The start node counts as visited, so a loop that leads back to it is not walked again.
    std::vector<const Node*> visitedLinkers{&node};
    while (!linkers.empty())
    {
        const Node* current = linkers.back();
        linkers.pop_back();
        for (NodePin* pin : current->destinations())
        {
            Node* target = pin->node();
            if (target->isLinker())
            {
                if (std::find(visitedLinkers.begin(), visitedLinkers.end(), target) == visitedLinkers.end())
                {
                    visitedLinkers.push_back(target);
                    linkers.push_back(target);
                }
                continue;
            }
            // markChanged runs first, so the pin is marked even if the version test then keeps its
            // node out of the list.
            if (pin->markChanged() && uint32_t(target->version()) == currentEngineVersion)
                out.push_back(target);
        }
    }
}

// Works depth first: enter evaluates an item and lists its readers, and the loop leaves the item
// once they are done. If A feeds B and C and both feed D, then D is evaluated below B and, as C
// marks its pin again, a second time below C.
void NodeItem::evaluate(bool flush)
{
    // An explicit stack instead of recursion: an importer can make chains of 100,000 nodes.
    std::vector<nodeItemDetail::EvaluationFrame> stack;
    bool cycleReported = false;

    // Either pushes one frame or returns without pushing, in which case the item is skipped along
    // with everything behind it.
    auto enter = [&](NodeItem* item) {
        if (uint32_t(item->itemVersion) != currentEngineVersion)
        {
            reportError("We can't evaluate items of a different version (version %d)!", item->itemVersion);
            return;
        }
        const bool pinsChanged = item->isNode() && static_cast<Node*>(item)->pinsChanged();
        // An unchanged item ends the walk here. Linkers pass even when clean; since
        // collectDestinations never lists them, that concerns only a linker evaluate was called
        // on, whose readers are still reached.
        if (!item->attributeValues.anyDirty && !pinsChanged && !item->isLinker())
            return;
        if (item->isEvaluating())
        {
            // Met again on this walk, the item feeds itself (only scene files can describe
            // that): a leaf here. Evaluating further up the call chain, it is a re-entry, as
            // when its own evaluation writes one of its inputs: a quiet leaf.
            if (!cycleReported && nodeItemDetail::isOnWalk(stack, item))
            {
                reportError("Evaluation met a cycle at %s", describeItem(item).c_str());
                cycleReported = true;
            }
            return;
        }
        // The mark and the frame must both be in place before onEvaluate runs: the mark catches a
        // re-entry, and the frame is where a deletion of the item gets noted.
        item->flags |= EVALUATING;
        stack.push_back({item, {}, 0});
        // If the frame's item is null, the item was deleted in the call and must not be touched.
        // If onEvaluate returns false, the frame stays without destinations and the loop clears
        // the item as usual.
        if (!item->onEvaluate() || stack.back().item == nullptr)
            return;
        if (!item->isLinker())
            ChangeManager::sendValueChanged(item);
        // Checked again because the observers just told may have deleted the item.
        if (stack.back().item == nullptr)
            return;
        if (item->isNode())
        {
            std::vector<Node*>& destinations = stack.back().destinations;
            destinations.reserve(16);
            collectDestinations(static_cast<Node&>(*item), destinations);
            // Sorting puts equal entries next to each other, which std::unique needs, and makes
            // the order of visits independent of the order of the pins.
            std::sort(destinations.begin(), destinations.end(), ItemIdLess());
            destinations.erase(std::unique(destinations.begin(), destinations.end()), destinations.end());
        }
    };

    // Must be registered before the first enter, which already calls observers.
    const nodeItemDetail::RunningWalk running(stack);
    enter(this);
    // Stays false when the start item was clean, already evaluating or of another version; then
    // there is nothing to flush.
    const bool evaluated = !stack.empty();
    while (!stack.empty())
    {
        nodeItemDetail::EvaluationFrame& frame = stack.back();
        if (frame.next < frame.destinations.size())
        {
            // The index moves on before enter is called, because enter may grow the stack and
            // leave frame dangling. A null entry is a reader deleted in the meantime.
            if (Node* destination = frame.destinations[frame.next++])
                enter(destination);
            continue;
        }
        // Copied out first, as pop_back destroys the frame.
        NodeItem* item = frame.item;
        stack.pop_back();
        if (item == nullptr)
            continue;
        // Reached only after all readers are done. Until then the evaluating mark exposes cycles,
        // and the dirty flags still show what changed.
        item->flags &= uint8_t(~EVALUATING);
        item->attributeValues.clearDirtyFlags();
        if (item->isNode())
            static_cast<Node*>(item)->clearPinChanges();
    }
    if (flush && evaluated)
        ChangeManager::update();
}

// Mode 0 leaves the change marked for a later evaluation, mode 4 evaluates and flushes, and any
// other mode evaluates without a flush.
void NodeItem::finishAttributeEdit(EvaluationMode mode)
{
    if (mode != 0)
        evaluate(mode == 4);
}

void NodeItem::attachAnimator(AttributeValue& value, AttributeAnimator* animator, EvaluationMode mode)
{
    // The shared null value is recognised by its address and never written to; the evaluation the
    // mode asks for still takes place.
    if (&value == &nullAttributeValue())
    {
        finishAttributeEdit(mode);
        return;
    }
    // Holds a reference so that the old animator still exists when the root graph is told of the
    // replacement at the end.
    const RefPtr<AttributeAnimator> old = value.animator;
    value.setAnimator(animator, time());
    attributeValues.noteWrite(value);
    finishAttributeEdit(mode);
    nodeItemDetail::animatorReplaced(*this, old.get(), value.animator.get());
}

void NodeItem::setAnimator(AttributeId id, AttributeAnimator* animator, EvaluationMode mode)
{
    attachAnimator(attributeValues.valueById(id), animator, mode);
}

void NodeItem::setAnimator(const char* name, AttributeAnimator* animator, EvaluationMode mode)
{
    attachAnimator(attributeValues.valueByName(name), animator, mode);
}

void NodeItem::setAnimatorIx(uint32_t index, AttributeAnimator* animator, EvaluationMode mode)
{
    attachAnimator(attributeValues.valueByIndex(index), animator, mode);
}

// Copying a value can bring another animator along, so the old one is noted before the write and
// compared after the evaluation.
void NodeItem::setAttrValue(AttributeId id, const AttributeValue& value, EvaluationMode mode)
{
    const AttributeLayout* layout = attributeValues.layout();
    const nodeItemDetail::AnimatorWatch before(attributeValues, layout ? layout->findIndex(id) : UINT32_MAX);
    attributeValues.setValue(id, value);
    finishAttributeEdit(mode);
    before.tellRootGraph(*this);
}

void NodeItem::setAttrValue(const char* name, const AttributeValue& value, EvaluationMode mode)
{
    const AttributeLayout* layout = attributeValues.layout();
    // A null name is not looked up and leaves the watch without effect.
    const nodeItemDetail::AnimatorWatch before(attributeValues,
                                               layout && name ? layout->findIndexByName(name) : UINT32_MAX);
    attributeValues.setValueByName(name, value);
    finishAttributeEdit(mode);
    before.tellRootGraph(*this);
}

void NodeItem::setAttrValueIx(uint32_t index, const AttributeValue& value, EvaluationMode mode)
{
    const nodeItemDetail::AnimatorWatch before(attributeValues, index);
    attributeValues.setValueByIndex(index, value);
    finishAttributeEdit(mode);
    before.tellRootGraph(*this);
}

// Matches attributes by id and not by index, since the two layouts may differ: an id at index 0
// here and 3 there copies value 3 into value 0. Attributes the other side lacks keep their value,
// and pairs sharing one default are skipped. Both containers need a layout.
void NodeItem::copyAttrsFrom(const AttributeContainer& other, EvaluationMode mode)
{
    const AttributeLayout& layout = *attributeValues.layout();
    for (uint32_t i = 0; i < layout.count(); ++i)
    {
        const uint32_t from = other.layout()->findIndex(layout.info(i)->id);
        // Written with mode 0, so a single evaluation at the end covers all the copied values.
        if (from != AttributeLayout::notFound && !attributeValues.sharesDefaultWith(i, other, from))
            setAttrValueIx(i, other.at(from), 0);
    }
    finishAttributeEdit(mode);
}

void NodeItem::copyAttributes(const NodeItem& other)
{
    copyAttrsFrom(other.attributeValues, 0);
    // Comes last, so that the source's dirty flags are applied over the marks left by the value
    // writes.
    attributeValues.copyDirtyFlags(other.attributeValues);
}

// Returns this item unchanged if it already is a node of the wanted type, so a caller must not
// assume that the result is a new object. The replacing itself is left to the owner, or to the
// null owner if there is none.
Node* NodeItem::replaceWithNode(NodeType type, bool flush, bool extra, bool fifthFlag)
{
    if (isLinker())
    {
        Log::error("Linker nodes can't be replaced.");
        return nullptr;
    }
    if (isNode() && static_cast<Node*>(this)->type() == type)
        return static_cast<Node*>(this);
    NodeItemOwner* owner = itemOwner ? itemOwner : &nullItemOwner();
    return owner->replaceItemWithNode(this, type, flush, extra, fifthFlag);
}

NodeGraph* NodeItem::replaceWithGraph(NodeGraphType type, bool flush, bool extra)
{
    if (isLinker())
    {
        Log::error("Linker nodes can't be replaced.");
        return nullptr;
    }
    // Only a graph of the same type is returned as it is; a node always goes on to the owner.
    if (isGraph() && static_cast<NodeGraph*>(this)->type() == type)
        return static_cast<NodeGraph*>(this);
    NodeItemOwner* owner = itemOwner ? itemOwner : &nullItemOwner();
    return owner->replaceItemWithGraph(this, type, flush, extra);
}

std::string describeItem(const NodeItem* item)
{
    if (!item)
        return "NULL item";
    // Text that does not fit is cut by snprintf, so a very long name shortens the description and
    // cannot overrun the buffer.
    char buffer[512];
    const IdNameRegistry& names = IdNameRegistry::instance();
    if (item->isNode())
    {
        const Node* node = static_cast<const Node*>(item);
        std::snprintf(buffer, sizeof buffer, "node '%s' (%s, %p)", node->name().c_str(),
                      names.nodeTypeName(node->type()), static_cast<const void*>(node));
    }
    else
    {
        const NodeGraph* graph = static_cast<const NodeGraph*>(item);
        const bool isRoot = const_cast<NodeGraph*>(graph)->asRootGraph() != nullptr;
        std::snprintf(buffer, sizeof buffer, isRoot ? "root graph '%s' (%s, %p)" : "graph '%s' (%s, %p)",
                      graph->name().c_str(), names.graphTypeName(graph->type()), static_cast<const void*>(graph));
    }
    return buffer;
}

std::string describeItemOwner(const NodeItemOwner* owner)
{
    if (!owner)
        return "NULL owner";
    if (!owner->isPin)
        return describeItem(static_cast<const NodeGraph*>(owner));
    const NodePin* pin = static_cast<const NodePin*>(owner);
    const IdNameRegistry& names = IdNameRegistry::instance();
    const std::string nodeText = pin->node() ? describeItem(pin->node()) : std::string("NULL node");
    // Larger than the buffer in describeItem because the node's description, up to 511 characters,
    // goes into it whole.
    char buffer[1024];
    // A pin with its own name is described by name and type only; for the others the name of the
    // pin id is added.
    if (pin->hasOwnName())
        std::snprintf(buffer, sizeof buffer, "dynamic pin '%s' (type %s) of %s", pin->name(),
                      names.pinTypeName(pin->type()), nodeText.c_str());
    else
        std::snprintf(buffer, sizeof buffer, "static pin '%s' (%s, type %s) of %s", pin->name(),
                      names.pinIdName(pin->id()), names.pinTypeName(pin->type()), nodeText.c_str());
    return buffer;
}
