#pragma once
// What a CPU kernel sees: it is a function run once per block, with the block's index, the
// grid and block shapes, the block's shared memory, checked access to device memory and the
// texture fetches of the driver. Kernels register themselves by entry name at load time; a
// module offers an entry only once its kernel has registered.

#include "contract/DataTextures.h"
#include "cuda/standin/CudaDriver.h"

#include <xmmintrin.h>

#include <cstdint>
#include <vector>

namespace cudaStandIn {

struct Dim3
{
    unsigned x = 1, y = 1, z = 1;
};

// One fetched texel. Floats hold the value as the kernel reads it (normalised for 8- and 16-bit
// formats read as normalised floats, converted otherwise); ints hold the element values of the
// integer formats. Unused channels are 0.
struct Texel
{
    float f[4] = {0, 0, 0, 0};
    std::int32_t i[4] = {0, 0, 0, 0};
};

// A texture reference as a launch found it: memory that is still allocated, or unbound.
struct TextureView
{
    enum class Kind { Unbound, Linear, Pitched2D, Array1D, Array2D };
    Kind kind = Kind::Unbound;
    const unsigned char* data = nullptr;
    std::size_t width = 0;  // texels
    std::size_t height = 1; // rows
    std::size_t pitch = 0;  // bytes per row
    CUarray_format format = CU_AD_FORMAT_FLOAT;
    unsigned channels = 1;
    bool normalisedRead = false;
    bool normalisedCoordinates = false;
    CUaddress_mode addressMode[2] = {CU_TR_ADDRESS_MODE_WRAP, CU_TR_ADDRESS_MODE_WRAP};
    CUfilter_mode filterMode = CU_TR_FILTER_MODE_POINT;
    // The write generation of the memory bound: it changes with every write the driver makes to
    // that allocation or array (copies, clears, a kernel handed its address) and is never given
    // again, even to memory allocated again at the same address. Equal generations mean equal
    // bytes, so what is derived from them may be kept (the driver's wide hierarchy layouts). 0
    // when it is not known (module globals, host registrations but read-only ones, unbound): the
    // bytes may have changed at any time.
    std::uint64_t generation = 0;

    // How filtered reads load a texel, told once where the view is made (prepareTexelReads): the
    // formats images come in (8-bit normalised, half and float, one or four channels) have loads of
    // their own; any other reads through the general path, with the same results.
    enum class Layout : std::uint8_t { General, Unorm8x1, Unorm8x4, Half1, Half4, Float1, Float4 };
    Layout layout = Layout::General;
    // The bilinear read of a 2D view of such a layout at normalised coordinates in [0, 1],
    // specialised for its layout (prepareTexelReads sets it; null for every other view): the
    // texel's channels in lanes, unused ones 0, as sampleUnit2D gives them.
    using UnitBilinear = __m128 (*)(const TextureView&, float, float);
    UnitBilinear unitBilinear = nullptr;
};

// Sets the view's layout from its format, channels and read mode: whoever makes a view calls it
// once its fields are all set.
void prepareTexelReads(TextureView& texture);

// The array format of a texel scalar of the data textures.
template <typename Scalar>
constexpr CUarray_format texelFormat();
template <>
constexpr CUarray_format texelFormat<std::int32_t>()
{
    return CU_AD_FORMAT_SIGNED_INT32;
}
template <>
constexpr CUarray_format texelFormat<std::uint32_t>()
{
    return CU_AD_FORMAT_UNSIGNED_INT32;
}
template <>
constexpr CUarray_format texelFormat<std::uint16_t>()
{
    return CU_AD_FORMAT_UNSIGNED_INT16;
}
template <>
constexpr CUarray_format texelFormat<float>()
{
    return CU_AD_FORMAT_FLOAT;
}

// Whether a view holds the texels its data texture is declared with.
template <dataTexture::Slot slot>
bool holdsDeclaredTexels(const TextureView& view)
{
    using Row = dataTexture::RowOf<slot>;
    return view.format == texelFormat<typename Row::TexelScalar>() && view.channels == unsigned(Row::channels);
}

// Lines for the log when a kernel finds a data texture bound with memory that disagrees with its
// declaration, so that what the kernel then does without (the texture, or the part of an element
// at its end) does not go unnoticed. Each is told once for each contents of the binding (its
// write generation): every block of every launch over the same data finds the same.
void reportUndeclaredBinding(dataTexture::Slot slot, const TextureView& view);
void reportPartialElement(dataTexture::Slot slot, const TextureView& view, std::size_t wholeElements);

// The elements of a data texture bound to linear memory, as the slot declares them, with their
// count: none for an unbound texture; none, with a line in the log, for one bound to other texels
// or to memory of another kind; the whole elements only, with a line, when its memory ends inside
// an element.
template <dataTexture::Slot slot>
const dataTexture::Element<slot>* linearElements(const TextureView* view, std::size_t& count)
{
    using Row = dataTexture::RowOf<slot>;
    using Element = typename Row::Element;
    count = 0;
    if (view == nullptr || view->data == nullptr || view->kind == TextureView::Kind::Unbound)
        return nullptr;
    if (view->kind != TextureView::Kind::Linear || !holdsDeclaredTexels<slot>(*view))
    {
        reportUndeclaredBinding(slot, *view);
        return nullptr;
    }
    const std::size_t bytes = view->width * Row::texelBytes;
    count = bytes / sizeof(Element);
    if (bytes % sizeof(Element) != 0)
        reportPartialElement(slot, *view, count);
    return reinterpret_cast<const Element*>(view->data);
}

// tex1Dfetch: an element of linear memory; outside the bound range the texel is zero.
Texel fetch1D(const TextureView& texture, long long index);
// tex1D and tex2D: arrays and pitched memory at float coordinates, with the reference's address
// and filter modes.
Texel sample1D(const TextureView& texture, float x);
Texel sample2D(const TextureView& texture, float x, float y);
// sample2D at coordinates the caller has brought into [0, 1] (the image textures after their
// border mode): the same texel, without the general path's checks where the view has a
// specialised read. Other coordinates take sample2D.
Texel sampleUnit2D(const TextureView& texture, float x, float y);

class ModuleInstance;
class WideBvh;

class BlockContext
{
public:
    Dim3 blockIdx;
    Dim3 gridDim;
    Dim3 blockDim;
    unsigned char* shared = nullptr;
    unsigned sharedBytes = 0;

    // Allocations found by earlier blocks of one launch on one thread (see KnownRange below).
    class FoundAllocations;

    // With `launchAllocations`, the block starts from and adds to what the thread's earlier
    // blocks of the same launch found; without, from nothing.
    BlockContext(const ModuleInstance& module, bool& faulted, const WideBvh* wideHierarchy = nullptr,
                 FoundAllocations* launchAllocations = nullptr)
        : module(module), faulted(faulted), hierarchy(wideHierarchy), launchFound(launchAllocations)
    {
    }

    // count elements of T at a device address, or null when they are not all inside one live
    // allocation; a null marks the launch failed (the kernel should then return).
    template <typename T>
    T* deviceArray(CUdeviceptr address, std::size_t count) const
    {
        // The allocation met last holds nearly every address a block asks for next (a path's
        // film pixel): checked in place, without a call.
        const FoundAllocations& found = allocations();
        const KnownRange& last = found.known[found.lastKnown];
        const std::size_t bytes = count * sizeof(T);
        if (last.holds(address, bytes))
            return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
        return static_cast<T*>(checkedDeviceRange(address, bytes));
    }

    // Starts loading the cache line at a device address that the block will soon read or
    // write. The stand-in's device addresses are the process's own, and a prefetch never
    // faults: an address that is no device memory costs nothing and marks nothing failed.
    static void prefetch(CUdeviceptr address)
    {
        __builtin_prefetch(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), 1, 3);
    }

    // The module's texture reference of that name as the launch found it. A name the module
    // does not declare fails the launch (with a line in the log) and reads as unbound.
    const TextureView& texture(const char* name) const;
    const TextureView& texture(dataTexture::Slot slot) const { return texture(dataTexture::name(slot)); }
    const TextureView& texture(filmBuffer::Id film) const { return texture(filmBuffer::name(film)); }
    // A module global's storage; null, failing the launch as above, for a name not declared.
    unsigned char* global(const char* name, std::size_t* bytes = nullptr) const;
    unsigned char* global(kernelGlobal::Id id, std::size_t* bytes = nullptr) const
    {
        return global(kernelGlobal::name(id), bytes);
    }
    // The wide layout the driver made of the hierarchy bound to the scene's data textures for
    // this launch; null when it made none.
    const WideBvh* wideHierarchy() const { return hierarchy; }

private:
    // Allocations already found: the blocks write the same few buffers for every sample, and the
    // driver's table of allocations is shared by every thread under one lock, so that a block
    // that asked it each time would write the lock's cache line, and the allocation's write
    // generation, in turn with every other worker.
    struct KnownRange
    {
        CUdeviceptr start = 0;
        std::size_t bytes = 0;

        bool holds(CUdeviceptr address, std::size_t count) const
        {
            return bytes != 0 && address >= start && address - start <= bytes && count <= bytes - (address - start);
        }
    };
    static constexpr unsigned knownRanges = 4;

public:
    class FoundAllocations
    {
        friend class BlockContext;
        KnownRange known[knownRanges];
        unsigned nextKnown = 0;
        unsigned lastKnown = 0;
    };

private:
    const ModuleInstance& module;
    bool& faulted;
    const WideBvh* hierarchy;
    FoundAllocations* launchFound;
    mutable FoundAllocations own;
    FoundAllocations& allocations() const { return launchFound != nullptr ? *launchFound : own; }
    void* checkedDeviceRange(CUdeviceptr address, std::size_t bytes) const;
};

using KernelFunction = void (*)(BlockContext& block, void* const* arguments);

struct KernelDeclaration
{
    const char* entry = nullptr;
    std::vector<unsigned> argumentSizes;
    Dim3 requiredBlock = {0, 0, 0}; // all 0: any block shape
    unsigned requiredSharedBytes = 0;
    KernelFunction function = nullptr;
};

// Called by the kernels' static initialisers; returns true so that it can initialise a flag.
bool registerKernel(const KernelDeclaration& declaration);
const KernelDeclaration* findKernel(const char* entry);
// Tests that stand in a kernel of their own take it back with this.
void unregisterKernel(const char* entry);

// Reads the kernel's i-th argument as T (the launch has checked the sizes).
template <typename T>
T argument(void* const* arguments, int index)
{
    T value;
    __builtin_memcpy(&value, arguments[index], sizeof(T));
    return value;
}

} // namespace cudaStandIn
