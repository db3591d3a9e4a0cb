/*
 * Builds and destroys the shared arrays and decides where their elements live. An array has its
 * elements in a separate block from new[], in the same block as its record, or nowhere, and
 * elementsInRecord tells the destructor which way to release them. copyOf and the text copier
 * compute the whole block size with overflow checks, construct the record at the block's start and
 * fill the space behind it; on failure they log a line and return null. The element types are
 * instantiated here by name, and the text array is a specialisation with its own builder.
 */
#include "nodes/ConstRefArray.h"

#include "base/Log.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <new>

template <typename T>
ConstRefArray<T>::ConstRefArray() noexcept = default;

template <typename T>
ConstRefArray<T>::ConstRefArray(const T* source, size_t sourceCount)
{
    if (source == nullptr || sourceCount == 0)
        return;
    // Allocates before any member but elements is touched; if new[] throws, no array object comes
    // into being and there is nothing to release.
    elements = new T[sourceCount];
    std::copy_n(source, sourceCount, elements);
    count = allocated = sourceCount;
}

// Must run by placement new at the start of a block of at least elementsOffset() + sourceCount *
// sizeof(T) bytes, as copyOf does: the elements pointer is computed from this, so a record on the
// stack or from a plain new would be written past its end.
template <typename T>
ConstRefArray<T>::ConstRefArray(InRecordBlock, const T* source, size_t sourceCount) noexcept
    : elementsInRecord(true), count(sourceCount), allocated(sourceCount),
      elements(reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(this) + elementsOffset()))
{
    // The memory behind the record is raw, so the elements are constructed there, not assigned.
    std::uninitialized_copy_n(source, sourceCount, elements);
}

template <typename T>
ConstRefArray<T>::ConstRefArray(std::unique_ptr<T[]> block, size_t size, size_t capacity) noexcept
{
    // Checked before release(), so on refusal the unique_ptr still owns the block and frees it on
    // return.
    if (block && capacity < size)
    {
        // The block holds fewer elements than the caller claims: reading size elements would
        // run past it.
        reportError("Refused an array block of capacity %zu for %zu elements", capacity, size);
        return;
    }
    // Without a block, size and capacity are ignored: counts above 0 beside a null pointer would
    // let a reader index into nothing.
    count = block ? size : 0;
    allocated = block ? capacity : 0;
    elements = block.release();
}

template <typename T>
ConstRefArray<T>::~ConstRefArray()
{
    // In-record elements are part of the record's own block, so delete[] on them would free an
    // address the allocator did not hand out. They are destroyed here, and the class's operator
    // delete then frees the block as a whole.
    if (elementsInRecord)
        std::destroy_n(elements, allocated);
    else
        delete[] elements;
}

template <typename T>
size_t ConstRefArray<T>::elementsOffset() noexcept
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "a record's block is aligned for the record only");
    // Rounds the record's size up to the next multiple of T's alignment: a 40-byte record with
    // 16-byte alignment gives 55 / 16 * 16 = 48.
    return (sizeof(ConstRefArray) + alignof(T) - 1) / alignof(T) * alignof(T);
}

template <typename T>
typename ConstRefArray<T>::Ptr ConstRefArray<T>::copyOf(const T* source, size_t sourceCount) noexcept
{
    // A null source counts as no elements whatever the count says, so the result is a valid empty
    // record, not null.
    if (source == nullptr || sourceCount == 0)
        sourceCount = 0;
    size_t bytes = 0;
    void* block = nullptr;
    // A wrapped product or sum would allocate a small block and then copy far past it. On overflow
    // block stays null and takes the same error path as a failed allocation.
    if (!__builtin_mul_overflow(sourceCount, sizeof(T), &bytes) && !__builtin_add_overflow(bytes, elementsOffset(), &bytes))
        block = ::operator new(bytes, std::nothrow);
    if (block == nullptr)
    {
        reportError("Out of memory for an array of %zu elements", sourceCount);
        return {};
    }
    // Uses the plain constructor so that data() is null for an empty copy, as in the other empty
    // arrays, instead of pointing just behind the record.
    if (sourceCount == 0)
        return Ptr(new (block) ConstRefArray());
    return Ptr(new (block) ConstRefArray(InRecordBlock{}, source, sourceCount));
}

template <typename T>
const typename ConstRefArray<T>::Ptr& ConstRefArray<T>::sharedEmpty() noexcept
{
    // Never freed: holders may still release it while static objects are being destroyed.
    static const Ptr* const empty = new Ptr(new ConstRefArray());
    return *empty;
}

// The member definitions are in this source file, so a new element type needs a line here, its
// extern template in the header and a call in createEmptyAttributeArrays.
template class ConstRefArray<bool>;
template class ConstRefArray<unsigned char>;
template class ConstRefArray<int>;
template class ConstRefArray<Zizuza::Vec2<int>>;
template class ConstRefArray<Zizuza::Vec3<int>>;
template class ConstRefArray<Zizuza::Vec4<int>>;
template class ConstRefArray<float>;
template class ConstRefArray<Zizuza::Vec2<float>>;
template class ConstRefArray<Zizuza::Vec3<float>>;
template class ConstRefArray<Zizuza::Vec4<float>>;
template class ConstRefArray<Zizuza::Matrix<float>>;

ConstRefArray<const char*>::ConstRefArray() noexcept = default;

// Nothing to release by hand: the table and the texts lie in the record's block, which operator
// delete frees.
ConstRefArray<const char*>::~ConstRefArray() = default;

const ConstRefArray<const char*>::Ptr& ConstRefArray<const char*>::sharedEmpty() noexcept
{
    static const Ptr* const empty = new Ptr(new ConstRefArray());
    return *empty;
}

namespace constRefArrayDetail
{

struct TextSource
{
    const char* bytes; // null for a null entry
    size_t length;     // without the terminating NUL
};

// Calls sourceAt twice per index, first to add up the sizes and then to copy, so the sources must
// not change in between: a text that grew would overrun the block.
struct TextCopier
{
    // All texts go into one block behind the pointer table: one allocation instead of one per
    // text, and the sizes are added with overflow checks before anything is allocated.
    template <typename SourceAt>
    static RefPtr<ConstRefArray<const char*>> copy(size_t count, SourceAt sourceAt) noexcept
    {
        // Counts a NUL for each text and nothing for null entries: "first", null, "third" need 6 +
        // 0 + 6 = 12 bytes.
        size_t textBytes = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const TextSource source = sourceAt(i);
            if (source.bytes != nullptr
                && (__builtin_add_overflow(textBytes, source.length, &textBytes)
                    || __builtin_add_overflow(textBytes, size_t{1}, &textBytes)))
                return failed(count);
        }
        try
        {
            // One block: the record, the table behind it, the texts behind that.
            constexpr size_t tableOffset = (sizeof(ConstRefArray<const char*>) + alignof(const char*) - 1) / alignof(const char*)
                                           * alignof(const char*);
            size_t bytes = 0;
            if (__builtin_mul_overflow(count, sizeof(const char*), &bytes) || __builtin_add_overflow(bytes, tableOffset, &bytes)
                || __builtin_add_overflow(bytes, textBytes, &bytes))
                return failed(count);
            unsigned char* const block = static_cast<unsigned char*>(::operator new(bytes));
            // From here the reference owns the block through the record at its start.
            RefPtr<ConstRefArray<const char*>> array(new (block) ConstRefArray<const char*>());
            array->strings = reinterpret_cast<const char**>(block + tableOffset);
            // The texts can follow the table without padding because char has no alignment needs.
            char* next = reinterpret_cast<char*>(array->strings + count);
            for (size_t i = 0; i < count; ++i)
            {
                const TextSource source = sourceAt(i);
                array->strings[i] = source.bytes ? next : nullptr;
                if (source.bytes == nullptr)
                    continue;
                std::memcpy(next, source.bytes, source.length);
                next[source.length] = '\0';
                next += source.length + 1;
            }
            array->count = count;
            return array;
        }
        catch (const std::bad_alloc&)
        {
            // The function is noexcept, so a bad_alloc that got past this point would end the
            // process.
            return failed(count);
        }
    }

    static RefPtr<ConstRefArray<const char*>> failed(size_t count) noexcept
    {
        reportError("Out of memory for a text array of %zu texts", count);
        return {};
    }
};

} // namespace constRefArrayDetail

RefPtr<ConstRefArray<const char*>> copyStringArray(const char* const* sources, size_t count) noexcept
{
    if (sources == nullptr || count == 0)
        return {};
    return constRefArrayDetail::TextCopier::copy(count, [sources](size_t i) {
        const char* text = sources[i];
        return constRefArrayDetail::TextSource{text, text ? std::strlen(text) : 0};
    });
}

// Takes the length from size(), so NULs inside a text are copied too. The array does not store
// lengths, so a reader that treats the entry as a C string stops at the first one.
RefPtr<ConstRefArray<const char*>> copyStringArray(const std::string* sources, size_t count) noexcept
{
    if (sources == nullptr || count == 0)
        return {};
    return constRefArrayDetail::TextCopier::copy(count, [sources](size_t i) {
        return constRefArrayDetail::TextSource{sources[i].c_str(), sources[i].size()};
    });
}

RefPtr<ConstRefArray<const char*>> copyStringArray(const juce::String* sources, size_t count) noexcept
{
    if (sources == nullptr || count == 0)
        return {};
    return constRefArrayDetail::TextCopier::copy(count, [sources](size_t i) {
        return constRefArrayDetail::TextSource{sources[i].toRawUTF8(), sources[i].getNumBytesAsUTF8()};
    });
}

// The calls are made for their side effect: the first call per type builds its static array. Later
// calls return the existing one, so repeating this is harmless.
void createEmptyAttributeArrays() noexcept
{
    ConstRefArray<bool>::sharedEmpty();
    ConstRefArray<unsigned char>::sharedEmpty();
    ConstRefArray<int>::sharedEmpty();
    ConstRefArray<Zizuza::Vec2<int>>::sharedEmpty();
    ConstRefArray<Zizuza::Vec3<int>>::sharedEmpty();
    ConstRefArray<Zizuza::Vec4<int>>::sharedEmpty();
    ConstRefArray<float>::sharedEmpty();
    ConstRefArray<Zizuza::Vec2<float>>::sharedEmpty();
    ConstRefArray<Zizuza::Vec3<float>>::sharedEmpty();
    ConstRefArray<Zizuza::Vec4<float>>::sharedEmpty();
    ConstRefArray<Zizuza::Matrix<float>>::sharedEmpty();
    ConstRefArray<const char*>::sharedEmpty();
}

void releaseEmptyAttributeArrays() noexcept
{
    // Deliberately empty: values, animators and render data built from a scene may outlive the
    // application's stop, and a read after it must still return an array, never null.
}
