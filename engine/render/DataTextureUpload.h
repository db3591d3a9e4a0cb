#pragma once
// The render thread's uploads of data textures, in the elements each slot declares: an array of
// another type than its slot's element does not compile, and the byte count is always a whole
// number of elements.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "contract/DataTextures.h"
#include "nodes/RefVector.h"
#include "nodes/VersionedRef.h"
#include "render/RenderDevice.h"

namespace dataTextureUpload {

// Uploads count elements (none releases the texture; null elements with a count leave the storage
// for the device to fill).
template <dataTexture::Slot slot>
bool uploadElements(RenderDevice& device, int context, const dataTexture::Element<slot>* elements, std::size_t count)
{
    return device.setDataTexture(context, slot, count == 0 ? nullptr : elements,
                                 std::uint64_t(count) * sizeof(dataTexture::Element<slot>));
}

// An empty or missing array frees its texture.
template <dataTexture::Slot slot, typename T>
bool uploadArray(RenderDevice& device, int context, const VersionedRef<RefVector<T>>& array)
{
    static_assert(std::is_same<T, dataTexture::Element<slot>>::value,
                  "the array's elements are not those its data texture declares");
    const bool empty = !array.ref || array.ref->empty();
    return uploadElements<slot>(device, context, empty ? nullptr : array.ref->data(), empty ? 0 : array.ref->size());
}

// The same, letting the device keep the array and read it in place (RenderDevice::shareDataTexture).
template <dataTexture::Slot slot, typename T>
bool shareArray(RenderDevice& device, int context, const VersionedRef<RefVector<T>>& array)
{
    static_assert(std::is_same<T, dataTexture::Element<slot>>::value,
                  "the array's elements are not those its data texture declares");
    if (!array.ref || array.ref->empty())
        return uploadElements<slot>(device, context, nullptr, 0);
    return device.shareDataTexture(context, slot, RefPtr<RefCounter>(array.ref), array.ref->data(),
                                   std::uint64_t(array.ref->size()) * sizeof(T));
}

} // namespace dataTextureUpload
