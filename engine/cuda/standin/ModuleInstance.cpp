#include "cuda/standin/ModuleInstance.h"

#include "base/NeverDestroyed.h"
#include "contract/DataTextures.h"

#include <mutex>
#include <set>
#include <string>

namespace cudaStandIn {

namespace {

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
    const int* counts = computeModel < 30 ? imageTextureSlot::slotCountsBelow30 : imageTextureSlot::slotCounts;
    return {counts, counts + imageTextureSlot::kindCount};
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
    for (const kernelGlobal::Declaration& row : kernelGlobal::table)
        globals[row.name].bytes.assign(row.bytes, 0);

    auto addTexture = [this](const std::string& name) {
        auto texture = std::make_unique<CUtexref_st>();
        texture->module = this;
        texture->name = name;
        textures[name] = std::move(texture);
    };
    for (const TextureDeclaration& declaration : dataTexture::table)
        addTexture(declaration.name);
    for (const TextureDeclaration& declaration : filmBuffer::table)
        addTexture(declaration.name);
    const std::vector<int> slots = imageSlots(descriptor.computeModel);
    for (std::size_t kind = 0; kind < slots.size(); ++kind)
        for (int slot = 0; slot < slots[kind]; ++slot)
            addTexture(imageTextureSlot::namePrefixes[kind] + std::to_string(slot));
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

const TextureView* ModuleInstance::textureView(const char* name) const
{
    const TextureView* view = textureViews.find(name);
    if (view == nullptr)
        reportUnknownName("texture reference", name);
    return view;
}

ModuleGlobalStorage* ModuleInstance::global(const char* name) const
{
    ModuleGlobalStorage* storage = globalStorage.find(name);
    if (storage == nullptr)
        reportUnknownName("global", name);
    return storage;
}

std::shared_ptr<const WideBvh> ModuleInstance::wideHierarchy(unsigned threads)
{
    auto view = [this](dataTexture::Slot slot) { return textureViews.find(dataTexture::name(slot)); };
    auto generationOf = [](const TextureView* texture) { return texture == nullptr ? 0 : texture->generation; };
    const HierarchyViews views{view(dataTexture::bvhNodes),         view(dataTexture::bvhIndices),
                               view(dataTexture::primitives),       view(dataTexture::instanceMatrices),
                               view(dataTexture::displacementHeights), view(dataTexture::displacementIndex)};
    return hierarchies.layoutFor(hierarchyArrays(views), {generationOf(views.nodes), generationOf(views.references),
                                                          generationOf(views.primitives)},
                                 threads);
}

void ModuleInstance::reportUnknownName(const char* what, const char* name) const
{
    const std::string asked = name == nullptr ? "(null)" : name;
    // Once per name: every block of the launch asks again.
    std::lock_guard<std::mutex> guard(unknownNamesLock);
    if (unknownNames.insert(asked).second)
        reportDriverMessage(std::string("A kernel asked for the ") + what + " '" + asked +
                            "', which the module does not declare");
}

// --------------------------------------------------------------------------------------------
// Data textures bound otherwise than declared

namespace {

const char* formatName(CUarray_format format)
{
    switch (format)
    {
    case CU_AD_FORMAT_UNSIGNED_INT8: return "uchar";
    case CU_AD_FORMAT_UNSIGNED_INT16: return "ushort";
    case CU_AD_FORMAT_UNSIGNED_INT32: return "uint";
    case CU_AD_FORMAT_SIGNED_INT8: return "char";
    case CU_AD_FORMAT_SIGNED_INT16: return "short";
    case CU_AD_FORMAT_SIGNED_INT32: return "int";
    case CU_AD_FORMAT_HALF: return "half";
    case CU_AD_FORMAT_FLOAT: return "float";
    }
    return "unknown";
}

const char* memoryName(TextureView::Kind kind)
{
    switch (kind)
    {
    case TextureView::Kind::Unbound: return "no memory";
    case TextureView::Kind::Linear: return "linear memory";
    case TextureView::Kind::Pitched2D: return "pitched memory";
    case TextureView::Kind::Array1D: return "a 1D array";
    case TextureView::Kind::Array2D: return "a 2D array";
    }
    return "unknown memory";
}

// Whether this finding is new: a texture's binding is told of once for each of its contents.
bool firstFinding(const char* finding, dataTexture::Slot slot, const TextureView& view)
{
    static NeverDestroyed<std::mutex> lock;
    static NeverDestroyed<std::set<std::string>> told;
    const std::string key =
        std::string(finding) + ' ' + dataTexture::name(slot) + ' ' + std::to_string(view.generation);
    std::lock_guard<std::mutex> guard(*lock);
    // Each finding is a fault of its own upload; a run that makes them without end keeps telling.
    if (told->size() >= 4096)
        told->clear();
    return told->insert(key).second;
}

std::string textureLabel(dataTexture::Slot slot)
{
    const TextureDeclaration& declared = dataTexture::table[slot];
    return std::string("Data texture '") + declared.name + "' (" + declared.label + ")";
}

} // namespace

void reportUndeclaredBinding(dataTexture::Slot slot, const TextureView& view)
{
    if (!firstFinding("binding", slot, view))
        return;
    const TextureDeclaration& declared = dataTexture::table[slot];
    const TextureView::Kind declaredKind =
        declared.dimensions == 2 ? TextureView::Kind::Pitched2D : TextureView::Kind::Linear;
    reportDriverMessage(textureLabel(slot) + " is bound to " + memoryName(view.kind) + " of " +
                        formatName(view.format) + " texels of " + std::to_string(view.channels) +
                        " channel(s), where the kernels read " + declared.texelType + " texels in " +
                        memoryName(declaredKind) + ": they read it as absent");
}

void reportPartialElement(dataTexture::Slot slot, const TextureView& view, std::size_t wholeElements)
{
    if (!firstFinding("element", slot, view))
        return;
    const TextureDeclaration& declared = dataTexture::table[slot];
    const std::size_t bytes = view.width * view.channels * formatChannelBytes(view.format);
    reportDriverMessage(textureLabel(slot) + " ends inside an element: its " + std::to_string(bytes) +
                        " bytes hold " + std::to_string(wholeElements) + " whole element(s) of " +
                        std::to_string(declared.elementBytes) + " bytes, and the kernels leave out the " +
                        std::to_string(bytes - wholeElements * declared.elementBytes) + " bytes after them");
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
