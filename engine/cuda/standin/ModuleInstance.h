#pragma once
// The driver objects behind the opaque handles, and the CPU module that one context loads: its
// globals, texture references and entry points, declared from the module's own tables.

#include "cuda/standin/CudaDriver.h"
#include "cuda/standin/HierarchyLayouts.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "cuda/standin/NameLookup.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct CUctx_st
{
    CUdevice device = 0;
    unsigned flags = 0;
    // The thread the context is current on, if any: one thread at a time.
    std::thread::id boundThread;
    // A kernel failure waits here for the next synchronisation.
    CUresult pendingError = CUDA_SUCCESS;
    // As on a GPU, a kernel failure leaves the context unusable: every later call that works in
    // it answers with the failure, until the context is destroyed.
    CUresult stickyError = CUDA_SUCCESS;
};

struct CUarray_st
{
    CUctx_st* context = nullptr;
    CUdevice device = 0;
    CUDA_ARRAY_DESCRIPTOR descriptor{};
    unsigned texelSize = 0;
    std::vector<unsigned char> storage;

    std::size_t rowBytes() const { return descriptor.Width * texelSize; }
    std::size_t rows() const { return descriptor.Height == 0 ? 1 : descriptor.Height; }
};

struct CUfunc_st
{
    cudaStandIn::ModuleInstance* module = nullptr;
    const cudaStandIn::KernelDeclaration* kernel = nullptr;
    CUfunc_cache cacheConfig = CU_FUNC_CACHE_PREFER_NONE;
};

struct CUtexref_st
{
    enum class Binding { None, Linear, Pitched2D, Array };

    cudaStandIn::ModuleInstance* module = nullptr;
    std::string name;
    CUarray_format format = CU_AD_FORMAT_FLOAT;
    unsigned channels = 1;
    CUaddress_mode addressMode[3] = {CU_TR_ADDRESS_MODE_WRAP, CU_TR_ADDRESS_MODE_WRAP, CU_TR_ADDRESS_MODE_WRAP};
    CUfilter_mode filterMode = CU_TR_FILTER_MODE_POINT;
    unsigned flags = 0;

    Binding binding = Binding::None;
    CUdeviceptr address = 0;
    std::size_t bytes = 0;
    CUDA_ARRAY_DESCRIPTOR descriptor{}; // of a 2D pitched binding
    std::size_t pitch = 0;
    CUarray array = nullptr;

    // What the running launch reads; rebuilt by every launch.
    cudaStandIn::TextureView view;
};

namespace cudaStandIn {

// Hands a line to the driver's message sink (setMessageSink).
void reportDriverMessage(const std::string& line);

// Bytes of one channel of an array format; 0 for a code that is not a format.
unsigned formatChannelBytes(unsigned format);
bool isChannelCount(unsigned channels);

struct ModuleGlobalStorage
{
    std::vector<unsigned char> bytes;
};

class ModuleInstance
{
public:
    ModuleInstance(CUctx_st* context, const ModuleDescriptor& descriptor);
    ModuleInstance(const ModuleInstance&) = delete;
    ModuleInstance& operator=(const ModuleInstance&) = delete;

    CUctx_st* const context;
    const ModuleDescriptor descriptor;

    // Looked up by the kernels' own names at every block: std::less<> finds a name without
    // building a string of it.
    std::map<std::string, ModuleGlobalStorage, std::less<>> globals;
    std::map<std::string, std::unique_ptr<CUtexref_st>, std::less<>> textures;
    std::map<std::string, std::unique_ptr<CUfunc_st>> functions;

    // The view or global of that name; null, with a line in the log, for a name the module does
    // not declare.
    const TextureView* textureView(const char* name) const;
    ModuleGlobalStorage* global(const char* name) const;
    // The wide layout of the hierarchy that the scene's data textures hold as the launch found
    // them, made now (on up to `threads` threads) when the launch is the first to find them so;
    // null when there is none to walk.
    std::shared_ptr<const WideBvh> wideHierarchy(unsigned threads = UINT_MAX);

    // Image reference slots per kind (RGBA 8-bit, grey 8-bit, RGBA half, grey half).
    static std::vector<int> imageSlots(std::uint32_t computeModel);
    // Every entry name this module could offer, whether or not its kernel has landed.
    static std::vector<const char*> entryNames(std::uint32_t optionalEntries);

private:
    // The views and globals by name, for the blocks' lookups, which ask for the same names
    // at every block. Filled once the textures and globals are all made (a module makes them
    // all at its start), so their keys are the maps' own strings.
    NameLookup<const TextureView> textureViews;
    NameLookup<ModuleGlobalStorage> globalStorage;
    HierarchyLayouts hierarchies;
    // The unknown names reported so far.
    mutable std::mutex unknownNamesLock;
    mutable std::set<std::string> unknownNames;

    void reportUnknownName(const char* what, const char* name) const;
};

} // namespace cudaStandIn

struct CUmod_st : cudaStandIn::ModuleInstance
{
    using ModuleInstance::ModuleInstance;
};
