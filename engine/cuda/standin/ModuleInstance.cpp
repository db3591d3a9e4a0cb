#include "cuda/standin/ModuleInstance.h"

#include "base/NeverDestroyed.h"
#include "contract/PassRunParams.h"

#include <mutex>

#include "contract/CameraBlock.h"
#include "contract/EnvironmentBlock.h"
#include "contract/GeometryTypes.h"
#include "contract/ImagerBlock.h"
#include "contract/LaunchParams.h"
#include "contract/SpectralTableLayout.h"
#include "contract/SunSkyBlock.h"

namespace cudaStandIn {

namespace {

struct GlobalRow
{
    const char* name;
    std::size_t bytes;
};

// The module's own declarations, as the kernel binaries declare them.
const GlobalRow moduleGlobals[] = {
    {"cuParams", kernelParams::blockBytes},
    {"cuImagerParams", sizeof(ImagerBlock)},
    {"cu_cam", sizeof(CameraBlock)},
    {"cu_environment", sizeof(EnvironmentBlock)},
    {"cu_sunsky", sizeof(SunSkyBlock)},
    // The scene's bounds.
    {"cu_aabb", sizeof(Aabb)},
    {"TRANSFER_X", spectralLayout::transferTableBytes},
    {"TRANSFER_Y", spectralLayout::transferTableBytes},
    {"TRANSFER_Z", spectralLayout::transferTableBytes},
    {"WHITE", spectralLayout::reflectanceTableBytes},
    {"CYAN", spectralLayout::reflectanceTableBytes},
    {"MAGENTA", spectralLayout::reflectanceTableBytes},
    {"YELLOW", spectralLayout::reflectanceTableBytes},
    {"RED", spectralLayout::reflectanceTableBytes},
    {"GREEN", spectralLayout::reflectanceTableBytes},
    {"BLUE", spectralLayout::reflectanceTableBytes},
    // The path tracing kernels count the samples they dropped for non-finite values here.
    {"cuDroppedSamples", 8},
    // Several sample passes in one launch.
    {"cuPassParams", passRunParams::blockBytes},
};

const char* const dataTextureNames[] = {
    "noiseperm_tex",      "bvh_tex",           "bvh_id_tex",         "instance_mats",
    "tri_primitive_tex",  "tri_displacement_index", "tri_displacement_tex", "tri_extra_data_tex",
    "tri_emission_cdf_tex", "tri_v_tex",        "emit_matinfo_tex",   "nodes_tex",
    "matindex_tex",       "objindex_tex",      "rgbdata_tex",        "floatdata_tex",
    "matrixdata_tex",     "gradient_tex",      "matorder_tex",       "objorder_tex",
    "imageptr_tex",       "sky_cdf_tex",       "cam_response_R_tex", "cam_response_G_tex",
    "cam_response_B_tex", "filmBuffer_tex",    "weightsBuffer_tex",  "alphaBuffer_tex",
};

const char* const imageTexturePrefixes[] = {"image_texture_32RGBA_", "image_texture_8Y_", "image_texture_64RGBA_",
                                            "image_texture_16Y_"};

const char* const requiredEntries[] = {
    "initSpectrum1",       "initSpectrum2",      "do_cumsum_scan_blocks", "do_cumsum_add_offsets",
    "do_pick",             "do_pick_white_point", "do_simpletonemap",     "do_cameratonemap",
    "do_postprocblurx",    "do_postprocblury",   "do_postprocglarex",     "do_postprocglarey",
    "do_postprocadd",      "do_postprochotpixel", "do_postprocconvert",   "sampleForEnvironmentCdf",
    "fillMarginalEnvironmentCdf", "normalizeEnvironmentCdf",
};

// In the order of the descriptor's bits.
const char* const optionalEntries[optionalEntryCount] = {
    "do_pathtracing",        "do_directlighting",      "do_trace_paths", "do_cumsum_pmc_scan_blocks",
    "do_cumsum_pmc_add_offsets", "do_choose_seed_samples", "do_copy_seed_samples", "do_info",
    "do_wireframe",          "do_matpreview",          "do_texpreview",
};

} // namespace

unsigned formatChannelBytes(unsigned format)
{
    switch (format)
    {
    case CU_AD_FORMAT_UNSIGNED_INT8:
    case CU_AD_FORMAT_SIGNED_INT8: return 1;
    case CU_AD_FORMAT_UNSIGNED_INT16:
    case CU_AD_FORMAT_SIGNED_INT16:
    case CU_AD_FORMAT_HALF: return 2;
    case CU_AD_FORMAT_UNSIGNED_INT32:
    case CU_AD_FORMAT_SIGNED_INT32:
    case CU_AD_FORMAT_FLOAT: return 4;
    default: return 0;
    }
}

bool isChannelCount(unsigned channels)
{
    return channels == 1 || channels == 2 || channels == 4;
}

std::vector<int> ModuleInstance::imageSlots(std::uint32_t computeModel)
{
    if (computeModel < 30)
        return {64, 32, 4, 4};
    return {144, 68, 10, 10};
}

std::vector<const char*> ModuleInstance::entryNames(std::uint32_t offered)
{
    std::vector<const char*> names(std::begin(requiredEntries), std::end(requiredEntries));
    for (int bit = 0; bit < optionalEntryCount; ++bit)
        if ((offered >> bit) & 1u)
            names.push_back(optionalEntries[bit]);
    return names;
}

ModuleInstance::ModuleInstance(CUctx_st* owner, const ModuleDescriptor& moduleDescriptor)
    : context(owner), descriptor(moduleDescriptor)
{
    for (const GlobalRow& row : moduleGlobals)
        globals[row.name].bytes.assign(row.bytes, 0);

    auto addTexture = [this](const std::string& name) {
        auto texture = std::make_unique<CUtexref_st>();
        texture->module = this;
        texture->name = name;
        textures[name] = std::move(texture);
    };
    for (const char* name : dataTextureNames)
        addTexture(name);
    const std::vector<int> slots = imageSlots(descriptor.computeModel);
    for (std::size_t kind = 0; kind < slots.size(); ++kind)
        for (int slot = 0; slot < slots[kind]; ++slot)
            addTexture(imageTexturePrefixes[kind] + std::to_string(slot));
    std::vector<std::pair<std::string_view, const TextureView*>> views;
    for (const auto& [name, texture] : textures)
        views.emplace_back(name, &texture->view);
    textureViews.assign(std::move(views));
    std::vector<std::pair<std::string_view, ModuleGlobalStorage*>> storage;
    for (auto& [name, global] : globals)
        storage.emplace_back(name, &global);
    globalStorage.assign(std::move(storage));

    for (const char* entry : entryNames(descriptor.optionalEntries))
        if (const KernelDeclaration* kernel = findKernel(entry))
        {
            auto function = std::make_unique<CUfunc_st>();
            function->module = this;
            function->kernel = kernel;
            functions[entry] = std::move(function);
        }
}

const TextureView& ModuleInstance::textureView(const char* name) const
{
    static const NeverDestroyed<TextureView> unbound;
    const TextureView* view = textureViews.find(name);
    return view == nullptr ? *unbound : *view;
}

ModuleGlobalStorage* ModuleInstance::global(const char* name) const
{
    return globalStorage.find(name);
}

// --------------------------------------------------------------------------------------------
// Kernel registry

namespace {

std::mutex& registryLock()
{
    static NeverDestroyed<std::mutex> lock;
    return *lock;
}

std::map<std::string, KernelDeclaration>& registry()
{
    static NeverDestroyed<std::map<std::string, KernelDeclaration>> kernels;
    return *kernels;
}

} // namespace

bool registerKernel(const KernelDeclaration& declaration)
{
    if (declaration.entry == nullptr || declaration.function == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(registryLock());
    registry()[declaration.entry] = declaration;
    return true;
}

void unregisterKernel(const char* entry)
{
    if (entry == nullptr)
        return;
    std::lock_guard<std::mutex> guard(registryLock());
    registry().erase(entry);
}

const KernelDeclaration* findKernel(const char* entry)
{
    if (entry == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(registryLock());
    const auto found = registry().find(entry);
    return found == registry().end() ? nullptr : &found->second;
}

} // namespace cudaStandIn
