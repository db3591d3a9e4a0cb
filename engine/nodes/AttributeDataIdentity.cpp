/*
 * Hashes and compares containers by the addresses of their arrays, treating a container as an
 * image if it has the image attributes and otherwise as a mesh. The mesh hash uses the vertices
 * alone, so meshes that differ in another array can share a hash and are told apart by
 * attributeDataEqual.
 */
#include "AttributeDataIdentity.h"

#include "nodes/AttributeContainer.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/EngineVersion.h"

namespace
{
// Mixes higher address bits into the low ones, which alignment tends to leave zero: 64 gives 64 +
// 8 = 72.
uint64_t dataIdentityHashOf(const void* array)
{
    const uint64_t p = reinterpret_cast<uintptr_t>(array);
    return p + (p >> 3);
}

// The array a container stores for an id; null for none or for a value that holds no array.
const RefCounter* dataIdentityArrayOf(const AttributeContainer& container, AttributeId id)
{
    const AttributeValue* value = container.find(id);
    return value != nullptr && value->info->isArray ? value->storage.array : nullptr;
}
} // namespace

uint64_t attributeDataHash(const AttributeContainer& container)
{
    if (container.hasAllOf(imageAttributeInfos()))
        return dataIdentityHashOf(container.find(A_BUFFER)->getByteArray().get());
    if (container.hasAllOf(meshAttributeInfos()))
        return dataIdentityHashOf(container.find(A_VERTICES)->getFloat3Array().get());
    return 0;
}

bool attributeDataEqual(const AttributeContainer& a, const AttributeContainer& b)
{
    if (a.hasAllOf(imageAttributeInfos()) && b.hasAllOf(imageAttributeInfos()))
        return a.find(A_BUFFER)->getByteArray() == b.find(A_BUFFER)->getByteArray();
    if (!a.hasAllOf(meshAttributeInfos()) || !b.hasAllOf(meshAttributeInfos()))
        return false;
    const AttributeLayout* mesh = meshAttributeInfos().layoutForVersion(currentEngineVersion);
    // Compares the stored pointers array by array; scalars are skipped and may differ.
    for (uint32_t i = 0; i < mesh->count(); ++i)
    {
        const AttributeInfo* info = mesh->info(i);
        if (info->isArray && dataIdentityArrayOf(a, info->id) != dataIdentityArrayOf(b, info->id))
            return false;
    }
    return true;
}
