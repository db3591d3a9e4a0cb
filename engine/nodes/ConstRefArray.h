#pragma once
// The immutable, reference-counted array that array attribute values share. Copying a value
// copies the reference; a writer builds a new array and sets it, nothing changes in place, so
// other threads may keep reading an array while the node system replaces it.
// The copies copyOf and copyStringArray make hold their elements in the record's own block, behind
// it: a scene of millions of small meshes holds several arrays of a few elements each per mesh,
// and a block of their own cost each one more allocation (its header and rounding) and a pointer.

#include "base/ApiRecords.h"
#include "nodes/RefCounter.h"

#include <cstddef>
#include <memory>
#include <string>

namespace juce { class String; }
namespace constRefArrayDetail { struct TextCopier; }

template <typename T>
class ConstRefArray : public RefCounter
{
public:
    using Ptr = RefPtr<ConstRefArray>;

    ConstRefArray() noexcept;
    // Copies count elements (none when source is null); throws std::bad_alloc like a container.
    ConstRefArray(const T* source, size_t count);
    // Takes over a block a reader filled and grew; capacity is how many elements it can hold.
    // A capacity below the size is refused with an error line: the array stays empty and the
    // block is freed.
    ConstRefArray(std::unique_ptr<T[]> block, size_t size, size_t capacity) noexcept;
    ~ConstRefArray() override;

    // The copying constructor for callers that must not throw: null after an error line when
    // the elements cannot be allocated. The elements share the record's block.
    static Ptr copyOf(const T* source, size_t count) noexcept;

    // Every record is freed as one block, however it was made (a plain new, or copyOf's block of
    // record and elements): never by a size, which a one-block record's type does not tell.
    static void operator delete(void* record) noexcept { ::operator delete(record); }

    // The one empty array of this element type that reads return when a value holds no data.
    // It lives for the whole process, so a read never yields a null array.
    static const Ptr& sharedEmpty() noexcept;

    size_t size() const noexcept { return count; }
    size_t capacity() const noexcept { return allocated; }
    bool empty() const noexcept { return count == 0; }
    const T* data() const noexcept { return elements; }
    const T& operator[](size_t index) const noexcept { return elements[index]; }
    const T* begin() const noexcept { return elements; }
    const T* end() const noexcept { return elements + count; }

private:
    struct InRecordBlock
    {
    };
    // Copies the elements into the block behind the record, which the caller made for them.
    ConstRefArray(InRecordBlock, const T* source, size_t count) noexcept;
    // Where the elements of a one-block record start, from the record's address.
    static size_t elementsOffset() noexcept;

    // First, where it fills the padding behind the reference count: the elements lie in the
    // record's block (else they are a block of their own, or none).
    bool elementsInRecord = false;
    size_t count = 0;
    size_t allocated = 0;
    T* elements = nullptr;
};

// The text instance: a table of count pointers to NUL-terminated texts owned by the array
// (a null entry is allowed). Built only by copyStringArray.
template <>
class ConstRefArray<const char*> : public RefCounter
{
public:
    using Ptr = RefPtr<ConstRefArray>;

    ~ConstRefArray() override;

    static const Ptr& sharedEmpty() noexcept;

    size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const char* const* data() const noexcept { return strings; }
    const char* operator[](size_t index) const noexcept { return strings[index]; }
    const char* const* begin() const noexcept { return strings; }
    const char* const* end() const noexcept { return strings + count; }

    // Freed as the one block it was made in.
    static void operator delete(void* record) noexcept { ::operator delete(record); }

private:
    friend struct constRefArrayDetail::TextCopier;
    ConstRefArray() noexcept;

    size_t count = 0;
    // Behind the record in its block: the table, then every text of it back to back.
    const char** strings = nullptr;
};

// Copies count texts into a new text array. A null source array or a count of 0 gives a null
// array; so does a size that cannot be allocated, after an error line. Null C strings stay null.
RefPtr<ConstRefArray<const char*>> copyStringArray(const char* const* sources, size_t count) noexcept;
RefPtr<ConstRefArray<const char*>> copyStringArray(const std::string* sources, size_t count) noexcept;
RefPtr<ConstRefArray<const char*>> copyStringArray(const juce::String* sources, size_t count) noexcept;

// Makes sure the shared empty arrays of all twelve element types exist; the application start
// calls it. Releasing them at stop keeps them alive: reads after stop still get an array.
void createEmptyAttributeArrays() noexcept;
void releaseEmptyAttributeArrays() noexcept;

extern template class ConstRefArray<bool>;
extern template class ConstRefArray<unsigned char>;
extern template class ConstRefArray<int>;
extern template class ConstRefArray<Zizuza::Vec2<int>>;
extern template class ConstRefArray<Zizuza::Vec3<int>>;
extern template class ConstRefArray<Zizuza::Vec4<int>>;
extern template class ConstRefArray<float>;
extern template class ConstRefArray<Zizuza::Vec2<float>>;
extern template class ConstRefArray<Zizuza::Vec3<float>>;
extern template class ConstRefArray<Zizuza::Vec4<float>>;
extern template class ConstRefArray<Zizuza::Matrix<float>>;
