/*
 * Implements ApiItem, the handle through which a client reads and changes the node system's items.
 * A handle is the address of a NodeItem under another type, so the members turn `this` back into
 * the item and hand the work to the templates in apiItemDetail. There an attribute is addressed by
 * ById, ByName or ByIndex, and one template serves all three forms. Attribute writes take the edit
 * lock first, change the value and then evaluate the item if asked; the attribute getters take no
 * lock here. A null handle is expected input: reads go through itemOf, while changes to the item
 * itself stop when changeableItem returns null.
 */
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <juce_events/juce_events.h>

#include "api/ApiEditLock.h"
#include "api/ApiItemAccess.h"
#include "api/ApiWindows.h"
#include "api/ClientRootGraphs.h"
#include "api/zizuza.h"
#include "base/Log.h"
#include "nodes/ChangeManager.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfoSet.h"
#include "nodes/NullObjects.h"
#include "nodes/RegularAnimator.h"
#include "nodes/RootNodeGraph.h"

using namespace apiItemAccess;

namespace Zizuza
{
namespace apiItemDetail
{
// Mode of the node system's attribute edits: evaluate the item without the flush.
EvaluationMode evaluationMode(bool evaluate)
{
    // Mode 0 is also what the copy functions pass, because they call evaluate(false) themselves
    // after the last write. An animation write instead leaves the evaluation to the call that
    // attaches the animator.
    return evaluate ? 3 : 0;
}

// The cast does not adjust the address, so it must start from a NodeItem pointer. A Node* argument
// is converted to NodeItem* by the parameter before the cast; a pointer to another base, such as
// NodeItemOwner, has to be brought to NodeItem with static_cast first, as graphOwner() does.
template <typename Handle>
Handle* handleOf(NodeItem* item)
{
    return reinterpret_cast<Handle*>(item);
}

// With the log flag on: an information line naming the item (and a detail text).
void logInfo(const char* format, const NodeItem* item, const std::string& detail = {})
{
    // The item is described inside the test, so no text is built for it while the flag is off.
    // Formats with a single %s leave the detail argument unread.
    if (loggingWrites())
        Log::prefixed(LogFlags::apiNodeSystemPrefix, format, describeItem(item).c_str(), detail.c_str());
}

// The item behind a handle that is about to change; null after the null item's line, since
// the shared null node must stay as it is.
NodeItem* changeableItem(const ApiItem* handle)
{
    if (handle != nullptr)
        return itemPointer(handle);
    // Called for its log line alone; the result is dropped, and the caller must return when it
    // gets null.
    nullItem();
    return nullptr;
}

bool sameForm(const AttributeValue& a, const AttributeValue& b)
{
    // Both parts must agree: a single AT_FLOAT and an array of AT_FLOAT are different forms,
    // although their type is equal. The number of elements plays no part.
    return a.info->type == b.info->type && a.info->isArray == b.info->isArray;
}

template <typename Address>
void copyAttribute(ApiItem* handle, AttributeId id, const ApiItem* source, Address sourceAddress, bool evaluate)
{
    // Held to the end of the function, so that the lookup, the write and the evaluation form one
    // edit.
    const auto edit = apiEditLock::hold();
    NodeItem& target = itemOf(handle);
    // A source address that finds nothing still yields a value object, so `from` needs no null
    // test and simply takes part in the comparison of forms. std::as_const makes the source lookup
    // use the const item.
    const AttributeValue& from = lookupOrNull(std::as_const(itemOf(source)), sourceAddress);
    const AttributeValue* to = lookup(target, ById{id});
    if (to != nullptr && !sameForm(*to, from))
        Log::error("Can't copy attribute %s of %s into attribute %s of %s: the types differ",
                   addressText(sourceAddress).c_str(), describeHandle(source).c_str(), addressText(ById{id}).c_str(),
                   describeHandle(handle).c_str());
    else if (to != nullptr)
        target.setAttrValue(id, from, 0);
    // Runs whatever the outcome above was: after a copy, after refused types and also when the
    // target has no such attribute.
    if (evaluate)
        target.evaluate(false);
}

template <typename Address>
void clearAttribute(ApiItem* handle, Address address, bool evaluate)
{
    const auto edit = apiEditLock::hold();
    NodeItem& item = itemOf(handle);
    if (AttributeValue* value = lookup(item, address))
    {
        // reset() works on the value directly and bypasses AttributeContainer::write, so noteWrite
        // must follow it. Without that call the item would not learn of the change, and the
        // evaluation below could miss it.
        value->reset();
        item.attributes().noteWrite(*value);
    }
    if (evaluate)
        item.evaluate(false);
}

// The read operations that take the attribute: with the check line, then the lookup.
template <typename Address>
const AttributeValue& checkedValue(const ApiItem* handle, Address address)
{
    // The check does not end the call. Whatever it finds, the lookup follows and yields a
    // reference, to the attribute's value or to the fallback, so callers use the result without a
    // test.
    checkPresence(handle, address);
    return lookupOrNull(std::as_const(itemOf(handle)), address);
}

const char* readableName(const AttributeValue& value)
{
    // The text comes from the registry by the id in the value's info. Asking by id and asking by
    // index therefore give the same name for the same attribute.
    return IdNameRegistry::instance().attributeName(value.info->id);
}

// Getters.
template <typename T>
using SingleRead = T (AttributeValue::*)() const;

// The member pointer selects the AttributeValue getter, so one function serves every single value
// type. For example getInt(id) becomes readSingle<int>(this, ById{id}, &AttributeValue::getInt): T
// is given by the caller and Address is deduced.
template <typename T, typename Address>
T readSingle(const ApiItem* handle, Address address, SingleRead<T> read)
{
    return (checkedValue(handle, address).*read)();
}

template <typename E>
using ArrayRead = RefPtr<ConstRefArray<E>> (AttributeValue::*)() const;

// Returns a view, not a copy: the client gets a pointer and a size into an array it does not own.
// A later write to the attribute, or the end of the item, can release that array, so the view
// should be used or copied before then.
template <typename E, typename Address>
ApiArray<E> readArray(const ApiItem* handle, Address address, ArrayRead<E> read)
{
    // The attribute (or the shared empty array) keeps the array alive after this reference goes.
    const RefPtr<ConstRefArray<E>> array = (checkedValue(handle, address).*read)();
    // The array is dereferenced without a test, so a getter passed as `read` must return an array
    // object also when there are no elements.
    ApiArray<E> view;
    view.data = array->data();
    view.size = array->size();
    return view;
}

// Setters of single values.
template <typename V>
using SingleWrite = void (*)(AttributeValue&, const V&);

// The setter arrives as a plain function pointer. The members pass a lambda without captures,
// which converts to it because V is named explicitly and nothing about this parameter is left to
// deduce.
template <typename V, typename Address>
void writeSingle(ApiItem* handle, Address address, const V& value, bool evaluate, SingleWrite<V> write)
{
    const auto edit = apiEditLock::hold();
    // The texts are joined inside the test, so they cost nothing while the flag is off. The
    // presence check also depends on the flag here, whereas readSingle and readArray make it on
    // each call through checkedValue.
    if (loggingWrites())
    {
        logWrite(handle, "setting attribute", address, " to " + valueText(value));
        checkPresence(handle, address);
    }
    NodeItem& item = itemOf(handle);
    const uint32_t index = lookupIndex(item, address);
    // The change runs inside write(), which gets the index and a function for the value, so the
    // container takes part in it and no separate noteWrite is needed as in clearAttribute.
    if (index != AttributeLayout::notFound)
        item.attributes().write(index, [&](AttributeValue& target) { write(target, value); });
    // A client that sets several attributes can pass false for all but the last, so that the item
    // is evaluated once. An address that was not found does not suppress the evaluation.
    if (evaluate)
        item.evaluate(false);
}

// Setters of arrays.
template <typename E>
struct ArrayKind;
// Ties an element type to its name in the log and to the AttributeValue setter for its arrays. The
// general template has no definition, so writeArray for a type that is not listed does not
// compile. A setter listed with the wrong element type does not compile either, because its
// parameter type contains E.
#define ZIZUZA_ARRAY_KIND(E, TEXT, WRITE)                                                              \
    template <>                                                                                        \
    struct ArrayKind<E>                                                                                \
    {                                                                                                  \
        static constexpr const char* text = TEXT;                                                      \
        static constexpr void (AttributeValue::*write)(const RefPtr<ConstRefArray<E>>&) = WRITE;      \
    };
ZIZUZA_ARRAY_KIND(bool, "bool", &AttributeValue::setBoolArray)
ZIZUZA_ARRAY_KIND(int, "int32_t", &AttributeValue::setIntArray)
ZIZUZA_ARRAY_KIND(Vec2<int>, "int32_2", &AttributeValue::setInt2Array)
ZIZUZA_ARRAY_KIND(Vec3<int>, "int32_3", &AttributeValue::setInt3Array)
ZIZUZA_ARRAY_KIND(Vec4<int>, "int32_4", &AttributeValue::setInt4Array)
ZIZUZA_ARRAY_KIND(float, "float", &AttributeValue::setFloatArray)
ZIZUZA_ARRAY_KIND(Vec2<float>, "float_2", &AttributeValue::setFloat2Array)
ZIZUZA_ARRAY_KIND(Vec3<float>, "float_3", &AttributeValue::setFloat3Array)
ZIZUZA_ARRAY_KIND(Vec4<float>, "float_4", &AttributeValue::setFloat4Array)
ZIZUZA_ARRAY_KIND(Matrix<float>, "matrix", &AttributeValue::setMatrixArray)
ZIZUZA_ARRAY_KIND(const char*, "string", &AttributeValue::setStringArray)
ZIZUZA_ARRAY_KIND(unsigned char, "uint8_t", &AttributeValue::setByteArray)
#undef ZIZUZA_ARRAY_KIND

// The most a client array may hold: far above any scene, below what the allocator can serve,
// so that a count read from garbage is refused instead of tried.
constexpr size_t maxArrayBytes = size_t(1) << 38;

// The limit is divided instead of the count being multiplied, since count * elementBytes could
// wrap around to a small number and pass. With 4-byte floats the limit is 2^38 / 4 = 2^36
// elements; that count is accepted and one more is refused. The shift by 38 needs a size_t of 64
// bits.
bool acceptableCount(size_t count, size_t elementBytes)
{
    if (count <= maxArrayBytes / elementBytes)
        return true;
    Log::error("Refusing an array of %zu elements of %zu bytes: the interface takes at most %zu bytes", count,
               elementBytes, maxArrayBytes);
    return false;
}

// The caller's elements in a new array; null for no elements. False after an error line when
// they cannot be taken.
template <typename E>
bool copyElements(const E* data, size_t count, RefPtr<ConstRefArray<E>>& out)
{
    // Null data is no error, whatever the count: null with a count of 5 is treated like an empty
    // array. `out` keeps the null it came with; writeArray hands this null to the setter, while
    // writeAnimation puts an empty array in its place.
    if (data == nullptr || count == 0)
        return true;
    if (!acceptableCount(count, sizeof(E)))
        return false;
    out = ConstRefArray<E>::copyOf(data, count);
    // A null from copyOf becomes false, so the caller can tell a failed copy from the null that
    // means no elements.
    return bool(out);
}

// Overload for texts. It fits a call with E = const char* as exactly as the template above does,
// and then the function that is not a template is preferred. Unlike the general form, it has to
// look at the elements, because each one is a pointer itself.
bool copyElements(const char* const* data, size_t count, RefPtr<ConstRefArray<const char*>>& out)
{
    if (data == nullptr || count == 0)
        return true;
    if (!acceptableCount(count, sizeof(const char*)))
        return false;
    // One null text refuses the whole array before anything is copied. For {"a", null, "b"} the
    // search stops at the second entry, the log names element 1, and the attribute keeps its old
    // value.
    const auto missing = std::find(data, data + count, nullptr);
    if (missing != data + count)
    {
        Log::error("Refusing a text array whose element %zu is a null text", size_t(missing - data));
        return false;
    }
    out = copyStringArray(data, count);
    return bool(out);
}

template <typename E, typename Address>
void writeArray(ApiItem* handle, Address address, const E* data, size_t count, bool evaluate)
{
    // The lock is taken before the client's elements are copied and stays until after the
    // evaluation.
    const auto edit = apiEditLock::hold();
    if (loggingWrites())
    {
        char tail[256];
        // The line shows the address and the count, not the elements, so logging does not read the
        // client's memory. snprintf cuts the text at the size of the buffer.
        std::snprintf(tail, sizeof tail, " to %s array %p with size %llu", ArrayKind<E>::text,
                      static_cast<const void*>(data), static_cast<unsigned long long>(count));
        logWrite(handle, "setting attribute", address, tail);
        checkPresence(handle, address);
    }
    NodeItem& item = itemOf(handle);
    RefPtr<ConstRefArray<E>> array;
    // The copy is made before the attribute is looked up or touched. A refused count, a null text
    // or a failed copy therefore leaves the attribute as it was, and only the evaluation below
    // still runs.
    if (copyElements(data, count, array))
    {
        // The index is looked up once and then used for the write, so the three address forms
        // share the code from here on.
        const uint32_t index = lookupIndex(item, address);
        if (index != AttributeLayout::notFound)
            item.attributes().write(index, [&array](AttributeValue& target) { (target.*ArrayKind<E>::write)(array); });
    }
    if (evaluate)
        item.evaluate(false);
}

// Animation.
template <typename E>
struct AnimationKind;
// Names the attribute type that belongs to an element type. writeAnimation uses it for the check
// line, and readAnimation compares it with the animator's type before it casts the values. Types
// without an entry, such as int or texts, cannot be used with the animation templates.
#define ZIZUZA_ANIMATION_KIND(E, TYPE)                                                                 \
    template <>                                                                                        \
    struct AnimationKind<E>                                                                            \
    {                                                                                                  \
        static constexpr AttributeType type = TYPE;                                                    \
    };
ZIZUZA_ANIMATION_KIND(bool, AT_BOOL)
ZIZUZA_ANIMATION_KIND(float, AT_FLOAT)
ZIZUZA_ANIMATION_KIND(Vec2<float>, AT_FLOAT2)
ZIZUZA_ANIMATION_KIND(Vec3<float>, AT_FLOAT3)
ZIZUZA_ANIMATION_KIND(Vec4<float>, AT_FLOAT4)
ZIZUZA_ANIMATION_KIND(Matrix<float>, AT_MATRIX)
#undef ZIZUZA_ANIMATION_KIND

// With the log flag on: the line for an attribute whose type or array form is not the one of
// the animation data.
template <typename Address>
void checkAnimationType(const ApiItem* handle, Address address, AttributeType type, bool isArray)
{
    // An attribute that is not there is passed over, since the callers have run checkPresence just
    // before. The function only writes a line: a mismatch does not stop the caller, which goes on
    // to attach or read.
    const AttributeValue* value = find(std::as_const(itemOf(handle)), address);
    if (value != nullptr && (value->info->type != type || value->info->isArray != isArray))
        Log::error("type of attribute %s of %s doesn't match type of animation data", addressText(address).c_str(),
                   describeHandle(handle).c_str());
}

// These three overloads let the templates attach an animator without knowing how the attribute is
// addressed: the type of the address picks the overload. A null animator is a valid argument and
// is what clearAnimation passes.
void attachAnimator(NodeItem& item, ById address, AttributeAnimator* animator, EvaluationMode mode)
{
    item.setAnimator(address.id, animator, mode);
}
void attachAnimator(NodeItem& item, ByName address, AttributeAnimator* animator, EvaluationMode mode)
{
    item.setAnimator(address.name, animator, mode);
}
void attachAnimator(NodeItem& item, ByIndex address, AttributeAnimator* animator, EvaluationMode mode)
{
    item.setAnimatorIx(address.index, animator, mode);
}

// Times that are not strictly ascending, or that span a period or more, would give samples
// without an order; they are refused instead of interpolated.
bool usableSampling(const ApiTimeSampling& times, std::string& problem)
{
    // No samples at all is accepted, even with a null pointer for the times. The pointer is
    // examined only when the count claims that there is something to read.
    if (times.sampleCount == 0)
        return true;
    if (times.sampleTimes == nullptr)
    {
        problem = "no sample times for a count above 0";
        return false;
    }
    // A negative period becomes 0, and so does NaN, because the comparison is false for it.
    // writeAnimation repeats this expression, and the two must stay alike so that the times are
    // checked against the period the animator gets.
    const float period = times.period > 0.0f ? times.period : 0.0f;
    return RegularAnimator::isUsablePattern(times.sampleTimes, times.sampleCount, period, problem);
}

// Serves both forms of setAnim. The form for single values passes 0 for numTimes, and the form for
// array attributes passes the client's number. The steps are to check the times, copy the values,
// build the animator and attach it; a failure in the first three leaves the attribute's present
// animator alone.
template <typename E, typename Address>
void writeAnimation(ApiItem* handle, Address address, const ApiTimeSampling& times, size_t numTimes, const E* values,
                    size_t count, bool evaluate)
{
    const auto edit = apiEditLock::hold();
    constexpr AttributeType type = AnimationKind<E>::type;
    if (loggingWrites())
    {
        char tail[256];
        std::snprintf(tail, sizeof tail, " to %s array %p with size %llu", ArrayKind<E>::text,
                      static_cast<const void*>(values), static_cast<unsigned long long>(count));
        logWrite(handle, "setting animation of attribute", address, tail);
        checkPresence(handle, address);
        checkAnimationType(handle, address, type, numTimes > 0);
    }
    NodeItem& item = itemOf(handle);
    std::string problem;
    RefPtr<ConstRefArray<E>> array;
    // The times are checked first, so a refused pattern costs no copy of the values. An error line
    // names the attribute, the item and the reason.
    if (!usableSampling(times, problem))
        Log::error("Refusing the animation of attribute %s of %s: %s", addressText(address).c_str(),
                   describeHandle(handle).c_str(), problem.c_str());
    else if (copyElements(values, count, array))
    {
        RefPtr<RegularAnimator> animator;
        // Covers the two allocations made here. If one fails, the assignment to `animator` does
        // not happen, it stays null, and control passes to the evaluation at the end of the
        // function.
        try
        {
            // copyElements leaves null for no values, but the code below calls empty() on the
            // array and gives it to the animator, so an empty array takes its place.
            if (!array)
                array = RefPtr<ConstRefArray<E>>(new ConstRefArray<E>());
            const float period = times.period > 0.0f ? times.period : 0.0f;
            // With a count of 0 the client's pointer is replaced by null, since usableSampling did
            // not look at it in that case.
            animator = new RegularAnimator(times.sampleCount > 0 ? times.sampleTimes : nullptr, times.sampleCount,
                                           period);
        }
        catch (const std::bad_alloc&)
        {
            Log::error("Out of memory for an animation of %zu sample times", times.sampleCount);
        }
        if (animator)
        {
            // Without values nothing may be written, also not an empty array into an array attribute.
            if (numTimes == 0 || array->empty())
                animator->setValues(array);
            else
                animator->setArrayValues(array, numTimes);
            // The mode already carries the wish to evaluate, so the function returns here; falling
            // through to the end would evaluate the item a second time. The local reference goes
            // at the return, and after that the animator lives only if the item holds a reference
            // of its own.
            attachAnimator(item, address, animator.get(), evaluationMode(evaluate));
            return;
        }
    }
    // Reached only when nothing was attached: refused times, values that could not be copied, or
    // no memory. The item is still evaluated if the client asked for it.
    if (evaluate)
        item.evaluate(false);
}

// A null numTimes marks the form that does not ask for it. The results are borrowed pointers into
// the animator's own pattern and values, so they are good only while that animator and its arrays
// exist.
template <typename E, typename Address>
void readAnimation(const ApiItem* handle, Address address, ApiTimeSampling& times, size_t* numTimes,
                   ApiArray<E>& values)
{
    constexpr AttributeType type = AnimationKind<E>::type;
    if (loggingWrites())
    {
        checkPresence(handle, address);
        checkAnimationType(handle, address, type, numTimes != nullptr);
    }
    const AttributeValue& value = lookupOrNull(std::as_const(itemOf(handle)), address);
    // The cast gives null for an attribute without an animator and also for one with an animator
    // of another class, so one test below covers both.
    const auto* animator = dynamic_cast<const RegularAnimator*>(value.animator.get());
    // The outputs are cleared before the first return. A client that reuses its variables thus
    // gets empty results when there is nothing to read, not those of an earlier call.
    times = ApiTimeSampling();
    values = ApiArray<E>();
    if (numTimes != nullptr)
        *numTimes = 0;
    // The type test must come before the static_cast below, which checks nothing itself: reading
    // for instance float values as Vec2<float> would misread the memory. It compares the
    // animator's own value type, not the type of the attribute.
    if (animator == nullptr || animator->valueType() != type || animator->valueCount() == 0)
        return;
    times.sampleTimes = animator->pattern().data();
    times.sampleCount = animator->pattern().size();
    times.period = animator->period();
    values.data = static_cast<const ConstRefArray<E>*>(animator->values())->data();
    // This is the count of all values the animator holds, also in the form without numTimes.
    values.size = animator->valueCount();
    if (numTimes != nullptr)
        *numTimes = animator->timesPerElement();
}

template <typename Address>
void clearAnimation(ApiItem* handle, Address address)
{
    const auto edit = apiEditLock::hold();
    if (loggingWrites())
    {
        logWrite(handle, "clearing animation from attribute", address, "");
        checkPresence(handle, address);
    }
    // Mode 0 asks for no evaluation, and clearAnim() has no parameter for it. A client that wants
    // the item evaluated afterwards calls evaluate().
    attachAnimator(itemOf(handle), address, nullptr, 0);
}
} // namespace apiItemDetail

using namespace apiItemDetail;

// Identity, ownership and item trees.

void ApiItem::destroy()
{
    // There are three cases: an owned item is destroyed by its owner, a root graph of the client
    // is released and deleted, and another item without an owner is left alone. After a successful
    // call the handle points to an object that is gone and must not be used.
    NodeItem* item = changeableItem(this);
    if (item == nullptr)
        return;
    if (NodeItemOwner* owner = item->owner())
    {
        // Logged before the deletion, since the description is read from the item.
        logInfo("destroying %s", item);
        // The node graph window's panes work on the graph on the message thread: while it runs
        // the deletion holds the message manager's lock, taken before the change manager's
        // mutex as the message thread takes them.
        std::optional<juce::MessageManagerLock> windowLock;
        // The lock object is created only while the window is open; otherwise the optional stays
        // empty and the message thread is not waited for.
        if (apiWindows::nodeGraphWindowOpen())
            windowLock.emplace();
        // Declared after windowLock, so it is released first when the block ends, and the two
        // locks are given back in the reverse of the order in which they were taken.
        const auto edit = apiEditLock::hold();
        owner->destroyItem(item, false);
        return;
    }
    logInfo("destroying root %s", item);
    // isGraph() is tested before the cast, as the item may be a node. A graph that is no root
    // gives null here, and the function then returns without deleting.
    RootNodeGraph* root = item->isGraph() ? static_cast<NodeGraph*>(item)->asRootGraph() : nullptr;
    if (root == nullptr)
        return;
    // Taking the root off the client's list comes before the delete and decides whether it
    // happens. A root that is not on the list is kept and an error line is written.
    if (!ClientRootGraphs::release(root))
    {
        Log::error("Refusing to destroy %s: the library owns it", describeItem(item).c_str());
        return;
    }
    const auto edit = apiEditLock::hold();
    delete root;
}

const char* ApiItem::name() const
{
    // The pointer leads into the item's own text. A change of the name or the end of the item can
    // make it stale, so a client that needs the name for longer has to copy it.
    return itemOf(this).name().c_str();
}

void ApiItem::setName(const char* name)
{
    const auto edit = apiEditLock::hold();
    NodeItem* item = changeableItem(this);
    if (item == nullptr)
        return;
    // Null is refused and the old name stays. The test must come before the log line and
    // setName(), which both take the text as it is. setPluginDataStr() differs: there null means
    // an empty text.
    if (name == nullptr)
    {
        Log::error("Refusing a null name for %s", describeItem(item).c_str());
        return;
    }
    if (loggingWrites())
        Log::prefixed(LogFlags::apiNodeSystemPrefix, "changing name of %s to '%s'", describeItem(item).c_str(), name);
    item->setName(name);
}

Vec2<float> ApiItem::position() const
{
    return itemOf(this).position();
}

void ApiItem::setPosition(Vec2<float> position)
{
    const auto edit = apiEditLock::hold();
    NodeItem* item = changeableItem(this);
    if (item == nullptr)
        return;
    if (loggingWrites())
        Log::prefixed(LogFlags::apiNodeSystemPrefix, "changing position of %s to (%f, %f)",
                      describeItem(item).c_str(), double(position.x), double(position.y));
    item->setPosition(position);
}

void ApiItem::select() const
{
    NodeItem* item = changeableItem(this);
    if (item == nullptr)
        return;
    // Without a ChangeManager instance the call has no effect and writes no line.
    if (ChangeManager* changes = ChangeManager::instance())
        changes->setSelection({item}, {}, true, false);
}

float ApiItem::time() const
{
    return itemOf(this).time();
}

NodePinType ApiItem::outType() const
{
    NodeItem& item = itemOf(this);
    // An item that is not a node is taken to be a graph, with no further test. A third kind of
    // item would need its own branch here, as static_cast does not check the type.
    return item.isNode() ? static_cast<Node&>(item).outType() : static_cast<NodeGraph&>(item).outType();
}

bool ApiItem::isGraph() const
{
    return itemOf(this).isGraph();
}

bool ApiItem::isNode() const
{
    return itemOf(this).isNode();
}

bool ApiItem::isLinker() const
{
    return itemOf(this).isLinker();
}

bool ApiItem::isInputLinker() const
{
    return itemOf(this).isInputLinker();
}

bool ApiItem::isOutputLinker() const
{
    return itemOf(this).isOutputLinker();
}

ApiNodeGraph* ApiItem::toGraph()
{
    NodeItem* item = changeableItem(this);
    // The result is the same object under another handle type, not a copy, so it ends with the
    // item. A null handle and an item of the other kind both give null.
    return item && item->isGraph() ? handleOf<ApiNodeGraph>(item) : nullptr;
}

const ApiNodeGraph* ApiItem::toGraph() const
{
    NodeItem* item = changeableItem(this);
    // changeableItem gives a pointer that is not const even for a const handle; the return type
    // puts the const back.
    return item && item->isGraph() ? handleOf<ApiNodeGraph>(item) : nullptr;
}

ApiNode* ApiItem::toNode()
{
    NodeItem* item = changeableItem(this);
    return item && item->isNode() ? handleOf<ApiNode>(item) : nullptr;
}

const ApiNode* ApiItem::toNode() const
{
    NodeItem* item = changeableItem(this);
    return item && item->isNode() ? handleOf<ApiNode>(item) : nullptr;
}

bool ApiItem::hasOwner() const
{
    return itemOf(this).owner() != nullptr;
}

bool ApiItem::graphOwned() const
{
    const NodeItemOwner* owner = itemOf(this).owner();
    // An owner is either a pin or a graph, and isPin tells which. An item without an owner answers
    // false both here and in pinOwned().
    return owner != nullptr && !owner->isPin;
}

bool ApiItem::pinOwned() const
{
    const NodeItemOwner* owner = itemOf(this).owner();
    return owner != nullptr && owner->isPin;
}

ApiNodeGraph* ApiItem::graphOwner() const
{
    NodeItemOwner* owner = itemOf(this).owner();
    if (owner == nullptr || owner->isPin)
        return nullptr;
    // The cast goes up to NodeGraph and from there to NodeItem because a graph has both
    // NodeItemOwner and NodeItem as bases, which can lie at different addresses. Casting the
    // owner's address straight to a handle could point into the wrong part of the object.
    return handleOf<ApiNodeGraph>(static_cast<NodeItem*>(static_cast<NodeGraph*>(owner)));
}

ApiNode* ApiItem::pinOwner(unsigned int& index) const
{
    NodeItemOwner* owner = itemOf(this).owner();
    if (owner == nullptr || !owner->isPin)
        return nullptr;
    // Valid because isPin was tested just above; the static_cast itself checks nothing.
    const NodePin* pin = static_cast<NodePin*>(owner);
    Node* node = pin->node();
    const PinLayout* layout = node->staticPinArray().layout();
    // A pin with its own name is searched by that name, and the others by their id. This covers
    // the static pins only.
    uint32_t found = pin->hasOwnName() ? layout->findIndexByName(pin->name()) : layout->findIndex(pin->id());
    if (found == PinLayout::notFound)
    {
        // Dynamic pins are numbered after the static ones. With 2 static pins, the dynamic pin at
        // position 1 gets the index 2 + 1 = 3.
        const std::vector<NodePin*>& dynamicPins = node->dynamicPinList();
        const auto position = std::find(dynamicPins.begin(), dynamicPins.end(), pin);
        if (position != dynamicPins.end())
            found = node->staticPinCount() + uint32_t(position - dynamicPins.begin());
    }
    // If neither search finds the pin, `index` keeps the caller's value while the node is still
    // returned, so the caller should give it a start value.
    if (found != PinLayout::notFound)
        index = found;
    return handleOf<ApiNode>(node);
}

void ApiItem::collectItemTree(ApiItemArray& items)
{
    NodeItem* item = changeableItem(this);
    if (item == nullptr)
    {
        items.init(0);
        return;
    }
    // The set starts with the item itself, holds no member twice and hands out its members in the
    // order of ItemIdLess, not by address. Without an owner, or with a pin as owner, nothing is
    // added and the result is this one item.
    std::set<NodeItem*, ItemIdLess> tree{item};
    if (item->owner() != nullptr && !item->owner()->isPin)
        NodeGraph::collectItemTree(item, tree);
    // init() gives the place for the elements. When it returns null, nothing is written.
    if (ApiItem** out = items.init(tree.size()))
        for (NodeItem* member : tree)
            *out++ = handleOf<ApiItem>(member);
}

void ApiItem::deleteUnconnectedItems() const
{
    const auto edit = apiEditLock::hold();
    NodeItem* item = changeableItem(this);
    if (item == nullptr)
        return;
    logInfo("deleting all items that are not connected to %s", item);
    NodeItemOwner* owner = item->owner();
    // Only a graph has a list of items to compare with, so for a root or an item owned by a pin
    // nothing is deleted.
    if (owner == nullptr || owner->isPin)
        return;
    NodeGraph& graph = *static_cast<NodeGraph*>(owner);
    std::set<NodeItem*, ItemIdLess> tree;
    NodeGraph::collectItemTree(item, tree);
    // A tree larger than the graph's own list cannot consist of that graph's items alone, so the
    // comparison below could not be relied on. The function stops before the first deletion.
    if (tree.size() > graph.ownedItems().size())
    {
        Log::error("We found more items to delete than there are in the node graph.");
        return;
    }
    // The items are gathered first and destroyed afterwards, because destroying one changes the
    // list that the loop walks through. If the graph owns A, B, C and D and the tree is {A, B},
    // then C and D are gathered and destroyed.
    std::vector<NodeItem*> unconnected;
    for (const auto& entry : graph.ownedItems())
        if (tree.count(entry.first) == 0)
            unconnected.push_back(entry.first);
    for (NodeItem* member : unconnected)
        graph.destroyItem(member, false);
    if (loggingWrites())
        Log::prefixed(LogFlags::apiNodeSystemPrefix, "deleted %zu items", unconnected.size());
}

int ApiItem::version() const
{
    return itemOf(this).version();
}

int32_t ApiItem::itemId() const
{
    return itemOf(this).id();
}

void ApiItem::setPluginData(void* data)
{
    const auto edit = apiEditLock::hold();
    NodeItem* item = changeableItem(this);
    if (item == nullptr)
        return;
    if (loggingWrites())
        Log::prefixed(LogFlags::apiNodeSystemPrefix, "setting plugin data of %s to %p", describeItem(item).c_str(),
                      data);
    // Just the pointer is stored. Nothing here reads or frees what it points to, so that stays
    // with the client.
    item->pluginData = data;
}

void* ApiItem::pluginData() const
{
    return itemOf(this).pluginData;
}

void ApiItem::setPluginDataStr(const char* text)
{
    const auto edit = apiEditLock::hold();
    NodeItem* item = changeableItem(this);
    if (item == nullptr)
        return;
    logInfo("setting plugin string of %s to '%s'", item, text ? text : "");
    item->setPluginDataStr(text ? text : "");
}

const char* ApiItem::pluginDataStr() const
{
    return itemOf(this).pluginDataStr().c_str();
}

// Attribute addressing, dirty flags, copying and resetting.

unsigned int ApiItem::attrCount() const
{
    return itemOf(this).attributes().count();
}

bool ApiItem::hasAttr(AttributeId id) const
{
    // Uses find and not checkedValue, so asking for an attribute that the item does not have is a
    // normal question and makes no check line. That suits it as a test before the getters.
    return find(std::as_const(itemOf(this)), ById{id}) != nullptr;
}

bool ApiItem::hasAttr(const char* name) const
{
    return find(std::as_const(itemOf(this)), ByName{name}) != nullptr;
}

bool ApiItem::findAttr(AttributeId id, unsigned int& index) const
{
    // On false, `index` is left as it was, so the return value must be tested before the index is
    // used. A found index fits the members whose names end in Ix on this item.
    const uint32_t found = itemOf(this).attributes().layout()->findIndex(id);
    if (found == AttributeLayout::notFound)
        return false;
    index = found;
    return true;
}

bool ApiItem::findAttr(const char* name, unsigned int& index) const
{
    const uint32_t found = itemOf(this).attributes().layout()->findIndexByName(name);
    if (found == AttributeLayout::notFound)
        return false;
    index = found;
    return true;
}

AttributeId ApiItem::attrId(const char* name) const
{
    // When the attribute is missing, the answer comes from the fallback value's info, so the
    // result is an id in either case and no error code exists.
    return checkedValue(this, ByName{name}).info->id;
}

AttributeId ApiItem::attrIdIx(unsigned int index) const
{
    return checkedValue(this, ByIndex{index}).info->id;
}

const char* ApiItem::attrName(AttributeId id) const
{
    return readableName(checkedValue(this, ById{id}));
}

const char* ApiItem::attrNameIx(unsigned int index) const
{
    return readableName(checkedValue(this, ByIndex{index}));
}

AttributeType ApiItem::attrType(AttributeId id) const
{
    return checkedValue(this, ById{id}).info->type;
}

AttributeType ApiItem::attrType(const char* name) const
{
    return checkedValue(this, ByName{name}).info->type;
}

AttributeType ApiItem::attrTypeIx(unsigned int index) const
{
    return checkedValue(this, ByIndex{index}).info->type;
}

const ApiAttributeInfo* ApiItem::attrInfo(AttributeId id) const
{
    return checkedValue(this, ById{id}).info;
}

const ApiAttributeInfo* ApiItem::attrInfo(const char* name) const
{
    return checkedValue(this, ByName{name}).info;
}

const ApiAttributeInfo* ApiItem::attrInfoIx(unsigned int index) const
{
    return checkedValue(this, ByIndex{index}).info;
}

bool ApiItem::attrAreDirty() const
{
    // Reads one flag that the container keeps for all its values instead of looping over them;
    // isDirtyAttr() reads the flag of a single value.
    return itemOf(this).attributes().anyDirty;
}

bool ApiItem::isDirtyAttr(AttributeId id) const
{
    return checkedValue(this, ById{id}).dirty;
}

bool ApiItem::isDirtyAttr(const char* name) const
{
    return checkedValue(this, ByName{name}).dirty;
}

bool ApiItem::isDirtyAttrIx(unsigned int index) const
{
    return checkedValue(this, ByIndex{index}).dirty;
}

void ApiItem::copyAttrFrom(AttributeId id, const ApiItem& source, AttributeId sourceId, bool evaluate)
{
    // The target is addressed by id in all three forms; they differ only in how the source
    // attribute is found.
    copyAttribute(this, id, &source, ById{sourceId}, evaluate);
}

void ApiItem::copyAttrFrom(AttributeId id, const ApiItem& source, const char* sourceName, bool evaluate)
{
    copyAttribute(this, id, &source, ByName{sourceName}, evaluate);
}

void ApiItem::copyAttrFromIx(AttributeId id, const ApiItem& source, unsigned int sourceIndex, bool evaluate)
{
    copyAttribute(this, id, &source, ByIndex{sourceIndex}, evaluate);
}

void ApiItem::copyAttrFrom(const ApiItem& source, bool evaluate)
{
    const auto edit = apiEditLock::hold();
    NodeItem& target = itemOf(this);
    const AttributeContainer& from = itemOf(&source).attributes();
    AttributeContainer& to = target.attributes();
    // The loop walks the target's attributes and matches them by id, so the two items may differ
    // in type and in the order of their attributes. An attribute that the source lacks, or has in
    // another form, keeps its value without an error line, unlike the copy of a single attribute.
    // If A_VALUE is a float here and an int in the source, it is skipped.
    for (uint32_t i = 0; i < to.count(); ++i)
    {
        const AttributeValue* value = from.find(to.at(i).info->id);
        if (value != nullptr && sameForm(*value, to.at(i)))
            target.setAttrValueIx(i, *value, 0);
    }
    // One evaluation after the loop covers all the copies, which were made with mode 0.
    if (evaluate)
        target.evaluate(false);
}

void ApiItem::clearAllAttr(bool evaluate)
{
    const auto edit = apiEditLock::hold();
    NodeItem& item = itemOf(this);
    AttributeContainer& values = item.attributes();
    // All values are reset before the single evaluation at the end, so the item is never evaluated
    // here with just some of them cleared.
    for (uint32_t i = 0; i < values.count(); ++i)
    {
        values.at(i).reset();
        // Unlike the node system's reset of all values, the item learns of the change, so that
        // the evaluation runs and clears the flags it raised.
        values.noteWrite(values.at(i));
    }
    if (evaluate)
        item.evaluate(false);
}

void ApiItem::clearAttr(AttributeId id, bool evaluate)
{
    clearAttribute(this, ById{id}, evaluate);
}

void ApiItem::clearAttr(const char* name, bool evaluate)
{
    clearAttribute(this, ByName{name}, evaluate);
}

void ApiItem::clearAttrIx(unsigned int index, bool evaluate)
{
    clearAttribute(this, ByIndex{index}, evaluate);
}

// Getters: every form reads through the free functions, never through another member, since
// the handle may be null.

#define ZIZUZA_DEFINE_GETTERS(Name, T, READER, READ)                                                   \
    T ApiItem::Name(AttributeId id) const { return READER(this, ById{id}, READ); }                     \
    T ApiItem::Name(const char* name) const { return READER(this, ByName{name}, READ); }               \
    T ApiItem::Name##Ix(unsigned int index) const { return READER(this, ByIndex{index}, READ); }       \
    void ApiItem::get(AttributeId id, T& value) const { value = READER(this, ById{id}, READ); }        \
    void ApiItem::get(const char* name, T& value) const { value = READER(this, ByName{name}, READ); }  \
    void ApiItem::getIx(unsigned int index, T& value) const { value = READER(this, ByIndex{index}, READ); }

// Each line defines six members. This one gives getBool() by id and by name, getBoolIx(), two
// forms of get() with a bool& and a getIx(). The type of the variable passed to get() selects the
// reader, and since it is a reference that is not const, the type must match exactly: an int
// variable reads through getInt.
ZIZUZA_DEFINE_GETTERS(getBool, bool, readSingle<bool>, &AttributeValue::getBool)
ZIZUZA_DEFINE_GETTERS(getInt, int, readSingle<int>, &AttributeValue::getInt)
ZIZUZA_DEFINE_GETTERS(getInt2, Vec2<int>, readSingle<Vec2<int>>, &AttributeValue::getInt2)
ZIZUZA_DEFINE_GETTERS(getInt3, Vec3<int>, readSingle<Vec3<int>>, &AttributeValue::getInt3)
ZIZUZA_DEFINE_GETTERS(getInt4, Vec4<int>, readSingle<Vec4<int>>, &AttributeValue::getInt4)
ZIZUZA_DEFINE_GETTERS(getFloat, float, readSingle<float>, &AttributeValue::getFloat)
ZIZUZA_DEFINE_GETTERS(getFloat2, Vec2<float>, readSingle<Vec2<float>>, &AttributeValue::getFloat2)
ZIZUZA_DEFINE_GETTERS(getFloat3, Vec3<float>, readSingle<Vec3<float>>, &AttributeValue::getFloat3)
ZIZUZA_DEFINE_GETTERS(getFloat4, Vec4<float>, readSingle<Vec4<float>>, &AttributeValue::getFloat4)
ZIZUZA_DEFINE_GETTERS(getMatrix, Matrix<float>, readSingle<Matrix<float>>, &AttributeValue::getMatrix)
ZIZUZA_DEFINE_GETTERS(getString, const char*, readSingle<const char*>, &AttributeValue::getString)
ZIZUZA_DEFINE_GETTERS(getBoolArray, ApiArray<bool>, readArray<bool>, &AttributeValue::getBoolArray)
ZIZUZA_DEFINE_GETTERS(getIntArray, ApiArray<int>, readArray<int>, &AttributeValue::getIntArray)
ZIZUZA_DEFINE_GETTERS(getInt2Array, ApiArray<Vec2<int>>, readArray<Vec2<int>>, &AttributeValue::getInt2Array)
ZIZUZA_DEFINE_GETTERS(getInt3Array, ApiArray<Vec3<int>>, readArray<Vec3<int>>, &AttributeValue::getInt3Array)
ZIZUZA_DEFINE_GETTERS(getInt4Array, ApiArray<Vec4<int>>, readArray<Vec4<int>>, &AttributeValue::getInt4Array)
ZIZUZA_DEFINE_GETTERS(getFloatArray, ApiArray<float>, readArray<float>, &AttributeValue::getFloatArray)
ZIZUZA_DEFINE_GETTERS(getFloat2Array, ApiArray<Vec2<float>>, readArray<Vec2<float>>, &AttributeValue::getFloat2Array)
ZIZUZA_DEFINE_GETTERS(getFloat3Array, ApiArray<Vec3<float>>, readArray<Vec3<float>>, &AttributeValue::getFloat3Array)
ZIZUZA_DEFINE_GETTERS(getFloat4Array, ApiArray<Vec4<float>>, readArray<Vec4<float>>, &AttributeValue::getFloat4Array)
ZIZUZA_DEFINE_GETTERS(getMatrixArray, ApiArray<Matrix<float>>, readArray<Matrix<float>>,
                      &AttributeValue::getMatrixArray)
ZIZUZA_DEFINE_GETTERS(getStringArray, ApiArray<const char*>, readArray<const char*>, &AttributeValue::getStringArray)
ZIZUZA_DEFINE_GETTERS(getByteArray, ApiArray<unsigned char>, readArray<unsigned char>, &AttributeValue::getByteArray)
#undef ZIZUZA_DEFINE_GETTERS

// Setters of single values.

#define ZIZUZA_DEFINE_SETTERS(ValueParameter, V, CALL)                                                 \
    void ApiItem::set(AttributeId id, ValueParameter value, bool evaluate)                             \
    {                                                                                                  \
        writeSingle<V>(this, ById{id}, value, evaluate, [](AttributeValue& t, const V& v) { t.CALL(v); }); \
    }                                                                                                  \
    void ApiItem::set(const char* name, ValueParameter value, bool evaluate)                           \
    {                                                                                                  \
        writeSingle<V>(this, ByName{name}, value, evaluate, [](AttributeValue& t, const V& v) { t.CALL(v); }); \
    }                                                                                                  \
    void ApiItem::setIx(unsigned int index, ValueParameter value, bool evaluate)                       \
    {                                                                                                  \
        writeSingle<V>(this, ByIndex{index}, value, evaluate,                                          \
                       [](AttributeValue& t, const V& v) { t.CALL(v); });                              \
    }

ZIZUZA_DEFINE_SETTERS(bool, bool, setBool)
ZIZUZA_DEFINE_SETTERS(int, int, setInt)
ZIZUZA_DEFINE_SETTERS(const Vec2<int>&, Vec2<int>, setInt2)
ZIZUZA_DEFINE_SETTERS(const Vec3<int>&, Vec3<int>, setInt3)
ZIZUZA_DEFINE_SETTERS(const Vec4<int>&, Vec4<int>, setInt4)
ZIZUZA_DEFINE_SETTERS(float, float, setFloat)
ZIZUZA_DEFINE_SETTERS(const Vec2<float>&, Vec2<float>, setFloat2)
ZIZUZA_DEFINE_SETTERS(const Vec3<float>&, Vec3<float>, setFloat3)
ZIZUZA_DEFINE_SETTERS(const Vec4<float>&, Vec4<float>, setFloat4)
ZIZUZA_DEFINE_SETTERS(const Matrix<float>&, Matrix<float>, setMatrix)
ZIZUZA_DEFINE_SETTERS(const char*, ApiItem::TextPointer, setString)
#undef ZIZUZA_DEFINE_SETTERS

// Setters of arrays.

#define ZIZUZA_DEFINE_ARRAY_SETTERS(E)                                                                 \
    void ApiItem::set(AttributeId id, const E* data, size_t count, bool evaluate)                      \
    {                                                                                                  \
        writeArray<E>(this, ById{id}, data, count, evaluate);                                          \
    }                                                                                                  \
    void ApiItem::set(const char* name, const E* data, size_t count, bool evaluate)                    \
    {                                                                                                  \
        writeArray<E>(this, ByName{name}, data, count, evaluate);                                      \
    }                                                                                                  \
    void ApiItem::setIx(unsigned int index, const E* data, size_t count, bool evaluate)                \
    {                                                                                                  \
        writeArray<E>(this, ByIndex{index}, data, count, evaluate);                                    \
    }

ZIZUZA_DEFINE_ARRAY_SETTERS(bool)
ZIZUZA_DEFINE_ARRAY_SETTERS(int)
ZIZUZA_DEFINE_ARRAY_SETTERS(Vec2<int>)
ZIZUZA_DEFINE_ARRAY_SETTERS(Vec3<int>)
ZIZUZA_DEFINE_ARRAY_SETTERS(Vec4<int>)
ZIZUZA_DEFINE_ARRAY_SETTERS(float)
ZIZUZA_DEFINE_ARRAY_SETTERS(Vec2<float>)
ZIZUZA_DEFINE_ARRAY_SETTERS(Vec3<float>)
ZIZUZA_DEFINE_ARRAY_SETTERS(Vec4<float>)
ZIZUZA_DEFINE_ARRAY_SETTERS(Matrix<float>)
ZIZUZA_DEFINE_ARRAY_SETTERS(ApiItem::TextPointer)
ZIZUZA_DEFINE_ARRAY_SETTERS(unsigned char)
#undef ZIZUZA_DEFINE_ARRAY_SETTERS

// Animation.

#define ZIZUZA_DEFINE_ANIMATION(E)                                                                     \
    void ApiItem::setAnim(AttributeId id, const ApiTimeSampling& times, const E* values, size_t count, bool evaluate) \
    {                                                                                                  \
        writeAnimation<E>(this, ById{id}, times, 0, values, count, evaluate);                          \
    }                                                                                                  \
    void ApiItem::setAnim(const char* name, const ApiTimeSampling& times, const E* values, size_t count,          \
                          bool evaluate)                                                               \
    {                                                                                                  \
        writeAnimation<E>(this, ByName{name}, times, 0, values, count, evaluate);                      \
    }                                                                                                  \
    void ApiItem::setAnimIx(unsigned int index, const ApiTimeSampling& times, const E* values, size_t count,      \
                            bool evaluate)                                                             \
    {                                                                                                  \
        writeAnimation<E>(this, ByIndex{index}, times, 0, values, count, evaluate);                    \
    }                                                                                                  \
    void ApiItem::setAnim(AttributeId id, const ApiTimeSampling& times, size_t numTimes, const E* values,         \
                          size_t count, bool evaluate)                                                 \
    {                                                                                                  \
        writeAnimation<E>(this, ById{id}, times, numTimes, values, count, evaluate);                   \
    }                                                                                                  \
    void ApiItem::setAnim(const char* name, const ApiTimeSampling& times, size_t numTimes, const E* values,       \
                          size_t count, bool evaluate)                                                 \
    {                                                                                                  \
        writeAnimation<E>(this, ByName{name}, times, numTimes, values, count, evaluate);               \
    }                                                                                                  \
    void ApiItem::setAnimIx(unsigned int index, const ApiTimeSampling& times, size_t numTimes, const E* values,   \
                            size_t count, bool evaluate)                                               \
    {                                                                                                  \
        writeAnimation<E>(this, ByIndex{index}, times, numTimes, values, count, evaluate);             \
    }                                                                                                  \
    void ApiItem::getAnim(AttributeId id, ApiTimeSampling& times, ApiArray<E>& values) const           \
    {                                                                                                  \
        readAnimation<E>(this, ById{id}, times, nullptr, values);                                      \
    }                                                                                                  \
    void ApiItem::getAnim(const char* name, ApiTimeSampling& times, ApiArray<E>& values) const         \
    {                                                                                                  \
        readAnimation<E>(this, ByName{name}, times, nullptr, values);                                  \
    }                                                                                                  \
    void ApiItem::getAnimIx(unsigned int index, ApiTimeSampling& times, ApiArray<E>& values) const     \
    {                                                                                                  \
        readAnimation<E>(this, ByIndex{index}, times, nullptr, values);                                \
    }                                                                                                  \
    void ApiItem::getAnim(AttributeId id, ApiTimeSampling& times, size_t& numTimes, ApiArray<E>& values) const   \
    {                                                                                                  \
        readAnimation<E>(this, ById{id}, times, &numTimes, values);                                    \
    }                                                                                                  \
    void ApiItem::getAnim(const char* name, ApiTimeSampling& times, size_t& numTimes, ApiArray<E>& values) const \
    {                                                                                                  \
        readAnimation<E>(this, ByName{name}, times, &numTimes, values);                                \
    }                                                                                                  \
    void ApiItem::getAnimIx(unsigned int index, ApiTimeSampling& times, size_t& numTimes, ApiArray<E>& values)   \
        const                                                                                          \
    {                                                                                                  \
        readAnimation<E>(this, ByIndex{index}, times, &numTimes, values);                              \
    }

ZIZUZA_DEFINE_ANIMATION(bool)
ZIZUZA_DEFINE_ANIMATION(float)
ZIZUZA_DEFINE_ANIMATION(Vec2<float>)
ZIZUZA_DEFINE_ANIMATION(Vec3<float>)
ZIZUZA_DEFINE_ANIMATION(Vec4<float>)
ZIZUZA_DEFINE_ANIMATION(Matrix<float>)
#undef ZIZUZA_DEFINE_ANIMATION

void ApiItem::clearAnim(AttributeId id)
{
    // Removes the animator only; the call that sets a value is separate, and nothing is evaluated
    // here.
    clearAnimation(this, ById{id});
}

void ApiItem::clearAnim(const char* name)
{
    clearAnimation(this, ByName{name});
}

void ApiItem::clearAnimIx(unsigned int index)
{
    clearAnimation(this, ByIndex{index});
}

void ApiItem::evaluate()
{
    // Evaluation takes the same lock as the setters, so it does not run in the middle of another
    // thread's edit made through this interface.
    const auto edit = apiEditLock::hold();
    logInfo("explicitely evaluating %s", itemPointer(this));
    // This is the same call that the setters make when `evaluate` is true. Several writes with
    // false followed by one evaluate() therefore do the work once instead of once per write.
    itemOf(this).evaluate(false);
}

} // namespace Zizuza
