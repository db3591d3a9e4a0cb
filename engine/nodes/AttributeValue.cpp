/*
 * Manages what an attribute value owns: its text, matrix or array reference, and the animator that
 * may drive it. Conversions and plain copies go through the ops of the value's info, while typed
 * array access is checked and counted here. Writes take part in two marks: dirty tells that
 * content changed, animated that it came from the animator. The info pointer is read up to the
 * destructor, so the info must outlive the value.
 */
#include "AttributeValue.h"

#include <cstring>

#include "base/Log.h"
#include "nodes/AttributeAnimator.h"

namespace attributeValueDetail
{
// Left without a definition, so array access with an element type not listed below fails to
// compile.
template <typename T> struct ArrayElementType;
template <> struct ArrayElementType<bool> { static constexpr AttributeType type = AT_BOOL; };
template <> struct ArrayElementType<unsigned char> { static constexpr AttributeType type = AT_BYTE; };
template <> struct ArrayElementType<int> { static constexpr AttributeType type = AT_INT; };
template <> struct ArrayElementType<Zizuza::Vec2<int>> { static constexpr AttributeType type = AT_INT2; };
template <> struct ArrayElementType<Zizuza::Vec3<int>> { static constexpr AttributeType type = AT_INT3; };
template <> struct ArrayElementType<Zizuza::Vec4<int>> { static constexpr AttributeType type = AT_INT4; };
template <> struct ArrayElementType<float> { static constexpr AttributeType type = AT_FLOAT; };
template <> struct ArrayElementType<Zizuza::Vec2<float>> { static constexpr AttributeType type = AT_FLOAT2; };
template <> struct ArrayElementType<Zizuza::Vec3<float>> { static constexpr AttributeType type = AT_FLOAT3; };
template <> struct ArrayElementType<Zizuza::Vec4<float>> { static constexpr AttributeType type = AT_FLOAT4; };
template <> struct ArrayElementType<Zizuza::Matrix<float>> { static constexpr AttributeType type = AT_MATRIX; };
template <> struct ArrayElementType<const char*> { static constexpr AttributeType type = AT_STRING; };

// Element types must match exactly, as arrays are not converted. Text is the exception: const
// char* fits both string and filename arrays.
template <typename T>
bool holdsArrayOf(const AttributeValue& value)
{
    if (!value.info->isArray)
        return false;
    if (ArrayElementType<T>::type == AT_STRING)
        return value.info->type == AT_STRING || value.info->type == AT_FILENAME;
    return value.info->type == ArrayElementType<T>::type;
}

template <typename T>
RefPtr<ConstRefArray<T>> readArray(const AttributeValue& value)
{
    if (!holdsArrayOf<T>(value))
    {
        reportError("Trying to fetch array from attribute with incorrect type.");
        return ConstRefArray<T>::sharedEmpty();
    }
    // Empty arrays are stored as null, so null here is normal content and no error.
    if (value.storage.array == nullptr)
        return ConstRefArray<T>::sharedEmpty();
    // The cast is needed as storage keeps a const pointer to the base while RefPtr takes a mutable
    // one.
    return RefPtr<ConstRefArray<T>>(
        const_cast<ConstRefArray<T>*>(static_cast<const ConstRefArray<T>*>(value.storage.array)));
}

template <typename T>
void writeArray(AttributeValue& value, const RefPtr<ConstRefArray<T>>& array)
{
    if (!holdsArrayOf<T>(value))
    {
        reportError("Trying to set array in attribute of wrong type");
        return;
    }
    // Holds the new array until the end, even if the caller's reference goes away when the old
    // array is released.
    const RefPtr<ConstRefArray<T>> keep(array);
    const RefCounter* old = value.storage.array;
    // Null and empty arrays are both stored as null, so writing an empty array over no array is no
    // change.
    const RefCounter* incoming = (keep && !keep->empty()) ? keep.get() : nullptr;
    // Taken before the old reference is released: when the same array is written again, its count
    // must not touch zero in between.
    if (incoming != nullptr)
        incoming->addReference();
    value.storage.array = incoming;
    if (old != nullptr)
        old->release();
    value.animated = false;
    // Compares pointers, not elements: another array with equal content counts as a change. An
    // earlier dirty mark is kept.
    value.dirty |= old != incoming;
}
} // namespace attributeValueDetail

AttributeValue::AttributeValue(const AttributeInfo* attributeInfo) : info(attributeInfo)
{
    // The ops look at the old storage, so it must be null before the first one runs. For arrays
    // this is already the empty state.
    std::memset(&storage, 0, sizeof(storage));
    if (!info->isArray)
        info->ops->resetOp(*this);
    // Storing the default may have marked the value, and a new value must start clean.
    animated = false;
    dirty = false;
}

AttributeValue::AttributeValue(const AttributeValue& other) : info(other.info), animated(other.animated)
{
    std::memset(&storage, 0, sizeof(storage));
    info->ops->assignOp(*this, other);
    // Set after the op, which may mark the new value dirty by itself.
    dirty = other.dirty;
    // The copy shares the animator and does not clone it.
    animator = other.animator;
}

AttributeValue::~AttributeValue()
{
    animator.reset();
    freeStorage();
}

void AttributeValue::freeStorage()
{
    if (info->isArray)
    {
        info->ops->resetOp(*this);
    }
    else if (info->type == AT_STRING || info->type == AT_FILENAME)
    {
        // Pointers are nulled after the delete, so freeing again does no harm.
        delete[] storage.text.buffer;
        storage.text.buffer = nullptr;
        storage.text.size = 0;
    }
    else if (info->type == AT_MATRIX)
    {
        delete storage.matrix;
        storage.matrix = nullptr;
    }
}

AttributeValue& AttributeValue::assign(const AttributeValue& source)
{
    // Values of other types are skipped without an error, since their storage has another meaning.
    // Assigning to itself is skipped too.
    if (&source != this && source.info->type == info->type && source.info->isArray == info->isArray)
        info->ops->assignOp(*this, source);
    return *this;
}

// Setting the same animator again does nothing, even with another time. Null removes the animator
// and leaves the content it wrote last.
void AttributeValue::setAnimator(AttributeAnimator* newAnimator, float time)
{
    if (newAnimator == animator.get())
        return;
    animator = RefPtr<AttributeAnimator>(newAnimator);
    dirty = true;
    if (animator)
        applyAnimator(time);
    else
        animated = false;
}

void AttributeValue::applyAnimator(float time)
{
    if (!animator)
        return;
    // keep the animator alive should it replace itself while writing
    const RefPtr<AttributeAnimator> running(animator);
    running->apply(time, *this);
    // Set after the run, because a write that stores clears the mark.
    animated = true;
}

void AttributeValue::setString(const char* text)
{
    // Null goes with size 0. Other text counts its terminator: "abc" is passed with size 4.
    if (text == nullptr)
        info->ops->setStringOp(*this, nullptr, 0);
    else
        info->ops->setStringOp(*this, text, std::strlen(text) + 1);
}

// Each use defines one getter and one setter. The element must be listed in ArrayElementType and
// match the declaration in the class.
#define ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Name, Element)                                           \
    RefPtr<ConstRefArray<Element>> AttributeValue::get##Name##Array() const                    \
    {                                                                                          \
        return attributeValueDetail::readArray<Element>(*this);                                \
    }                                                                                          \
    void AttributeValue::set##Name##Array(const RefPtr<ConstRefArray<Element>>& array)         \
    {                                                                                          \
        attributeValueDetail::writeArray<Element>(*this, array);                               \
    }

ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Bool, bool)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Byte, unsigned char)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Int, int)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Int2, Zizuza::Vec2<int>)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Int3, Zizuza::Vec3<int>)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Int4, Zizuza::Vec4<int>)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Float, float)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Float2, Zizuza::Vec2<float>)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Float3, Zizuza::Vec3<float>)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Float4, Zizuza::Vec4<float>)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(Matrix, Zizuza::Matrix<float>)
ZIZUZA_ATTRIBUTE_ARRAY_ACCESS(String, const char*)
#undef ZIZUZA_ATTRIBUTE_ARRAY_ACCESS

AttributeValue& nullAttributeValue()
{
    // Declared before the value that points to it: statics are destroyed in reverse order, so the
    // value's destructor can still read its info.
    static const AttributeInfo nullInfo(A_UNKNOWN, AT_UNKNOWN, false,
                                        "Null attribute used as fallback in case an attribute can't be found");
    // One value shared by all callers. Its unknown type ignores content writes, so what one caller
    // writes does not reach another.
    static AttributeValue value(&nullInfo);
    return value;
}
