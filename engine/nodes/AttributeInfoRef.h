#pragma once
// An attribute value's info as a number of 32 bits, read as the info's address: every item holds
// a value for each attribute it owns and a scene may hold millions of items, so the value's
// dirty and animated flags fill the room a pointer leaves, and a value takes 32 bytes instead of
// 40. An info is numbered the first time a value is made of its address (rarely: values are
// mostly copies of their layout's defaults); the number stays the address's for the process's
// life, also after that info is gone, since an info made later at the same address reads the
// same. Reading the number takes one load and no lock: the table is one block of address space
// whose pages are made as numbers reach them, number 0 reads as no info, and a number reaches
// another thread only with the value that holds it, after its entry was written.
#include <cstddef>
#include <cstdint>

class AttributeInfo;

class AttributeInfoRef
{
public:
    AttributeInfoRef() noexcept = default;
    AttributeInfoRef(std::nullptr_t) noexcept {}
    // Numbers the info on its first use (under a lock).
    AttributeInfoRef(const AttributeInfo* info) : number(info == nullptr ? 0 : numberOf(info)) {}

    const AttributeInfo* get() const noexcept { return table[number]; }
    operator const AttributeInfo*() const noexcept { return get(); }
    const AttributeInfo* operator->() const noexcept { return get(); }

private:
    // Some 4 million infos: a process makes a few thousand. Untouched pages of the table take
    // no memory.
    static constexpr uint32_t tableSize = 1u << 22;

    static uint32_t numberOf(const AttributeInfo* info);

    static const AttributeInfo* table[tableSize];

    uint32_t number = 0;
};
