/*
 * Each send picks one slot of the table by the array's digest and either copies the attribute from
 * the mesh remembered there or writes the array itself. The digest only proposes a lender: the
 * elements are compared before a copy, so a collision costs a plain write, not wrong data. A miss
 * enters the current mesh as the slot's lender before it holds the array, so the write in send has
 * to follow.
 */
#include "SharedArrays.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "SharedMeshes.h"

namespace {

size_t digestOf(AttributeId id, const void* data, size_t bytes)
{
    const size_t h = std::hash<std::string_view>()(std::string_view(static_cast<const char*>(data), data != nullptr ? bytes : 0));
    return h ^ (size_t(id) * 0x9e3779b97f4a7c15ULL + bytes);
}

// Hashes the characters, not the pointers, so equal names at different addresses meet. A null text
// counts as an empty one, as in the compare in send.
size_t digestOfTexts(AttributeId id, const char* const* texts, size_t count)
{
    size_t seed = size_t(id) * 0x9e3779b97f4a7c15ULL + count;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string_view text = texts[i] != nullptr ? std::string_view(texts[i]) : std::string_view();
        seed ^= std::hash<std::string_view>()(text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

template <typename T>
bool sameElements(const Zizuza::ApiArray<T>& held, const T* data, size_t count)
{
    // Bytes are compared, so 0.0f and -0.0f count as different. An empty array skips memcmp, as
    // its pointers may be null.
    return held.size == count && (count == 0 || std::memcmp(held.data, data, count * sizeof(T)) == 0);
}

} // namespace

template <class Same>
bool SharedArrays::copyFromLender(Zizuza::ApiNode* mesh, AttributeId id, size_t digest, bool evaluate, Same same)
{
    Slot& slot = slots_[digest % slots_.size()];
    // The order matters: holds must confirm that the lender is still alive before same reads its
    // arrays.
    if (slot.id == id && slot.digest == digest && slot.lender != nullptr && slot.lender.get() != mesh && meshes_.holds(slot.lender) &&
        same(*slot.lender))
    {
        mesh->copyAttrFrom(id, *slot.lender, id, evaluate);
        ++lent_;
        return true;
    }
    // This also displaces a living lender of another array: digests 3 and 259 share slot 3, and
    // the later one takes it.
    slot = Slot {id, digest, KeptNode(mesh)};
    return false;
}

void SharedArrays::send(Zizuza::ApiNode* mesh, AttributeId id, const int* data, size_t count, bool evaluate)
{
    if (count > kLargestShared ||
        !copyFromLender(mesh, id, digestOf(id, data, count * sizeof(int)), evaluate,
                        [&](Zizuza::ApiNode& lender) { return sameElements(lender.getIntArray(id), data, count); }))
        mesh->set(id, data, count, evaluate);
}

void SharedArrays::send(Zizuza::ApiNode* mesh, AttributeId id, const Zizuza::Vec3<float>* data, size_t count, bool evaluate)
{
    if (count > kLargestShared ||
        !copyFromLender(mesh, id, digestOf(id, data, count * sizeof(Zizuza::Vec3<float>)), evaluate,
                        [&](Zizuza::ApiNode& lender) { return sameElements(lender.getFloat3Array(id), data, count); }))
        mesh->set(id, data, count, evaluate);
}

void SharedArrays::send(Zizuza::ApiNode* mesh, AttributeId id, const char* const* data, size_t count, bool evaluate)
{
    const auto same = [&](Zizuza::ApiNode& lender) {
        const Zizuza::ApiArray<const char*> held = lender.getStringArray(id);
        if (held.size != count)
            return false;
        for (size_t i = 0; i < count; ++i)
            if (std::strcmp(held.data[i] != nullptr ? held.data[i] : "", data[i] != nullptr ? data[i] : "") != 0)
                return false;
        return true;
    };
    if (count > kLargestShared || !copyFromLender(mesh, id, digestOfTexts(id, data, count), evaluate, same))
        mesh->set(id, data, count, evaluate);
}
